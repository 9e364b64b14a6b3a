// Tests of verse output: layouts, highlighting, pieces, the output channels
// and output runs.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/notice.h"
#include "search/history.h"
#include "search/output_channel.h"
#include "search/run_output.h"
#include "search/verse_output.h"
#include "tests/search/search_fixture.h"

namespace tolvar::testing {
namespace {

const std::vector<std::string> kOutputBible = {
    "Gen 1:1 In the beginning God created the heaven and the earth.",
    "Jn 3:16 For God so loved the world, that he gave his only begotten Son, that whosoever believeth in him "
    "should not perish, but have everlasting life.",
    "Jn 3:17 For God sent not his Son into the world to condemn the world.",
    "Jn 4:1 When therefore the LORD knew how the Pharisees had heard.",
    "Jn 4:2 (Though Jesus himself baptized not, but his disciples,)",
    "Jn 4:3 And Pathrusim, and Casluhim, (out of whom came Philistim,) and Caphtorim.",
    "Jn 4:4 Ending with a bracket (",
    "Jn 4:5 Amen \"quoted\" words (and more) here.",
};

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes the text and a line end; the line end is not tried after a failed text.
WriteResult writeLine(FileChannel& channel, std::string_view text) {
  if (channel.writeText(text) == WriteResult::failed) return WriteResult::failed;
  return channel.newLine();
}

std::string output(DataSet& data, const VerseRef& verse, OutputSettings& settings, const Highlighting& h,
                   RecordingChannel& channel) {
  EXPECT_EQ(showCurrentVerse(verse, channel, settings, data.text(), h), WriteResult::ok);
  return channel.all;
}

TEST(VerseOutput, CondensedPrefixesNameTheBookAndChapterOnlyWhenTheyChange) {
  DataSet data(kOutputBible);
  ASSERT_TRUE(data.ok());
  OutputSettings settings;
  settings.layout = Layout::condensed;
  RecordingChannel channel;
  for (VerseRef v : {VerseRef{1, 1, 1}, VerseRef{43, 3, 16}, VerseRef{43, 3, 17}, VerseRef{43, 4, 1}})
    output(data, v, settings, Highlighting{}, channel);
  EXPECT_EQ(std::count(channel.all.begin(), channel.all.end(), '\n'), 4);
  EXPECT_EQ(channel.pieces[0].text, "Genesis 1:1 ");
  EXPECT_NE(channel.all.find("\nJohn 3:16 For God so loved"), std::string::npos);
  EXPECT_NE(channel.all.find("\n17:For God sent"), std::string::npos);
  EXPECT_NE(channel.all.find("\n4:1:When therefore the LORD knew"), std::string::npos);
  EXPECT_EQ(channel.lastVerseOutput(), (VerseRef{43, 4, 1}));
}

// Each channel has its own last verse: a verse of the chapter another
// channel showed last still gets the reference its own channel needs.
TEST(VerseOutput, CondensedPrefixesFollowEachChannelsOwnLastVerse) {
  DataSet data(kOutputBible);
  ASSERT_TRUE(data.ok());
  OutputSettings settings;
  settings.layout = Layout::condensed;
  RecordingChannel screen;
  RecordingChannel file;
  struct Step {
    RecordingChannel* channel;
    VerseRef verse;
    std::string prefix;
  };
  const std::vector<Step> steps = {
      {&screen, {43, 3, 16}, "John 3:16 "},
      // The screen's John 3 does not count here.
      {&file, {43, 3, 17}, "John 3:17 "},
      {&screen, {43, 3, 17}, "17:"},
      {&file, {43, 4, 1}, "4:1:"},
      {&screen, {43, 4, 2}, "4:2:"},
  };
  for (const Step& step : steps) {
    const std::size_t before = step.channel->pieces.size();
    output(data, step.verse, settings, Highlighting{}, *step.channel);
    ASSERT_GT(step.channel->pieces.size(), before);
    EXPECT_EQ(step.channel->pieces[before].text, step.prefix) << refText(step.verse);
  }
  // A new file channel (the next run) starts with the whole reference again.
  RecordingChannel nextRun;
  output(data, VerseRef{43, 4, 2}, settings, Highlighting{}, nextRun);
  EXPECT_EQ(nextRun.pieces[0].text, "John 4:2 ");
}

TEST(VerseOutput, ExpandedToAFileGivesReferenceTextAndAnEmptyLine) {
  DataSet data(kOutputBible);
  ASSERT_TRUE(data.ok());
  OutputSettings settings;
  {
    FileChannel file(data.folder().file("verses.out"));
    ASSERT_TRUE(file.hasHandle());
    EXPECT_EQ(showCurrentVerse(VerseRef{1, 1, 1}, file, settings, data.text(), Highlighting{}),
              WriteResult::ok);
  }
  EXPECT_EQ(readText(data.folder().file("verses.out")),
            "Genesis 1:1 \nIn the beginning God created the heaven and the earth. \n\n");
  {
    // Appended to; a line that would pass 80 characters breaks before the piece.
    FileChannel file(data.folder().file("verses.out"));
    EXPECT_EQ(showCurrentVerse(VerseRef{43, 3, 16}, file, settings, data.text(), Highlighting{}),
              WriteResult::ok);
  }
  const std::string text = readText(data.folder().file("verses.out"));
  EXPECT_EQ(text.substr(text.find("John")),
            "John 3:16 \nFor God so loved the world, that he gave his only begotten Son, that whosoever \n"
            "believeth in him should not perish, but have everlasting life. \n\n");
  EXPECT_EQ(text.find("\r"), std::string::npos);
}

TEST(VerseOutput, HighlightModes) {
  DataSet data(kOutputBible);
  ASSERT_TRUE(data.ok());
  SearchLists lists;
  addToList(lists.generators, data.word("god"), data.words());
  addToList(lists.restricters, data.word("world"), data.words());
  addToList(lists.eliminators, data.word("son"), data.words());
  OutputSettings settings;
  auto highlighted = [&](HighlightMode mode) {
    settings.highlightMode = mode;
    RecordingChannel channel;
    output(data, VerseRef{43, 3, 16}, settings, highlightingFor(settings, &data.word("loved"), lists),
           channel);
    std::vector<std::string> out;
    for (const auto& piece : channel.pieces)
      if (piece.highlighted) out.push_back(piece.text);
    EXPECT_FALSE(channel.highlighted);  // switched off at the end
    return out;
  };
  EXPECT_EQ(highlighted(HighlightMode::off), std::vector<std::string>{});
  EXPECT_EQ(highlighted(HighlightMode::currentWord), std::vector<std::string>{"loved "});
  EXPECT_EQ(highlighted(HighlightMode::searchWords), (std::vector<std::string>{"God ", "world, "}));
  settings.highlightMode = HighlightMode::searchWords;
  settings.toggleHighlights();
  EXPECT_EQ(settings.highlightMode, HighlightMode::off);
  settings.toggleHighlights();
  EXPECT_EQ(settings.highlightMode, HighlightMode::searchWords);
}

TEST(VerseOutput, OpeningBracketsGoWithTheWordAfterThem) {
  DataSet data(kOutputBible);
  ASSERT_TRUE(data.ok());
  OutputSettings settings;
  settings.layout = Layout::condensed;
  struct Case {
    VerseRef verse;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{43, 4, 2}, "(Though Jesus himself baptized not, but his disciples,) "},
      {{43, 4, 3}, "And Pathrusim, and Casluhim, (out of whom came Philistim,) and Caphtorim. "},
      {{43, 4, 4}, "Ending with a bracket( "},                  // nothing follows: it stays where it was
      {{43, 4, 5}, "Amen\" quoted\" words (and more) here. "},  // quotation marks are left alone
  };
  for (const Case& c : cases) {
    RecordingChannel channel;
    channel.setLastVerseOutput(c.verse);  // prefix "5:"
    output(data, c.verse, settings, Highlighting{}, channel);
    const std::string prefix = formatReference(c.verse, ReferenceForm::verseOnly);
    EXPECT_EQ(channel.all, prefix + c.text + "\n");
  }
}

TEST(VerseOutput, LongPiecesAreKeptWhole) {
  const std::string longWord(60, 'x');
  DataSet data({"Gen 1:1 A " + longWord + ",.;:!? end."});
  ASSERT_TRUE(data.ok());
  VerseRef ref{1, 1, 1};
  const std::uint8_t* tokens = data.text().readVerse(ref, VerseCheck::trusted);
  ASSERT_NE(tokens, nullptr);
  OutputWordReader reader(data.text(), tokens, Highlighting{});
  std::vector<std::string> pieces;
  while (reader.next()) pieces.push_back(reader.piece());
  EXPECT_EQ(pieces, (std::vector<std::string>{"A ", longWord + ",.;:!? ", "end. "}));
}

// An editor that takes a limited number of characters.
class SmallEditor : public TextInserter {
 public:
  explicit SmallEditor(std::size_t room) : room(room) {}
  bool insertText(std::string_view text) override {
    if (text.size() > room) return false;
    room -= text.size();
    content += text;
    return true;
  }
  std::size_t room;
  std::string content;
};

TEST(OutputChannels, FailuresStopTheVerse) {
  DataSet data(kOutputBible);
  ASSERT_TRUE(data.ok());
  OutputSettings settings;
  settings.layout = Layout::condensed;
  FileChannel none;
  EXPECT_FALSE(none.hasHandle());
  EXPECT_EQ(none.writeText("x"), WriteResult::failed);
  EXPECT_EQ(none.newLine(), WriteResult::failed);
  EXPECT_EQ(showCurrentVerse(VerseRef{1, 1, 1}, none, settings, data.text(), Highlighting{}),
            WriteResult::failed);
  EXPECT_EQ(none.lastVerseOutput(), VerseRef{});

  SmallEditor editor(30);
  EditorChannel channel(editor);
  EXPECT_EQ(showCurrentVerse(VerseRef{1, 1, 1}, channel, settings, data.text(), Highlighting{}),
            WriteResult::failed);
  EXPECT_EQ(editor.content, "Genesis 1:1 In the beginning ");  // stops at the piece that does not fit
  SmallEditor roomy(1000);
  EditorChannel roomyChannel(roomy);
  settings.layout = Layout::expanded;
  EXPECT_EQ(showCurrentVerse(VerseRef{1, 1, 1}, roomyChannel, settings, data.text(), Highlighting{}),
            WriteResult::ok);
  EXPECT_EQ(roomy.content.substr(0, 16), "Genesis 1:1 \r\n\r\n");
}

// A fake print spooler on PATH (folder/bin, folder made when missing) that
// copies its standard input to folder/printed.
class FakeSpooler {
 public:
  FakeSpooler(const std::string& folder, const char* name)
      : out_(folder + "/printed"),
        path_(
            fakeSpooler(madeFolder(folder), name, "/bin/cat > '" + out_ + "'\necho noise\necho noise >&2")) {}
  std::string printed() const { return readText(out_); }

