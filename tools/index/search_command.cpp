// The command-line search of tolvar-index (not available yet).
#include "tools/index/search_command.h"

#include <cstdio>

namespace tolvar {

int runSearchCommand(int, char**) {
  std::fputs("tolvar-index: search is not available yet\n", stderr);
  return 2;
}

}  // namespace tolvar
