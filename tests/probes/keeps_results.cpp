// Callers that use the results and hold the scope: the probe test expects
// this to build, so that it is the dropping that the other probes are
// rejected for.
#include "search/output_channel.h"
#include "ui/status_line.h"
#include "ui/text_window.h"

bool writeLine(tolvar::OutputChannel& channel) { return channel.newLine() == tolvar::WriteResult::ok; }

bool show(tolvar::TextWindow& window) { return window.showWindow() == tolvar::ShowResult::shown; }

void holdScope() { const tolvar::StatusScope status("Please Wait"); }
