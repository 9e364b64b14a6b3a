// The ncursesw display adapter: cell screen to terminal, terminal bytes to
// keys, resize handling, the signals that ask the program to end, and
// restoring the terminal on every way out.
#include "ui/terminal/terminal_display.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "ui/cp437.h"
#include "ui/key_decoder.h"
#include "ui/keys.h"

namespace tolvar {

namespace {

// Bytes read from the terminal at a time.
constexpr std::size_t kReadChunk = 256;
// The signals that ask the program to end: a hang-up, kill's default, an
// interrupt and a quit (in raw mode Ctrl-C and Ctrl-\ are keys, so SIGINT
// and SIGQUIT only come from kill). SIGQUIT is a request to end like the
// others, not a request for a core: what the user has written is saved first.
constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t kTerminationSignalCount = std::size(kTerminationSignals);

constexpr char kMouseOn[] = "\033[?1000h\033[?1006h";
constexpr char kMouseOff[] = "\033[?1006l\033[?1000l";

// Set by the resize handler; the termination handlers only call
// requestTermination. Neither draws nor restores anything: the program ends
// through its own tear-down, which restores the terminal last.
//
// SIGPIPE and SIGTTOU are left as they are. Writes to the terminal after a
// hang-up fail with EIO (curses drops what it cannot write), never with
// SIGPIPE, which only pipes and sockets raise (the spooler's socket is
// written with MSG_NOSIGNAL). Nor does the tear-down's tcsetattr raise
// SIGTTOU: the program runs in the terminal's foreground (it reads its keys
// there), and a hang-up takes the terminal from the session altogether.
volatile sig_atomic_t gResized = 0;
bool gActive = false;
struct sigaction gOldActions[kTerminationSignalCount];
struct sigaction gOldWinch;
SCREEN* gScreen = nullptr;

std::int64_t nowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void writeAll(const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(STDOUT_FILENO, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

void onResize(int) { gResized = 1; }

void onTerminationSignal(int signal) { requestTermination(signal); }

void restoreTerminationActions() {
  for (std::size_t i = 0; i < kTerminationSignalCount; ++i)
    sigaction(kTerminationSignals[i], &gOldActions[i], nullptr);
}

// The termination signals and SIGWINCH.
sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kTerminationSignals) sigaddset(&set, signal);
  sigaddset(&set, SIGWINCH);
  return set;
}

// Holds the handled signals back for one round of waitForInput, so that
// one arriving after the round looked at the flags waits until ppoll lets it
// in (and returns EINTR) instead of being missed until the next key.
class HeldSignals {
 public:
  HeldSignals() {
    const sigset_t held = handledSignals();
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  // The mask from before, under which ppoll waits.
  const sigset_t* previous() const { return &previous_; }

 private:
  sigset_t previous_;
};

// True when the terminal in use can move its cursor to any row and column.
bool canAddressCursor() {
  char* cup = tigetstr(const_cast<char*>("cup"));
  return cup != nullptr && cup != reinterpret_cast<char*>(-1);
}

// The words of `text` in lines of at most `width` characters; a word longer
// than a line is split.
std::vector<std::string> wrapWords(const std::string& text, int width) {
  std::vector<std::string> wrapped;
  if (width < 1) return wrapped;
  const std::size_t room = static_cast<std::size_t>(width);
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end;
    while (word.size() > room) {
      if (!line.empty()) wrapped.push_back(line);
      line.clear();
      wrapped.push_back(word.substr(0, room));
      word.erase(0, room);
    }
    if (!line.empty() && line.size() + 1 + word.size() > room) {
      wrapped.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) wrapped.push_back(line);
  return wrapped;
}

// Until a program has once left full-screen mode and come back, curses
// writes what it has buffered to the terminal at every cursor move (it takes
// the moves for those of a program that uses only its terminfo layer), so
// that a first screen goes out in a hundred writes of a few bytes each, and
// the terminal, woken for each, draws it piece by piece. Leaving at once and
// coming back before anything is drawn ends that: from then on each refresh
// is one write. What the terminal sees is full-screen mode entered, left and
// entered again in one go, with nothing drawn in between; the modes and the
// cleared screen are those curses set up in the first place.
void bufferOutput() {
  endwin();
  doupdate();
}

// True when the environment names no locale for characters.
bool unsetLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return false;
  }
  return true;
}

// PC colour numbers (blue 1, green 2, cyan 3, red 4, ...) to curses colours.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class ColourMode { Mono, Eight, Sixteen };

// What a cell shows on a terminal that is not UTF-8: ASCII stand-ins.
char asciiStandIn(std::uint8_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<char>(code);
  if (code == 0) return ' ';
  if (code == 0xB3 || code == 0xBA) return '|';
  if (code == 0xC4 || code == 0xCD) return '-';
  if (code >= 0xB0 && code <= 0xB2) return '#';
  if (code == 0xDB || code == 0xDC || code == 0xDD || code == 0xDE || code == 0xDF) return ' ';
  if (code > 0xB2 && code < 0xDB) return '+';
  if (code == 0x10) return '>';
  if (code == 0x11) return '<';
  return '?';
}

}  // namespace

