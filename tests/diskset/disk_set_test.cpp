// The disk set that the disk-set target made (build/disk-set): the files of
// each disk and of the release folder, bible.exe joined from its three
// pieces and run, the pieces alone, and the setup programs of the third disk
// run on the verse text that bible.exe writes, as the installer runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/fixtures/fixtures.h"

namespace tolvar::testing {
namespace {

namespace fs = std::filesystem;

const std::string kDiskSet = TOLVAR_DISK_SET_DIR;
const std::string kSourceDir = TOLVAR_SOURCE_DIR;
constexpr int kKingJamesVerses = 31102;
constexpr int kBookFiles = 66;
constexpr std::size_t kEmptyQuickKeyFile = 220;

// What each disk holds; the programs among them keep their run bit.
const std::map<std::string, std::vector<std::string>> kDisks = {
    {"disk1",
     {"bible.ex1", "colours.pal", "gorlith.doc", "marnoth.hlp", "mono.pal", "tolvar-install", "tolvar.exe",
      "tolvar.qck", "view.com"}},
    {"disk2", {"bible.ex2"}},
    {"disk3", {"bible.ex3", "tolvar41.exe", "tolvar51.exe", "tolvar61.exe", "tolvar71.exe"}},
};
// The pieces bible.ex1 to bible.ex3 are not in this list, so the test below also demands that they
// have no run bit. Only the joined file is made executable.
const std::vector<std::string> kPrograms = {"tolvar-install", "tolvar.exe",   "view.com",    "tolvar41.exe",
                                            "tolvar51.exe",   "tolvar61.exe", "tolvar71.exe"};
// What the installer copies from the first disk before it joins bible.exe.
const std::vector<std::string> kInstalledFiles = {"colours.pal", "gorlith.doc", "marnoth.hlp", "mono.pal",
                                                  "tolvar.exe",  "tolvar.qck",  "view.com"};

bool executable(const std::string& path) {
  return (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

class DiskSetTest : public ::testing::Test {
 protected:
  // A skip here ends SetUp at once and the test body does not run, so the tests may take the disk
  // set for granted.
  void SetUp() override {
    if (!fs::is_directory(kDiskSet + "/release"))
      GTEST_SKIP() << "no disk set in " << kDiskSet << " (Debian's bible-kjv is not installed)";
    fs::create_directory(folder);
  }

  // Runs program (a full path) in the folder being installed into.
  ProgramRun run(const std::vector<std::string>& command) {
    // The output is captured in the parent of the install folder, so it never shows up when the
    // names in that folder are compared.
    return runProgram(command, temp.path(), {.folder = folder});
  }

  // bytes as the program bible.exe in the folder.
  std::string writeProgram(const std::vector<std::uint8_t>& bytes) {
    const std::string path = folder + "/bible.exe";
    writeFile(path, bytes);
    // The permissions are replaced, not added to. Without the run bit the file could not be
    // started.
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  // Must stay before folder, whose initializer calls temp.file.
  TempFolder temp;
  std::string folder = temp.file("install");
};

TEST_F(DiskSetTest, EachDiskHoldsExactlyItsFilesAndTheReleaseAllOfThem) {
  std::vector<std::string> all;
  for (const auto& [disk, files] : kDisks) {
    // Compared in order, so each list in kDisks has to stay sorted by name. An extra file on a
    // disk fails as surely as a missing one.
    EXPECT_EQ(namesIn(kDiskSet + "/" + disk), files) << disk;
    for (const std::string& file : files) {
      all.push_back(file);
      EXPECT_EQ(readFile(kDiskSet + "/release/" + file), readFile(kDiskSet + "/" + disk + "/" + file))
          << file;
      const bool program = std::find(kPrograms.begin(), kPrograms.end(), file) != kPrograms.end();
      EXPECT_EQ(executable(kDiskSet + "/release/" + file), program) << file;
      EXPECT_EQ(executable(kDiskSet + "/" + disk + "/" + file), program) << file;
    }
  }
  // The disks follow one another in all, but their names interleave: bible.ex2 of the second disk
  // belongs before colours.pal of the first.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(namesIn(kDiskSet + "/release"), all);
  EXPECT_EQ(readFile(kDiskSet + "/disk1/tolvar.qck"), std::vector<std::uint8_t>(kEmptyQuickKeyFile, 0));
  if (fs::exists(kSourceDir + "/docs/manual.txt")) {
    EXPECT_EQ(readFile(kDiskSet + "/disk1/gorlith.doc"), readFile(kSourceDir + "/docs/manual.txt"));
  }
}

TEST_F(DiskSetTest, TheJoinedPiecesWriteTheVerseText) {
  std::vector<std::uint8_t> joined;
  for (const char* piece : {"disk1/bible.ex1", "disk2/bible.ex2", "disk3/bible.ex3"}) {
    const std::vector<std::uint8_t> bytes = readFile(kDiskSet + "/" + piece);
    // An empty piece would join without a trace, and the fault would then show only as a program
    // that does not run.
    ASSERT_FALSE(bytes.empty()) << piece;
    joined.insert(joined.end(), bytes.begin(), bytes.end());
  }
  const ProgramRun unpacked = run({writeProgram(joined)});
  EXPECT_EQ(unpacked.out, "bible.exe: wrote kjv.txt (31102 verses)\n");
  EXPECT_EQ(unpacked.status, 0) << unpacked.err;
  const std::vector<std::uint8_t> text = readFile(folder + "/kjv.txt");
  // Each verse is one line with its newline, so the newlines count the verses.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kKingJamesVerses);
  EXPECT_TRUE(text == readFile(kDiskSet + "/kjv.txt"));
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"bible.exe", "kjv.txt"}));
}

TEST_F(DiskSetTest, APieceAloneIsNotTheProgram) {
  for (const char* piece : {"disk1/bible.ex1", "disk2/bible.ex2", "disk3/bible.ex3"}) {
    SCOPED_TRACE(piece);
    const ProgramRun alone = run({writeProgram(readFile(kDiskSet + "/" + piece))});
    EXPECT_NE(alone.status, 0);
    // The piece must fail before it writes anything: a part of kjv.txt left behind would be a
    // second name here. writeProgram overwrites bible.exe for each piece, so the rounds do not
    // disturb one another.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"bible.exe"});
  }
}

TEST_F(DiskSetTest, TheSetupProgramsInstallTheConcordanceOfTheVerseText) {
  for (const std::string& file : kInstalledFiles)
    fs::copy_file(kDiskSet + "/disk1/" + file, folder + "/" + file, fs::copy_options::copy_symlinks);
  // The ready text stands in for a run of bible.exe. The test of the joined pieces checks that the
  // two are the same.
  fs::copy_file(kDiskSet + "/kjv.txt", folder + "/kjv.txt");
  const std::string disk3 = kDiskSet + "/disk3/";

  const ProgramRun index = run({disk3 + "tolvar41.exe"});
  EXPECT_EQ(index.out, "tolvar41: made the concordance (bible.ind and 66 book files) from kjv.txt\n");
  // Stops the test here, as each later step needs the concordance that this one makes.
  ASSERT_EQ(index.status, 0) << index.err;
  const ProgramRun found = run({TOLVAR_INDEX_PROGRAM, "search", ".", "#jesus wept"});
  EXPECT_EQ(found.out, "John 11:35 Jesus wept.\n");
  EXPECT_EQ(found.status, 0) << found.err;

  const ProgramRun check = run({disk3 + "tolvar51.exe"});
  // rfind from position 0 is a test for the beginning of the string. The number of words that
  // follows is left open.
  EXPECT_EQ(check.out.rfind("tolvar51: checked 31102 verses and the occurrence lists of ", 0), 0u)
      << check.out;
  EXPECT_EQ(check.status, 0) << check.err;
  // Has to come after the check, which compares the concordance with kjv.txt: this step removes
  // that file.
  const ProgramRun tidy = run({disk3 + "tolvar61.exe"});
  EXPECT_EQ(tidy.out, "tolvar61: removed kjv.txt: the concordance holds all its 31102 verses\n");
  EXPECT_EQ(tidy.status, 0) << tidy.err;
  const ProgramRun finish = run({disk3 + "tolvar71.exe"});
  // The path is printed with its links resolved, so the expected text has to resolve the folder
  // too.
  EXPECT_EQ(finish.out, "tolvar71: ready: start ./tolvar.exe in " + fs::canonical(folder).string() + "\n");
  EXPECT_EQ(finish.status, 0) << finish.err;

  // 75 names in the end: the 7 copied files, bible.ind, bible.ofs and b01 to b66. kjv.txt must be
  // gone.
  std::vector<std::string> expected = kInstalledFiles;
  expected.emplace_back("bible.ind");
  expected.emplace_back("bible.ofs");
  for (int book = 1; book <= kBookFiles; ++book)
    expected.push_back((book < 10 ? "b0" : "b") + std::to_string(book));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(folder), expected);
}

}  // namespace
}  // namespace tolvar::testing
