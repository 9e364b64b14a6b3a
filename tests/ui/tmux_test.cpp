// The real tolvar program on a real terminal: tmux runs it in an 80x25
// window on a private server, the test types keys as a person would and
// reads the screen back. Skipped when tmux is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifndef TOLVAR_BINARY
#error "TOLVAR_BINARY must name the tolvar program"
#endif

namespace tolvar {
namespace {

// What a shell command printed on its standard output.
std::string output(const std::string& command) {
  // Reads until fread returns 0, so the output may be of any length. If the pipe cannot be opened
  // the result is empty, and the command's exit code is dropped: callers have to judge by the
  // text.
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// Succeeds only if the shell finds tmux and it exits with 0; its output is discarded.
bool haveTmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// Wraps the text in single quotes, inside which the shell changes nothing. A quote in the text
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// One private tmux server with one window running tolvar in `folder`.
class TmuxSession {
 public:
  // `environment` goes into the script unquoted, so that the shell splits it into separate
  // NAME=value words for env. A value that may hold spaces must be quoted by the caller, as the
  // TERMINFO path is.
  TmuxSession(const std::string& folder, int columns, int rows, const std::string& environment = "") {
    static int counter = 0;
    // The process id keeps test programs running at the same time apart, and the counter keeps the
    // sessions within one program apart. Each object therefore talks to a server of its own and
    // never to the user's tmux.
    socket_ = "tolvar-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    // After tolvar ends: its exit code, and whether the terminal is back in
    // line mode; then the window stays so that the screen can be read.
    std::string script = "cd " + shellQuoted(folder) + " && env LANG=C.UTF-8 LC_ALL=C.UTF-8 " + environment +
                         " " + shellQuoted(TOLVAR_BINARY) +
                         "; echo EXIT=$?; stty -a | tr ' ' '\\n' | grep -x -- '-\\?icanon'; sleep 120";
    // Two shells read this command, so the script is quoted twice: once as the argument of sh -c
    // and once more for the shell that std::system starts. The empty configuration file keeps
    // personal tmux settings out of the test.
    std::string command = tmux() + " -f /dev/null new-session -d -s t -x " + std::to_string(columns) +
                          " -y " + std::to_string(rows) + " " + shellQuoted("sh -c " + shellQuoted(script));
    // True means that tmux created the session. It says nothing about tolvar, whose start the
    // tests recognise by the text on the screen.
    started_ = std::system(command.c_str()) == 0;
    // The status line would take one of the rows that the program is meant to have.
    std::system((tmux() + " set-option -g status off >/dev/null 2>&1").c_str());
  }
  // The object owns its server. Killing it also ends the window's shell, so a failed test does not
  // leave the program or the closing sleep behind.
  ~TmuxSession() { std::system((tmux() + " kill-server >/dev/null 2>&1").c_str()); }

  bool started() const { return started_; }
  std::string screen() const { return output(tmux() + " capture-pane -p -t t"); }
  // The screen with its colours as SGR sequences.
  std::string screenWithColours() const { return output(tmux() + " capture-pane -p -e -t t"); }
  // The string becomes part of a shell command as it stands: key names such as Enter or M-q, or
  // options and quoted text. Callers do their own quoting.
  void keys(const std::string& tmuxKeys) const {
    std::system((tmux() + " send-keys -t t " + tmuxKeys).c_str());
  }
  void resize(int columns, int rows) const {
    std::system((tmux() + " resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows))
                    .c_str());
  }
  bool cursorVisible() const { return output(tmux() + " display -p -t t '#{cursor_flag}'") == "1\n"; }
  // Whether the window shows the terminal's alternate screen, as full-screen programs use it.
  bool alternateScreen() const { return output(tmux() + " display -p -t t '#{alternate_on}'") == "1\n"; }
  // The process id of tolvar: the child of the window's shell.
  pid_t programPid() const {
    // The pane's process is the shell that runs the script, and tolvar is its child while it runs.
    // If either command prints nothing, atoi gives 0, so callers must check for a positive id
    // before they send a signal.
    std::string shell = output(tmux() + " display -p -t t '#{pane_pid}'");
    std::string child = output("pgrep -P " + std::to_string(std::atoi(shell.c_str())));
    return static_cast<pid_t>(std::atoi(child.c_str()));
  }
  // Waits up to 10 seconds for the screen to satisfy `done`.
  bool waitFor(const std::function<bool(const std::string&)>& done) const {
    // 200 tries with 50 ms between them make the 10 seconds; the time tmux needs for each capture
    // comes on top. The screen is looked at before the first pause, so a condition that already
    // holds costs no wait.
    for (int i = 0; i < 200; ++i) {
      if (done(screen())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool waitForText(const std::string& text) const {
    return waitFor([&](const std::string& s) { return s.find(text) != std::string::npos; });
  }

 private:
  std::string tmux() const { return "tmux -u -L " + socket_; }
  std::string socket_;
  bool started_ = false;
};

class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp before folder_ is set. TearDown still runs and recognises this case by
    // the empty path, so it removes nothing.
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    folder_ = std::filesystem::temp_directory_path() / ("tolvar-tmux-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    // The error code overload does not throw, so a file that cannot be removed does not fail a
    // test that passed.
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  // Answers other message boxes (a missing help file, say) until `text` shows.
  static bool answerUntil(const TmuxSession& tmux, const std::string& text) {
    // At most five rounds, so a message that keeps coming back ends in a failure and not in an
    // endless loop.
    for (int i = 0; i < 5; ++i) {
      if (!tmux.waitFor([&](const std::string& s) {
            return s.find(text) != std::string::npos || s.find("Press any key") != std::string::npos;
          })) {
        return false;
      }
      // The wanted text is looked for before a key is sent, because it may itself contain "Press
      // any key". Its box is then left unanswered for the caller.
      if (tmux.screen().find(text) != std::string::npos) return true;
      tmux.keys("Space");
      // Gives the answered box time to disappear. Without the pause the next capture could still
      // show it, and a second Space would go to whatever comes next.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }
  // After the program ended: the exit line, line mode back, nothing left drawn.
  static void expectRestored(const TmuxSession& tmux, const std::string& exitLine) {
    // "icanon" is also part of "-icanon", so the wait ends whichever mode stty reports. The exit
    // line is printed before it and is therefore on the screen by then. A failed ASSERT leaves
    // this helper only, not the calling test.
    ASSERT_TRUE(tmux.waitForText("icanon")) << tmux.screen();
    std::string s = tmux.screen();
    EXPECT_NE(s.find(exitLine), std::string::npos) << s;
    EXPECT_EQ(s.find("-icanon"), std::string::npos) << "the terminal is still in raw mode:\n" << s;
    // The double line is part of the program's frames, so one left on the screen means that the
    // old contents did not come back.
    EXPECT_EQ(s.find("═"), std::string::npos) << "the program's screen was left behind:\n" << s;
    EXPECT_TRUE(tmux.cursorVisible());
  }

  // Working directory for the programs started without Bible data. It stays empty if the test is
  // skipped in SetUp.
  std::filesystem::path folder_;
};

TEST_F(TmuxTest, WithoutBibleIndItReportsAndEndsWithCodeSix) {
  TmuxSession tmux(folder_.string(), 80, 25);
  ASSERT_TRUE(tmux.started());
  // Leaves the box on the screen, so that the cursor can be checked before a key closes it.
  ASSERT_TRUE(answerUntil(tmux, "Could not find bible.ind : Press any key")) << tmux.screen();
  EXPECT_FALSE(tmux.cursorVisible()) << "the message box hides the cursor";
  tmux.keys("x");
  expectRestored(tmux, "EXIT=6");
}

TEST_F(TmuxTest, KingJamesShowsTheTitleLineAndQuitsWithCodeZero) {
  const char* kjv = std::getenv("TOLVAR_KJV_DIR");
  if (kjv == nullptr || !std::filesystem::exists(std::filesystem::path(kjv) / "bible.ind")) {
    GTEST_SKIP() << "King James data set missing (TOLVAR_KJV_DIR)";
  }
  // Runs in the data directory itself, because the program looks for bible.ind where it is
  // started; folder_ is not used here.
  TmuxSession tmux(kjv, 80, 25);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.waitForText("tolvar 1.0")) << tmux.screen();
  std::string first = tmux.screen().substr(0, tmux.screen().find('\n'));
  // rfind with position 0 tries the start of the line alone, so it is a "begins with" test, and
  // the blanks before the title count.
  EXPECT_EQ(first.rfind("             tolvar 1.0", 0), 0u) << first;
  // The title is colour 0 reversed: blue on white.
  std::string coloured = tmux.screenWithColours();
  std::string firstColoured = coloured.substr(0, coloured.find('\n'));
  // SGR 34 is the blue foreground and 47 the white background. The checks are limited to the first
  // line, so colours further down cannot satisfy them.
  EXPECT_NE(firstColoured.find("\033[34m"), std::string::npos) << firstColoured;
  EXPECT_NE(firstColoured.find("\033[47m"), std::string::npos) << firstColoured;
  EXPECT_FALSE(tmux.cursorVisible());
  // M-q is tmux's name for Alt+Q.
  tmux.keys("M-q");
  expectRestored(tmux, "EXIT=0");
}

// The display leaves full-screen mode and takes it back before it draws
// anything, so that curses writes each screen at once: the first screen is
// then whole, on the alternate screen, and the keys arrive in raw mode.
TEST_F(TmuxTest, TheFirstScreenIsWholeOnTheAlternateScreen) {
  const char* kjv = std::getenv("TOLVAR_KJV_DIR");
  if (kjv == nullptr || !std::filesystem::exists(std::filesystem::path(kjv) / "bible.ind")) {
    GTEST_SKIP() << "King James data set missing (TOLVAR_KJV_DIR)";
  }
  TmuxSession tmux(kjv, 80, 25);
  ASSERT_TRUE(tmux.started());
  // Waits for a menu text and not for the title, so that the capture below is taken once more of
  // the screen is there.
  ASSERT_TRUE(tmux.waitForText("Bookmark Output Editor Data")) << tmux.screen();
  // One capture serves all the text checks, so they judge the same moment.
  const std::string s = tmux.screen();
  EXPECT_EQ(s.rfind("             tolvar 1.0", 0), 0u) << s;
  EXPECT_NE(s.find("jesus"), std::string::npos) << "the word list is drawn:\n" << s;
  EXPECT_EQ(s.find("Loading data files"), std::string::npos) << "the meter is gone:\n" << s;
  EXPECT_TRUE(tmux.alternateScreen());
  tmux.keys("M-q");
  expectRestored(tmux, "EXIT=0");
  // The alternate screen must be given up as well: the exit line alone would not show that the
  // terminal is back on its normal screen.
  EXPECT_FALSE(tmux.alternateScreen());
}

TEST_F(TmuxTest, SmallTerminalShowsAMessageUntilItIsLargeEnough) {
  TmuxSession tmux(folder_.string(), 70, 20);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.waitForText("at least 80 columns and 25 rows")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("This one has 70 columns and 20 rows"), std::string::npos);
  // The same process must notice the new size and go on by itself; the usual message about the
  // missing file shows that it did.
  tmux.resize(80, 25);
  ASSERT_TRUE(answerUntil(tmux, "Could not find bible.ind : Press any key")) << tmux.screen();
  tmux.keys("x");
  expectRestored(tmux, "EXIT=6");
}

// The screen's words separated by single spaces.
std::string wordsOf(const std::string& screen) {
  // Joins the wrapped lines of a message so that it can be compared as one sentence. Blanks at the
  // start are skipped because `words` is still empty, and each run of blanks and line ends becomes
  // one space: "at  least\n 80 " gives "at least 80".
  std::string words;
  for (char c : screen) {
    const bool space = c == ' ' || c == '\n';
    if (space && (words.empty() || words.back() == ' ')) continue;
    words += space ? ' ' : c;
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

TEST_F(TmuxTest, NarrowTerminalShowsTheSizeMessageInWholeWords) {
  TmuxSession tmux(folder_.string(), 30, 20);
  ASSERT_TRUE(tmux.started());
  // Waits for the last word of the message, so that the comparison does not see a half-drawn text.
  ASSERT_TRUE(tmux.waitForText("larger.")) << tmux.screen();
  const std::string words = wordsOf(tmux.screen());
  // A word cut at the edge of the 30 columns would come out of wordsOf with a space inside, and
  // the comparison would fail.
  EXPECT_EQ(words,
            "This program needs a terminal of at least 80 columns and 25 rows. "
            "This one has 30 columns and 20 rows: please make it larger.")
      << tmux.screen();
  tmux.resize(80, 25);
  ASSERT_TRUE(answerUntil(tmux, "Could not find bible.ind : Press any key")) << tmux.screen();
  tmux.keys("x");
  expectRestored(tmux, "EXIT=6");
}

TEST_F(TmuxTest, TerminalThatCannotPlaceTheCursorIsRefusedWithCodeSix) {
  // A terminfo entry of its own without cursor addressing ("cup").
  const std::filesystem::path terminfo = folder_ / "terminfo";
  {
    std::ofstream entry(folder_ / "nocup.ti");
    // A terminfo source entry that can clear the screen and move down a line but has no cup
    // capability. Its size is large enough, so the refusal cannot come from the size check.
    entry << "nocup|terminal without cursor addressing,\n"
             "\tam, cols#80, lines#25, bel=^G, cr=\\r, clear=\\E[H\\E[J, cud1=\\n, ind=\\n,\n";
  }
  // tic compiles the entry into the test's own folder, so the user's terminfo files stay
  // untouched. TERMINFO then points the program there.
  const bool haveTic = std::system(("tic -o " + shellQuoted(terminfo.string()) + " " +
                                    shellQuoted((folder_ / "nocup.ti").string()) + " >/dev/null 2>&1")
                                       .c_str()) == 0;
  // TERM=dumb needs no compiled entry of ours, so this case runs even where tic is missing.
  std::vector<std::string> environments = {"TERM=dumb"};
  if (haveTic) environments.push_back("TERMINFO=" + shellQuoted(terminfo.string()) + " TERM=nocup");
  for (const std::string& environment : environments) {
    TmuxSession tmux(folder_.string(), 80, 25, environment);
    ASSERT_TRUE(tmux.started()) << environment;
    ASSERT_TRUE(tmux.waitForText("EXIT=")) << environment << "\n" << tmux.screen();
    const std::string s = tmux.screen();
    EXPECT_NE(s.find("tolvar needs a terminal"), std::string::npos) << environment << "\n" << s;
    EXPECT_NE(s.find("EXIT=6"), std::string::npos) << environment << "\n" << s;
    // The refusal must come before the data files are looked for. Both failures end with code 6,
    // so the message is what tells them apart.
    EXPECT_EQ(s.find("Could not find bible.ind"), std::string::npos) << environment << "\n" << s;
    EXPECT_EQ(s.find("-icanon"), std::string::npos) << environment << ": the terminal is left in raw mode\n"
                                                    << s;
  }
  // Placed after the loop, so that the TERM=dumb case has been checked before the test is reported
  // as skipped.
  if (!haveTic) GTEST_SKIP() << "tic is not installed: only TERM=dumb was tried";
}

TEST_F(TmuxTest, NoColourGivesTheMonochromeLook) {
  // NO_COLOR is the common convention by which a user asks programs for output without colour.
  TmuxSession tmux(folder_.string(), 80, 25, "NO_COLOR=1");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(answerUntil(tmux, "Could not find bible.ind : Press any key")) << tmux.screen();
  std::string coloured = tmux.screenWithColours();
  std::string first = coloured.substr(0, coloured.find('\n'));
  // SGR 7 is reverse video, which has to set the title line apart when there are no colours. 44
  // and 41 are the blue and red backgrounds that must not occur anywhere on the screen.
  EXPECT_NE(first.find("\033[7m"), std::string::npos) << "the title line in reverse video: " << first;
  EXPECT_EQ(coloured.find("\033[44m"), std::string::npos) << "no blue background";
  EXPECT_EQ(coloured.find("\033[41m"), std::string::npos) << "no red background";
  tmux.keys("x");
  expectRestored(tmux, "EXIT=6");
}

// The colour in force (the last SGR sequences) before `piece` on a captured line.
std::string sgrBefore(const std::string& line, const std::string& piece) {
  // Finds the first occurrence of the piece. The result is empty if the piece is missing or has no
  // colour sequence before it, and callers cannot tell these cases apart.
  std::size_t at = line.find(piece);
  if (at == std::string::npos) return "";
  std::size_t start = line.rfind("\033[", at);
  if (start == std::string::npos) return "";
  // Take the run of sequences that ends right before the piece's colour.
  while (start >= 4) {
    // Steps back over sequences that touch: the `m` ending the previous one must stand right
    // before `start`. With ESC[0m ESC[1m written without a gap, `start` goes from 4 to 0. Text
    // between two sequences stops the walk, because the earlier one then belongs to that text.
    std::size_t previous = line.rfind("\033[", start - 1);
    if (previous == std::string::npos || line.find('m', previous) + 1 != start) break;
    start = previous;
  }
  std::size_t end = line.find('m', start);
  // Goes forward again from the first sequence of the run to the `m` of the last one, as long as
  // another sequence follows directly.
  while (end != std::string::npos && end + 1 < line.size() && line.compare(end + 1, 2, "\033[") == 0) {
    end = line.find('m', end + 1);
  }
  return end == std::string::npos ? "" : line.substr(start, end + 1 - start);
}

TEST_F(TmuxTest, NoColourShowsHighlightedWordsInBold) {
  const char* kjv = std::getenv("TOLVAR_KJV_DIR");
  if (kjv == nullptr || !std::filesystem::exists(std::filesystem::path(kjv) / "bible.ind")) {
    GTEST_SKIP() << "King James data set missing (TOLVAR_KJV_DIR)";
  }
  TmuxSession tmux(kjv, 80, 25, "NO_COLOR=1");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.waitForText("In the beginning God created")) << tmux.screen();
  // The combined search for a phrase, then its first hit (Genesis 3:14).
  tmux.keys("C");
  ASSERT_TRUE(tmux.waitForText("Combined Search")) << tmux.screen();
  tmux.keys("Q");
  ASSERT_TRUE(tmux.waitForText("Phrase")) << tmux.screen();
  // With -l tmux sends the text letter by letter and does not look for key names in it. The inner
  // quotes keep the phrase together as one shell argument.
  tmux.keys("-l 'the lord thy god'");
  tmux.keys("Enter");
  // Here the sign to go on is a text that disappears: S is sent only after F1=Help has left the
  // screen.
  ASSERT_TRUE(tmux.waitFor([](const std::string& s) { return s.find("F1=Help") == std::string::npos; }))
      << tmux.screen();
  tmux.keys("S");
  ASSERT_TRUE(tmux.waitForText("serpent, Because")) << tmux.screen();
  std::string coloured = tmux.screenWithColours();
  std::string line;
  // Splits the capture into lines; a last line without a line end is taken up to the end of the
  // text. Setting `start` to end + 1 moves on even over empty lines, so the loop ends.
  for (std::size_t start = 0; start < coloured.size();) {
    std::size_t end = coloured.find('\n', start);
    if (end == std::string::npos) end = coloured.size();
    std::string candidate = coloured.substr(start, end - start);
    if (candidate.find("serpent, Because") != std::string::npos) line = candidate;
    start = end + 1;
  }
  ASSERT_FALSE(line.empty()) << coloured;
  // Both pieces are looked up in the same verse line, so the comparison shows that the words found
  // differ from the text around them, and not merely that bold occurs somewhere.
  const std::string highlighted = sgrBefore(line, "the LORD God ");
  const std::string plain = sgrBefore(line, "said unto ");
  EXPECT_NE(highlighted.find("\033[1m"), std::string::npos) << "the search words in bold: " << line;
  EXPECT_EQ(plain.find("\033[1m"), std::string::npos) << "the other words plain: " << line;
  EXPECT_NE(highlighted, plain) << line;
  EXPECT_EQ(coloured.find("\033[44m"), std::string::npos) << "no blue background";
  // Esc leaves the search dialog (hidden while its hit shows), Esc Y quits.
  tmux.keys("Escape");
  // Escape is also the first byte of the sequences that special keys send. Without a pause the two
  // could be read together as one key.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.waitForText("Quit : (y/n)?")) << tmux.screen();
  tmux.keys("y");
  expectRestored(tmux, "EXIT=0");
}

TEST_F(TmuxTest, TerminationSignalRestoresTheTerminal) {
  TmuxSession tmux(folder_.string(), 80, 25);
  ASSERT_TRUE(tmux.started());
  // Any message box will do here: the signal must reach the program while it waits for a key.
  ASSERT_TRUE(tmux.waitForText("Press any key")) << tmux.screen();
  pid_t pid = tmux.programPid();
  // programPid gives 0 if it finds no process, and kill with 0 would signal the test's own process
  // group.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  // 143 is 128 + 15, the code by which a shell reports a process ended by SIGTERM. The helper
  // checks that the terminal was put back first.
  expectRestored(tmux, "EXIT=143");
}

}  // namespace
}  // namespace tolvar