class TerminalDisplay::Impl {
 public:
  bool start();
  void stop();
  void present(const Cell* cells, const CursorState& cursor);
  void waitForInput(int timeoutMs);
  void handleResize();
  void drawAll();
  void drawCell(int index);
  void showTooSmall();
  bool largeEnough() const { return rows_ >= kScreenRows && columns_ >= kScreenColumns; }

  ColourMode mode_ = ColourMode::Mono;
  bool utf8_ = false;
  bool mouseAvailable_ = false;
  bool mouseOn_ = false;
  bool suspended_ = false;
  bool mouseOnBeforeSuspend_ = false;
  int rows_ = 0;
  int columns_ = 0;
  std::array<Cell, kScreenCells> cells_{};  // what the program drew last
  std::array<Cell, kScreenCells> shown_{};  // what the terminal shows
  bool shownValid_ = false;
  CursorState cursor_{};
  bool haveCells_ = false;
  KeyDecoder decoder_;
};

bool TerminalDisplay::Impl::start() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!utf8_ && unsetLocale()) {
    // No locale chosen at all: today's terminals speak UTF-8.
    utf8_ = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }

  // Our handlers go in before curses starts, so that it leaves them alone.
  // Without SA_RESTART, so that a signal cuts a wait short. A termination
  // handler holds the other termination signals back while it runs.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = onResize;
  sigaction(SIGWINCH, &action, &gOldWinch);
  action.sa_handler = onTerminationSignal;
  for (int signal : kTerminationSignals) sigaddset(&action.sa_mask, signal);
  for (std::size_t i = 0; i < kTerminationSignalCount; ++i)
    sigaction(kTerminationSignals[i], &action, &gOldActions[i]);

  gScreen = newterm(nullptr, stdout, stdin);
  if (gScreen == nullptr) {
    sigaction(SIGWINCH, &gOldWinch, nullptr);
    restoreTerminationActions();
    return false;
  }
  set_term(gScreen);
  if (!canAddressCursor()) {
    // TERM=dumb and the like: a full screen cannot be drawn.
    endwin();
    delscreen(gScreen);
    gScreen = nullptr;
    sigaction(SIGWINCH, &gOldWinch, nullptr);
    restoreTerminationActions();
    return false;
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  typeahead(-1);  // never cut a refresh short because input is waiting
  gActive = true;

  bool noColour = std::getenv("NO_COLOR") != nullptr && std::getenv("NO_COLOR")[0] != '\0';
  if (has_colors() && !noColour) {
    start_color();
    if (COLORS >= 16 && COLOR_PAIRS >= 129) {
      mode_ = ColourMode::Sixteen;
      for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
          short cf = static_cast<short>(kCursesColour[fg & 7] + (fg & 8));
          init_pair(static_cast<short>(1 + bg * 16 + fg), cf, kCursesColour[bg]);
        }
      }
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      mode_ = ColourMode::Eight;
      for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 8; ++fg) {
          int pair = bg * 8 + (7 - fg);  // white on black is pair 0, the fixed one
          if (pair != 0) init_pair(static_cast<short>(pair), kCursesColour[fg], kCursesColour[bg]);
        }
      }
    }
  }
  char* mouse = tigetstr(const_cast<char*>("kmous"));
  mouseAvailable_ = mouse != nullptr && mouse != reinterpret_cast<char*>(-1);
  bufferOutput();
  getmaxyx(stdscr, rows_, columns_);
  if (!largeEnough()) showTooSmall();
  return true;
}