 private:
  static const std::string& madeFolder(const std::string& folder) {
    mkdir(folder.c_str(), 0755);
    return folder;
  }

  std::string out_;
  ScopedPath path_;
};

TEST(OutputChannels, PrinterWritesIntoTheSpooler) {
  DataSet data(kOutputBible);
  ASSERT_TRUE(data.ok());
  for (const char* spooler : {"lpr", "lp"}) {
    SCOPED_TRACE(spooler);
    FakeSpooler fake(data.folder().path() + "/" + spooler, spooler);
    {
      FileChannel printer{FileChannel::Printer{}};
      ASSERT_TRUE(printer.hasHandle());
      OutputSettings settings;
      EXPECT_EQ(showCurrentVerse(VerseRef{1, 1, 1}, printer, settings, data.text(), Highlighting{}),
                WriteResult::ok);
    }
    EXPECT_EQ(fake.printed(), "Genesis 1:1 \nIn the beginning God created the heaven and the earth. \n\n");
  }
  ScopedPath path(data.folder().path());  // no spooler there
  FileChannel printer{FileChannel::Printer{}};
  EXPECT_FALSE(printer.hasHandle());
  EXPECT_EQ(printer.writeText("x"), WriteResult::failed);
}

TEST(OutputChannels, PrinterThatQuitsEarlyFailsItsWrites) {
  DataSet data(kOutputBible);
  ASSERT_TRUE(data.ok());
  {
    ScopedPath path(fakeSpooler(data.folder().path(), "lpr", "exit 1"));
    FileChannel printer{FileChannel::Printer{}};
    ASSERT_TRUE(printer.hasHandle());
    bool failed = false;
    const std::string line(70, 'x');
    for (int i = 0; i < 20000 && !failed; ++i) failed = writeLine(printer, line) == WriteResult::failed;
    EXPECT_TRUE(failed);  // and no SIGPIPE ended the test
  }
}

// What the printer channel reports through the notice when the spooler fails
// or is missing.
TEST(OutputChannels, PrinterFailuresAreReported) {
  struct Case {
    const char* script;  // nullptr: no spooler on PATH
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"/bin/cat > /dev/null", {}},
      {"exit 1", {"Printing failed: lpr exited with status 1"}},
      {"/bin/cat > /dev/null; exit 3", {"Printing failed: lpr exited with status 3"}},
      {"kill -9 $$", {"Printing failed: lpr ended by signal 9"}},
      {nullptr, {"No printer spooler (lpr or lp) found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script ? c.script : "no spooler");
    TempFolder folder;
    RecordingNotice notice;
    ScopedNotice scoped(notice);
    {
      ScopedPath path(c.script ? fakeSpooler(folder.path(), "lpr", c.script) : folder.path());
      FileChannel printer{FileChannel::Printer{}};
      EXPECT_EQ(printer.hasHandle(), c.script != nullptr);
      // Whether the line reaches the spooler does not matter: the notice is what is checked.
      (void)printer.writeText("A line.");
      (void)printer.newLine();
      printer.finish();
      EXPECT_FALSE(printer.hasHandle());
    }
    EXPECT_EQ(notice.messages, c.messages);
  }
}

// A spooler that takes no input, or does not end once its input is closed,
// does not hold the channel: it asks its stop poll while it waits, and a
// stop ends the spooler (none of it left running) without a message.
TEST(OutputChannels, PrinterStopsWhileTheSpoolerHangs) {
  struct Case {
    const char* what;
    const char* script;
    int lines;  // lines written
    bool writesFail;
  };
  const std::vector<Case> cases = {
      // Far more than a socket's buffer holds.
      {"takes no input", "echo $$ > spooler.pid; exec /bin/sleep 600", 100000, true},
      // Few enough for the socket's buffer.
      {"does not end", "echo $$ > spooler.pid; /bin/cat > /dev/null; exec /bin/sleep 600", 10, false},
  };
  constexpr int kStopAtPoll = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    RecordingNotice notice;
    ScopedNotice scoped(notice);
    ScopedPath path(fakeSpooler(folder.path(), "lpr", c.script));
    int polls = 0;
    FileChannel printer{FileChannel::Printer{}, [&polls] { return ++polls >= kStopAtPoll; }};
    ASSERT_TRUE(printer.hasHandle());
    const std::string line(70, 'x');
    bool failed = false;
    for (int i = 0; i < c.lines && !failed; ++i) failed = writeLine(printer, line) == WriteResult::failed;
    EXPECT_EQ(failed, c.writesFail);
    EXPECT_EQ(printer.stopped(), c.writesFail);
    printer.finish();
    EXPECT_TRUE(printer.stopped());
    EXPECT_EQ(polls, kStopAtPoll);
    EXPECT_TRUE(notice.messages.empty());
    const std::string pid = readText(folder.file("spooler.pid"));
    ASSERT_FALSE(pid.empty());
    EXPECT_NE(kill(static_cast<pid_t>(std::stol(pid)), 0), 0) << "the spooler still runs";
  }
}

TEST(OutputRun, ScopesAndTheirMessages) {
  DataSet data(kOutputBible);
  ASSERT_TRUE(data.ok());
  RecordingNotice notice;
  ScopedNotice scoped(notice);
  Range range;
  range.front = VerseRef{43, 3, 16};
  range.back = VerseRef{43, 4, 2};
  SearchLists lists;
  OutputSettings settings;
  settings.layout = Layout::condensed;
  VerseRef current{1, 1, 1};
  OutputRunHooks hooks;
  OutputRun run{range.context(data), lists, settings, current, nullptr, hooks};

  RecordingChannel context;
  settings.scope = OutputScope::context;
  runOutput(run, context, Pacing::atOnce);
  EXPECT_EQ(std::count(context.all.begin(), context.all.end(), '\n'), 4);
  EXPECT_EQ(context.all.substr(0, 10), "John 3:16 ");
  EXPECT_EQ(refText(current), "43 4:2");  // the last verse written, not the one after it

  RecordingChannel one;
  settings.scope = OutputScope::oneVerse;
  current = VerseRef{1, 1, 1};
  runOutput(run, one, Pacing::atOnce);
  EXPECT_EQ(one.all.substr(0, 12), "Genesis 1:1 ");
  EXPECT_EQ(std::count(one.all.begin(), one.all.end(), '\n'), 1);

  RecordingChannel selected;
  settings.scope = OutputScope::selected;
  runOutput(run, selected, Pacing::atOnce);
  EXPECT_EQ(notice.messages, std::vector<std::string>{"No active search chain"});
  EXPECT_TRUE(selected.all.empty());
  addToList(lists.generators, data.word("world"), data.words());
  runOutput(run, selected, Pacing::atOnce);
  EXPECT_EQ(std::count(selected.all.begin(), selected.all.end(), '\n'), 2);
  EXPECT_EQ(refText(current), "43 3:17");

  RecordingChannel note;
  settings.scope = OutputScope::note;
  runOutput(run, note, Pacing::atOnce);
  EXPECT_TRUE(note.all.empty());
}

// The output of a run, shown as the shell does: hooks that wait for the
// user after some verses with a message (as the shell's Cease does) and may
// stop the run; the Note scope gets a note of more than a line.
class WaitingHooks : public OutputRunHooks {
 public:
  bool showTimed(Pacing, const std::function<WriteResult()>& showCurrent) override {
    if (showCurrent() == WriteResult::failed) return false;
    ++shown;
    if (std::find(waitAfter.begin(), waitAfter.end(), shown) != waitAfter.end()) notice().message("Waiting");
    return stopAfter == 0 || shown < stopAfter;
  }
  bool noteText(std::string& text) override {
    text = std::string(90, 'n') + " and the rest.";
    return true;
  }
  std::vector<int> waitAfter;  // verses (from 1) after which the run waits
  int stopAfter = 0;           // verses after which the run stops; 0: never
  int shown = 0;
};

// What a run to a disk file or the printer does, for the tests of the buffer.
struct RunShape {
  OutputScope scope = OutputScope::context;
  Layout layout = Layout::expanded;
  std::vector<int> waitAfter;
  int stopAfter = 0;
};

// Runs the shape over the whole output Bible through the channel (the word
// "world" searched for, for the Selected scope); the channel is not finished.
void runShape(DataSet& data, const RunShape& shape, OutputChannel& channel) {
  SearchLists lists;
  addToList(lists.generators, data.word("world"), data.words());
  OutputSettings settings;
  settings.scope = shape.scope;
  settings.layout = shape.layout;
  VerseRef current{1, 1, 1};
  WaitingHooks hooks;
  hooks.waitAfter = shape.waitAfter;
  hooks.stopAfter = shape.stopAfter;
  const Range whole;  // the context refers to its marks
  OutputRun run{whole.context(data), lists, settings, current, nullptr, hooks};
  runOutput(run, channel, Pacing::atOnce);
}

// The file as a run of the shape leaves it, written through a buffer of
// bufferSize bytes; a buffer of 1 byte writes each line as it ends, as the
// channel did before it had a buffer.
std::string fileOutput(DataSet& data, const RunShape& shape, std::size_t bufferSize) {
  const std::string path = data.folder().file("reference.out");
  std::remove(path.c_str());
  FileChannel file(path, bufferSize);
  runShape(data, shape, file);
  file.finish();
  return readText(path);
}

// The file system that notes the size of each write.
class WriteSizes : public PosixFileSystem {
 public:
  long write(FileHandle handle, const void* source, std::size_t count) override {
    sizes.push_back(count);
    return PosixFileSystem::write(handle, source, count);
  }
  std::vector<std::size_t> sizes;
};

// The bytes of each scope and layout, through buffers of several sizes
// (smaller than a line, a few lines, the program's), into a new file and
// appended to one, are those written a line at a time; the buffer holds
// whole lines, each write but the last at most the buffer's size (or a
// single line longer than that), and the program's buffer takes a short run
// in one write.
TEST(BufferedOutput, TheBytesAreThoseOfOutputALineAtATime) {
  DataSet data(kOutputBible);
  ASSERT_TRUE(data.ok());
  const std::vector<RunShape> shapes = {
      {OutputScope::context, Layout::expanded, {}, 0},     {OutputScope::context, Layout::condensed, {}, 0},
      {OutputScope::oneVerse, Layout::expanded, {}, 0},    {OutputScope::selected, Layout::expanded, {}, 0},
      {OutputScope::selected, Layout::condensed, {}, 0},   {OutputScope::note, Layout::expanded, {}, 0},
      {OutputScope::context, Layout::expanded, {2, 3}, 5},
  };
  const std::size_t bufferSizes[] = {7, 80, 200, kOutputBufferSize};
  for (std::size_t shape = 0; shape < shapes.size(); ++shape) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    RecordingNotice quiet;
    ScopedNotice scopedNotice(quiet);
    const std::string expected = fileOutput(data, shapes[shape], 1);
    ASSERT_FALSE(expected.empty());
    std::size_t longestLine = 0;
    for (std::size_t start = 0, end = 0; start < expected.size(); start = end + 1) {
      end = expected.find('\n', start);
      longestLine = std::max(longestLine, end - start + 1);
    }
    for (const std::string old : {"", "old line\n"}) {
      for (const std::size_t size : bufferSizes) {
        SCOPED_TRACE(std::to_string(size) + (old.empty() ? " new" : " appended"));
        const std::string path = data.folder().file("buffered.out");
        std::remove(path.c_str());
        if (!old.empty()) writeFile(path, old);
        WriteSizes writes;
        {
          ScopedFileSystem scoped(writes);
          FileChannel file(path, size);
          runShape(data, shapes[shape], file);
          file.finish();
        }
        EXPECT_EQ(readText(path), old + expected);
        std::size_t offset = 0;
        for (std::size_t i = 0; i < writes.sizes.size(); ++i) {
          offset += writes.sizes[i];
          ASSERT_LE(offset, expected.size());
          EXPECT_EQ(expected[offset - 1], '\n') << "write " << i;
          if (i + 1 < writes.sizes.size()) {
            EXPECT_LE(writes.sizes[i], std::max(size, longestLine)) << "write " << i;
          }
        }
        if (size == kOutputBufferSize) {
          EXPECT_EQ(writes.sizes.size(), shapes[shape].waitAfter.empty() ? 1u : 3u);
        }
      }
    }
  }
}

