// The headless screen harness (see screen_harness.h).
#include "tests/support/screen_harness.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "ui/screen.h"
#include "ui/ui_state.h"

namespace tolvar::test {

// Sets up the toolkit on an in-memory display, normally inside a new temporary folder, and undoes
// both on destruction. A test queues keys with type, passes its code to run, then inspects screen.
// The installed display and the current folder belong to the whole process, so harness lifetimes
// must not overlap.
ScreenHarness::ScreenHarness() : ScreenHarness(Options{}) {}

ScreenHarness::ScreenHarness(const Options& options) {
  resetUiState();
  display_.setMonochrome(options.monochrome);
  setDisplay(&display_);
  if (options.temporaryFolder) {
    previous_ = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvar-ui-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    std::filesystem::current_path(folder_);
  }
}

ScreenHarness::~ScreenHarness() {
  resetUiState();
  setDisplay(nullptr);
  if (!folder_.empty()) {
    std::error_code ignored;
    // Leaves the folder before deleting it; the error_code overloads report failures without
    // throwing from the destructor.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(folder_, ignored);
  }
}

void ScreenHarness::type(std::string_view script) { display_.addScript(script); }

bool ScreenHarness::run(const std::function<void()>& body) {
  exhausted_ = false;
  try {
    body();
  } catch (const ScriptExhausted&) {
    exhausted_ = true;
  }
  return !exhausted_;
}

ScreenImage ScreenHarness::screen() const {
  // The frames can be empty after display().clear(), and back() needs at least one.
  if (exhausted_ && !display_.frames().empty()) return display_.frames().back();
  return ScreenImage(screenCells(), hardwareCursor());
}

void ScreenHarness::writeFile(const std::string& name, std::string_view bytes) const {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tolvar::test
