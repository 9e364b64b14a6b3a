// The Output menu: formats, scopes and destinations, the timed display's
// keys on the screen, and runs to a disk file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tests/fixtures/fixtures.h"
#include "tests/shell/shell_session.h"
#include "ui/palette.h"

namespace tolvar::test {
namespace {

std::string fileText(const std::string& name) {
  const std::vector<std::uint8_t> bytes = tolvar::testing::readFile(name);
  return std::string(bytes.begin(), bytes.end());
}

TEST(Output, OneVerseExpandedToANewDiskFile) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("OOD"));
  EXPECT_TRUE(s.screen().contains("Output file")) << s.screen().dump();
  EXPECT_TRUE(s.screen().contains("tolvar"));
  EXPECT_FALSE(s.menu("OOD<Enter>"));
  EXPECT_TRUE(s.screen().contains("File does not exist, create : (y/n)?"));
  s.menu("OOD<Enter>y");
  EXPECT_EQ(fileText("tolvar.out"),
            "Genesis 1:1 \nIn the beginning God created the heaven and the earth. \n\n");
  // A second run appends; a typed extension is replaced.
  std::string keys = "MT<Down>OOD";
  for (int i = 0; i < 6; ++i) keys += "<Backspace>";
  s.menu(keys + "tolvar.txt<Enter>");
  EXPECT_EQ(fileText("tolvar.out"),
            "Genesis 1:1 \nIn the beginning God created the heaven and the earth. \n\n"
            "Genesis 1:2 \nAnd the earth was without form, and void. \n\n");
}

// The whole Bible to a disk file whose second write fails: the message box
// says so, the run ends in Genesis, not far past the first buffer, and the
// file holds that buffer: whole lines, as near to kOutputBufferSize as a
// line allows.
TEST(Output, AWriteErrorEndsALongRunAndKeepsTheBuffersWrittenBefore) {
  TOLVAR_REQUIRE_KJV();
  ShellSession s{ShellSession::Kjv{}};
  ASSERT_TRUE(s.start());
  tolvar::testing::FaultyFileSystem files;
  files.failNth(tolvar::testing::FileCall::write, 2);
  {
    ScopedFileSystem scoped(files);
    EXPECT_FALSE(s.menu("OCD<Enter>y"));
  }
  EXPECT_TRUE(s.screen().contains(std::string(kOutputFileFailedMessage) + std::strerror(EIO)))
      << s.screen().dump();
  EXPECT_EQ(files.callsOf(tolvar::testing::FileCall::write), 2);
  const std::string text = fileText("tolvar.out");
  EXPECT_LE(text.size(), kOutputBufferSize);
  EXPECT_GT(text.size(), kOutputBufferSize - kFileLineWidth - 1);
  EXPECT_EQ(text.substr(0, 13), "Genesis 1:1 \n");
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(s->currentVerse.book, 1);
  EXPECT_GT(s->currentVerse.chapter, 1);
}

// A Context run to a disk file paused twice with Cease and stopped with Q:
// at each pause (while the message box waits for its key) the file holds
// every verse written so far, and after the stop all of them.
TEST(Output, TheFileHoldsEveryVerseWrittenWhileTheRunWaits) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  std::vector<std::string> atWaits;
  const std::size_t firstWait = s.harness.display().frames().size();
  s.harness.display().setWaitObserver([&] { atWaits.push_back(fileText("tolvar.out")); });
  // Cease after the first verse; two looks find no key (verses 2 and 3);
  // Cease again, then Quit.
  s.menu("OCD<Enter>yC<Space><Idle:2>C<Space>Q");
  s.harness.display().setWaitObserver(nullptr);
  const std::string verses[] = {
      "Genesis 1:1 \nIn the beginning God created the heaven and the earth. \n\n",
      "Genesis 1:2 \nAnd the earth was without form, and void. \n\n",
      "Genesis 1:3 \nAnd God said, Let there be light: and there was light. \n\n",
  };
  std::vector<std::string> atCease;
  const std::vector<ScreenImage>& frames = s.harness.display().frames();
  ASSERT_EQ(frames.size(), firstWait + atWaits.size());
  for (std::size_t i = 0; i < atWaits.size(); ++i)
    if (frames[firstWait + i].contains("Waiting : Press any key")) atCease.push_back(atWaits[i]);
  EXPECT_EQ(atCease, (std::vector<std::string>{verses[0], verses[0] + verses[1] + verses[2]}));
  EXPECT_EQ(fileText("tolvar.out"), verses[0] + verses[1] + verses[2]);
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:3 ");
}

