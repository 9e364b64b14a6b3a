// TextEditor: the built-in plain-text editor. A framed TextWindow over one
// fixed-size gap buffer that keeps every paragraph filled to the window's
// width while the user types. There are two kinds: the file editor, which
// owns its buffer and edits one text file at a time, and the note editor,
// which works inside a note's buffer owned by the caller and has no file.
//
// The buffer (size S, gap start G, gap end E, offsets into it):
//
//   0            G            E                        S-1
//   | text before |    gap     | text after the cursor | 0 |
//
// - the byte at S-1 is always 0, the terminator of the text;
// - the text is bytes [0, G) followed by bytes [E, first zero at or after E);
// - 0 <= G <= E <= S-1; an empty text has G = 0 and E = S-1;
// - the cursor stands between G-1 and E: the character after it is byte E;
// - lines end with CR LF, and the buffer never holds a CR without its LF or
//   an LF without its CR (loading turns lone ones into pairs, no key splits
//   a pair); a paragraph is a run of non-empty lines, paragraphs are
//   separated by one empty line.
//
// Example: the text "ab\r\ncd" with the cursor after "b", in a 12-byte
// buffer (reserve 0):
//
//   offset: 0  1  2  3  4  5  6  7  8  9  10 11
//   byte:   a  b  .  .  .  .  .  \r \n c  d  0      G = 2, E = 7
//
// Right moves the CR and then its LF across the gap (G = 4, E = 9);
// typing "x" then stores it at offset 4 (G = 5).
//
// Insertions must always leave a reserve of S / 20 bytes free: a character
// goes in only when G + 1 + reserve <= E. Filling draws on that reserve.
//
// Positions in the interface are offsets into the text (0 to its length),
// the same wherever the gap is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/memory.h"
#include "ui/keys.h"
#include "ui/text_window.h"

namespace tolvar {

// Characters of the text that have a meaning of their own.
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kTab = '\t';
constexpr char kCtrlZ = 26;

// Insertions leave buffer size / kReserveDivisor bytes free.
constexpr std::size_t kReserveDivisor = 20;
// Bytes of the file-name field (text and terminator) and of the default
// extension (a dot, up to three characters, terminator).
constexpr std::size_t kEditorFileNameSize = 64;
constexpr std::size_t kEditorExtensionSize = 5;
constexpr char kDefaultEditorExtension[] = ".DOC";
// Tab stops every kTabWidth columns.
constexpr int kTabWidth = 8;
// A file editor whose last save fails keeps the edits in a file beside the
// file: "letter.DOC" gives "letter-unsaved.DOC", then "letter-unsaved-2.DOC",
// ... when that name is taken (unsavedFileName).
constexpr char kRescueInfix[] = "-unsaved";

// The name of the rescue file for fileName, numbered from 2 when number is
// above 1: in the file's folder, with the file's extension (what follows
// the last dot of its name, unless that dot starts the name); "untitled"
// stands in for an empty name.
std::string unsavedFileName(const std::string& fileName, int number);

// Where the two kinds of editor sit on the screen (outer rectangles).
constexpr Rect kFileEditorRect{0, 0, 80, 23};
constexpr Rect kNoteEditorRect{13, 0, 80, 10};

// The key codes of the editor's key table that the toolkit has no names for.
constexpr Key kKeyShiftF2 = 0x5500;  // save
constexpr Key kKeyShiftF9 = 0x5C00;  // clean
constexpr Key kKeyCtrlA = 0x1E01;
constexpr Key kKeyCtrlC = 0x2E03;
constexpr Key kKeyCtrlD = 0x2004;
constexpr Key kKeyCtrlE = 0x1205;
constexpr Key kKeyCtrlF = 0x2106;
constexpr Key kKeyCtrlR = 0x1312;
constexpr Key kKeyCtrlS = 0x1F13;
constexpr Key kKeyCtrlT = 0x1414;
constexpr Key kKeyCtrlX = 0x2D18;
constexpr Key kKeyCtrlY = 0x1519;

// The status line while an editor runs.
constexpr char kEditorStatusLine[] = "(Esc) <Shift>F2=Save <Shift>F9=Clean <Alt>S=Statistics";

// The statistics window (outer rectangle) and its colour code.
constexpr Rect kStatisticsRect{9, 25, 30, 7};
constexpr std::uint8_t kColourStatistics = 10;

// How run works:
enum class EditorMode {
  edit = 0,         // edit; the window is removed when the user leaves
  editAndStay = 1,  // edit; the window stays on the screen
  display = 2,      // bring the text up to date, draw it and return
};

// What fillParagraphs covers.
enum class FillScope { wholeText, currentParagraph };

// How a file's lines ended when it was loaded, and so how it is saved.
enum class LineEnds { lf, crLf };

// What an insertion did: inserted everything, or nothing (no loaded text,
// or not enough room under the reserve rule).
// clang-format off
enum class [[nodiscard]] InsertResult { inserted, refused };
// clang-format on

class TextEditor : public TextWindow {
 public:
  // The file editor: a buffer of bufferKiB KiB of its own, keys from `keys`
  // (the editor's quick-key reader), window `outer` in the editor colour,
  // framed, not shown. No text is loaded and the file name is empty.
  // Without memory for the buffer or the screen image, "Not enough memory
  // for editor" is shown and the editor stays unusable, holding neither,
  // until a run can have them (run asks again).
  TextEditor(std::size_t bufferKiB, KeySource& keys, Rect outer = kFileEditorRect);
  // The note editor over the caller's buffer of `size` bytes, which holds the
  // note as a zero-terminated text at its start (a buffer without a zero is
  // taken as size - 1 characters) and must outlive the editor. The text is
  // moved to the end of the buffer with the cursor at its start; lone CRs and
  // LFs become CR LF while there is room, spaces when there is none. The
  // text is loaded at once.
  TextEditor(char* buffer, std::size_t size, KeySource& keys, Rect outer = kNoteEditorRect);
  // Saves a modified text (a file editor writes its file back without a
  // question), then removes the window from the screen if it is shown. When
  // a file editor's save fails, the edits go to a rescue file beside the
  // file (core/rescue_file.h), or else into the closing words themselves,
  // and the closing words (core/notice.h) say where they are.
  ~TextEditor() override;

