// What the commands of tolvar-index that read a data set or the notes share:
// the exit status of an error, the notice that reports to standard error as
// the tool, the checked writer of standard output, text made safe for a
// terminal, the data set of a folder and the line a verse is printed as.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/notice.h"
#include "core/scripture_text.h"
#include "core/verse_ref.h"
#include "core/word_table.h"

namespace tolvar {

// The exit status of a command that failed.
constexpr int kExitError = 2;

// The message of a write to standard output that failed.
constexpr const char* kWriteFailed = "cannot write the results";

// Writes "tolvar-index: <text>" to standard error as a line.
void report(const std::string& text);
// report(text), then returns kExitError.
int fail(const std::string& text);

// Flushes and closes standard output, so that a failure of the last write is
// seen too; false when that or an earlier write failed.
bool closeStandardOutput();

// For its lifetime: the messages of core and of the layers above go to
// standard error, one line each marked as the tool's ("tolvar-index: ..."),
// and are counted; a fatal error ends the program with kExitError after its
// message. Restores the notice and the exit handler before it when it ends.
class CommandNotice : public Notice {
 public:
  CommandNotice();
  ~CommandNotice() override;
  CommandNotice(const CommandNotice&) = delete;
  CommandNotice& operator=(const CommandNotice&) = delete;
  void message(std::string_view text) override;
  // The number of messages written so far.
  int count() const { return count_; }

 private:
  ScopedNotice scoped_;
  int count_ = 0;
};

// The bytes gathered before they are written to standard output.
constexpr std::size_t kResultChunk = 1 << 16;

// A command's standard output: text is gathered and written with fwrite in
// pieces of kResultChunk bytes; every fwrite and the final fflush are checked
// (with the stream's error flag), and once one has failed nothing more is
// written.
class ResultOutput {
 public:
  explicit ResultOutput(std::FILE* stream) : stream_(stream) {}
  ResultOutput(const ResultOutput&) = delete;
  ResultOutput& operator=(const ResultOutput&) = delete;
  // Adds text; false once any write has failed.
  bool add(std::string_view text);
  // Writes what is gathered and flushes the stream; false if this or any
  // earlier write failed. The stream stays open.
  bool finish();

 private:
  bool writeGathered();

  std::FILE* stream_;
  std::string gathered_;
  bool failed_ = false;
};

// What appendForTerminal passes on unchanged besides printable ASCII.
struct ShownAsIs {
  bool tabAndLineFeed = false;  // a text's own tabs and line ends
  bool highBytes = false;       // the bytes of UTF-8 characters
};

// Appends text for a terminal: the control bytes (below 0x20, and 0x7F) and
// the bytes above 0x7F, which a data set that the builder made never has in
// its verses, are shown as `cat -v` shows them: 0x1B as "^[", 0x7F as "^?",
// 0x80 to 0xFF as "M-" and the form of the byte less 0x80 ("M-^[" for 0x9B,
// "M-A" for 0xC1), except what keep names. So a damaged or hostile file
// cannot send escape sequences to the user's terminal. Other bytes are kept.
void appendForTerminal(std::string_view text, std::string& out, ShownAsIs keep = {});

// The data set of the current folder (bible.ind and the book files, which are
// named without a folder) as the commands read it: the vocabulary filled
// lazily (WordTable::openLazily), with bible.ofs when it is there and
// matches.
class CommandDataSet {
 public:
  CommandDataSet() = default;
  CommandDataSet(const CommandDataSet&) = delete;
  CommandDataSet& operator=(const CommandDataSet&) = delete;
  // Maps (or reads) bible.ind and bible.ofs, and reads the book file list
  // and the word count. False, with the message "no data in <dir>
  // (bible.ind is missing)" when there is no bible.ind, or "cannot read
  // bible.ind in <dir>: <reason>"; a damaged one is a fatal error (see
  // CommandNotice). A bible.ofs that is missing, cannot be read or does not
  // match is passed over without a word.
  bool open(const std::string& dir);
  WordTable& words() { return words_; }
  ScriptureText& text() { return text_; }

 private:
  WordTable words_;
  ScriptureText text_{words_};
};

// Appends one verse as a line: the reference with the book's full name
// ("John 3:16 "), the verse text as verse output writes it (without
// highlighting, without the spaces after the last word), a line feed; the
// text made visible for a terminal when terminal is set.
void appendVerseLine(const VerseRef& verse, ScriptureText& text, bool terminal, std::string& out);

}  // namespace tolvar