// A Context run to a new disk file and one appended to a file that was
// there, with each write, sync, rename and close failing in turn: the
// message box says so, the file holds what it held and whole lines of the
// run, and the session's next run is written whole. The closes of the book
// files, which were only read, are left alone.
TEST(Output, EveryFailingCallOfARunToADiskFileIsShown) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.menu("MT<Down>BF<End>BBBJ");  // the range Genesis 1:2 to Exodus 1:1
  s.menu("OCD<Enter>y");
  const std::string full = fileText("tolvar.out");
  ASSERT_EQ(std::count(full.begin(), full.end(), '\n'), 15);  // five verses of three lines
  const std::string failed = std::string(kOutputFileFailedMessage) + std::strerror(EIO) + " : Press any key";
  for (const std::string old : {"", "old line\n"}) {
    SCOPED_TRACE(old.empty() ? "a new file" : "appended");
    // Only a new file is asked for.
    const std::string run = old.empty() ? "OCD<Enter>y" : "OCD<Enter>";
    for (const tolvar::testing::FileCall kind : tolvar::testing::kSaveCalls) {
      const int failures = tolvar::testing::failEachCallInTurn(
          kind,
          [&](tolvar::testing::FaultyFileSystem& fs, int) {
            std::remove("tolvar.out");
            if (!old.empty()) tolvar::testing::writeFile("tolvar.out", old);
            {
              ScopedFileSystem scoped(fs);
              s.menu(run);
            }
            const std::string after = fileText("tolvar.out");
            if (!fs.nthFailed()) {
              EXPECT_FALSE(s.screen().contains("Press any key")) << s.screen().dump();
              EXPECT_EQ(after, old + full);
              return;
            }
            EXPECT_TRUE(s.screen().contains(failed)) << s.screen().dump();
            ASSERT_EQ(after.substr(0, old.size()), old);
            const std::string added = after.substr(old.size());
            EXPECT_EQ(full.substr(0, added.size()), added);
            EXPECT_TRUE(added.empty() || added.back() == '\n') << added;
            s.menu("OCD<Enter>");
            EXPECT_FALSE(s.screen().contains("Press any key")) << s.screen().dump();
            EXPECT_EQ(fileText("tolvar.out"), after + full);
          },
          tolvar::testing::CountedFiles::written);
      // The run's fifteen lines go to the file in one write, from its buffer.
      EXPECT_EQ(failures, kind == tolvar::testing::FileCall::write   ? 1
                          : kind == tolvar::testing::FileCall::close ? 1
                                                                     : 0)
          << fileCallName(kind);
    }
  }
}

TEST(Output, CancelledFileDialogWritesNothing) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("OOD<Esc>"));
  EXPECT_TRUE(tolvar::testing::readFile("tolvar.out").empty());
  EXPECT_EQ(s.screen().row(24).substr(0, 4), "Find");
  // A cancelled Context run does not move the current verse to the front
  // mark (Genesis 1:1).
  s.menu("MT<Down><Down>");
  ASSERT_EQ(referenceText(s->currentVerse), "Genesis 1:3 ");
  EXPECT_FALSE(s.menu("OCD<Esc>"));
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:3 ");
  EXPECT_TRUE(tolvar::testing::readFile("tolvar.out").empty());
  EXPECT_EQ(s.screen().row(24).substr(0, 4), "Find");
}

