// Fuzzes the editor's loading of a document (editor/text_editor.h): the
// input is a text file the user opens in the file editor, read through the
// file system in memory after the file prompt is answered, or a note's text
// handed to the note editor in a buffer of the caller's. Its first byte
// chooses the editor (the program's 60 KiB buffer, the 10 KiB one of -s, a
// 1 KiB one whose limits small inputs reach, or the note editor) and how many
// editing keys follow the load; the second how much room the note's buffer
// has beyond its text; then come the keys, then the text. After the load the
// buffer must keep its invariants, and the text must be the file's less a
// final run of Ctrl-Z, up to its first zero byte, with its lone CRs and LFs
// paired, its tabs expanded and its paragraphs filled: what is not a space,
// CR, LF or (in a file) tab is the file's, in order. The file must be refused
// exactly when it or it with its line ends paired passes the buffer's limit,
// keep the kind of line ends it had, and be saved with them and with the
// bytes after its first zero. Each editing key must keep the invariants too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/os_file.h"
#include "core/startup.h"
#include "editor/text_editor.h"
#include "fuzz/fuzz_support.h"
#include "ui/screen.h"

using namespace tolvar;

namespace {

constexpr char kFileName[] = "fuzz.DOC";
// A note's buffer (userdb/note_store.h's kNoteBufferSize).
constexpr std::size_t kNoteBuffer = 16384;
// The file editor small enough for the fuzzer's inputs to reach its limits.
constexpr std::size_t kTinyBufferKiB = 1;
constexpr int kNoteEditorKind = 3;

// The editing keys, chosen by a byte each.
const Key kEditingKeys[] = {kKeyRight,
                            kKeyLeft,
                            kKeyDown,
                            kKeyUp,
                            kKeyEnd,
                            kKeyHome,
                            kKeyPgDn,
                            kKeyPgUp,
                            kKeyDelete,
                            kKeyBackspace,
                            kKeyCtrlLeft,
                            kKeyCtrlRight,
                            kKeyCtrlT,
                            kKeyCtrlY,
                            kKeyEnter,
                            kKeyShiftF2,
                            kKeyAltS,
                            keyFromCharacter('x'),
                            keyFromCharacter(' '),
                            keyFromCharacter('\t')};

bool movedByLoading(char c, bool file) { return c == ' ' || c == kCr || c == kLf || (file && c == kTab); }

// The bytes of a text that loading and filling keep, in order.
std::string keptPart(std::string_view text, bool file) {
  std::string kept;
  for (char c : text)
    if (!movedByLoading(c, file)) kept += c;
  return kept;
}

// The lone CRs and LFs of a text, and whether it has an LF of its own or a CR LF.
struct LineEndModel {
  std::size_t lone = 0;
  bool loneLf = false;
  bool crLf = false;
};

LineEndModel lineEndsOf(std::string_view t) {
  LineEndModel m;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == kLf && (i == 0 || t[i - 1] != kCr)) {
      m.loneLf = true;
      ++m.lone;
    } else if (t[i] == kLf) {
      m.crLf = true;
    } else if (t[i] == kCr && (i + 1 >= t.size() || t[i + 1] != kLf)) {
      ++m.lone;
    }
  }
  return m;
}

// The buffer's invariants (text_editor.h): the terminator, the gap in
// order, the text ending at the first zero after the gap, no lone CR or LF,
// the cursor never between a CR and its LF.
void checkBuffer(const TextEditor& editor) {
  const char* b = editor.buffer();
  const std::size_t size = editor.bufferSize();
  const std::size_t g = editor.gapStart(), e = editor.gapEnd();
  if (b == nullptr) return;
  if (b[size - 1] != '\0') fuzz::reportFault("no terminator at S-1");
  if (!(g <= e && e <= size - 1)) fuzz::reportFault("the gap is out of order");
  const std::string t = editor.text();
  const std::size_t textEnd = e + (t.size() - g);
  if (textEnd > size - 1 || b[textEnd] != '\0' || std::memchr(t.data(), 0, t.size()) != nullptr)
    fuzz::reportFault("the text does not end at the first zero after the gap");
  if (lineEndsOf(t).lone != 0) fuzz::reportFault("a lone CR or LF in the buffer");
  const std::size_t cursor = editor.cursor();
  if (cursor > t.size()) fuzz::reportFault("the cursor is beyond the text");
  if (cursor > 0 && t[cursor - 1] == kCr) fuzz::reportFault("the cursor is between a CR and its LF");
}

// The file's bytes as saved with LF line ends: each CR of a CR LF dropped.
std::string withLfEnds(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == kCr && i + 1 < bytes.size() && bytes[i + 1] == kLf)) out += bytes[i];
  return out;
}

