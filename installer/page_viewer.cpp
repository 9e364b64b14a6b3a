// The page viewer: reading the file whole, laying it out in screen rows, and
// the page with its status line and keys.
#include "installer/page_viewer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/cp437.h"
#include "ui/dialogs.h"
#include "ui/palette.h"
#include "ui/text_window.h"

namespace tolvar {

namespace {

// Row offsets are kept in 32 bits.
static_assert(kViewerMaxFileBytes < UINT32_MAX);
// A row ends on a tab stop, so a tab never has to be split between rows.
static_assert(kScreenColumns % kViewerTabWidth == 0);

// The unit the message on a file too large names.
constexpr std::size_t kBytesPerMiB = 1024 * 1024;
// Bytes one read asks for.
constexpr std::size_t kReadChunkBytes = 64 * 1024;
// Shown for a character that the PC character set lacks.
constexpr std::uint8_t kMissingCharacter = '?';
// Left out when it opens the file: it only marks the text as UTF-8.
constexpr char32_t kByteOrderMark = 0xFEFF;
// The page's colours: the text as in the help window, the status line in its
// colour reversed, so that it stands apart from the text in colour and in
// monochrome alike.
constexpr std::uint8_t kPageColour = kColourHelp;
constexpr std::uint8_t kStatusColour = kColourStatus | kColourReversed;
// The keys, at the right end of the status line.
constexpr std::string_view kKeyHelp = "PgDn/Space next  PgUp/b back  Home End  Esc/q quit";
// Columns left of the keys for the name and the lines shown, one column of
// space before the keys.
constexpr int kStatusInfoColumns = kScreenColumns - static_cast<int>(kKeyHelp.size()) - 1;
// What a shortened name begins with.
constexpr std::string_view kCutMark = "...";
// The message box's texts and the longest name shown in them, so that the
// box fits on the screen.
constexpr std::string_view kCannotOpen = "Unable to open file ";
constexpr std::string_view kCannotRead = "Unable to read file ";
constexpr int kMaxMessageNameColumns = 40;

// One PC character of the text and the bytes it came from.
struct TextCharacter {
  std::uint8_t code = 0;
  std::size_t length = 1;
};

// The character at text[at]: a well-formed UTF-8 character as its PC
// character, any other byte as the PC character of its code.
TextCharacter characterAt(std::string_view text, std::size_t at) {
  const auto byte = static_cast<std::uint8_t>(text[at]);
  if (byte < 0x80) return {byte, 1};
  const DecodedCharacter decoded = decodeUtf8At(text, at);
  if (decoded.length == 0) return {byte, 1};
  const int code = unicodeToCp437(decoded.codePoint);
  return {code < 0 ? kMissingCharacter : static_cast<std::uint8_t>(code), decoded.length};
}

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// A text (a file name) in PC characters, as the page shows file text.
std::string toPcCharacters(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const TextCharacter c = characterAt(text, at);
    out += static_cast<char>(c.code);
    at += c.length;
  }
  return out;
}

// The name to show for a path: its last component in PC characters (the
// path itself when it has none, as "/"), cut at the front to `columns`.
std::string shownName(std::string_view path, int columns) {
  std::string_view name = path;
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string_view::npos && slash + 1 < name.size()) name.remove_prefix(slash + 1);
  std::string shown = toPcCharacters(name);
  const auto room = static_cast<std::size_t>(std::max(columns, 0));
  if (shown.size() <= room) return shown;
  if (room <= kCutMark.size()) return {};
  return std::string(kCutMark) + shown.substr(shown.size() - (room - kCutMark.size()));
}