TEST(Output, ContextRangeCondensedToADiskFile) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  // Range Genesis 1:2 to Exodus 1:1; the screen last showed Matthew 1:1.
  s.menu("MT<Down>BF<End>BBBJ");
  s.menu("OFC");
  EXPECT_EQ(s->output.layout, Layout::condensed);
  s.menu("OCD<Enter>y");
  EXPECT_EQ(fileText("tolvar.out"),
            "Genesis 1:2 And the earth was without form, and void. \n"
            "3:And God said, Let there be light: and there was light. \n"
            "2:1:Thus the heavens and the earth were finished. \n"
            "2:And on the seventh day God ended his work. \n"
            "Exodus 1:1 Now these are the names of the children of Israel. \n");
  // The run left the current verse on the last verse it wrote, and the verse
  // window, which showed Matthew 1:1, shows it now.
  EXPECT_EQ(referenceText(s->currentVerse), "Exodus 1:1 ");
  std::vector<std::string> rows = verseRows(s.screen());
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[rows.size() - 2].substr(0, 14), "Exodus 1:1 Now") << s.screen().dump();
  EXPECT_EQ(rows.back(), "Israel.");
  s.menu("OFE");
  EXPECT_EQ(s->output.layout, Layout::expanded);
}

// In the Condensed layout each run to a file starts with the whole
// reference, whatever the screen or an earlier run wrote last.
TEST(Output, CondensedFileRunsStartWithTheWholeReference) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.menu("MT<Down>BF");  // Genesis 1:2 on the screen and the front mark
  s.menu("OFC");
  s.menu("OCD<Enter>y");
  const std::string first = fileText("tolvar.out");
  EXPECT_EQ(first.substr(0, first.find('\n')), "Genesis 1:2 And the earth was without form, and void. ");
  EXPECT_EQ(first.substr(first.rfind('\n', first.size() - 2) + 1),
            "Revelation 1:1 The grace of our Lord Jesus Christ be with you all. Amen. \n");
  // One_Verse appends the verse the run stopped at (the last one it wrote),
  // in the book the last run ended with: a new run, so a whole reference.
  s.menu("OOD<Enter>");
  EXPECT_EQ(fileText("tolvar.out"),
            first + "Revelation 1:1 The grace of our Lord Jesus Christ be with you all. Amen. \n");
}

// Output to the printer through fake spoolers: the text arrives, and a
// failing or missing spooler is named in a message box. Without a spooler
// nothing is run, so the current verse stays where it was.
TEST(Output, PrinterThroughTheSpooler) {
  struct Case {
    const char* script;  // nullptr: no spooler on PATH
    std::string message;
  };
  const std::vector<Case> cases = {
      {"/bin/cat > printed", ""},
      {"exit 1", "Printing failed: lpr exited with status 1 : Press any key"},
      {"kill -9 $$", "Printing failed: lpr ended by signal 9 : Press any key"},
      {nullptr, "No printer spooler (lpr or lp) found : Press any key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script ? c.script : "no spooler");
    ShellSession s;
    ASSERT_TRUE(s.start());
    s.menu("MT<Down>");
    const std::string here = s.harness.folder();
    tolvar::testing::ScopedPath path(c.script ? tolvar::testing::fakeSpooler(here, "lpr", c.script) : here);
    EXPECT_FALSE(s.menu(c.script ? "OOP" : "OCP"));
    if (c.message.empty()) {
      EXPECT_FALSE(s.screen().contains("Press any key")) << s.screen().dump();
      EXPECT_EQ(fileText("printed"), "Genesis 1:2 \nAnd the earth was without form, and void. \n\n");
    } else {
      EXPECT_TRUE(s.screen().contains(c.message)) << s.screen().dump();
    }
    EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:2 ");
  }
}

TEST(Output, HighlightsToggle) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.menu("OFH");
  EXPECT_EQ(s->output.highlightMode, HighlightMode::off);
  s.menu("ofh");
  EXPECT_EQ(s->output.highlightMode, HighlightMode::currentWord);
  // Other keys of the sub-menu change nothing and close both lines.
  EXPECT_FALSE(s.menu("OFX"));
  EXPECT_EQ(s->output.highlightMode, HighlightMode::currentWord);
  EXPECT_EQ(s->output.layout, Layout::expanded);
  EXPECT_EQ(s.screen().row(24).substr(0, 4), "Find");
}