// Reads the file until it holds `expected` (a spooler writes what it is
// given as it reads it) or a long time has passed; returns what it held.
std::string readWhenItHolds(const std::string& path, const std::string& expected) {
  constexpr int kPauseMs = 10;
  constexpr int kMostPauses = 1000;
  std::string text = readText(path);
  for (int i = 0; i < kMostPauses && text != expected; ++i) {
    poll(nullptr, 0, kPauseMs);
    text = readText(path);
  }
  return text;
}

// A notice that notes, at each message, what the file (or the spooler's
// copy) holds: for a disk file what is there, for a spooler what it has
// received once it holds the expected bytes of that message.
class FileAtEachMessage : public Notice {
 public:
  FileAtEachMessage(std::string path, std::vector<std::string> expected, bool spooler)
      : path_(std::move(path)), expected_(std::move(expected)), spooler_(spooler) {}
  void message(std::string_view text) override {
    messages.emplace_back(text);
    const std::size_t i = held.size();
    held.push_back(spooler_ && i < expected_.size() ? readWhenItHolds(path_, expected_[i]) : readText(path_));
  }
  std::vector<std::string> messages;
  std::vector<std::string> held;

 private:
  std::string path_;
  std::vector<std::string> expected_;
  bool spooler_;
};

// A run to a disk file or the printer that waits for the user after some
// verses: at each wait the file (the spooler) has every verse written so
// far, and when the run has ended, by a stop or at the end of its verses,
// everything, before the channel is finished.
TEST(BufferedOutput, EachWaitAndTheRunsEndFindEveryLineWritten) {
  DataSet data(kOutputBible);
  ASSERT_TRUE(data.ok());
  struct Case {
    RunShape shape;
    bool printer;
  };
  const std::vector<Case> cases = {
      {{OutputScope::context, Layout::expanded, {1, 3, 4}, 0}, false},
      {{OutputScope::context, Layout::condensed, {2}, 5}, false},
      {{OutputScope::context, Layout::expanded, {1, 3}, 4}, true},
      {{OutputScope::selected, Layout::expanded, {1}, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer ? "printer" : "disk file") + ", waits " +
                 std::to_string(c.shape.waitAfter.size()));
    // What a run stopped after the verses of each wait writes, and the whole run.
    std::vector<std::string> atWaits;
    std::string whole;
    {
      RecordingNotice quiet;
      ScopedNotice scopedNotice(quiet);
      for (const int verses : c.shape.waitAfter) {
        RunShape part = c.shape;
        part.waitAfter = {};
        part.stopAfter = verses;
        atWaits.push_back(fileOutput(data, part, 1));
      }
      whole = fileOutput(data, c.shape, 1);
    }
    // In the data set's folder: the book files are read from the current folder.
    const std::string name = "run" + std::to_string(&c - cases.data());
    std::unique_ptr<FakeSpooler> spooler;
    if (c.printer) spooler = std::make_unique<FakeSpooler>(data.folder().file(name), "lpr");
    const std::string out =
        c.printer ? data.folder().file(name) + "/printed" : data.folder().file(name + ".out");
    FileAtEachMessage notice(out, atWaits, c.printer);
    {
      ScopedNotice scopedNotice(notice);
      std::unique_ptr<FileChannel> channel = c.printer ? std::make_unique<FileChannel>(FileChannel::Printer{})
                                                       : std::make_unique<FileChannel>(out);
      ASSERT_TRUE(channel->hasHandle());
      runShape(data, c.shape, *channel);
      EXPECT_EQ(c.printer ? readWhenItHolds(out, whole) : readText(out), whole);
      channel->finish();
    }
    EXPECT_EQ(notice.messages, std::vector<std::string>(atWaits.size(), "Waiting"));
    EXPECT_EQ(notice.held, atWaits);
    EXPECT_EQ(readText(out), whole);
  }
}

