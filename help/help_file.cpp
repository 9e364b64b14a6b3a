// HelpFile: reading the table of topics, laying a topic out and the viewer.
#include "help/help_file.h"

#include <algorithm>

#include "core/os_file.h"
#include "ui/dialogs.h"
#include "ui/palette.h"
#include "ui/pick_list.h"
#include "ui/screen.h"
#include "ui/text_window.h"

namespace tolvar {
namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The loop fails as soon as b ends before a, and the final test fails when b goes on after a, so
// only names of equal length match: "Hi" against "HIT" stops at i = 2, where b holds 'T'.
bool sameIgnoringCase(std::string_view a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0' || upper(a[i]) != upper(b[i])) return false;
  }
  return b[i] == '\0';
}

}  // namespace

HelpFile::HelpFile() = default;

HelpFile::~HelpFile() {
  // The installed handler captures this, so it goes before anything it would use is released.
  uninstallHelpHandler();
  closeHelp();
}

bool HelpFile::openHelp(std::string_view fileName) {
  closeHelp();
  fileName_ = std::string(fileName);
  FileHandle handle = fileSystem().open(fileName_, kOpenRead);
  std::int64_t size = handle == kNoFile ? 0 : fileSystem().size(handle);
  if (handle == kNoFile || size <= 0) {
    // The handle has not been handed to stream_ yet, so it is closed directly here; after
    // stream_.open it is released through stream_.close.
    if (handle != kNoFile) fileSystem().close(handle);
    messageBox("Help System cannot find " + fileName_);
    return false;
  }
  stream_.open(handle, kHelpStreamBuffer);
  if (!readTable()) {
    stream_.close();
    // closeHelp returns at once while open_ is false, so a failed load has to undo its own work
    // here, including topics read before the damage was met.
    topics_.clear();
    messageBox("Help file damaged: " + fileName_);
    return false;
  }
  helpWindow_ =
      std::make_unique<TextWindow>(kColourHelp, Rect{row_, column_, textWidth_ + 2, textHeight_ + 2},
                                   WindowOptions{.framed = true, .shadow = true});
  // Help is shown over a prompt or a menu: the hardware cursor stays where
  // that left it (hidden while help is up).
  helpWindow_->setCursorFollows(false);
  open_ = true;
  return true;
}

// Walks the entries with position at the start of each, checking every extent against the file
// size before using it. For a 16-byte file with one topic "Hi" and six bytes of text, position is
// 5, the text starts at 5 + 1 + 2 + 2 = 10 and ends at 16, which still passes.
bool HelpFile::readTable() {
  const std::int32_t size = stream_.fileSize();
  if (size < kHelpHeaderBytes) return false;
  std::uint8_t header[kHelpHeaderBytes];
  stream_.seek(0, 0);
  stream_.read(header, kHelpHeaderBytes);
  const int count = header[0];
  row_ = header[1];
  column_ = header[2];
  textWidth_ = header[3];
  textHeight_ = header[4];
  if (count < 1 || count > kHelpMaxTopics) return false;
  if (textWidth_ < 1 || textHeight_ < 1) return false;
  // The frame must fit; a shadow beyond the last row or column is left out.
  if (row_ + textHeight_ + 2 > kScreenRows) return false;
  if (column_ + textWidth_ + 2 > kScreenColumns) return false;

  topics_.assign(static_cast<std::size_t>(count), HelpTopic{});
  std::int32_t position = kHelpHeaderBytes;
  for (HelpTopic& topic : topics_) {
    if (position + 1 > size) return false;
    std::uint8_t length = 0;
    stream_.read(&length, 1);
    // Checked before the read because name has room for kHelpNameLength bytes and the terminator
    // only.
    if (length > kHelpNameLength) return false;
    if (position + 1 + length + 2 > size) return false;
    stream_.read(topic.name, length);
    topic.name[length] = '\0';
    topic.length = readU16(stream_);
    topic.position = position + 1 + length + 2;
    if (topic.position + static_cast<std::int32_t>(topic.length) > size) return false;
    position = topic.position + topic.length;
    // Skips the text, which layoutTopic reads when the topic is shown.
    stream_.seek(position, 0);
  }
  return true;
}

void HelpFile::closeHelp() {
  if (!open_) return;
  topics_.clear();
  helpWindow_.reset();
  stream_.close();
  open_ = false;
}

const HelpTopic* HelpFile::findTopic(std::string_view name) const {
  int index = findTopicIndex(name);
  return index < 0 ? nullptr : &topics_[static_cast<std::size_t>(index)];
}

int HelpFile::findTopicIndex(std::string_view name) const {
  for (std::size_t i = 0; i < topics_.size(); ++i)
    if (sameIgnoringCase(name, topics_[i].name)) return static_cast<int>(i);
  return -1;
}

