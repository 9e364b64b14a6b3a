// A core source that includes ui/screen.h: the layering probe test expects it not to compile.
#include "ui/screen.h"
