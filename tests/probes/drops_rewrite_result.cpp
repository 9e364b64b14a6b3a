// A caller that drops what became of a whole-file rewrite: the probe test
// expects the compiler to reject it.
#include "core/file_rewrite.h"

void dropRewrite() { tolvar::rewriteFile("data", "x", 1); }
