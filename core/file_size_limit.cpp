// Ignoring SIGXFSZ (file_size_limit.h).
#include "core/file_size_limit.h"

#include <signal.h>

#include <cstring>

namespace tolvar {

// Sets SIGXFSZ to ignored for the whole process, with zeroed flags and an empty signal mask.
void ignoreFileSizeSignal() {
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace tolvar