void TerminalDisplay::Impl::stop() {
  if (!gActive) return;
  if (mouseOn_) {
    writeAll(kMouseOff, sizeof kMouseOff - 1);
    mouseOn_ = false;
  }
  // Leave nothing of the program's screen behind, also on terminals without
  // an alternate screen (or where a resize let its rows through).
  attrset(A_NORMAL);
  erase();
  refresh();
  curs_set(1);
  endwin();
  gActive = false;
  if (gScreen != nullptr) {
    delscreen(gScreen);
    gScreen = nullptr;
  }
  sigaction(SIGWINCH, &gOldWinch, nullptr);
  restoreTerminationActions();
}

void TerminalDisplay::Impl::drawCell(int index) {
  Cell cell = cells_[index];
  std::uint8_t code = cellCharacter(cell);
  std::uint8_t attribute = cellAttribute(cell);
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 0x07;
  attr_t attrs = A_NORMAL;
  short pair = 0;
  bool blank = false;
  if (attribute & 0x80) attrs |= A_BLINK;
  switch (mode_) {
    case ColourMode::Sixteen:
      pair = static_cast<short>(1 + bg * 16 + fg);
      break;
    case ColourMode::Eight:
      pair = static_cast<short>(bg * 8 + (7 - (fg & 7)));
      if (fg & 8) attrs |= A_BOLD;
      break;
    case ColourMode::Mono:
      // As a monochrome adapter shows attributes: reverse, intense, underline.
      if (bg != 0) attrs |= A_REVERSE;
      if (fg & 8) attrs |= A_BOLD;
      if (bg == 0 && (fg & 7) == 1) attrs |= A_UNDERLINE;
      if (bg == 0 && (fg & 7) == 0) blank = true;
      break;
  }
  wchar_t text[2] = {L' ', L'\0'};
  if (!blank) {
    text[0] = utf8_ ? static_cast<wchar_t>(cp437ToUnicode(code)) : static_cast<wchar_t>(asciiStandIn(code));
  }
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  mvadd_wch(index / kScreenColumns, index % kScreenColumns, &cc);
  shown_[index] = cell;
}

void TerminalDisplay::Impl::drawAll() {
  if (!largeEnough()) {
    showTooSmall();
    return;
  }
  for (int i = 0; i < kScreenCells; ++i) {
    if (!shownValid_ || shown_[i] != cells_[i]) drawCell(i);
  }
  shownValid_ = true;
  bool hidden = (cursor_.shape & kCursorHiddenBit) != 0;
  if (hidden) {
    curs_set(0);
  } else {
    curs_set(1);
  }
  int row = cursor_.row < 0 ? 0 : cursor_.row >= kScreenRows ? kScreenRows - 1 : cursor_.row;
  int column = cursor_.column < 0                 ? 0
               : cursor_.column >= kScreenColumns ? kScreenColumns - 1
                                                  : cursor_.column;
  move(row, column);
  refresh();
}

void TerminalDisplay::Impl::showTooSmall() {
  erase();
  attrset(A_NORMAL);
  char size[128];
  std::snprintf(size, sizeof size, "This one has %d columns and %d rows: please make it larger.", columns_,
                rows_);
  // Word-wrapped to the terminal's width, each sentence from a new line, so
  // that a narrow terminal shows whole words; rows beyond the last are left out.
  int row = 0;
  for (const std::string& sentence :
       {std::string("This program needs a terminal of at least 80 columns and 25 rows."),
        std::string(size)}) {
    for (const std::string& line : wrapWords(sentence, columns_)) {
      if (row < rows_) mvaddstr(row, 0, line.c_str());
      ++row;
    }
  }
  curs_set(0);
  refresh();
  shownValid_ = false;
}

void TerminalDisplay::Impl::handleResize() {
  gResized = 0;
  struct winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  getmaxyx(stdscr, rows_, columns_);
  clearok(curscr, TRUE);
  erase();
  shownValid_ = false;
  if (haveCells_ || !largeEnough()) drawAll();
}

void TerminalDisplay::Impl::present(const Cell* cells, const CursorState& cursor) {
  if (gResized) handleResize();
  std::memcpy(cells_.data(), cells, sizeof cells_);
  cursor_ = cursor;
  haveCells_ = true;
  drawAll();
}

