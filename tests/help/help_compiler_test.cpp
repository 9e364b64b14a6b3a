// The help compiler: layout of paragraphs, items and rows, the stored form,
// the file image, the checks and the command-line tools (also under a
// file-size limit).
#include "tools/helpc/help_compiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fixtures/fixtures.h"
#include "tests/support/screen_harness.h"

namespace tolvar {
namespace {

// A failed compile is only a non-fatal expectation here, so the result is returned either way,
// with the compiler's error text in the test's output.
CompiledHelp compileOk(const std::string& source) {
  CompiledHelp help;
  std::string error;
  EXPECT_TRUE(compileHelp(source, help, error)) << error;
  return help;
}

// The window line gives row 1, column 20 and a text area 20 wide and 12 high, so the wrapping
// below is at 20 characters.
TEST(HelpCompiler, LaysOutParagraphsItemsAndRows) {
  const CompiledHelp help = compileOk(
      "%% a comment\n"
      "%window 1 20 20 12\n"
      "\n"
      "%topic General\n"
      "\n"
      "One two three four five\n"
      "   six seven.\n"
      "\n"
      "F  Find a word or a\n"
      "   verse by name.\n"
      "S  Search\n"
      "|keep   this  \n"
      "  Indented text goes on here\n"
      "\n"
      "\n");
  // An assertion, because the lines below index the first topic.
  ASSERT_EQ(help.topics.size(), 1u);
  EXPECT_EQ(help.topics[0].name, "General");
  // "One two three four" is 18 characters and " five" would make 23, so the row breaks there; the
  // indented second source line simply continues the paragraph. The item under F wraps beneath its
  // text, not its label. The row marked with "|" keeps its inner spaces but loses the trailing
  // ones. "  Indented text goes" fills exactly 20. Empty lines before the first text and after the
  // last give no rows.
  EXPECT_EQ(help.topics[0].rows, (std::vector<std::string>{
                                     "One two three four",
                                     "five six seven.",
                                     "",
                                     "F  Find a word or a",
                                     "   verse by name.",
                                     "S  Search",
                                     "keep   this",
                                     "  Indented text goes",
                                     "  on here",
                                 }));
}

TEST(HelpCompiler, StoresPaddedRowsWithSpaceRuns) {
  // "ab" is padded to 6, which gives a run of 4 spaces stored as 0xFF and the count. The padding
  // after the last row is not stored.
  EXPECT_EQ(encodeHelpRows({"ab", "cd"}, 6), (std::vector<std::uint8_t>{'a', 'b', 0xFF, 4, 'c', 'd'}));
  // Two spaces stay as they are, since a run would take just as many bytes.
  EXPECT_EQ(encodeHelpRows({"a  b"}, 10), (std::vector<std::uint8_t>{'a', ' ', ' ', 'b'}));
  // The first row needs 299 spaces of padding, more than one count byte holds, so the run is split
  // into 255 and 44. The empty last row adds nothing.
  EXPECT_EQ(encodeHelpRows({"x", ""}, 300), (std::vector<std::uint8_t>{'x', 0xFF, 255, 0xFF, 44}));
  // A run goes on across row ends: two empty rows of 3 make one run of 6.
  EXPECT_EQ(encodeHelpRows({"", "", "z"}, 3), (std::vector<std::uint8_t>{0xFF, 6, 'z'}));
  // Both sizes are the first argument plus 4, whether it ends part way through a row of 60 (130)
  // or fills whole rows (120).
  EXPECT_EQ(helpLayoutSize(130, 60), 134);
  EXPECT_EQ(helpLayoutSize(120, 60), 124);
}

TEST(HelpCompiler, FileImageMatchesTheDocumentedExample) {
  const CompiledHelp help = compileOk("%window 1 20 57 20\n%topic Hi\n|ab     cd\n");
  // After the leading 1 come the window's four values (1, 20, 57, 20), then the name's length and
  // the name, then the length of the stored text, low byte first (6), and the text itself with its
  // five spaces as a run.
  EXPECT_EQ(helpFileBytes(help), (std::vector<std::uint8_t>{0x01, 0x01, 0x14, 0x39, 0x14, 0x02, 'H', 'i',
                                                            0x06, 0x00, 'a', 'b', 0xFF, 0x05, 'c', 'd'}));
}

TEST(HelpCompiler, ReportsErrorsWithLineAndTopic) {
  std::string manyTopics = "%window 1 20 20 5\n";
  // T0 to T127 are 128 valid topics, one over the limit, so that only their number can be refused.
  for (int i = 0; i < 128; ++i) manyTopics += "%topic T" + std::to_string(i) + "\nx\n";
  struct Case {
    std::string source;
    // Looked for anywhere in the error, so a case may leave out the line number or other parts.
    std::string expected;
  };
  // Some cases sit just past a limit. At column 20 a text width of 58 plus the two frame columns
  // reaches the screen's edge and leaves no column for the shadow, while 57 compiles in the tests
  // around this one. The 22-character name has its window at column 30, clear of the topic list,
  // so that the name's length is what fails. A topic that is too tall is reported at its last text
  // line, with the line it began on.
  const Case cases[] = {
      {"%window 1 20 10 2\n%topic Long\none\n\ntwo\n",
       "line 5: topic \"Long\" (from line 2) needs 3 rows, the window has 2"},
      {"%topic A\nx\n", "line 1: %topic before the %window line"},
      {"%% nothing\n", "line 1: no %window line"},
      {"%window 1 20 10 2\n", "line 1: no topic"},
      {"%window 20 20 40 10\n%topic A\n",
       "line 1: the help window (row 20, column 20, text 40 x 10, with its frame and shadow) does not fit "
       "the 80 x 25 screen"},
      {"%window 1 20 58 20\n%topic A\n", "does not fit the 80 x 25 screen"},
      {"%window 1 x 2 3\n", "line 1: %window value \"x\" is not a number"},
      {"%window 1 2 3\n", "line 1: %window needs ROW COLUMN WIDTH HEIGHT"},
      {"%window 1 9 40 10\n%topic General\nx\n", "overlaps the topic list, which takes columns 1 to 10"},
      {"%window 1 20 40 10\n%window 1 20 40 10\n", "line 2: second %window line"},
      {"%window 1 20 40 10\n%topics A\n", "line 2: unknown directive \"%topics A\""},
      {"%window 1 20 40 10\nhello\n", "line 2: text before the first %topic line"},
      {"%window 1 20 10 5\n%topic W\nan overlongword\n",
       "line 3: topic \"W\": the word \"overlongword\" does not fit in a row of 10"},
      {"%window 1 20 10 5\n%topic W\n|0123456789x\n",
       "line 3: topic \"W\": row of 11 characters is wider than the window (10)"},
      {"%window 1 20 10 5\n%topic W\nLabel-too-long  x\n",
       "line 3: topic \"W\": label and indent leave no room"},
      {"%window 1 20 40 10\n%topic Same\n%topic SAME\n", "line 3: topic \"SAME\" is defined twice"},
      {"%window 1 30 40 10\n%topic 1234567890123456789012\n",
       "line 2: topic name \"1234567890123456789012\" is longer than 21 characters"},
      {"%window 1 20 40 10\n%topic\n", "line 2: %topic without a name"},
      {"%window 1 20 40 10\n%topic A\na\tb\n", "line 3: tab character"},
      {"%window 1 20 40 10\n%topic A\ncaf\xC3\xA9\n", "line 3: character outside printable ASCII"},
      {manyTopics, "more than 127 topics"},
  };
  for (const Case& c : cases) {
    CompiledHelp help;
    std::string error;
    EXPECT_FALSE(compileHelp(c.source, help, error)) << c.source;
    EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error << "\nwanted: " << c.expected;
  }
}

TEST(HelpCompiler, DraftModeSkipsTheFitChecks) {
  CompiledHelp help;
  std::string error;
  // The last argument turns the fit checks off: three rows are accepted in a window one row high
  // that starts at column 0, where the topic list would be.
  EXPECT_TRUE(compileHelp("%window 0 0 10 1\n%topic A\none\n\ntwo\n", help, error, false)) << error;
  EXPECT_EQ(help.topics[0].rows.size(), 3u);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(HelpCompilerTool, CompilesOrExplainsWhyNot) {
  test::ScreenHarness h;  // temporary folder
  h.writeFile("good.txt", "%window 1 20 57 20\n%topic Hi\n|ab     cd\n");
  h.writeFile("bad.txt", "%window 1 20 10 1\n%topic Hi\none\n\ntwo\n");
  const std::string tool = TOLVAR_HELP_COMPILER;
  EXPECT_EQ(std::system((tool + " good.txt out.hlp").c_str()), 0);
  // The same source as in the file image test, whose expected image has 16 bytes.
  EXPECT_EQ(readText("out.hlp").size(), 16u);
  const int bad = std::system((tool + " bad.txt bad.hlp 2> err.txt").c_str());
  // std::system returns a wait status rather than the plain exit code, so only success and failure
  // are told apart.
  EXPECT_NE(bad, 0);
  EXPECT_NE(readText("err.txt").find("bad.txt: line 5: topic \"Hi\""), std::string::npos)
      << readText("err.txt");
  // Holds whether the failed run made no file or left an empty one.
  EXPECT_TRUE(readText("bad.hlp").empty());
}

// The help file is replaced, not written over: a program that has the old
// one open (tolvar reads each topic from its open file) still reads the old
// bytes whole, and no temporary file is left beside the new one.
TEST(HelpCompiler, ReplacesAnOpenHelpFileWithoutTouchingIt) {
  test::ScreenHarness h;  // temporary folder
  h.writeFile("good.txt", "%window 1 20 57 20\n%topic Hi\n|ab     cd\n");
  h.writeFile("out.hlp", std::string(100, 'o'));
  // Opened before the tool runs and not read until after it, so the bytes compared at the end come
  // from the file this stream still holds.
  std::ifstream open("out.hlp", std::ios::binary);
  ASSERT_TRUE(open);
  const std::string tool = TOLVAR_HELP_COMPILER;
  EXPECT_EQ(std::system((tool + " good.txt out.hlp").c_str()), 0);
  EXPECT_EQ(readText("out.hlp").size(), 16u);
  const std::string old((std::istreambuf_iterator<char>(open)), std::istreambuf_iterator<char>());
  EXPECT_EQ(old, std::string(100, 'o'));
  // Counts the names that contain out.hlp, hidden ones too, so a leftover temporary file named
  // after it would make two.
  EXPECT_EQ(std::system("test $(ls -a | grep -c 'out.hlp') -eq 1"), 0);
}

// Under a file-size limit the help file does not fit in, tolvar-help says it
// cannot write it and why, and fails, with no temporary file left and an old help
// file as it was.
TEST(HelpCompiler, AFileSizeLimitFailsTheWriteAndLeavesTheOldFile) {
  const testing::TempFolder folder;
  std::filesystem::create_directory("capture");  // the program's captured output
  // Room for the message in the captured standard error, held to the limit
  // too; far less than the help file.
  constexpr std::int64_t kLimit = 256;
  // The new file comes first, because the second pass creates out.hlp and the first expects the
  // folder to hold only "capture".
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "over an old help file" : "a new help file");
    if (old) testing::writeFile("out.hlp", std::string_view("the old help file"));
    const testing::ProgramRun run = testing::runProgram({TOLVAR_HELP_COMPILER, TOLVAR_HELP_SOURCE, "out.hlp"},
                                                        folder.file("capture"), {.fileSizeLimit = kLimit});
    // Writing past the limit raises SIGXFSZ, which ends a process by default; an exit status of 2
    // shows that the tool outlived it and reported the error itself.
    EXPECT_EQ(run.status, 2) << "-1: ended by a signal";
    EXPECT_EQ(run.err, "tolvar-help: cannot write out.hlp: File too large\n");
    const std::vector<std::string> left =
        old ? std::vector<std::string>{"capture", "out.hlp"} : std::vector<std::string>{"capture"};
    EXPECT_EQ(testing::namesIn("."), left);
    if (old) {
      EXPECT_EQ(readText("out.hlp"), "the old help file");
    }
  }
  // The same command without the limit succeeds over the old file, and its output is larger than
  // the limit, which shows that the limit alone made the runs above fail.
  const testing::ProgramRun run =
      testing::runProgram({TOLVAR_HELP_COMPILER, TOLVAR_HELP_SOURCE, "out.hlp"}, folder.file("capture"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_GT(readText("out.hlp").size(), static_cast<std::size_t>(kLimit));
}

#ifdef TOLVAR_PALETTE_WRITER
TEST(PaletteWriter, WritesTheColourAndMonochromePalettes) {
  test::ScreenHarness h;
  // The argument is the folder to write into; without a successful run there would be no files to
  // compare.
  ASSERT_EQ(std::system((std::string(TOLVAR_PALETTE_WRITER) + " .").c_str()), 0);
  // The whole file is compared, so a missing or extra byte fails as well as a wrong one; each
  // palette is 13 bytes.
  EXPECT_EQ(readText("colours.pal"), std::string("\x1F\x1F\x4F\x1F\x1F\x71\x4F\x4F\x1F\x1E\x1F\x1F\x1F", 13));
  EXPECT_EQ(readText("mono.pal"), std::string("\x07\x07\x70\x07\x07\x70\x07\x07\x07\x0F\x07\x07\x07", 13));
}
#endif

}  // namespace
}  // namespace tolvar
