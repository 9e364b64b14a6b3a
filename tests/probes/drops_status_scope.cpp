// A status scope made and dropped at once, which would pop its line straight
// away: the probe test expects the compiler to reject it.
#include "ui/status_line.h"

void dropScope() { tolvar::StatusScope("Please Wait"); }
