// The editor's buffer: construction, positions across the gap, insertion,
// and choosing, loading and saving files.
#include "editor/text_editor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/file_rewrite.h"
#include "core/notice.h"
#include "core/os_file.h"
#include "core/rescue_file.h"
#include "ui/cp437.h"
#include "ui/dialogs.h"
#include "ui/palette.h"

namespace tolvar {

namespace {

constexpr WindowOptions kEditorWindow{.framed = true};

// The messages and questions of loading, saving and choosing a file.
constexpr char kNoMemoryMessage[] = "Not enough memory for editor";
constexpr char kFilePrompt[] = "File to edit";
constexpr char kSaveQuestion[] = "Save current file";
constexpr char kDiscardQuestion[] = "Are you sure, your edits will be lost for ever";
constexpr char kCreateQuestion[] = "File does not exist. Create";
constexpr char kUnableToOpen[] = "Unable to open file";
constexpr char kTooBig[] = "File too big for buffer";
constexpr char kCannotSave[] = "Cannot save file with that name";
// A save that failed past opening names the reason after this.
constexpr char kCannotSaveBecause[] = "Cannot save file: ";
// The name a rescue copy of a file editor without a file takes its stem from.
constexpr char kUnnamedFile[] = "untitled";

// The message for a failed save. A file that cannot be opened or created is
// a matter of its name (a missing folder, no right to write there), unless
// the disk was full even for that; everything later says what went wrong.
std::string saveFailureMessage(const RewriteResult& result) {
  const int error = result.error();
  if (result.step() == RewriteStep::open && error != ENOSPC && error != EDQUOT) return kCannotSave;
  return std::string(kCannotSaveBecause) + std::strerror(error);
}

}  // namespace

std::string unsavedFileName(const std::string& fileName, int number) {
  const std::size_t slash = fileName.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string stem = fileName.substr(0, nameStart);
  std::string name = fileName.substr(nameStart);
  if (name.empty()) name = kUnnamedFile;
  // The extension is what follows the last dot, unless that dot starts the
  // name (".profile" has none).
  const std::size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  stem += name.substr(0, name.size() - extension.size());
  stem += kRescueInfix;
  if (number > 1) {
    stem += '-';
    stem += std::to_string(number);
  }
  return stem + extension;
}

TextEditor::TextEditor(std::size_t bufferKiB, KeySource& keys, Rect outer)
    : TextWindow(kColourEditor, outer, kEditorWindow), keys_(keys) {
  size_ = bufferKiB * 1024;
  reserve_ = size_ / kReserveDivisor;
  initialise();
}

TextEditor::TextEditor(char* buffer, std::size_t size, KeySource& keys, Rect outer)
    : TextWindow(kColourEditor, outer, kEditorWindow), keys_(keys) {
  buffer_ = size > 0 ? buffer : nullptr;
  size_ = size;
  reserve_ = size_ / kReserveDivisor;
  callersBuffer_ = true;
  initialise();
  if (buffer_ == nullptr) return;
  const std::size_t length = strnlen(buffer_, size_ - 1);
  std::memmove(buffer_ + (size_ - 1 - length), buffer_, length);
  buffer_[size_ - 1] = '\0';
  gap_ = 0;
  gapEnd_ = size_ - 1 - length;
  textEnd_ = size_ - 1;
  top_ = 0;
  // A note written by this editor pairs its line ends already; one from
  // elsewhere is made to.
  pairLineEnds(countLineEnds().lone, 0);
  textLoaded_ = true;
}

void TextEditor::initialise() {
  textRows_ = std::max(0, height_);
  textColumns_ = std::max(0, width_);
  windowShown_ = false;
  modified_ = false;
  saved_ = false;
  redraw_ = true;
  fileName_.clear();
  extension_ = kDefaultEditorExtension;
  (void)acquireMemory(MemoryReport::shown);  // the editor stays unusable until a run can have it
}

bool TextEditor::acquireMemory(MemoryReport report) {
  if (usable()) return true;
  if (!callersBuffer_ && size_ > 0 && !ownBuffer_) {
    ownBuffer_ = programMemory().allocate(size_);
    if (ownBuffer_) {
      buffer_ = reinterpret_cast<char*>(ownBuffer_.data());
      resetText();
    }
  }
  if (buffer_ != nullptr && textRows_ > 0 && textColumns_ > 0) {
    image_ = programMemory().allocate(static_cast<std::size_t>(textRows_) *
                                      static_cast<std::size_t>(textColumns_));
  }
  if (usable()) return true;
  // An editor that cannot be used holds nothing of the account: a file
  // editor's buffer has no text yet, since no file can be loaded without the
  // editor running.
  if (!callersBuffer_) {
    ownBuffer_.release();
    buffer_ = nullptr;
  }
  if (report == MemoryReport::shown) messageBox(kNoMemoryMessage);
  return false;
}

TextEditor::~TextEditor() {
  if (buffer_ == nullptr || !modified_ || save()) return;
  // The failure was shown; the edits are kept in a file of their own, and
  // the user is told where once the screen has gone.
  const std::string bytes = fileBytes();
  const std::string shownName = fileName_.empty() ? std::string(kUnnamedFile) : fileName_;
  const std::string what = "The edits of " + shownName + " could not be saved (" + saveError_ + ")";
  const std::string path =
      writeRescueFile([&](int number) { return unsavedFileName(fileName_, number); }, bytes);
  if (!path.empty()) {
    addClosingWords(what + "; they are in " + path);
    return;
  }
  addClosingWords(what + ", nor written to another file; the text follows:");
  std::string lines;
  appendCp437TextAsUtf8(bytes, lines);
  addClosingWords(lines);
}

void TextEditor::setFileName(std::string_view name) {
  fileName_.assign(name.substr(0, kEditorFileNameSize - 1));
}

void TextEditor::setDefaultExtension(std::string_view extension) {
  extension_.assign(extension.substr(0, kEditorExtensionSize - 1));
}

// --- positions -------------------------------------------------------------

char TextEditor::at(std::size_t position) const {
  if (position >= length()) return '\0';
  return buffer_[indexOf(position)];
}

std::string TextEditor::text() const {
  if (buffer_ == nullptr) return {};
  std::string all(buffer_, gap_);
  all.append(buffer_ + gapEnd_, textEnd_ - gapEnd_);
  return all;
}

std::string_view TextEditor::screenImage() const {
  if (!image_) return {};
  return {reinterpret_cast<const char*>(image_.data()), image_.size()};
}

int TextEditor::column(std::size_t position) const {
  return static_cast<int>(position - lineStart(position));
}

std::size_t TextEditor::lineStart(std::size_t position) const {
  while (position > 0 && at(position - 1) != kLf) --position;
  return position;
}

std::size_t TextEditor::nextLineStart(std::size_t position) const {
  const std::size_t end = length();
  while (position < end) {
    if (at(position++) == kLf) break;
  }
  return position;
}

void TextEditor::moveCursorTo(std::size_t position) {
  position = std::min(position, length());
  // Never between a CR and its LF: the next key would split them.
  if (position > 0 && at(position) == kLf && at(position - 1) == kCr) ++position;
  if (position > gap_) {
    const std::size_t count = position - gap_;
    std::memmove(buffer_ + gap_, buffer_ + gapEnd_, count);
    gap_ += count;
    gapEnd_ += count;
  } else if (position < gap_) {
    const std::size_t count = gap_ - position;
    std::memmove(buffer_ + gapEnd_ - count, buffer_ + position, count);
    gap_ -= count;
    gapEnd_ -= count;
  }
}

bool TextEditor::stepForward() {
  if (gapEnd_ >= textEnd_) return false;
  buffer_[gap_++] = buffer_[gapEnd_++];
  return true;
}

bool TextEditor::stepBack() {
  if (gap_ == 0) return false;
  buffer_[--gapEnd_] = buffer_[--gap_];
  return true;
}

bool TextEditor::deleteForward() {
  if (gapEnd_ >= textEnd_) return false;
  ++gapEnd_;
  return true;
}

bool TextEditor::deleteBack() {
  if (gap_ == 0) return false;
  --gap_;
  return true;
}

// --- insertion -------------------------------------------------------------

InsertResult TextEditor::insertText(std::string_view text) {
  if (!textLoaded_ || buffer_ == nullptr) return InsertResult::refused;
  std::size_t count = 0;
  for (char c : text) count += c != '\0';
  if (gap_ + count + reserve_ > gapEnd_) return InsertResult::refused;
  for (char c : text) {
    if (c != '\0') buffer_[gap_++] = c;
  }
  modified_ = true;
  return InsertResult::inserted;
}

InsertResult TextEditor::insertChar(char character) { return insertText(std::string_view(&character, 1)); }

bool TextEditor::setText(std::string_view text, std::size_t cursorAt) {
  if (buffer_ == nullptr || text.size() + reserve_ > size_ - 1) return false;
  resetText();
  std::memcpy(buffer_ + (size_ - 1 - text.size()), text.data(), text.size());
  gapEnd_ = size_ - 1 - text.size();
  textEnd_ = gapEnd_ + strnlen(buffer_ + gapEnd_, text.size());
  pairLineEnds(countLineEnds().lone, reserve_);
  textLoaded_ = true;
  modified_ = false;
  moveCursorTo(cursorAt);
  return true;
}

void TextEditor::resetText() {
  top_ = 0;
  bottom_ = 0;
  gap_ = 0;
  gapEnd_ = size_ - 1;
  textEnd_ = size_ - 1;
  buffer_[size_ - 1] = '\0';
  modified_ = false;
}

bool TextEditor::loneCrAt(std::size_t index) const {
  return buffer_[index] == kCr && (index + 1 >= textEnd_ || buffer_[index + 1] != kLf);
}

bool TextEditor::loneLfAt(std::size_t index) const {
  return buffer_[index] == kLf && (index == gapEnd_ || buffer_[index - 1] != kCr);
}

TextEditor::LineEndCount TextEditor::countLineEnds() const {
  LineEndCount count;
  for (std::size_t i = gapEnd_; i < textEnd_; ++i) {
    if (loneLfAt(i)) {
      count.loneLf = true;
      ++count.lone;
    } else if (buffer_[i] == kLf) {
      count.crLf = true;
    } else if (loneCrAt(i)) {
      ++count.lone;
    }
  }
  return count;
}

void TextEditor::pairLineEnds(std::size_t lone, std::size_t keepFree) {
  if (lone == 0) return;
  const std::size_t free = gapEnd_ - gap_;
  const std::size_t room = free > keepFree ? free - keepFree : 0;
  const std::size_t grow = std::min(lone, room);
  // Forward copy into the place `grow` bytes lower. The writer never passes
  // the reader (every pair written costs one byte of the distance), so the
  // byte after the reader is still the text's, and the one before it is the
  // text's or what was written for it, which tells a lone LF the same way.
  std::size_t write = gapEnd_ - grow;
  std::size_t paired = 0;
  for (std::size_t read = gapEnd_; read < textEnd_; ++read) {
    const char c = buffer_[read];
    if (loneCrAt(read) || loneLfAt(read)) {
      if (paired < grow) {
        buffer_[write++] = kCr;
        buffer_[write++] = kLf;
        ++paired;
      } else {
        buffer_[write++] = ' ';
      }
    } else {
      buffer_[write++] = c;
    }
  }
  gapEnd_ -= grow;
}

// --- files -----------------------------------------------------------------

bool TextEditor::save() {
  if (buffer_ == nullptr) return true;
  if (callersBuffer_) {
    if (modified_) saved_ = true;
    moveCursorTo(length());
    buffer_[gap_] = '\0';
    modified_ = false;
    return true;
  }
  if (!modified_) return true;
  saved_ = true;
  if (fileName_.empty()) {
    saveError_ = "no file name";
    messageBox(kCannotSave);
    return false;
  }
  const std::string bytes = fileBytes();
  if (const RewriteResult written = rewriteExistingFile(fileName_, bytes.data(), bytes.size()); !written) {
    saveError_ = std::strerror(written.error());
    messageBox(saveFailureMessage(written));
    return false;
  }
  modified_ = false;
  return true;
}

std::string TextEditor::fileBytes() const {
  // The text, the hidden bytes after a zero in it, and the line ends the
  // file had.
  std::string bytes(buffer_, gap_);
  bytes.append(buffer_ + gapEnd_, size_ - 1 - gapEnd_);
  if (lineEnds_ == LineEnds::lf) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == kCr && i + 1 < bytes.size() && bytes[i + 1] == kLf) continue;
      bytes[out++] = bytes[i];
    }
    bytes.resize(out);
  }
  return bytes;
}

