// The headless screen harness that every screen test uses. For its lifetime
// the toolkit starts from a clean state, draws into a HeadlessDisplay and
// reads its keys from a script, and the test runs in a temporary folder of
// its own (the program reads its files from the current folder).
//
//   ScreenHarness h;                       // clean screen, colour display
//   h.type("abc<Backspace><Enter>");       // keys, notation in key_script.h
//   char text[30] = "";
//   bool ok = false;
//   ASSERT_TRUE(h.run([&] { ok = inputLine(keyboard(), "Word", text, 30, nullptr); }));
//   EXPECT_STREQ(text, "ab");
//
// run() returns false when the program waited for a key after the script ran
// out; screen() then shows the screen of that unanswered wait (the windows
// were unwound afterwards), which is how a test looks at a dialog:
//
//   h.type("");
//   EXPECT_FALSE(h.run([] { messageBox("Could not find bible.ind"); }));
//   EXPECT_EQ(h.screen().text(11, 19, 40), "Could not find bible.ind : Press any key");
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tests/support/headless_display.h"

namespace tolvar::test {

class ScreenHarness {
 public:
  struct Options {
    bool monochrome = false;      // the display counts as monochrome
    bool temporaryFolder = true;  // run in a fresh temporary folder
  };

  ScreenHarness();
  explicit ScreenHarness(const Options& options);
  // Resets the toolkit, uninstalls the display, returns to the previous
  // folder and removes the temporary one.
  ~ScreenHarness();
  ScreenHarness(const ScreenHarness&) = delete;
  ScreenHarness& operator=(const ScreenHarness&) = delete;

  // Appends keys to the script.
  void type(std::string_view script);
  // Runs body. True when it returned; false when it waited for a key after
  // the script had run out (ScriptExhausted was caught).
  bool run(const std::function<void()>& body);
  // Whether the last run ended because the script ran out.
  bool exhausted() const { return exhausted_; }
  // Keys of the script not used yet.
  int keysLeft() const { return display_.keysLeft(); }

  // The screen as the user sees it now: after a run that ran out of keys, the
  // screen of the unanswered wait; otherwise the screen memory as it is.
  ScreenImage screen() const;
  // Shorthands on screen().
  std::string row(int r) const { return screen().row(r); }
  std::string dump() const { return screen().dump(); }

  HeadlessDisplay& display() { return display_; }
  // The temporary folder ("" without one).
  const std::string& folder() const { return folder_; }
  // Writes a file in the current folder.
  void writeFile(const std::string& name, std::string_view bytes) const;

 private:
  HeadlessDisplay display_;
  bool exhausted_ = false;
  std::string folder_;
  std::string previous_;
};

}  // namespace tolvar::test