// The n-th write call (n = 1, 2, ...) of a run that waits for the user fails,
// with writes that take everything and ones that take 10 bytes at a time,
// into a new file and appended to one; so does the file's close. The failure
// is reported once, after the run's other messages, and the file holds what
// it held and the buffers written whole before the failing one (all of the
// run when only the close failed); the next run to it is appended whole.
TEST(BufferedOutput, EveryFailingWriteOrCloseIsReportedOnceAndLeavesWholeLines) {
  DataSet data(kOutputBible);
  ASSERT_TRUE(data.ok());
  constexpr std::size_t kBufferSize = 100;
  const RunShape shape{OutputScope::context, Layout::expanded, {2, 3, 6}, 0};
  const std::string failed = std::string(kOutputFileFailedMessage) + std::strerror(EIO);
  // The whole run, and the size of each buffer it writes.
  const std::string path = data.folder().file("out.out");
  std::vector<std::size_t> buffers;
  std::string full;
  {
    RecordingNotice quiet;
    ScopedNotice scopedNotice(quiet);
    WriteSizes writes;
    ScopedFileSystem scoped(writes);
    full = fileOutput(data, shape, kBufferSize);
    buffers = writes.sizes;
  }
  ASSERT_GT(buffers.size(), 4u);
  auto run = [&] {
    FileChannel file(path, kBufferSize);
    runShape(data, shape, file);
    file.finish();
  };
  for (const std::size_t shortWrite : {std::size_t{0}, std::size_t{10}}) {
    // The buffer each write call belongs to.
    std::vector<std::size_t> bufferOfCall;
    for (std::size_t b = 0; b < buffers.size(); ++b) {
      const std::size_t calls = shortWrite == 0 ? 1 : (buffers[b] + shortWrite - 1) / shortWrite;
      bufferOfCall.insert(bufferOfCall.end(), calls, b);
    }
    for (const std::string old : {"", "old line\n"}) {
      for (const FileCall kind : {FileCall::write, FileCall::close}) {
        SCOPED_TRACE(std::string(fileCallName(kind)) + ", short writes of " + std::to_string(shortWrite) +
                     (old.empty() ? ", a new file" : ", appended"));
        const int failures = failEachCallInTurn(
            kind,
            [&](FaultyFileSystem& fs, int n) {
              std::remove(path.c_str());
              if (!old.empty()) writeFile(path, old);
              fs.shortWrite = shortWrite;
              RecordingNotice notices;
              {
                ScopedNotice scopedNotice(notices);
                ScopedFileSystem scoped(fs);
                run();
              }
              const std::string after = readText(path);
              if (!fs.nthFailed()) {
                EXPECT_EQ(notices.messages, std::vector<std::string>(shape.waitAfter.size(), "Waiting"));
                EXPECT_EQ(after, old + full);
                return;
              }
              ASSERT_FALSE(notices.messages.empty());
              EXPECT_EQ(notices.messages.back(), failed);
              EXPECT_EQ(std::count(notices.messages.begin(), notices.messages.end(), failed), 1);
              // A failed write keeps the buffers before it and the whole
              // lines of the part of its own buffer that reached the file.
              std::size_t kept = full.size();
              if (kind == FileCall::write) {
                const std::size_t call = static_cast<std::size_t>(n - 1);
                const std::size_t buffer = bufferOfCall[call];
                kept = 0;
                for (std::size_t b = 0; b < buffer; ++b) kept += buffers[b];
                const std::size_t firstCall = static_cast<std::size_t>(
                    std::find(bufferOfCall.begin(), bufferOfCall.end(), buffer) - bufferOfCall.begin());
                const std::size_t reached = (call - firstCall) * shortWrite;
                const std::size_t lineEnd = full.substr(kept, reached).rfind('\n');
                if (lineEnd != std::string::npos) kept += lineEnd + 1;
              }
              EXPECT_EQ(after, old + full.substr(0, kept));
              RecordingNotice later;
              ScopedNotice scopedLater(later);
              run();
              EXPECT_EQ(std::count(later.messages.begin(), later.messages.end(), failed), 0);
              EXPECT_EQ(readText(path), after + full);
            },
            CountedFiles::written);
        EXPECT_EQ(failures, kind == FileCall::write ? static_cast<int>(bufferOfCall.size()) : 1);
      }
    }
  }
}

