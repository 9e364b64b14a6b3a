// The batch form of the command-line search, `tolvar-index search DIR -`:
// its blocks, errors and exit status run as the real program, each block
// written before the next pattern is read (through pipes), and the data set
// and its loaded lists kept from one pattern to the next (in the test's own
// process).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/concordance.h"
#include "core/memory.h"
#include "core/word_table.h"
#include "tests/fixtures/fixtures.h"
#include "tools/index/command_support.h"
#include "tools/index/input_lines.h"
#include "tools/index/search_command.h"

namespace tolvar::testing {
namespace {

// A guard against a program that never answers: long enough for any
// machine, so that only a block that never comes fails the test.
constexpr int kAnswerTimeoutMs = 30000;

const std::vector<std::string> kVerses = {
    "Gen 1:1 In the beginning God created the heaven and the earth.",
    "Gen 1:2 And the earth was without form, and void.",
    "Gen 1:3 And God said, Let there be light.",
};

class SearchBatch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(buildDataSet(kVerses, "data")); }

  // tolvar-index search [--count] data - with input as its standard input.
  ProgramRun run(const std::string& input, bool countOnly, const std::string& output = "") {
    writeFile("patterns", input);
    std::vector<std::string> command = {TOLVAR_INDEX_PROGRAM, "search"};
    if (countOnly) command.emplace_back("--count");
    command.emplace_back(folder.file("data"));
    command.emplace_back("-");
    return runProgram(command, folder.path(), {.input = folder.file("patterns"), .output = output});
  }

  TempFolder folder;
};

TEST_F(SearchBatch, AnswersEachLineWithABlock) {
  const std::string longLine(kMaxInputLine + 10, 'g');
  std::string twentyOne = "a";
  for (int i = 1; i < 21; ++i) twentyOne += " a";
  struct Case {
    const char* what;
    std::string input;
    bool countOnly;
    std::string out;
    int status;
    std::vector<std::string> messages;  // each a line of standard error, in order
  } cases[] = {
      {"verses",
       "the beginning\ngod said\n",
       false,
       "the beginning\nGenesis 1:1 In the beginning God created the heaven and the earth.\n\n"
       "god said\nGenesis 1:3 And God said, Let there be light.\n\n",
       0,
       {}},
      {"counts, CR LF line ends, no line end at the end",
       "the\r\nlight\r\nvoid earth",
       true,
       "the\n2\n\nlight\n1\n\nvoid earth\n1\n\n",
       0,
       {}},
      {"no pattern matches", "void light\n#earth and\n", true, "void light\n0\n\n#earth and\n0\n\n", 1, {}},
      {"empty and blank lines", "\n   \r\n\nlight\n", true, "\n\n   \n\n\n\nlight\n1\n\n", 0, {}},
      {"nothing to read", "", true, "", 1, {}},
      {"errors are named and keep the blocks in step",
       "#\ngod\n@3\n" + twentyOne + "\n",
       true,
       "#\n\ngod\n2\n\n@3\n\n" + twentyOne + "\n\n",
       2,
       {"tolvar-index: pattern \"#\": empty pattern: give at least one word",
        "tolvar-index: pattern \"@3\": empty pattern: give at least one word",
        "tolvar-index: pattern \"" + twentyOne + "\": too many words in the pattern (at most 20)"}},
      {"a line too long is an error and the next one is answered",
       longLine + "\ngod\n",
       true,
       longLine.substr(0, kMaxInputLine) + "\n\ngod\n2\n\n",
       2,
       {"tolvar-index: pattern \"" + longLine.substr(0, kPatternShownInMessages) + "...\": longer than " +
        std::to_string(kMaxInputLine) + " bytes"}},
      {"a word the vocabulary lacks",
       "beginnings\n",
       true,
       "beginnings\n1\n\n",
       0,
       {"tolvar-index: \"beginnings\" is not in the vocabulary; searching for \"beginning\" instead"}},
      {"control bytes in a message are made visible",
       "\x1b[2Jvoid\n",
       true,
       "\x1b[2Jvoid\n3\n\n",
       0,
       {"tolvar-index: \"^[[2Jvoid\" is not in the vocabulary; searching for \"and\" instead"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun r = run(c.input, c.countOnly);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status) << r.err;
    std::string messages;
    for (const std::string& m : c.messages) messages += m + "\n";
    EXPECT_EQ(r.err, messages);
  }
}

TEST_F(SearchBatch, AFailedWriteIsAnError) {
  for (bool countOnly : {true, false}) {
    const ProgramRun r = run("god\nlight\n", countOnly, "/dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tolvar-index: cannot write the results\n");
  }
  const ProgramRun help = runProgram({TOLVAR_INDEX_PROGRAM, "search", "--help"}, folder.path());
  EXPECT_NE(help.out.find("tolvar-index search [--count] DIR -\n"), std::string::npos) << help.out;
}

// Reads from fd until the text read ends with an empty line or the end of
// the file; "" when nothing comes in time.
std::string readBlock(int fd) {
  std::string text;
  while (text.size() < 2 || text.compare(text.size() - 2, 2, "\n\n") != 0) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kAnswerTimeoutMs) != 1) return "";
    char c = 0;
    if (::read(fd, &c, 1) != 1) break;
    text.push_back(c);
  }
  return text;
}

