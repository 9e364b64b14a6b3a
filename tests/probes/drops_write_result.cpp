// A caller that drops a channel write's result: the probe test expects the
// compiler to reject it.
#include "search/output_channel.h"

void dropWrite(tolvar::OutputChannel& channel) { channel.newLine(); }
