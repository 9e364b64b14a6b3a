// Output channels: where verse output goes. A channel writes a piece of
// text, ends the line, switches highlighting and hands on what it holds.
// FileChannel writes to a disk file opened for appending or to the printer
// (the system's print spooler) through a buffer of its own; EditorChannel
// inserts into an editor through the TextInserter interface.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/os_file.h"
#include "core/verse_ref.h"

namespace tolvar {

// The result of a channel's writes, and of everything that writes through one.
// (clang-format would take the attribute for part of a braced initialiser and
// close up the braces.)
// clang-format off
enum class [[nodiscard]] WriteResult { ok, failed };
// clang-format on

class OutputChannel {
 public:
  virtual ~OutputChannel() = default;
  // The last verse written whole to this channel (none before the first),
  // from which the Condensed layout decides how much of the reference to
  // write. Each channel keeps its own: a file, the printer or the editor
  // is a new channel for each run, the screen's channel lives for the
  // whole program.
  const VerseRef& lastVerseOutput() const { return lastVerseOutput_; }
  void setLastVerseOutput(const VerseRef& verse) { lastVerseOutput_ = verse; }
  // Writes one piece of text.
  virtual WriteResult writeText(std::string_view text) = 0;
  // Ends the line.
  virtual WriteResult newLine() = 0;
  // Switches highlighting of the following text on or off.
  virtual void highlight(bool on) = 0;
  // Hands every whole line the channel holds to its destination (a channel
  // that holds nothing does nothing). A run calls it at its end, however it
  // ends, and before anything waits for the user, so that what is on the
  // screen, in the file or with the spooler is everything written up to the
  // last line end. failed: the channel has failed, now or before (it says
  // why where it is finished); nothing more can be written to it.
  virtual WriteResult flush() { return WriteResult::ok; }

 private:
  VerseRef lastVerseOutput_{};
};

// Characters on a line of a file or printer channel before it breaks.
constexpr int kFileLineWidth = 80;
// The bytes of whole lines a file or printer channel holds before it hands
// them to the system in one write (a line longer than that goes alone).
constexpr std::size_t kOutputBufferSize = 64 * 1024;
// The print spooler commands tried, in this order, for the printer.
constexpr const char* kPrintSpoolers[] = {"lpr", "lp"};
// The message when none of them is on PATH.
constexpr char kNoSpoolerMessage[] = "No printer spooler (lpr or lp) found";
// The start of the message when a disk file could not be written (the
// system's reason follows).
constexpr char kOutputFileFailedMessage[] = "Unable to write output file: ";
// While the spooler takes no more input, or has not ended after its input
// was closed, the printer channel waits this many milliseconds at a time and
// asks its stop poll in between.
constexpr int kSpoolerPollMs = 50;
// How long a spooler that is stopped (SIGTERM) may take to end before it is
// killed (SIGKILL).
constexpr int kSpoolerTermGraceMs = 2000;

// Asked by the printer channel whenever it waits for the spooler: true when
// the user wants the output stopped. The shell's looks at the typed keys.
using StopPoll = std::function<bool()>;

// A disk file or the printer. A piece that would make the line longer than
// kFileLineWidth starts a new line first. The line being written is kept
// until it ends; ended lines are gathered in a buffer of bufferSize bytes
// (kOutputBufferSize; tests use less), which goes to the system in one write
// when the next line would not fit, when the channel is flushed and when it
// is finished. A buffer holds only whole lines, and one that reached a disk
// file only in part is cut off again, so the file always ends on a whole
// line: after a failure it holds what it held before plus the buffers
// written whole before the failing one. After a failed write (or a stop)
// nothing more is written and every write fails. Without a handle every
// write fails.
class FileChannel : public OutputChannel {
 public:
  // No handle: every write fails.
  FileChannel() = default;
  // A disk file opened for writing with appending (created when missing);
  // no handle when it cannot be opened (finish reports that).
  explicit FileChannel(const std::string& path, std::size_t bufferSize = kOutputBufferSize);
  // Selects the printer constructor.
  struct Printer {};
  // The printer: the first of kPrintSpoolers found on PATH, started
  // without a shell, in a process group of its own, with its standard
  // input connected to this channel (its own output goes to /dev/null).
  // No handle when none is found (kNoSpoolerMessage through the notice)
  // or it cannot be started ("Printing failed: lpr could not be started").
  // Writes to the spooler never block: while it takes no input the channel
  // waits kSpoolerPollMs at a time and asks shouldStop in between; true
  // stops the output (what the buffer held is dropped, every later write
  // fails).
  FileChannel(Printer, StopPoll shouldStop, std::size_t bufferSize = kOutputBufferSize);
  explicit FileChannel(Printer printer) : FileChannel(printer, StopPoll{}) {}
  // finish() if it was not called, but without asking shouldStop or
  // reporting anything: pending text the spooler does not take at once is
  // dropped, and a spooler that has not ended kSpoolerTermGraceMs after
  // its input was closed is ended.
  ~FileChannel() override;

