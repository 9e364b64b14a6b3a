// The setup programs run as the installer runs them, by their full path in
// the folder being installed into, on a small verse text: the report of each
// step, the index step under a file-size limit, and the faults that the
// check, the tidying and the finishing step find and name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/fixtures/fixtures.h"

namespace tolvar::testing {
namespace {

namespace fs = std::filesystem;

const std::string kIndex = TOLVAR_SETUP_INDEX;
const std::string kCheck = TOLVAR_SETUP_CHECK;
const std::string kTidy = TOLVAR_SETUP_TIDY;
const std::string kFinish = TOLVAR_SETUP_FINISH;

constexpr int kBookFiles = 66;

// Four verses in books 1, 2 and 43, with 21 distinct words when case and punctuation are left out:
// 8 in the first verse, then 4, 7 and 2 new ones. The report of the check step quotes both
// numbers, so a change here changes the expected text. "word" stands in the last verse only, which
// the damage to its list relies on.
const std::vector<std::string> kVerses = {
    "Gen 1:1 In the beginning God created the heaven and the earth.",
    "Gen 1:2 And the earth was without form, and void.",
    "Ex 1:1 Now these are the names of the children of Israel.",
    "Jn 1:1 In the beginning was the Word, and the Word was with God.",
};

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  // Every line gets its newline, the last one too.
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The one line a step printed on failure: exit status 1, nothing on
// standard output.
void expectFault(const ProgramRun& run, const std::string& prefix, const std::string& part) {
  // Status 1 is a fault that the step found. Wrong usage ends with 2 instead, as the test of the
  // arguments shows.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
  EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
  // Exactly one newline, so a step that goes on to report a second fault fails here.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

class SetupStepsTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(folder); }

  // Runs program in the folder being installed into (under a file-size
  // limit of that many bytes when it is not negative); what it writes is
  // captured beside that folder.
  ProgramRun run(const std::string& program, const std::vector<std::string>& arguments = {},
                 std::int64_t fileSizeLimit = -1) {
    std::vector<std::string> command{program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(command, temp.path(), {.folder = folder, .fileSizeLimit = fileSizeLimit});
  }

  std::string at(const std::string& name) const { return folder + "/" + name; }
  void writeVerseText(const std::vector<std::string>& lines) { writeFile(at("kjv.txt"), joinLines(lines)); }

  // The verse text and the concordance made from it.
  void makeConcordance() {
    // kjv.txt stays beside the concordance, so the check and the tidying have something to compare
    // it with.
    writeVerseText(kVerses);
    const ProgramRun made = run(kIndex);
    ASSERT_EQ(made.status, 0) << made.err;
  }

  // What tolvar needs besides the concordance, tolvar.exe as a program.
  void addProgramFiles() {
    for (const char* name : {"marnoth.hlp", "colours.pal", "mono.pal", "tolvar.qck"})
      writeFile(at(name), "x");
    // Never started by these tests. The finishing step only has to find it present and executable.
    writeFile(at("tolvar.exe"), "#!/bin/sh\n");
    fs::permissions(at("tolvar.exe"), fs::perms::owner_all);
  }

  // folder is made from temp, so temp has to be declared first.
  TempFolder temp;
  std::string folder = temp.file("install");
};

TEST_F(SetupStepsTest, EveryStepRefusesArguments) {
  writeVerseText(kVerses);
  for (const std::string& program : {kIndex, kCheck, kTidy, kFinish}) {
    const ProgramRun refused = run(program, {"now"});
    EXPECT_EQ(refused.status, 2) << program;
    EXPECT_EQ(refused.out, "") << program;
    EXPECT_EQ(refused.err.rfind("usage: ", 0), 0u) << refused.err;
  }
  // The refusal comes before any work: the index step has made nothing and the tidying has not
  // removed the verse text.
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"kjv.txt"});
}

