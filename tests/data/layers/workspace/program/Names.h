// Goes down, which closes a cycle with files/Up.h.
#include "workspace/files/Up.h"
