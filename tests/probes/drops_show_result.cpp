// A caller that drops showWindow's result: the probe test expects the
// compiler to reject it.
#include "ui/text_window.h"

void dropShow(tolvar::TextWindow& window) { window.showWindow(); }