  // Writes what the buffer and the current line hold, then closes the
  // file, or ends the spooler's input and waits for the spooler to end,
  // asking shouldStop meanwhile. A stopped spooler is ended with SIGTERM
  // (SIGKILL after kSpoolerTermGraceMs). A spooler that was not stopped and
  // failed is reported through the notice: "Printing failed: lpr exited
  // with status 1", "Printing failed: lpr ended by signal 9". So is a disk
  // file that could not be opened, or whose write (here or earlier) or
  // close failed, once: kOutputFileFailedMessage and the reason of the
  // first failure ("Unable to write output file: No space left on
  // device"). Afterwards the channel has no handle. Does nothing the second
  // time. Call it where asking and reporting are welcome (the destructor
  // does neither).
  void finish();
  // True once shouldStop asked for the output to stop.
  bool stopped() const { return stopped_; }
  FileChannel(const FileChannel&) = delete;
  FileChannel& operator=(const FileChannel&) = delete;

  bool hasHandle() const { return handle_ != kNoFile || spoolerSocket_ >= 0; }
  int column() const { return column_; }

  // Adds the piece to the line (ending the line first if it does not fit).
  WriteResult writeText(std::string_view text) override;
  // Resets the column and ends the line with its line feed: it joins the
  // buffer, which is written first when the line does not fit in it, and
  // after it when the buffer is full.
  WriteResult newLine() override;
  // Files and the printer show no highlighting.
  void highlight(bool) override {}
  // Writes the buffer (not the line being written, which goes once it ends).
  WriteResult flush() override;

 private:
  // True while writes can succeed: there is a handle, and no write failed.
  bool writable() const { return hasHandle() && !failed_; }
  // Writes the buffer and empties it; a failure sets failed_.
  WriteResult writeBuffer();
  WriteResult writeBytes(std::string_view bytes);
  // Writes to the disk file; a write that went only in part is cut off again.
  WriteResult writeFileBytes(std::string_view bytes);
  // Writes to the spooler without blocking, asking shouldStop_ while it
  // takes nothing.
  WriteResult writeSpoolerBytes(std::string_view bytes);
  // True (and stopped_ set) when shouldStop_ asks for a stop.
  bool stopAsked();
  // Waits for the spooler to end and reports a failure.
  void waitForSpooler();
  // Ends the stopped spooler's process group; its wait status in status.
  void endSpooler(int& status);
  // "Printing failed: " with the spooler's name and what.
  std::string failureMessage(std::string_view what) const;

  FileHandle handle_ = kNoFile;  // a disk file
  bool diskFile_ = false;        // made for a disk file, opened or not
  int fileError_ = 0;            // the errno of the disk file's first failure; 0: none
  int spoolerSocket_ = -1;       // our end of the spooler's standard input
  pid_t spooler_ = -1;           // also the id of its process group
  std::string spoolerName_;      // "lpr" or "lp", for the messages
  StopPoll shouldStop_;
  bool stopped_ = false;
  bool quiet_ = false;   // in the destructor: no asking, no reports
  bool failed_ = false;  // a write failed or was stopped: nothing more goes out
  int column_ = 0;
  std::string line_;                            // the line being written
  std::string buffer_;                          // whole lines not yet handed to the system
  std::size_t bufferSize_ = kOutputBufferSize;  // how many bytes buffer_ gathers
};

// What an editor offers to verse output: insertion at its cursor.
class TextInserter {
 public:
  virtual ~TextInserter() = default;
  // Inserts the text at the cursor; false when the editor refuses it (no
  // room, or no text loaded).
  virtual bool insertText(std::string_view text) = 0;
};

// The paragraph end an editor channel inserts for a new line.
constexpr std::string_view kEditorParagraphEnd = "\r\n\r\n";

// Verse output into an editor (the file editor or a note's editor).
class EditorChannel : public OutputChannel {
 public:
  explicit EditorChannel(TextInserter& editor) : editor_(editor) {}
  WriteResult writeText(std::string_view text) override;
  // Inserts a paragraph end (kEditorParagraphEnd).
  WriteResult newLine() override;
  void highlight(bool) override {}

 private:
  TextInserter& editor_;
};

}  // namespace tolvar