TEST_F(SetupStepsTest, TheStepsTurnTheVerseTextIntoTheInstalledConcordance) {
  writeVerseText(kVerses);
  addProgramFiles();
  const ProgramRun index = run(kIndex);
  EXPECT_EQ(index.out, "tolvar41: made the concordance (bible.ind and 66 book files) from kjv.txt\n");
  EXPECT_EQ(index.status, 0) << index.err;
  const ProgramRun check = run(kCheck);
  EXPECT_EQ(check.out, "tolvar51: checked 4 verses and the occurrence lists of 21 words against kjv.txt\n");
  EXPECT_EQ(check.status, 0) << check.err;
  // The order matters: the first check needs kjv.txt, and this step takes it away.
  const ProgramRun tidy = run(kTidy);
  EXPECT_EQ(tidy.out, "tolvar61: removed kjv.txt: the concordance holds all its 4 verses\n");
  EXPECT_EQ(tidy.status, 0) << tidy.err;
  const ProgramRun finish = run(kFinish);
  EXPECT_EQ(finish.out, "tolvar71: ready: start ./tolvar.exe in " + fs::canonical(folder).string() + "\n");
  EXPECT_EQ(finish.status, 0) << finish.err;
  // Without the verse text the check still reads the whole concordance and succeeds, but says that
  // it had nothing to compare it with.
  const ProgramRun again = run(kCheck);
  EXPECT_EQ(
      again.out,
      "tolvar51: checked 4 verses and the occurrence lists of 21 words (no kjv.txt to compare them with)\n");

  std::vector<std::string> expected{"bible.ind", "bible.ofs",  "colours.pal", "marnoth.hlp",
                                    "mono.pal",  "tolvar.exe", "tolvar.qck"};
  // Book numbers are padded to two digits, b01 to b66. With the seven names above that makes 73
  // files, whatever the number of books that have verses.
  for (int book = 1; book <= kBookFiles; ++book)
    expected.push_back((book < 10 ? "b0" : "b") + std::to_string(book));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(folder), expected);
  for (const ProgramRun& step : {index, check, tidy, finish}) EXPECT_EQ(step.err, "");
}

TEST_F(SetupStepsTest, TheIndexStepNamesWhatItCouldNotRead) {
  // The folder is still empty here, so the step fails on its very first file.
  expectFault(run(kIndex), "tolvar41: cannot open kjv.txt", "No such file");
  // The first line is good and the second names no known book. The report has to give the number
  // of the line and the name as typed.
  writeVerseText({kVerses[0], "Gem 1:2 And the earth"});
  expectFault(run(kIndex), "tolvar41: kjv.txt: line 2", "unknown book 'Gem'");
  // A verse text refused at its second line must not leave a bible.ind made from the first.
  EXPECT_FALSE(fs::exists(at("bible.ind")));
}

// Under a file-size limit that the concordance's files run into, the index
// step says what it could not write and leaves the folder as it was.
TEST_F(SetupStepsTest, TheIndexStepUnderAFileSizeLimitLeavesTheFolderAsItWas) {
  writeVerseText(kVerses);
  // Room for the message in the captured standard error, held to the limit too.
  constexpr std::int64_t kLimit = 128;
  expectFault(run(kIndex, {}, kLimit), "tolvar41: kjv.txt: cannot write ./bible.ind.tmp",
              std::strerror(EFBIG));
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"kjv.txt"});
}

// A concordance damaged, or a verse text that no longer matches it.
struct CheckFault {
  // what labels the case in a failure, damage changes the files in the folder it is given, and
  // report is a part of the line that the check must print.
  const char* what;
  std::function<void(const std::string& folder)> damage;
  const char* report;
};

// Adds 1 to the last byte of the occurrence data of "word" in bible.ind
// (word_table.h has the format): its one verse moves to another chapter.
void moveTheOccurrenceOfWord(const std::string& folder) {
  std::vector<std::uint8_t> bytes = readFile(folder + "/bible.ind");
  // The length is given because the string holds a zero byte, where it would otherwise end. The
  // six bytes are the word length 4, low byte first, and the four letters.
  const std::string entry("\x04\x00word", 6);
  const auto found = std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end());
  ASSERT_NE(found, bytes.end());
  // After the letters come two bytes that are passed over, then the length of the occurrence data
  // in two bytes, low byte first.
  const std::size_t lengthAt = static_cast<std::size_t>(found - bytes.begin()) + entry.size() + 2;
  const std::size_t length = bytes[lengthAt] | (bytes[lengthAt + 1] << 8);
  // The data begins two bytes after lengthAt, so this is its last byte. It goes from 1 to 2, which
  // turns John 1:1 into John 2:1, the verse named in the expected report.
  ++bytes[lengthAt + 2 + length - 1];
  writeFile(folder + "/bible.ind", bytes);
}