// Hooks that stop after a number of verses and note the waits.
class CountingHooks : public OutputRunHooks {
 public:
  explicit CountingHooks(int stopAfter) : stopAfter(stopAfter) {}
  bool showTimed(Pacing pacing, const std::function<WriteResult()>& showCurrent) override {
    waits += pacing == Pacing::timed ? 1 : 0;
    if (showCurrent() == WriteResult::failed) return false;
    return ++shown < stopAfter;
  }
  void pushStatus(std::string_view text) override { status.emplace_back(text); }
  void popStatus() override { status.emplace_back("pop"); }
  bool noteText(std::string& text) override {
    text = "A note.";
    return true;
  }
  int stopAfter;
  int shown = 0;
  int waits = 0;
  std::vector<std::string> status;
};

TEST(OutputRun, HooksStopTheRunAndFeedTheNote) {
  DataSet data(kOutputBible);
  ASSERT_TRUE(data.ok());
  Range range;
  range.front = VerseRef{43, 3, 16};
  SearchLists lists;
  OutputSettings settings;
  VerseRef current{1, 1, 1};
  CountingHooks hooks(3);
  OutputRun run{range.context(data), lists, settings, current, nullptr, hooks};
  settings.scope = OutputScope::context;
  RecordingChannel channel;
  runOutput(run, channel, Pacing::timed);
  EXPECT_EQ(hooks.shown, 3);
  EXPECT_EQ(hooks.waits, 3);
  EXPECT_EQ(refText(current), "43 4:1");  // the last verse shown
  EXPECT_EQ(hooks.status, (std::vector<std::string>{"Cease Slower Faster Quit", "pop"}));
  settings.scope = OutputScope::note;
  RecordingChannel note;
  runOutput(run, note, Pacing::atOnce);
  EXPECT_EQ(note.all, "A note.\n");
}

