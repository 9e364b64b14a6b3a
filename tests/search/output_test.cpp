// Tests of verse output: layouts, highlighting, pieces, the output channels
// and output runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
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

  // A disk that fails after the first write (the reference line): the
  // verse stops at the end of its text line.
  FaultyFileSystem faulty;
  faulty.failWritesAfter = 1;
  ScopedFileSystem scoped(faulty);
  {
    FileChannel file(data.folder().file("fail.out"));
    EXPECT_EQ(showCurrentVerse(VerseRef{1, 1, 1}, file, settings, data.text(), Highlighting{}),
              WriteResult::failed);
  }
  EXPECT_EQ(readText(data.folder().file("fail.out")), "Genesis 1:1 \n");
}

// A line that reaches the disk only in part (the disk full, a file-size
// limit) is cut off again: the file ends on the last whole line.
TEST(OutputChannels, ALineWrittenInPartIsCutOff) {
  DataSet data(kOutputBible);
  ASSERT_TRUE(data.ok());
  struct Case {
    const char* what;
    int failWritesAfter;
    std::string expected;
  };
  // Writes of 10 bytes: the reference line "Genesis 1:1 \n" takes two, the
  // text line six.
  const std::vector<Case> cases = {
      {"in the first line", 1, "old line\n"},
      {"in the second line", 5, "old line\nGenesis 1:1 \n"},
      {"at the start of the second line", 2, "old line\nGenesis 1:1 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = data.folder().file("short.out");
    writeFile(path, std::string_view("old line\n"));
    FaultyFileSystem faulty;
    faulty.shortWrite = 10;
    faulty.failWritesAfter = c.failWritesAfter;
    {
      ScopedFileSystem scoped(faulty);
      FileChannel file(path);
      OutputSettings settings;
      EXPECT_EQ(showCurrentVerse(VerseRef{1, 1, 1}, file, settings, data.text(), Highlighting{}),
                WriteResult::failed);
    }
    EXPECT_EQ(readText(path), c.expected);
  }
}

// Output to a disk file with each write, sync, rename and close failing in
// turn, into a new file and appended to a file that was there: finish
// reports the failure once, the file holds what it held and whole lines of
// the output (all of them when only the close failed), and the next output
// to it works.
TEST(OutputChannels, EveryFailingCallOfAFileOutputIsReportedAndLeavesWholeLines) {
  DataSet data(kOutputBible);
  ASSERT_TRUE(data.ok());
  OutputSettings settings;
  // Verses of one book: its file, opened by the first run, stays open, so
  // the output file's close is the only one of a run.
  const VerseRef verses[] = {{43, 3, 16}, {43, 3, 17}, {43, 4, 1}};
  // Writes the verses until one fails, then finishes.
  auto write = [&](const std::string& path) {
    FileChannel file(path);
    for (const VerseRef& verse : verses)
      if (showCurrentVerse(verse, file, settings, data.text(), Highlighting{}) == WriteResult::failed) break;
    file.finish();
  };
  const std::string whole = data.folder().file("whole.out");
  write(whole);
  const std::string full = readText(whole);
  ASSERT_EQ(std::count(full.begin(), full.end(), '\n'), 10);  // John 3:16 takes two lines
  const std::string failed = std::string(kOutputFileFailedMessage) + std::strerror(EIO);
  for (const std::string old : {"", "old line\n"}) {
    SCOPED_TRACE(old.empty() ? "a new file" : "appended");
    const std::string path = data.folder().file("out.out");
    for (const FileCall kind : kSaveCalls) {
      const int failures = failEachCallInTurn(kind, [&](FaultyFileSystem& fs, int) {
        std::remove(path.c_str());
        if (!old.empty()) writeFile(path, old);
        const std::vector<std::string> names = namesIn(data.folder().path());
        RecordingNotice notices;
        {
          ScopedNotice scopedNotice(notices);
          ScopedFileSystem scoped(fs);
          write(path);
        }
        const std::string after = readText(path);
        EXPECT_EQ(namesIn(data.folder().path()).size(), names.size() + (old.empty() ? 1 : 0));
        if (!fs.nthFailed()) {
          EXPECT_EQ(notices.messages, std::vector<std::string>{});
          EXPECT_EQ(after, old + full);
          return;
        }
        EXPECT_EQ(notices.messages, std::vector<std::string>{failed});
        ASSERT_EQ(after.substr(0, old.size()), old);
        const std::string added = after.substr(old.size());
        EXPECT_EQ(full.substr(0, added.size()), added);
        EXPECT_TRUE(added.empty() || added.back() == '\n') << added;
        if (kind == FileCall::close) {
          EXPECT_EQ(added, full);
        }
        // The next output is appended whole.
        RecordingNotice later;
        ScopedNotice scopedLater(later);
        write(path);
        EXPECT_EQ(later.messages, std::vector<std::string>{});
        EXPECT_EQ(readText(path), after + full);
      });
      // A write for each line; one close; no sync or rename.
      EXPECT_EQ(failures, kind == FileCall::write   ? 10
                          : kind == FileCall::close ? 1
                                                    : 0)
          << fileCallName(kind);
    }
  }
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
