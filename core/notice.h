// The notice interface: how core reports to whatever user interface is there.
// Message boxes, the progress meter and the fatal-error path go through the
// installed Notice; the shell installs one built on its message box and
// meter, the command-line tools use the default one that writes to stderr,
// and the benchmarks a silent one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvar {

class Notice {
 public:
  virtual ~Notice() = default;
  // Shows a message and waits for the user to acknowledge it.
  virtual void message(std::string_view text) = 0;
  // Opens the progress meter with a caption, sets it to a percentage
  // (0 to 100, larger values shown as 100), and closes it.
  virtual void progressOpen(std::string_view caption);
  virtual void progressSet(int percent);
  virtual void progressClose();
};

// Writes messages to stderr, one line each; ignores the progress meter.
class StderrNotice : public Notice {
 public:
  void message(std::string_view text) override;
};

// Drops messages and ignores the progress meter, for runs that nobody reads
// (the benchmarks).
class SilentNotice : public Notice {
 public:
  void message(std::string_view) override {}
};

// The installed notice (a StderrNotice unless another was installed).
Notice& notice();

// Installs n (not owned; it must outlive its use); nullptr restores the default.
void setNotice(Notice* n);

// Installs a notice for the lifetime of the object.
class ScopedNotice {
 public:
  explicit ScopedNotice(Notice& n);
  ~ScopedNotice();
  ScopedNotice(const ScopedNotice&) = delete;
  ScopedNotice& operator=(const ScopedNotice&) = delete;

 private:
  Notice* previous_;
};

// Closing words: lines for the user that must still be readable once a full
// screen has gone (where a note that could not be stored was kept). While a
// program holds them (holdClosingWords(true)) they are kept until
// writeClosingWords puts them on standard error; otherwise they are written
// at once.
void addClosingWords(std::string_view text);
void holdClosingWords(bool hold);
// Writes the kept lines to standard error, one a line, and forgets them.
void writeClosingWords();
// The kept lines, forgotten (for tests).
std::vector<std::string> takeClosingWords();

// Exit code of the program after a fatal error.
constexpr int kFatalExitCode = 6;

// Registers a clean-up step that fatalError runs after its message; steps
// run newest first, as the objects they stand for are torn down (the
// terminal's restore, registered first, runs last). Returns an id for
// removeFatalCleanup.
int addFatalCleanup(std::function<void()> step);

// Removes a clean-up step registered before; unknown ids are ignored.
void removeFatalCleanup(int id);

// Replaces what fatalError and exitAfterCleanup finally call to end the
// program (std::exit by default); an empty function restores the default.
// Tests install a handler that throws, so that a fatal error can be caught
// and examined; the program one that ends by the signal that asked it to end.
void setExitHandler(std::function<void(int)> handler);

// Shows text through the notice, runs the registered clean-up steps and ends
// the program with kFatalExitCode. Never returns. A fatal error raised while
// the clean-up runs skips the remaining steps.
[[noreturn]] void fatalError(std::string_view text);

// Runs the registered clean-up steps as fatalError does, but shows nothing,
// and ends the program with `exitCode` through the exit handler. Never
// returns. For an end that has nobody to tell (the terminal has gone).
[[noreturn]] void exitAfterCleanup(int exitCode);

}  // namespace tolvar
