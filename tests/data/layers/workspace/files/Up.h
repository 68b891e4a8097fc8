// Goes up: the file layer may not know programs.
#include "workspace/program/Names.h"
