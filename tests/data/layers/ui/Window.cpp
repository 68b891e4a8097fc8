// Goes down: allowed.
#include "app/State.h"
#include "Window.h"
#include <vector>