TEST(OutputRun, TimedDelaySteps) {
  TimedDelay delay;
  EXPECT_EQ(delay.milliseconds, 500);
  for (int i = 0; i < 10; ++i) delay.faster();
  EXPECT_EQ(delay.milliseconds, 0);
  delay.faster();
  EXPECT_EQ(delay.milliseconds, 0);
  delay.slower();
  delay.slower();
  EXPECT_EQ(delay.milliseconds, 200);
  delay.milliseconds = kMaxDelayMs - kSlowerStepMs;
  delay.slower();
  EXPECT_EQ(delay.milliseconds, kMaxDelayMs);
  delay.slower();
  EXPECT_EQ(delay.milliseconds, kMaxDelayMs);
}

TEST(OutputRun, WholeRangeToADiskFile) {
  std::vector<std::string> lines;
  for (int c = 1; c <= 3; ++c)
    for (int v = 1; v <= 5; ++v)
      lines.push_back("Gen " + std::to_string(c) + ":" + std::to_string(v) + " Word.");
  lines.push_back("Ex 1:1 Next book.");
  DataSet data(lines);
  ASSERT_TRUE(data.ok());
  Range range;
  range.front = VerseRef{1, 2, 4};
  range.back = VerseRef{2, 1, 1};
  SearchLists lists;
  OutputSettings settings;
  settings.scope = OutputScope::context;
  VerseRef current{1, 1, 1};
  OutputRunHooks hooks;
  OutputRun run{range.context(data), lists, settings, current, nullptr, hooks};
  {
    FileChannel file(data.folder().file("all.out"));
    runOutput(run, file, Pacing::atOnce);
  }
  const std::string text = readText(data.folder().file("all.out"));
  EXPECT_EQ(text.substr(0, 29), "Genesis 2:4 \nWord. \n\nGenesis ");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 * 8);  // 2:4 .. 3:5 and Exodus 1:1
  EXPECT_NE(text.find("Exodus 1:1 \nNext book. \n\n"), std::string::npos);
  EXPECT_EQ(refText(current), "2 1:1");  // the last verse written, not where the run went past the back mark
}

TEST(MemoryReport, FreeKibibytes) {
  MemoryAccount account(10 * 1024 + 1023);
  EXPECT_EQ(memoryReport(account), "Memory available : 10K");
  MemoryCharge charge = account.charge(4096);
  EXPECT_EQ(memoryReport(account), "Memory available : 6K");
}

}  // namespace
}  // namespace tolvar::testing
