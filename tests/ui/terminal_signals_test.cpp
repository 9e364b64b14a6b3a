// The terminal adapter's termination signals on a pseudo-terminal: each of
// SIGHUP, SIGINT, SIGQUIT and SIGTERM sent while the program waits for a key
// asks it to end instead of ending it where it stands. The wait returns, the
// request names the signal, and the program puts the terminal back (leaves
// the alternate screen) before it ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "ui/keys.h"
#include "ui/terminal/terminal_display.h"

namespace tolvar {
namespace {

// How long the child waits for its signal, and the parent for its screen,
// before giving up (a failure, not a hang).
constexpr int kWaitLimitMs = 10000;
// The child's exit status when it could not take over the terminal, and
// when no termination was requested within the limit.
constexpr int kNoTerminal = 100;
constexpr int kNoRequest = 101;

// What the terminal sends as the program takes over the screen and as it
// gives it back (xterm's alternate screen).
constexpr char kAlternateScreenOn[] = "\033[?1049h";
constexpr char kAlternateScreenOff[] = "\033[?1049l";

// The child: the terminal display on the pseudo-terminal, a wait for input
// until termination is requested, then the terminal put back and an exit
// with the signal of the request as its status.
[[noreturn]] void runChild(const char* terminalName) {
  const int terminal = open(terminalName, O_RDWR | O_NOCTTY);
  if (terminal < 0 || dup2(terminal, STDIN_FILENO) < 0 || dup2(terminal, STDOUT_FILENO) < 0)
    _exit(kNoTerminal);
  close(terminal);
  setenv("TERM", "xterm", 1);
  std::unique_ptr<TerminalDisplay> display = TerminalDisplay::open();
  if (!display) _exit(kNoTerminal);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitLimitMs);
  while (!terminationRequested() && std::chrono::steady_clock::now() < end)
    display->waitForInput(kWaitLimitMs);
  display.reset();
  _exit(terminationRequested() ? terminationSignal() : kNoRequest);
}

// Reads from the terminal's master side into out until text has come (or,
// with text empty, until the child has closed its side); false when the
// limit passed first.
bool readUntil(int master, std::string& out, const std::string& text) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitLimitMs);
  while (text.empty() || out.find(text) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    if (fd.revents == 0) continue;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text.empty();  // EIO: the child's side is closed
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

TEST(TerminalSignals, EachTerminationSignalAsksTheProgramToEnd) {
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    const std::string terminalName = ptsname(master);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(master);
      runChild(terminalName.c_str());
    }
    std::string shown;
    const bool tookOver = readUntil(master, shown, kAlternateScreenOn);
    if (tookOver) kill(child, signal);
    std::string after;
    const bool closed = readUntil(master, after, "");
    if (!closed) kill(child, SIGKILL);
    close(master);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(tookOver) << "the program never showed its screen: " << shown;
    EXPECT_TRUE(closed) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), signal) << "the signal that asked the program to end";
    EXPECT_NE(after.find(kAlternateScreenOff), std::string::npos) << "the terminal was not put back";
  }
}

}  // namespace
}  // namespace tolvar
