// A notes-database source that includes shell/shell.h: the layering probe test expects it not to compile.
#include "shell/shell.h"
