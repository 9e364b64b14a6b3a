// The main menu's Combined command.
#include "shell/shell.h"

namespace tolvar {

// The combined-search dialog is not part of the program yet.
void Shell::combinedSearch() {}

}  // namespace tolvar