TEST(Output, TheCurrentWordIsHighlightedOnTheScreen) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.menu("S");  // jesus in Matthew 1:1
  const ScreenImage screen = s.screen();
  const int row = screen.findRow("The book of the generation of Jesus Christ.");
  ASSERT_NE(row, -1) << screen.dump();
  const int column = static_cast<int>(screen.rowBytes(row).find("Jesus"));
  EXPECT_EQ(screen.attributeAt(row, column), attributeOf(kColourHighlight));
  EXPECT_EQ(screen.attributeAt(row, column - 2), attributeOf(kColourVerse));
}

TEST(Output, NoteTakesNothingWithoutANote) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("OON"));
  EXPECT_TRUE(s.screen().contains("Note unable to receive data : Press any key"));
}

TEST(Output, SelectedWithoutGenerators) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("OSS"));
  EXPECT_TRUE(s.screen().contains("No active search chain : Press any key")) << s.screen().dump();
}

TEST(Output, MenuLinesAndEscape) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("O"));
  EXPECT_EQ(s.screen().row(24).substr(0, 43), "Context One_Verse Selected Note Format Help");
  EXPECT_FALSE(s.menu("OF"));
  EXPECT_EQ(s.screen().row(24).substr(0, 29), "Condensed Expanded Highlights");
  EXPECT_FALSE(s.menu("OC"));
  EXPECT_EQ(s.screen().row(24).substr(0, 35), "Screen Printer Diskfile Editor Note");
  EXPECT_FALSE(s.menu("OC<Esc>"));
  EXPECT_EQ(s->output.scope, OutputScope::context);
  EXPECT_EQ(s.screen().row(24).substr(0, 4), "Find");
}

// A Context run on the screen: each verse after the delay, keys between verses.
TEST(TimedDisplay, FasterSlowerAndQuit) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.menu("OCS" + std::string(12, 'F') + "Q");
  EXPECT_EQ(s->delay.milliseconds, 0);
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:1 ");
  EXPECT_EQ(s.harness.display().totalDelayMs(), 500);
  // Slower twice after the first verse, a pause, then quit after the third.
  s.menu("OCSss<Idle:2>Q");
  EXPECT_EQ(s->delay.milliseconds, 200);
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:3 ");
  EXPECT_EQ(s.harness.display().totalDelayMs(), 500 + 0 + 200 + 200);
  EXPECT_EQ(s.screen().row(24).substr(0, 4), "Find");
}

TEST(TimedDisplay, SlowerStopsAtTheLargestDelay) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  // One step short of the top of a 16-bit delay: the first Slower is taken,
  // the second would pass the top and is not.
  s->delay.milliseconds = INT16_MAX - kSlowerStepMs - 1;
  s.menu("OCSssQ");
  EXPECT_EQ(s->delay.milliseconds, INT16_MAX - 1);
}

TEST(TimedDisplay, CeaseWaitsForAKey) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("OCSC"));
  EXPECT_TRUE(s.screen().contains("Waiting : Press any key"));
  EXPECT_EQ(s.screen().row(24).substr(0, 24), "Cease Slower Faster Quit");
  // Esc stops as Q does; other keys are ignored.
  s.menu("OCSx<Esc>");
  EXPECT_EQ(referenceText(s->currentVerse), "Genesis 1:1 ");
}

TEST(TimedDisplay, RunsToTheBackMark) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.menu("OFC");
  EXPECT_TRUE(s.menu("OCS<Idle:100><Alt-Q>"));
  // The run went on to the end of the Bible (books the set lacks are passed
  // one by one) and stopped there, on the last verse it showed: the set's
  // last verse, not Revelation 22:21, which the set lacks.
  EXPECT_EQ(referenceText(s->currentVerse), "Revelation 1:1 ");
}

}  // namespace
}  // namespace tolvar::test