TEST_F(SetupStepsTest, TheCheckReportsTheFirstFault) {
  const std::vector<CheckFault> faults = {
      {"a book file cut short",
       [](const std::string& f) { fs::resize_file(f + "/b01", fs::file_size(f + "/b01") / 2); },
       "Damaged bible textfile b01"},
      {"a book file gone", [](const std::string& f) { fs::remove(f + "/b43"); },
       "Unable to open bible textfile b43"},
      {"an occurrence list that names another verse", moveTheOccurrenceOfWord,
       "the occurrence list of \"word\" names John 2:1, where the word is not"},
      {"a word of the text changed",
       [](const std::string& f) {
         // A copy, so that the cases after this one still start from the four verses as they are.
         std::vector<std::string> lines = kVerses;
         lines[1] = "Gen 1:2 And the earth was without form, and empty.";
         writeFile(f + "/kjv.txt", joinLines(lines));
       },
       "Genesis 1:2 reads back as \"and the earth was without form , and void .\" where kjv.txt has \"and "
       "the "
       "earth was without form , and empty .\""},
      {"a verse more in the text",
       [](const std::string& f) {
         std::vector<std::string> lines = kVerses;
         lines.push_back("Jn 1:2 The same was in the beginning with God.");
         writeFile(f + "/kjv.txt", joinLines(lines));
       },
       "John 1:2 of kjv.txt is missing from the concordance"},
  };
  for (const CheckFault& fault : faults) {
    SCOPED_TRACE(fault.what);
    // The damage of one case must not reach the next, so each starts from an empty folder and a
    // newly made concordance.
    fs::remove_all(folder);
    fs::create_directory(folder);
    makeConcordance();
    fault.damage(folder);
    expectFault(run(kCheck), "tolvar51: ", fault.report);
  }
}

TEST_F(SetupStepsTest, TheTidyingKeepsTheVerseTextForAConcordanceWithoutIt) {
  writeVerseText(kVerses);
  // No concordance has been made yet, so there is nothing that could replace the verse text.
  expectFault(run(kTidy), "tolvar61: kept kjv.txt: ", "bible.ind is missing");
  // A concordance of all but the last verse.
  writeVerseText({kVerses.begin(), kVerses.end() - 1});
  ASSERT_EQ(run(kIndex).status, 0);
  // Puts the fourth verse back into the text only. The concordance from the line above now lacks
  // John 1:1, and removing kjv.txt would lose that verse.
  writeVerseText(kVerses);
  expectFault(run(kTidy), "tolvar61: kept kjv.txt: ", "John 1:1 of kjv.txt is missing from the concordance");
  // The file must still be there at its full size, not merely be reported as kept.
  EXPECT_EQ(readFile(at("kjv.txt")).size(), joinLines(kVerses).size());
}

TEST_F(SetupStepsTest, TheFinishingStepNamesWhatIsMissing) {
  // Three kinds of fault: a program file gone, tolvar.exe present but without its run bit, and a
  // book file gone. The names must be given as the step prints them.
  const std::vector<std::pair<std::function<void(const std::string&)>, std::string>> faults = {
      {[](const std::string& f) { fs::remove(f + "/marnoth.hlp"); }, "missing marnoth.hlp"},
      {[](const std::string& f) { fs::permissions(f + "/tolvar.exe", fs::perms::owner_read); },
       "tolvar.exe is not executable"},
      {[](const std::string& f) { fs::remove(f + "/b02"); }, "missing b02"},
  };
  for (const auto& [damage, report] : faults) {
    SCOPED_TRACE(report);
    // Everything is made again for each case, so that exactly one thing is wrong when the step
    // runs.
    fs::remove_all(folder);
    fs::create_directory(folder);
    makeConcordance();
    addProgramFiles();
    damage(folder);
    // The report begins with the folder, links resolved, so the prefix is built from the canonical
    // path.
    expectFault(run(kFinish), "tolvar71: not ready in " + fs::canonical(folder).string() + ": ", report);
  }
}

TEST_F(SetupStepsTest, TheCompanionOfTheConcordanceIsNoNeed) {
  makeConcordance();
  addProgramFiles();
  // remove returns true only if the file existed, so this also shows that the index step had made
  // bible.ofs.
  ASSERT_TRUE(fs::remove(at("bible.ofs")));
  // The two steps that judge a finished folder must both accept it without that file.
  for (const std::string& step : {kCheck, kFinish}) {
    const ProgramRun r = run(step);
    EXPECT_EQ(r.status, 0) << step << ": " << r.out << r.err;
  }
}

}  // namespace
}  // namespace tolvar::testing
