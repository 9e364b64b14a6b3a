// HelpFile: the help system. It opens the help file (marnoth.hlp) at start-up,
// keeps its table of topics, and shows a topic in the help window beside a
// sorted pick list of all topics, from which the user can go to any other.
//
// The file's format and the limits it shares with the help compiler are in
// help/help_format.h.
//
// Laying a topic out expands 0xFF n and inserts CR LF after every W
// characters, into a buffer of kHelpLayoutBytes; line r of the result is
// shown at row r of the help window, up to H lines.
//
// A damaged file never makes the viewer read or write outside its buffers:
// the header must give 1 to 127 topics and a window that fits the 80 x 25
// screen with its frame (the shadow may fall off the screen: a window whose
// frame ends on the last row or column is shown without the shadow's part
// beyond it), and every name and text must lie inside the file with a name
// of at most 21 bytes; otherwise the help system stays
// closed after the message "Help file damaged: " and the file name. A text
// longer than kHelpTextBytes is cut to that length; a layout that would
// overflow its buffer stops where the buffer is full; 0xFF as the last byte
// of a text is ignored.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/buffered_file.h"
#include "help/help_format.h"
#include "ui/keys.h"

namespace tolvar {

class TextWindow;

// Buffer of the help file's BufferedFile.
constexpr int kHelpStreamBuffer = 512;

// One topic of the table.
struct HelpTopic {
  std::int32_t position = 0;  // of the text in the file
  std::uint16_t length = 0;   // T
  char name[kHelpNameLength + 1] = {};
};

class HelpFile {
 public:
  HelpFile();
  // closeHelp; also uninstallHelpHandler.
  ~HelpFile();
  HelpFile(const HelpFile&) = delete;
  HelpFile& operator=(const HelpFile&) = delete;

  // Opens the file (a name of at most 63 characters) and reads its table of
  // topics. A file that does not open or is empty gives the message box
  // "Help System cannot find " and the name; a damaged one "Help file
  // damaged: " and the name. In both cases the help system stays closed (every
  // later request for help does nothing) and false is returned.
  bool openHelp(std::string_view fileName);
  // Releases the topics, the window and the file. Harmless when not open.
  void closeHelp();
  bool isOpen() const { return open_; }

  // The first topic whose name equals `name` ignoring the case of ASCII
  // letters, or null.
  const HelpTopic* findTopic(std::string_view name) const;
  // Its index in file order, or -1.
  int findTopicIndex(std::string_view name) const;

  // Lays the text of topic `index` out (an index outside the table gives an
  // empty text) and returns its lines, each at most textWidth characters.
  std::vector<std::string> layoutTopic(int index);

  // The help viewer: shows the topic named `topicName` (null, or a name the
  // file does not have: the file's first topic) in the help window beside the
  // topic list and lets the user choose other topics with Enter until Esc;
  // then restores the screen. The cursor is hidden meanwhile. The list reads its keys from `keys`. Does
  // nothing when the file is not open, or when the viewer is already running.
  void showHelp(const char* topicName, KeySource& keys);

  // Makes this object the ui's help handler (F1 in inputLine, H in the
  // quick-key list, the menus' Help). The topic list reads its keys from the
  // source of whoever asks for help; requests that name no source (the
  // one-argument showHelp of the menus) read from `keys`, which must stay
  // alive while help can be asked for: until uninstallHelpHandler or the
  // destruction of this object.
  void installHelpHandler(KeySource& keys);
  // Removes the handler again if this object installed it.
  void uninstallHelpHandler();

  int topicCount() const { return static_cast<int>(topics_.size()); }
  const HelpTopic& topic(int index) const { return topics_[static_cast<std::size_t>(index)]; }
  int windowRow() const { return row_; }
  int windowColumn() const { return column_; }
  int textWidth() const { return textWidth_; }
  int textHeight() const { return textHeight_; }
  const std::string& fileName() const { return fileName_; }

 private:
  bool readTable();

  std::unique_ptr<TextWindow> helpWindow_;
  int row_ = 0;
  int column_ = 0;
  int textWidth_ = 0;
  int textHeight_ = 0;
  bool open_ = false;
  bool showing_ = false;
  bool handlerInstalled_ = false;
  std::string fileName_;
  BufferedFile stream_;
  std::vector<HelpTopic> topics_;
  std::array<std::uint8_t, kHelpTextBytes> text_{};
  std::array<char, kHelpLayoutBytes> layout_{};
};

}  // namespace tolvar
