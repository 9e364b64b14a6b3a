// Reset of the toolkit's process-wide state, so that every test starts from
// a clean screen: screen memory and cursor stack, window count, status line,
// palette, key and click queues, the termination request and the help hook. The installed display is
// kept.
#pragma once

namespace tolvar {

// Puts the whole toolkit back into its state at program start.
void resetUiState();

}  // namespace tolvar