  // False when the buffer or the screen image could not be had.
  bool usable() const { return buffer_ != nullptr && image_; }

  // The file name (copied, cut to kEditorFileNameSize - 1 characters) and the
  // default extension offered by the file prompt (cut to a dot and three).
  void setFileName(std::string_view name);
  void setDefaultExtension(std::string_view extension);
  const std::string& fileName() const { return fileName_; }
  const std::string& defaultExtension() const { return extension_; }

  // Inserts the text in front of the cursor (the cursor ends after it) and
  // sets modified; refused, inserting nothing, without a loaded text or when
  // G + length + reserve > E. Zero bytes are left out. Not filled until the
  // editor next runs.
  InsertResult insertText(std::string_view text);
  // The same for one character.
  InsertResult insertChar(char character);
  void markModified() { modified_ = true; }
  // Writes the text back when it is modified and sets saved. The note
  // editor always compacts its text to the start of the caller's buffer (so
  // that the buffer then holds the whole text, zero-terminated) and sets
  // saved only when the text was modified. The file editor rewrites its file
  // whole through a temporary file in the same folder, with the line ends the
  // file had. A failure leaves modified set and shows "Cannot save file with
  // that name" when the file could not be opened or created, or "Cannot save
  // file: " and the reason (a full disk, a file-size limit) when a later
  // step failed. True unless the save failed.
  bool save();
  // The saved flag, cleared by the call.
  bool takeSavedFlag();

  // Fills paragraphs so that each line holds as many words as fit in
  // textColumns() characters; sets redraw. The cursor stays on its
  // character. Nothing is filled with the cursor at the start of the text,
  // nor, for the current paragraph, with the cursor at the start of an empty
  // line or after a line end at the end of the text; the whole text is then
  // filled with the cursor kept just after its line feed.
  void fillParagraphs(FillScope scope);

  // Runs the editor in the given mode: a file editor first asks for the file
  // ("File to edit"), loads it when it is new; then the text is filled and
  // shown and, unless mode is display, keys are read until Esc or Alt-Q. An
  // editor that is not usable first asks for its memory again; when it is
  // still short the run returns at once, after "Not enough memory for
  // editor" unless mode is display.
  void run(EditorMode mode);
  // Removes the window from the screen if it is shown; the next run draws
  // it whole.
  void closeWindow();