// A program that writes a pattern into a pipe and waits for its answer gets
// it before it writes the next one.
TEST_F(SearchBatch, EachBlockIsWrittenBeforeTheNextLineIsRead) {
  const std::string in = folder.file("in"), out = folder.file("out");
  ASSERT_EQ(::mkfifo(in.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
  for (bool countOnly : {true, false}) {
    SCOPED_TRACE(countOnly);
    ProgramRun result;
    std::thread program([&] {
      std::vector<std::string> command = {TOLVAR_INDEX_PROGRAM, "search"};
      if (countOnly) command.emplace_back("--count");
      command.insert(command.end(), {folder.file("data"), "-"});
      result = runProgram(command, folder.path(), {.input = in, .output = out});
    });
    // The program opens its input first, then its output.
    const int patterns = ::open(in.c_str(), O_WRONLY);
    const int answers = ::open(out.c_str(), O_RDONLY);
    ASSERT_GE(patterns, 0);
    ASSERT_GE(answers, 0);
    for (const char* pattern : {"light\n", "god\n", "void light\n"}) {
      ASSERT_EQ(::write(patterns, pattern, std::strlen(pattern)), static_cast<ssize_t>(std::strlen(pattern)));
      const std::string block = readBlock(answers);
      EXPECT_EQ(block.rfind(pattern, 0), 0u) << "no answer to " << pattern << ": \"" << block << "\"";
    }
    ::close(patterns);
    char rest = 0;
    EXPECT_EQ(::read(answers, &rest, 1), 0);
    ::close(answers);
    program.join();
    EXPECT_EQ(result.status, 0) << result.err;
  }
}

// In the test's own process: the data set is opened once, and the lists
// that one pattern loaded are still loaded for the next; under a memory
// limit that cannot hold two lists at once, a later pattern releases the
// earlier ones (the engine's purge) and the answers are the same.
TEST(SearchBatchInProcess, KeepsTheDataAndItsListsBetweenPatterns) {
  TempFolder folder;
  std::vector<std::string> lines;
  for (int chapter = 1; chapter <= 3; ++chapter)
    for (int verse = 1; verse <= 200; ++verse)
      lines.push_back("Gen " + std::to_string(chapter) + ":" + std::to_string(verse) +
                      (verse % 2 ? " alpha beta" : " beta gamma"));
  ASSERT_TRUE(buildDataSet(lines));
  writeFile("patterns", std::string_view("alpha\ngamma\nbeta\nalpha\n"));
  FatalTrap trap;
  auto answer = [&](FaultyFileSystem& files, CommandDataSet& data, std::string& text) {
    const ScopedFileSystem scoped(files);
    const FileHandle input = files.open("patterns", kOpenRead);
    std::FILE* out = std::tmpfile();
    CapturedStandardError err;
    const int status = answerPatterns(data, true, input, out);
    EXPECT_TRUE(files.close(input));
    std::rewind(out);
    text.clear();
    for (int c; (c = std::fgetc(out)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(out);
    EXPECT_EQ(err.text(), "");
    return status;
  };
  const std::string expected = "alpha\n300\n\ngamma\n300\n\nbeta\n600\n\nalpha\n300\n\n";
  std::size_t listBytes = 0;
  {
    FaultyFileSystem files;
    CommandDataSet data;
    {
      const ScopedFileSystem scoped(files);
      ASSERT_TRUE(data.open("."));
    }
    const std::size_t opened = programMemory().used();
    std::string text;
    EXPECT_EQ(answer(files, data, text), 0);
    EXPECT_EQ(text, expected);
    for (const char* word : {"alpha", "beta", "gamma"})
      EXPECT_TRUE(data.words().findNearest(word)->loaded()) << word;
    EXPECT_EQ(std::count(files.opened.begin(), files.opened.end(), std::string(kConcordanceName)), 1);
    listBytes = data.words().findNearest("beta")->cursor->dataLength;
    EXPECT_GT(programMemory().used(), opened + 2 * listBytes);
  }
  {
    FaultyFileSystem files;
    CommandDataSet data;
    {
      const ScopedFileSystem scoped(files);
      ASSERT_TRUE(data.open("."));
    }
    // Room for the records and one list (the largest is beta's) but not two.
    WordRecord* alpha = data.words().findNearest("alpha");
    (void)data.words().findNearest("beta");
    WordRecord* gamma = data.words().findNearest("gamma");
    const ScopedMemoryLimit limited(programMemory(), programMemory().used() + listBytes + listBytes / 2);
    std::string text;
    EXPECT_EQ(answer(files, data, text), 0);
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(alpha->loaded());
    EXPECT_FALSE(gamma->loaded());
    EXPECT_EQ(trap.notice().messages, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tolvar::testing
