// A running shell for screen tests: the headless harness in a temporary
// folder, a data set built there (or the King James set linked in), a small
// help file, the notice on the toolkit, and the shell itself.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.h"
#include "shell/ui_notice.h"
#include "tests/support/screen_harness.h"

namespace tolvar::test {

// A few verses of Genesis, Exodus, Matthew and Revelation.
const std::vector<std::string>& smallBible();
// Genesis 1:1, John 1:1, 2:1 and 3:1 to 3:18 (3:16 to 3:18 each longer than
// a window is wide) and Revelation 1:1.
const std::vector<std::string>& longVerses();
// The keys that set the front mark to John 3:16 and the back mark to John
// 3:18 from the main menu (the current verse ends on John 3:18).
constexpr char kMarkJohn316To318[] = "MTFJohn 3:16<Enter>BFFJohn 3:18<Enter>BB";

// The length of the longest line of a text whose lines end in LF or CR LF.
std::size_t longestLine(std::string_view text);

class ShellSession {
 public:
  // Builds the data set from the lines in the temporary folder.
  explicit ShellSession(const std::vector<std::string>& lines = smallBible());
  // Links the King James data set into the temporary folder (the test must
  // have checked that it exists).
  struct Kjv {};
  explicit ShellSession(Kjv);
  ~ShellSession();

  // Creates the shell and runs its start-up with the settings; false if that
  // waited for a key the script did not have.
  bool start(const StartupSettings& settings = {});
  // Types the keys and runs the main menu until they run out (or it returns);
  // true when the main menu returned by itself.
  bool menu(std::string_view keys);
  // Types the keys and runs body; true when body returned.
  bool run(std::string_view keys, const std::function<void()>& body);

  ScreenImage screen() const { return harness.screen(); }
  Shell& operator*() { return *shell; }
  Shell* operator->() { return shell.get(); }

  ScreenHarness harness;
  UiNotice notice;
  std::unique_ptr<ScopedNotice> scopedNotice;
  std::unique_ptr<Shell> shell;
};

// The verse window's text rows as one string per row (trailing blanks cut),
// for the window in its place beside the word list.
std::vector<std::string> verseRows(const ScreenImage& screen, int left = 24, int width = 55);

// The verse a reference names, for comparisons.
std::string referenceText(const VerseRef& ref);

}  // namespace tolvar::test