void TerminalDisplay::Impl::waitForInput(int timeoutMs) {
  std::int64_t start = nowMs();
  for (;;) {
    const HeldSignals held;
    // A signal that asked the program to end: getKey answers from now on.
    if (terminationRequested()) return;
    if (gResized) handleResize();
    std::int64_t now = nowMs();
    int left = timeoutMs < 0 ? -1 : static_cast<int>(start + timeoutMs - now);
    if (timeoutMs >= 0 && left < 0) left = 0;
    int pendingTimeout = decoder_.timeoutMs(now);
    int wait = left;
    if (pendingTimeout >= 0 && (wait < 0 || pendingTimeout < wait)) wait = pendingTimeout;
    const timespec waitTime{wait / 1000, (wait % 1000) * 1000000L};
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    int ready = ::ppoll(&fd, 1, wait < 0 ? nullptr : &waitTime, held.previous());
    now = nowMs();
    // Interrupted: the next round sees what the signal set.
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0) {
      char bytes[kReadChunk];
      ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        // The terminal went away: end as on a hang-up.
        requestTermination(SIGHUP);
        return;
      }
      if (n > 0) decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), now);
    } else if (ready < 0) {
      // The terminal cannot be waited on any more: as good as gone.
      requestTermination(SIGHUP);
      return;
    } else {
      decoder_.tick(now);
    }
    bool delivered = false;
    while (decoder_.hasEvent()) {
      InputEvent e = decoder_.takeEvent();
      if (!largeEnough()) continue;  // nothing can be seen: keys are dropped
      if (e.kind == InputEvent::Kind::Key) {
        pushKey(e.key);
        delivered = true;
      } else if (mouseOn_) {
        pushMouseClick(e.click);
        delivered = true;
      }
    }
    if (delivered) return;
    if (timeoutMs >= 0 && nowMs() - start >= timeoutMs) return;
  }
}

std::unique_ptr<TerminalDisplay> TerminalDisplay::open() {
  if (gActive) return nullptr;
  auto impl = std::make_unique<Impl>();
  if (!impl->start()) return nullptr;
  std::atexit(restoreTerminal);
  return std::unique_ptr<TerminalDisplay>(new TerminalDisplay(std::move(impl)));
}

namespace {
TerminalDisplay::Impl* gImpl = nullptr;
}

TerminalDisplay::TerminalDisplay(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { gImpl = impl_.get(); }

TerminalDisplay::~TerminalDisplay() {
  impl_->stop();
  gImpl = nullptr;
}

bool TerminalDisplay::monochrome() const { return impl_->mode_ == ColourMode::Mono; }
bool TerminalDisplay::mouseAvailable() const { return impl_->mouseAvailable_; }

CursorState TerminalDisplay::initialCursor() const {
  CursorState c;
  c.row = 0;
  c.column = 0;
  c.shape = monochrome() ? kCursorNormalMono : kCursorNormalColour;
  return c;
}

void TerminalDisplay::present(const Cell* cells, const CursorState& cursor) { impl_->present(cells, cursor); }

void TerminalDisplay::waitForInput(int timeoutMs) { impl_->waitForInput(timeoutMs); }

void TerminalDisplay::delay(int ms) {
  std::int64_t end = nowMs() + ms;
  for (std::int64_t now = nowMs(); now < end && !terminationRequested(); now = nowMs()) {
    impl_->waitForInput(static_cast<int>(end - now));
  }
}

void TerminalDisplay::setMouseReporting(bool on) {
  if (!impl_->mouseAvailable_ || on == impl_->mouseOn_) return;
  refresh();
  if (on) {
    writeAll(kMouseOn, sizeof kMouseOn - 1);
  } else {
    writeAll(kMouseOff, sizeof kMouseOff - 1);
  }
  impl_->mouseOn_ = on;
}

void TerminalDisplay::suspend() {
  if (impl_->suspended_) return;
  impl_->mouseOnBeforeSuspend_ = impl_->mouseOn_;
  setMouseReporting(false);
  // The terminal as the other program expects it: cursor shown, normal
  // screen, the modes found at start. The signal handlers stay: a hang-up
  // or another termination signal meanwhile asks this program to end once
  // it has the terminal back, and SIGWINCH makes it redraw at the new size.
  attrset(A_NORMAL);
  curs_set(1);
  endwin();
  impl_->suspended_ = true;
}

void TerminalDisplay::resume() {
  if (!impl_->suspended_) return;
  impl_->suspended_ = false;
  // refresh after endwin goes back to the program's modes; clearok makes
  // curses draw every cell, whatever the other program left on the screen.
  reset_prog_mode();
  clearok(curscr, TRUE);
  refresh();
  impl_->decoder_.reset();
  impl_->shownValid_ = false;
  impl_->handleResize();
  if (impl_->mouseOnBeforeSuspend_) setMouseReporting(true);
}

void restoreTerminal() {
  if (gImpl != nullptr) gImpl->stop();
}

}  // namespace tolvar
