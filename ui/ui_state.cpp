// Reset of the whole toolkit for tests.
#include "ui/ui_state.h"

#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/status_line.h"
#include "ui/text_window.h"
#include "ui/ui_internal.h"

namespace tolvar {

void resetUiState() {
  resetStatusLine();
  resetWindowCount();
  resetScreenState();
  resetPalette();
  clearKeys();
  resetTermination();
  clearMouseClicks();
  resetHelpHandler();
}

}  // namespace tolvar
