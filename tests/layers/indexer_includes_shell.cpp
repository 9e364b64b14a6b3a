// A tools/index source that includes shell/shell.h: the layering test expects it not to compile.
#include "shell/shell.h"