// Closes a file descriptor on the way out; close() reports how closing went.
class OpenFile {
 public:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  // Only reached without close(), after a failure that is reported already.
  ~OpenFile() {
    if (descriptor_ >= 0) (void)::close(descriptor_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int descriptor() const { return descriptor_; }
  bool close() {
    const int descriptor = std::exchange(descriptor_, -1);
    return ::close(descriptor) == 0;
  }

 private:
  int descriptor_;
};

enum class ReadResult { read, cannotOpen, cannotRead, tooLarge };

// Reads the whole file into `bytes`. Only a plain file is read (a folder, a
// pipe or a device is not: O_NONBLOCK keeps a pipe without a writer from
// holding the open), and never more than kViewerMaxFileBytes of it, even
// when it grows while it is read.
ReadResult readWholeFile(const std::string& path, std::string& bytes) {
  OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.descriptor() < 0) return ReadResult::cannotOpen;
  struct stat info {};
  if (::fstat(file.descriptor(), &info) != 0 || !S_ISREG(info.st_mode)) return ReadResult::cannotOpen;
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > kViewerMaxFileBytes)
    return ReadResult::tooLarge;
  bytes.clear();
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::array<char, kReadChunkBytes> chunk;
  for (;;) {
    const ssize_t got = ::read(file.descriptor(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ReadResult::cannotRead;
    if (got == 0) break;
    if (bytes.size() + static_cast<std::size_t>(got) > kViewerMaxFileBytes) return ReadResult::tooLarge;
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
  }
  if (!file.close()) return ReadResult::cannotRead;
  return ReadResult::read;
}

// The file's text laid out in screen rows: each row is the start of a line
// or the rest of a line that did not fit on the row above. Only where each
// row starts is kept, so that a file of many short lines takes a few bytes
// a row beside its text.
class PageText {
 public:
  explicit PageText(std::string bytes) : text_(std::move(bytes)) {
    std::size_t at = 0;
    const DecodedCharacter first = text_.empty() ? DecodedCharacter{} : decodeUtf8At(text_, 0);
    if (first.length > 0 && first.codePoint == kByteOrderMark) at = first.length;
    while (at < text_.size()) {
      ++lineCount_;
      rows_.push_back({static_cast<std::uint32_t>(at), lineCount_});
      int column = 0;
      while (at < text_.size() && !isLineEnd(text_[at])) {
        if (column == kScreenColumns) {
          rows_.push_back({static_cast<std::uint32_t>(at), lineCount_});
          column = 0;
        }
        column += text_[at] == '\t' ? kViewerTabWidth - column % kViewerTabWidth : 1;
        at += characterAt(text_, at).length;
      }
      if (at < text_.size()) at += text_.compare(at, 2, "\r\n") == 0 ? 2 : 1;
    }
  }

  int rowCount() const { return static_cast<int>(rows_.size()); }
  int lineCount() const { return static_cast<int>(lineCount_); }
  // The number (from 1) of the line that row `row` belongs to.
  int lineOfRow(int row) const { return static_cast<int>(rows_[static_cast<std::size_t>(row)].line); }

  // Row `row` in PC characters, at most kScreenColumns of them.
  std::string rowText(int row) const {
    std::string out;
    std::size_t at = rows_[static_cast<std::size_t>(row)].offset;
    while (at < text_.size() && !isLineEnd(text_[at]) && out.size() < kScreenColumns) {
      if (text_[at] == '\t') {
        out.append(kViewerTabWidth - out.size() % kViewerTabWidth, ' ');
        ++at;
        continue;
      }
      const TextCharacter c = characterAt(text_, at);
      out += static_cast<char>(c.code);
      at += c.length;
    }
    return out;
  }

 private:
  struct RowStart {
    std::uint32_t offset = 0;  // of the row's first byte in the text
    std::uint32_t line = 0;    // the line it belongs to, from 1
  };
  std::string text_;
  std::vector<RowStart> rows_;
  std::uint32_t lineCount_ = 0;
};

// The status line for the page whose first row is `top`: the name, the
// lines shown, and the keys at the right end. The name gives way first to a
// long line count.
std::string statusText(const PageText& text, const std::string& path, int top) {
  std::string shown = "empty";
  if (text.rowCount() > 0) {
    const int bottom = std::min(top + kViewerPageRows, text.rowCount()) - 1;
    const std::string first = std::to_string(text.lineOfRow(top));
    const std::string last = std::to_string(text.lineOfRow(bottom));
    const std::string count = std::to_string(text.lineCount());
    shown = "Line " + first + "-" + last + " of " + count;
    // Only a file of more than a million lines needs the short form.
    if (static_cast<int>(shown.size()) > kStatusInfoColumns) shown = first + "-" + last + "/" + count;
  }
  const std::string name = shownName(path, kStatusInfoColumns - static_cast<int>(shown.size()) - 1);
  std::string line = name.empty() ? shown : name + " " + shown;
  line.resize(kStatusInfoColumns + 1, ' ');
  line += kKeyHelp;
  return line;
}

// Hides the hardware cursor for as long as it lives.
class HiddenCursor {
 public:
  HiddenCursor() { pushCursor(true); }
  ~HiddenCursor() { popCursor(); }
  HiddenCursor(const HiddenCursor&) = delete;
  HiddenCursor& operator=(const HiddenCursor&) = delete;
};

// Writes a text of PC characters at the start of a row of the window.
void writeRow(TextWindow& window, int row, const std::string& text) {
  window.setWindowCursor(row, 0);
  window.writeCells(text.data(), static_cast<int>(std::min<std::size_t>(text.size(), kScreenColumns)));
}

// Where a key moves the page's first row, given the last first row there
// may be; -1 for a key that leaves the viewer.
int nextTop(Key key, int top, int lastTop) {
  switch (key) {
    case kKeyEsc:
      return -1;
    case kKeyPgDn:
      return std::min(top + kViewerPageRows, lastTop);
    case kKeyPgUp:
      return std::max(top - kViewerPageRows, 0);
    case kKeyDown:
    case kKeyEnter:
      return std::min(top + 1, lastTop);
    case kKeyUp:
      return std::max(top - 1, 0);
    case kKeyHome:
      return 0;
    case kKeyEnd:
      return lastTop;
    default:
      break;
  }
  switch (charCode(key)) {
    case ' ':
      return std::min(top + kViewerPageRows, lastTop);
    case 'q':
    case 'Q':
      return -1;
    case 'b':
    case 'B':
      return std::max(top - kViewerPageRows, 0);
    case 'g':
      return 0;
    case 'G':
      return lastTop;
    default:
      return top;
  }
}

}  // namespace

int viewFile(const std::string& path, KeySource& keys) {
  std::string bytes;
  const std::string tooLarge =
      "File larger than " + std::to_string(kViewerMaxFileBytes / kBytesPerMiB) + " MiB: ";
  std::string_view failure;
  switch (readWholeFile(path, bytes)) {
    case ReadResult::read:
      break;
    case ReadResult::cannotOpen:
      failure = kCannotOpen;
      break;
    case ReadResult::cannotRead:
      failure = kCannotRead;
      break;
    case ReadResult::tooLarge:
      failure = tooLarge;
      break;
  }
  if (!failure.empty()) {
    messageBox(std::string(failure) + shownName(path, kMaxMessageNameColumns));
    return kViewerFailed;
  }

  const PageText text(std::move(bytes));
  const int lastTop = std::max(text.rowCount() - kViewerPageRows, 0);
  // Windows created shown: should there be no memory to keep the screen
  // under them, they draw over it all the same and the viewer still works.
  TextWindow page(kPageColour, Rect{0, 0, kScreenColumns, kViewerPageRows}, {.show = true});
  TextWindow status(kStatusColour, Rect{kStatusRow, 0, kScreenColumns, 1}, {.show = true});
  const HiddenCursor hiddenCursor;
  int top = 0;
  for (;;) {
    page.paintWindow();
    for (int row = 0; row < kViewerPageRows && top + row < text.rowCount(); ++row)
      writeRow(page, row, text.rowText(top + row));
    status.paintWindow();
    writeRow(status, 0, statusText(text, path, top));
    top = nextTop(keys.nextKey(), top, lastTop);
    if (top < 0) return kViewerLeft;
  }
}

}  // namespace tolvar