// Works in two passes over the shared buffers text_ and layout_: the first expands and wraps the
// text, the second splits the result into lines. Each call overwrites both buffers.
std::vector<std::string> HelpFile::layoutTopic(int index) {
  int laidOut = 0;
  if (open_ && index >= 0 && index < topicCount() && textWidth_ > 0) {
    const HelpTopic& topic = topics_[static_cast<std::size_t>(index)];
    const int length = std::min<int>(topic.length, kHelpTextBytes);
    stream_.seek(topic.position, 0);
    stream_.read(text_.data(), static_cast<std::uint16_t>(length));
    int column = 0;
    bool full = false;
    auto put = [&](char c) {
      if (laidOut >= kHelpLayoutBytes) {
        full = true;
        return;
      }
      layout_[static_cast<std::size_t>(laidOut++)] = c;
      if (++column == textWidth_) {
        column = 0;
        // CR and LF go in together or not at all; the row just filled is still returned as the
        // last line.
        if (laidOut + 2 > kHelpLayoutBytes) {
          full = true;
          return;
        }
        layout_[static_cast<std::size_t>(laidOut++)] = '\r';
        layout_[static_cast<std::size_t>(laidOut++)] = '\n';
      }
    };
    for (int i = 0; i < length && !full; ++i) {
      const std::uint8_t byte = text_[static_cast<std::size_t>(i)];
      if (byte != kHelpSpaceRun) {
        put(static_cast<char>(byte));
        continue;
      }
      // Cutting a long text to kHelpTextBytes can also separate a run marker from its count.
      if (i + 1 >= length) break;
      const int run = text_[static_cast<std::size_t>(++i)];
      // The spaces go through put one by one, so a run wraps like other text: with W = 57, five
      // spaces from column 55 fill two cells and begin the next row with three.
      for (int k = 0; k < run && !full; ++k) put(' ');
    }
  }
  // Split at CR LF into lines.
  std::vector<std::string> lines;
  std::string line;
  for (int i = 0; i < laidOut; ++i) {
    const char c = layout_[static_cast<std::size_t>(i)];
    // The bound on i + 1 keeps bytes left by an earlier, longer layout from being taken for part
    // of this one.
    if (c == '\r' && i + 1 < laidOut && layout_[static_cast<std::size_t>(i + 1)] == '\n') {
      lines.push_back(line);
      line.clear();
      ++i;
    } else {
      line += c;
    }
  }
  // A text that ends on a full row has already had its last line pushed by the CR LF, so no blank
  // line follows it.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void HelpFile::showHelp(const char* topicName, KeySource& keys) {
  if (!open_ || showing_ || !helpWindow_) return;
  // Puts the screen back and ends the viewer however the loop is left.
  struct Viewing {
    HelpFile& help;
    explicit Viewing(HelpFile& h) : help(h) {
      help.showing_ = true;
      pushCursor(true);
      // Without memory the text is written over the screen unsaved; the viewer works all the same.
      (void)help.helpWindow_->showWindow();
    }
    ~Viewing() {
      help.helpWindow_->hideWindow();
      popCursor();
      help.showing_ = false;
    }
  } viewing(*this);
  // Declared after viewing, so the list is destroyed before the help window is hidden.
  PickList list(kPickListCentre, kHelpListColumn, ItemOrder::sorted);
  // Added in file order, because the index given to and returned by runPickList is used as an
  // index into topics_.
  for (const HelpTopic& topic : topics_) list.addItem(topic.name);
  int current = topicName == nullptr ? -1 : findTopicIndex(topicName);
  // Topic 0 exists whenever the file is open, since readTable refuses a count below 1.
  if (current < 0) current = 0;
  for (;;) {
    helpWindow_->paintWindow();
    const std::vector<std::string> lines = layoutTopic(current);
    for (int r = 0; r < textHeight_ && r < static_cast<int>(lines.size()); ++r) {
      const std::string& text = lines[static_cast<std::size_t>(r)];
      helpWindow_->setWindowCursor(r, 0);
      helpWindow_->writeCells(text.data(), static_cast<int>(std::min<std::size_t>(
                                               text.size(), static_cast<std::size_t>(textWidth_))));
    }
    Key last = kKeyNone;
    // Any key but Esc that ends the list leads to another pass, which lays out the topic returned
    // here.
    current = list.runPickList(keys, current, last);
    if (last == kKeyEsc) break;
  }
}

void HelpFile::installHelpHandler(KeySource& keys) {
  setHelpHandler([this](const char* topic, KeySource& asking) { showHelp(topic, asking); }, keys);
  handlerInstalled_ = true;
}

void HelpFile::uninstallHelpHandler() {
  if (!handlerInstalled_) return;
  setHelpHandler(nullptr);
  handlerInstalled_ = false;
}

}  // namespace tolvar