bool TextEditor::takeSavedFlag() {
  const bool was = saved_;
  saved_ = false;
  return was;
}

bool TextEditor::chooseFile() {
  // The prompt starts with the current name less its extension.
  char name[kFileNameBufferSize] = {};
  std::string initial = fileName_;
  const std::size_t slash = initial.rfind('/');
  const std::size_t dot = initial.find('.', slash == std::string::npos ? 0 : slash + 1);
  if (dot != std::string::npos) initial.resize(dot);
  std::memcpy(name, initial.data(), std::min(initial.size(), sizeof name - 1));
  if (!askFileName(keys_, kFilePrompt, extension_, name)) return false;
  if (fileName_ == name) return true;
  if (modified_) {
    // A save that fails keeps the edits and their file: the new file is not
    // loaded over them.
    if ((askYesNo(kSaveQuestion) || !askYesNo(kDiscardQuestion)) && !save()) return false;
  }
  textLoaded_ = false;
  setFileName(name);
  return true;
}

void TextEditor::load() {
  resetText();
  lineEnds_ = LineEnds::lf;
  FileSystem& fs = fileSystem();
  OpenFile file(fs.open(fileName_, kOpenRead));
  if (file.get() == kNoFile) {
    if (!askYesNo(kCreateQuestion)) return;
    // Created only when it is not there: an existing file is never cut.
    const FileHandle created = fs.open(fileName_, kOpenWrite | kOpenCreate | kOpenExclusive);
    if (created == kNoFile || !fs.close(created)) {
      messageBox(kUnableToOpen);
      return;
    }
    textLoaded_ = true;
    return;
  }
  const std::int64_t fileLength = fs.size(file.get());
  const std::size_t limit = size_ - reserve_;
  if (fileLength < 0) {
    messageBox(kUnableToOpen);
    return;
  }
  if (static_cast<std::uint64_t>(fileLength) > limit) {
    messageBox(kTooBig);
    return;
  }
  // Read into the end of the buffer, just in front of the terminator.
  const std::size_t want = static_cast<std::size_t>(fileLength);
  char* const start = buffer_ + (size_ - 1 - want);
  bool failed = false;
  std::size_t got = readFully(file.get(), start, want, failed);  // less when the file got shorter meanwhile
  if (failed) {
    resetText();
    messageBox(kUnableToOpen);
    return;
  }
  // Ctrl-Z at the end of the file (an old end-of-file mark) is dropped.
  const std::size_t read = got;
  while (got > 0 && start[got - 1] == kCtrlZ) --got;
  if (got < want) std::memmove(buffer_ + (size_ - 1 - got), start, got);
  gapEnd_ = size_ - 1 - got;
  textEnd_ = gapEnd_ + strnlen(buffer_ + gapEnd_, got);
  // Line ends: a file with any LF of its own is an LF file; one with CR LF
  // only keeps CR LF. Every lone line-end byte becomes a pair, and the size
  // limit counts the pairs.
  const LineEndCount lineEnds = countLineEnds();
  lineEnds_ = (lineEnds.crLf && !lineEnds.loneLf) ? LineEnds::crLf : LineEnds::lf;
  if (read + lineEnds.lone > limit) {
    resetText();
    messageBox(kTooBig);
    return;
  }
  pairLineEnds(lineEnds.lone, 0);
  textLoaded_ = true;
  expandTabs();
  fillParagraphs(FillScope::wholeText);
}

void TextEditor::expandTabs() {
  moveCursorTo(0);
  int count = 0;
  while (gapEnd_ < textEnd_) {
    const char c = buffer_[gapEnd_];
    if (c == kTab) {
      (void)deleteForward();
      const int spaces = kTabWidth - count % kTabWidth;
      for (int i = 0; i < spaces; ++i) {
        (void)insertChar(' ');  // a space without room is left out
        ++count;
      }
      modified_ = true;
      continue;
    }
    (void)stepForward();
    count = c == kLf ? 0 : count + 1;
  }
  moveCursorTo(0);
}

}  // namespace tolvar