  // --- state, for the owner and for tests ---------------------------------
  bool textLoaded() const { return textLoaded_; }
  bool modified() const { return modified_; }
  bool callersBuffer() const { return callersBuffer_; }
  bool windowShown() const { return windowShown_; }
  bool redrawPending() const { return redraw_; }
  LineEnds lineEnds() const { return lineEnds_; }
  std::size_t bufferSize() const { return size_; }
  std::size_t reserve() const { return reserve_; }
  int textRows() const { return textRows_; }
  int textColumns() const { return textColumns_; }
  std::size_t gapStart() const { return gap_; }
  std::size_t gapEnd() const { return gapEnd_; }
  const char* buffer() const { return buffer_; }
  // The text as one string (without the gap) and its length.
  std::string text() const;
  std::size_t length() const { return gap_ + (textEnd_ - gapEnd_); }
  // The cursor as a position, and the character at a position (0 at the end).
  std::size_t cursor() const { return gap_; }
  char at(std::size_t position) const;
  // The column of a position: characters since the line feed before it.
  int column(std::size_t position) const;
  // The first position shown in the window, and where drawing of the last
  // text row ended.
  std::size_t top() const { return top_; }
  std::size_t bottom() const { return bottom_; }
  // The characters the window's text area shows, row by row.
  std::string_view screenImage() const;
  // Moves the cursor to a position (clamped to the text; a position between
  // a CR and its LF is taken as the one after the LF).
  void moveCursorTo(std::size_t position);
  // Replaces the text, for tests and tools: the buffer holds `text` with
  // the cursor at `cursorAt`, loaded, not modified. False when it does not
  // fit under the reserve rule.
  bool setText(std::string_view text, std::size_t cursorAt = 0);

  // --- steps of run, reachable for tests -----------------------------------
  // Carries out one key of the key table (after the quick-key reader); true
  // when it leaves the editor (Esc, Alt-Q).
  bool handleKey(Key key);
  // Draws the whole text area from top through the screen image.
  void fullRedraw();
  // Keeps the cursor inside the window (scrolling one line at a time).
  void scrollCheck();
  // The cursor's row in the window: CRs between top and the cursor.
  int cursorRow() const;
  // The statistics window: opened, filled, closed on Esc.
  void showStatistics();

 private:
  // Common initialisation of both constructors.
  void initialise();
  // Whether a refusal of memory is shown.
  enum class MemoryReport { shown, quiet };
  // Allocates what the editor still lacks (a file editor's buffer, the
  // screen image) from the program's account; true when it is usable. When
  // it is not, a file editor gives its buffer back, and the refusal is shown
  // as report says.
  bool acquireMemory(MemoryReport report);
  // Buffer index of a position's character.
  std::size_t indexOf(std::size_t position) const {
    return position < gap_ ? position : position + (gapEnd_ - gap_);
  }
  void resetText();
  // One step of the cursor: false at the start / the end of the text.
  bool stepForward();
  bool stepBack();
  // Deletes the character after / before the cursor; false when there is none.
  bool deleteForward();
  bool deleteBack();
  // Position helpers.
  std::size_t lineStart(std::size_t position) const;
  std::size_t nextLineStart(std::size_t position) const;
  std::size_t toColumn(std::size_t position, int column) const;
  std::size_t lineUp(std::size_t position) const;
  std::size_t lineDown(std::size_t position) const;
  std::size_t lineEnd(std::size_t position) const;
  std::size_t wordRight(std::size_t position) const;
  std::size_t wordLeft(std::size_t position) const;
  // Makes room for a line end / inserts one, for Enter.
  void insertLineEnd();
  // The line-end bytes of the text after the gap, [E, textEnd): lone ones (a
  // CR without its LF, an LF without its CR), and whether an LF of its own
  // or a CR LF pair is among them.
  struct LineEndCount {
    std::size_t lone = 0;
    bool loneLf = false;
    bool crLf = false;
  };
  bool loneCrAt(std::size_t index) const;
  bool loneLfAt(std::size_t index) const;
  LineEndCount countLineEnds() const;
  // The `lone` lone CRs and LFs after the gap become CR LF while the gap has
  // room beyond `keepFree` bytes, spaces after that.
  void pairLineEnds(std::size_t lone, std::size_t keepFree);
  void expandTabs();
  // The bytes a save writes.
  std::string fileBytes() const;
  // Choosing and loading a file.
  bool chooseFile();
  void load();
  // Row drawing through the screen image.
  std::size_t drawRow(int row, std::size_t position);
  void drawRowsFrom(int row);
  void showIfHidden();

  KeySource& keys_;
  MemoryBlock ownBuffer_;  // the file editor's buffer
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::size_t reserve_ = 0;
  int textRows_ = 0;
  int textColumns_ = 0;
  std::string fileName_;
  std::string extension_{kDefaultEditorExtension};
  std::size_t top_ = 0;      // a position
  std::size_t bottom_ = 0;   // a position
  std::size_t gap_ = 0;      // G
  std::size_t gapEnd_ = 0;   // E
  std::size_t textEnd_ = 0;  // the first zero at or after E
  bool windowShown_ = false;
  bool modified_ = false;
  bool redraw_ = true;
  bool saved_ = false;
  std::string saveError_;  // why the last save failed, for the rescue's words
  bool textLoaded_ = false;
  bool callersBuffer_ = false;
  LineEnds lineEnds_ = LineEnds::lf;
  MemoryBlock image_;  // textRows x textColumns characters
};

}  // namespace tolvar
