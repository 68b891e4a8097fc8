// A folder the layers do not name.
#include "workspace/files/Up.h"