// What loading the file must make of it; returns whether it was loaded.
bool checkFileLoad(TextEditor& editor, std::string_view file, fuzz::MemoryFileSystem& files) {
  std::string_view stripped = file;
  while (!stripped.empty() && stripped.back() == kCtrlZ) stripped.remove_suffix(1);
  const std::size_t zero = std::min(stripped.find('\0'), stripped.size());
  const std::string_view text = stripped.substr(0, zero);
  const LineEndModel ends = lineEndsOf(text);
  const std::size_t limit = editor.bufferSize() - editor.reserve();
  const bool fits = file.size() <= limit && file.size() + ends.lone <= limit;
  if (editor.textLoaded() != fits) fuzz::reportFault("a file is refused or taken against the buffer's limit");
  if (!fits) {
    if (editor.length() != 0) fuzz::reportFault("a refused file leaves text behind");
    return false;
  }
  if (editor.cursor() != 0) fuzz::reportFault("the cursor does not start the loaded text");
  if (keptPart(editor.text(), true) != keptPart(text, true))
    fuzz::reportFault("the loaded text is not the file's");
  const LineEnds kind = ends.crLf && !ends.loneLf ? LineEnds::crLf : LineEnds::lf;
  if (editor.lineEnds() != kind) fuzz::reportFault("the file's kind of line ends is not kept");
  if (editor.modified() != (text.find(kTab) != std::string_view::npos))
    fuzz::reportFault("a load is modified without a tab expanded");

  // Saved: the text with the file's line ends, and what came after its
  // first zero as it was.
  editor.markModified();
  if (!editor.save()) fuzz::reportFault("a loaded file cannot be saved");
  std::vector<std::uint8_t> saved;
  (void)files.fileBytes(kFileName, saved);
  const std::string_view bytes(reinterpret_cast<const char*>(saved.data()), saved.size());
  const std::size_t savedZero = std::min(bytes.find('\0'), bytes.size());
  if (keptPart(bytes.substr(0, savedZero), true) != keptPart(text, true))
    fuzz::reportFault("the saved text is not the loaded one");
  const std::string_view hidden = stripped.substr(zero);
  const std::string expected = kind == LineEnds::lf ? withLfEnds(hidden) : std::string(hidden);
  if (bytes.substr(savedZero) != expected)
    fuzz::reportFault("the bytes after a zero are not saved as they were");
  if (kind == LineEnds::lf && bytes.substr(0, savedZero).find("\r\n") != std::string_view::npos)
    fuzz::reportFault("the text of a file of LF line ends is saved with CR LF");
  return true;
}

void checkNoteLoad(const TextEditor& editor, std::string_view note) {
  if (!editor.textLoaded()) fuzz::reportFault("a note is not loaded");
  if (editor.cursor() != 0) fuzz::reportFault("the cursor does not start the note");
  if (keptPart(editor.text(), false) != keptPart(note, false))
    fuzz::reportFault("the note's text is not the caller's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)fuzz::processFolder();
  // The file prompt looks at the real folder; the editor reads the one in memory.
  static const bool placeholder = [] {
    fuzz::writeRealFile(kFileName, "");
    return true;
  }();
  (void)placeholder;
  fuzz::FuzzInput input(data, size);
  const std::uint8_t options = input.byte();
  const std::uint8_t slack = input.byte();
  const int kind = options & 3;
  std::vector<Key> keys;
  for (int k = options >> 2; k > 0; --k) keys.push_back(kEditingKeys[input.byte() % std::size(kEditingKeys)]);
  const std::string_view text = input.rest();

  fuzz::MemoryFileSystem files;
  files.addFile(kFileName, text);
  const ScopedFileSystem scoped(files);
  fuzz::KeyFeedDisplay display({kKeyEnter}, {kKeyEsc});
  const fuzz::ToolkitScope toolkit(display);
  const fuzz::FatalTrap trap;
  initScreen();
  try {
    if (kind == kNoteEditorKind) {
      const std::size_t room = std::clamp<std::size_t>(text.size() + slack, 1, kNoteBuffer);
      std::vector<char> buffer(room, '\0');
      std::memcpy(buffer.data(), text.data(), std::min(text.size(), room));
      const std::size_t noteLength = strnlen(buffer.data(), room - 1);
      const std::string note(buffer.data(), noteLength);
      TextEditor editor(buffer.data(), buffer.size(), keyboard());
      checkBuffer(editor);
      editor.run(EditorMode::display);
      checkBuffer(editor);
      checkNoteLoad(editor, note);
      for (Key key : keys) {
        (void)editor.handleKey(key);
        checkBuffer(editor);
      }
    } else {
      const std::size_t kib = kind == 0   ? kEditorBufferKiB
                              : kind == 1 ? kSmallEditorBufferKiB
                                          : kTinyBufferKiB;
      TextEditor editor(kib, keyboard());
      editor.setFileName(kFileName);
      editor.run(EditorMode::display);
      if (!editor.usable()) fuzz::reportFault("the editor has no memory");
      checkBuffer(editor);
      if (checkFileLoad(editor, text, files)) {
        checkBuffer(editor);
        for (Key key : keys) {
          (void)editor.handleKey(key);
          checkBuffer(editor);
        }
      }
    }
  } catch (const fuzz::ProgramEnded&) {
    fuzz::reportFault("loading a document ends the program");
  }
  return 0;
}
