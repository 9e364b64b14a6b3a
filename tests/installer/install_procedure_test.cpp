// The installation procedure, headless, over disk folders in the test's
// temporary folder: the paths and their folders, the free-space check,
// copying, the disk prompts, joining bible.exe, the programs it runs with
// the terminal handed over, and the fatal ends.
#include "installer/install_procedure.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/fixtures/fixtures.h"
#include "tests/support/screen_harness.h"

namespace tolvar::installer {
namespace {

namespace fs = std::filesystem;
using test::ScreenHarness;
using test::ScreenImage;

// What a program run saw.
struct Run {
  std::string path;
  std::vector<std::string> arguments;
  std::string folder;  // the current folder
  ScreenImage screen;  // the screen just before the terminal was handed over
  int suspended = 0;   // the display's suspensions at that moment
};

// The path comes with links resolved, so comparing it with a path under the test's root holds only
// while the root itself contains no link.
std::string currentFolder() { return fs::current_path().string(); }

// The real file calls, with a free space of our choosing, failures on
// request, disks that appear at a given look, and programs recorded
// instead of run.
class FakeSystem : public InstallerSystem {
 public:
  // The display is held by reference and read at each program run, so it has to outlive this
  // object.
  explicit FakeSystem(test::HeadlessDisplay& display) : display_(display) {}

  // Every question is recorded, so a test can check which folder was asked about and how often. An
  // empty optional stands for a free space that cannot be found out.
  std::optional<std::uint64_t> freeSpace(const std::string& folder) override {
    askedFreeSpace.push_back(folder);
    return free;
  }
  // Looks are counted by file name alone, whatever the folder, and the disk change happens before
  // the real open, so the look that triggers it already sees the new disk. With
  // inserts["bible.ex2"] = {3, disk2}, two opens miss and the third succeeds.
  int openRead(const std::string& path) override {
    const std::string name = fs::path(path).filename().string();
    const int look = ++looks[name];
    auto insert = inserts.find(name);
    // The change happens at exactly this look. Later looks leave the link alone, so the disk stays
    // in until another file's entry or a test replaces it.
    if (insert != inserts.end() && insert->second.first == look) {
      // The user changed disks before pressing this key.
      fs::remove(drive);
      // The removal above takes away only the link, never the disk folder behind it, and it must
      // come first because a link cannot be made over an existing name.
      fs::create_directory_symlink(insert->second.second, drive);
    }
    return InstallerSystem::openRead(path);
  }
  // The chosen write reports half the size and writes nothing, which is how a full disk looks to a
  // caller that checks only for -1. The count is raised before the comparison, so the first write
  // is number 1 and a failWrite of 0 never matches.
  ssize_t writeFile(int file, const void* buffer, std::size_t size) override {
    if (++writes == failWrite) return static_cast<ssize_t>(size / 2);
    return InstallerSystem::writeFile(file, buffer, size);
  }
  ssize_t readFile(int file, void* buffer, std::size_t size) override {
    if (++reads == failRead) {
      errno = EIO;
      return -1;
    }
    return InstallerSystem::readFile(file, buffer, size);
  }
  // The real close is made even when a failure is to be reported, so no descriptor leaks and the
  // data has already reached the file. Closes of sources and of copies share one count.
  bool closeFile(int file) override {
    const bool closed = InstallerSystem::closeFile(file);
    return ++closes == failClose ? false : closed;
  }
  // The run is recorded before its outcome is decided, so a program that cannot start appears in
  // runs too. Screen, current folder and suspension count are taken here because the installer
  // goes on to change them.
  RunResult runProgram(const std::string& path, const std::vector<std::string>& arguments) override {
    runs.push_back(Run{path, arguments, currentFolder(), ScreenImage(screenCells(), hardwareCursor()),
                       display_.suspendCount()});
    const std::string name = fs::path(path).filename().string();
    // The joined file exists only while it is needed and is gone when the installation ends, so
    // its bytes and run bit have to be captured at this moment.
    if (name == "bible.exe") {
      bibleAtRun = testing::readFile(path);
      struct stat info;
      bibleRunnable = ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) != 0;
    }
    if (cannotStart.count(name) != 0) return RunResult{false, "No such file or directory"};
    return RunResult{true, ""};
  }

  // The default is well above the 4000000 bytes the installer asks for, so only the tests about
  // space need to set it.
  std::optional<std::uint64_t> free = 100000000;
  std::vector<std::string> askedFreeSpace;
  std::string drive;  // the link that stands for the drive
  // File name -> (the look at which it appears, the disk folder that has it).
  std::map<std::string, std::pair<int, std::string>> inserts;
  // This adds up over all installations of one test, so a look number in inserts counts from the
  // start of the test and not from the latest run.
  std::map<std::string, int> looks;
  // In each of these pairs the first number counts the calls so far and the second is the call
  // that fails, starting from 1; 0 lets them all through. Neither is reset between installations
  // unless the test does it.
  int writes = 0, failWrite = 0;
  int reads = 0, failRead = 0;
  int closes = 0, failClose = 0;
  std::set<std::string> cannotStart;
  std::vector<Run> runs;
  std::vector<std::uint8_t> bibleAtRun;
  bool bibleRunnable = false;

 private:
  test::HeadlessDisplay& display_;
};

const char* const kAllFiles[] = {"tolvar.exe",   "gorlith.doc",  "marnoth.hlp",  "tolvar.qck",  "view.com",
                                 "colours.pal",  "mono.pal",     "bible.ex1",    "bible.ex2",   "bible.ex3",
                                 "tolvar41.exe", "tolvar51.exe", "tolvar61.exe", "tolvar71.exe"};

// Each file's content carries its own name, so a file copied under the wrong name or parts joined
// in the wrong order show up in a comparison.
std::string contentOf(const std::string& name) { return "the contents of " + name + "\n"; }

// Everything lives under one root: home stands for drive C:, and drive is a link to whichever disk
// folder is in. Changing disks means pointing that link elsewhere, so the installer keeps using
// the same path throughout.
class InstallTest : public ::testing::Test {
 protected:
  InstallTest() : system(harness.display()) {
    resetInstallerDialogs();
    // Without the recorded screens, anyFrameContains() and messages() would have nothing to search
    // once a box has closed.
    harness.display().setRecordPresents(true);
    root = harness.folder();
    fs::create_directories(root + "/home");
    drives.home = root + "/home";
    drives.startFolder = root;
    drives.programFolder = root + "/drive";
    // This must be the same path as drives.programFolder, or the disk changes made in openRead()
    // would not reach the folder the installer reads from.
    system.drive = root + "/drive";
  }
  ~InstallTest() override { resetInstallerDialogs(); }

  // A disk folder with the named files.
  std::string disk(const std::string& name, const std::vector<std::string>& files) {
    // Calling this again with the same name is fine: an existing folder is accepted and its files
    // are written anew, which the tests that loop over cases rely on.
    const std::string folder = root + "/" + name;
    fs::create_directories(folder);
    for (const std::string& file : files) testing::writeFile(folder + "/" + file, contentOf(file));
    return folder;
  }
  // The drive shows `folder`.
  void insert(const std::string& folder) {
    // On the first call there is no link yet; removing a missing path is no error.
    fs::remove(system.drive);
    fs::create_directory_symlink(folder, system.drive);
  }
  // The three disks of the set, the first in the drive.
  void threeDisks() {
    // The first disk also holds bible.ex1, so the first file that can be missed is bible.ex2. The
    // four tolvar programs share the last disk with bible.ex3, so they need no further change.
    disk1 = disk("disk1", {"tolvar.exe", "gorlith.doc", "marnoth.hlp", "tolvar.qck", "view.com",
                           "colours.pal", "mono.pal", "bible.ex1"});
    disk2 = disk("disk2", {"bible.ex2"});
    disk3 = disk("disk3", {"bible.ex3", "tolvar41.exe", "tolvar51.exe", "tolvar61.exe", "tolvar71.exe"});
    insert(disk1);
  }
  void allInOne() {
    // With every file in one folder no look ever misses, so an installation from it needs just two
    // keys: one for the destination and one for the source.
    std::vector<std::string> files(std::begin(kAllFiles), std::end(kAllFiles));
    insert(disk("release", files));
  }
  // Runs the installation with the keys; false when it waited for more.
  bool install(const std::string& keys) {
    // The results are copied out inside the run because the procedure ends with it. When the
    // installation stops to wait for more keys, those assignments are not reached and the members
    // keep their earlier values.
    harness.type(keys);
    return harness.run([&] {
      // The program's name has no drive letter, so the source prompt offers a:\, and A: maps to
      // drives.programFolder. A plain Enter there therefore means root/drive.
      InstallProcedure procedure(system, drives, root + "/drive/tolvar-install");
      exitCode = procedure.run();
      destination = procedure.destinationFolder();
      expectedDisk = procedure.expectedDisk();
    });
  }
  // Whether any screen the installer showed had the text.
  bool anyFrameContains(const std::string& text) {
    for (const ScreenImage& frame : harness.display().presentedScreens()) {
      if (frame.contains(text)) return true;
    }
    return false;
  }
  // The texts of the message boxes shown, in order.
  std::vector<std::string> messages() {
    // The sign takes several bytes in UTF-8, so the text is cut by the size of this string and not
    // by one character.
    const std::string frameLine = "\u2551";  // the frame's left side, before the text
    std::vector<std::string> shown;
    for (const ScreenImage& frame : harness.display().presentedScreens()) {
      std::string row = frame.row(11);
      const std::size_t end = row.find(" : Press any key");
      if (end == std::string::npos) continue;
      row.erase(end);
      // The last frame sign before the text is the box's own; an earlier one in the row can belong
      // to the window behind it. From "║  ║Wrong Disk! : Press any key║" this leaves "Wrong
      // Disk!".
      row.erase(0, row.rfind(frameLine) + frameLine.size());
      // One box can appear on several screens in a row, so equal neighbours count once. The same
      // message shown twice in succession is also listed once.
      if (shown.empty() || shown.back() != row) shown.push_back(row);
    }
    return shown;
  }
  // The rows of the main window's text area on a screen, trailing spaces cut.
  static std::vector<std::string> windowLines(const ScreenImage& screen) {
    // Rows and columns start at 1 and stop one short of the edge to leave out the frame, so index
    // n of the result is screen row n + 1. Blank lines between texts stay, to keep that relation;
    // only those at the end are dropped.
    std::vector<std::string> lines;
    for (int row = 1; row < kScreenRows - 1; ++row) {
      std::string line = screen.text(row, 1, kScreenColumns - 2);
      // On a blank row the search finds nothing and returns npos; adding 1 wraps it to 0, so the
      // whole line is erased.
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  // The harness must be declared before system, whose constructor takes the harness's display, and
  // so it is also destroyed after it.
  ScreenHarness harness;
  FakeSystem system;
  DriveSettings drives;
  std::string root;
  std::string disk1, disk2, disk3;
  int exitCode = -1;
  std::string destination;
  int expectedDisk = 0;
};

TEST_F(InstallTest, FromOneFolderItCopiesJoinsRunsEveryProgramInTheDestinationAndShowsTheManual) {
  allInOne();
  ASSERT_TRUE(install("<Enter><Enter>")) << harness.dump();
  EXPECT_EQ(exitCode, 0);
  const std::string dest = root + "/home/TOLVAR/";
  EXPECT_EQ(destination, dest);
  for (const char* name : kFirstDiskFiles) {
    EXPECT_EQ(testing::readFile(dest + name), testing::readFile(root + "/release/" + name)) << name;
  }
  // The programs got their run bit; bible.exe was whole and runnable when
  // it ran, and is gone.
  for (const char* name : {"tolvar.exe", "view.com"})
    EXPECT_EQ(::access((dest + name).c_str(), X_OK), 0) << name;
  const std::string joined = contentOf("bible.ex1") + contentOf("bible.ex2") + contentOf("bible.ex3");
  EXPECT_EQ(std::string(system.bibleAtRun.begin(), system.bibleAtRun.end()), joined);
  EXPECT_TRUE(system.bibleRunnable);
  EXPECT_FALSE(fs::exists(dest + "bible.exe"));

  const std::string source = root + "/drive/";
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {dest + "bible.exe", {}},      {source + "tolvar41.exe", {}}, {source + "tolvar51.exe", {}},
      {source + "tolvar61.exe", {}}, {source + "tolvar71.exe", {}}, {dest + "view.com", {"gorlith.doc"}},
  };
  ASSERT_EQ(system.runs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(system.runs[i].path, expected[i].first);
    EXPECT_EQ(system.runs[i].arguments, expected[i].second);
    EXPECT_EQ(system.runs[i].folder + "/", dest);
    // The terminal was handed to each program and taken back after it.
    EXPECT_EQ(system.runs[i].suspended, static_cast<int>(i) + 1);
  }
  EXPECT_EQ(harness.display().resumeCount(), 6);
  // Each program but the viewer started over a blank screen; the viewer
  // over the installer's window, which shows the whole installation.
  for (std::size_t i = 0; i + 1 < system.runs.size(); ++i) {
    EXPECT_EQ(system.runs[i].screen.row(12), std::string(kScreenColumns, ' '));
  }
  const std::vector<std::string> lines = windowLines(system.runs.back().screen);
  const std::vector<std::string> wanted = {
      "tolvar installation program V1.08",
      "",
      "Installing into " + root + "/home/TOLVAR",
      "",
      "Copying file tolvar.exe",
      "Copying file gorlith.doc",
      "Copying file marnoth.hlp",
      "Copying file tolvar.qck",
      "Copying file view.com",
      "Copying file colours.pal",
      "Copying file mono.pal",
      "Copying bible.ex1",
      "Copying bible.ex2",
      "Copying bible.ex3",
      "Creating the master index, a lengthy process",
  };
  EXPECT_EQ(lines, wanted) << system.runs.back().screen.dump();
  EXPECT_EQ(system.askedFreeSpace, std::vector<std::string>{dest});
}

// The folder that the destination stands for is named in the window as soon
// as the destination is answered: while the source is asked for, before
// anything is copied, and when there is no room there. A folder too long for
// the line keeps its end, and the window its frame.
TEST_F(InstallTest, TheWindowNamesTheFolderInstalledIntoBeforeAnythingIsCopied) {
  const std::string deep = root + "/" + std::string(30, 'a') + "/" + std::string(30, 'b');
  fs::create_directories(deep + "/APPS");
  drives.drives['D'] = deep;
  const std::string prefix = "Installing into ";
  const int width = kScreenColumns - 2;
  struct Case {
    const char* typed;
    std::string folder;  // without its final "/"
  } cases[] = {
      {"", root + "/home/TOLVAR"},
      {"<BS><BS><BS><BS><BS><BS><BS><BS><BS>~/Bible", root + "/home/Bible"},
      {"<BS><BS><BS><BS><BS><BS><BS><BS><BS>d:\\apps\\bv", deep + "/APPS/BV"},
  };
  ASSERT_LE(prefix.size() + cases[0].folder.size(), static_cast<std::size_t>(width))
      << "a shorter temporary folder";
  ASSERT_GT(prefix.size() + cases[2].folder.size(), static_cast<std::size_t>(width));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    allInOne();
    harness.display().clear();
    // Esc at the source, then the two messages.
    ASSERT_TRUE(install(std::string(c.typed) + "<Enter><Esc><Enter><Enter>")) << harness.dump();
    EXPECT_EQ(destination, c.folder + "/");
    const ScreenImage* asking = nullptr;
    for (const ScreenImage& frame : harness.display().presentedScreens())
      if (asking == nullptr && frame.contains("Path to install from")) asking = &frame;
    ASSERT_NE(asking, nullptr) << harness.dump();
    // The banner, an empty line, the folder; the prompt stands lower down.
    const std::vector<std::string> lines = windowLines(*asking);
    ASSERT_GE(lines.size(), 3u) << asking->dump();
    const std::string& line = lines[2];
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    if (prefix.size() + c.folder.size() <= static_cast<std::size_t>(width)) {
      EXPECT_EQ(line, prefix + c.folder);
    } else {
      // The end of the folder from a "/" on, after "...", as much as fits.
      const std::string end = line.substr(std::min(line.size(), prefix.size() + 3));
      EXPECT_EQ(line.substr(prefix.size(), 3), "...") << line;
      EXPECT_EQ(end.front(), '/') << line;
      EXPECT_GT(line.size(), static_cast<std::size_t>(width) - 30) << line;
      EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
      ASSERT_GE(c.folder.size(), end.size());
      EXPECT_EQ(c.folder.substr(c.folder.size() - end.size()), end) << line;
    }
    EXPECT_EQ(asking->text(3, kScreenColumns - 1, 1), "\u2551") << asking->dump();
    for (const std::string& shown : lines) EXPECT_EQ(shown.find("Copying"), std::string::npos) << shown;
    fs::remove_all(c.folder);
    fs::current_path(root);
  }
  // Too little room: the message comes with the folder named above it.
  harness.display().clear();
  system.free = 1;
  ASSERT_TRUE(install("<Enter><Enter><Enter>")) << harness.dump();
  EXPECT_EQ(exitCode, kFatalExitCode);
  bool named = false;
  for (const ScreenImage& frame : harness.display().presentedScreens())
    named = named ||
            (frame.contains("Not Enough Hard Disk Space") && frame.contains(prefix + root + "/home/TOLVAR"));
  EXPECT_TRUE(named) << harness.dump();
}

TEST_F(InstallTest, DisksAreAskedForAsTheirFilesAreMissedAndAWrongDiskIsSaid) {
  threeDisks();
  // bible.ex2: the first key is pressed with disk 1 still in ("Wrong
  // Disk!"), the second after disk 2 went in; bible.ex3 at the first key.
  system.inserts["bible.ex2"] = {3, disk2};
  // The keys in order: two for the path prompts, a space at disk 2's prompt (look 2, still disk
  // 1), Enter to close the "Wrong Disk!" box, x at the repeated prompt (look 3, disk 2), and Enter
  // at disk 3's prompt (look 2 of bible.ex3).
  system.inserts["bible.ex3"] = {2, disk3};
  ASSERT_TRUE(install("<Enter><Enter> <Enter>x<Enter>")) << harness.dump();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(expectedDisk, 3);
  EXPECT_TRUE(anyFrameContains("Wrong Disk! : Press any key"));
  const std::vector<std::string> lines = windowLines(system.runs.back().screen);
  // This gives the first place of a line, so for the repeated disk 2 prompt it is the earlier one.
  // An absent line gets lines.size(), which is after every real line.
  const auto at = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  const std::string disk2Prompt = "Please insert disk  2 and then press any key (<Esc> to quit)";
  const std::string disk3Prompt = "Please insert disk  3 and then press any key (<Esc> to quit)";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), disk2Prompt), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), disk3Prompt), 1);
  EXPECT_LT(at("Copying bible.ex1"), at(disk2Prompt));
  EXPECT_LT(at(disk2Prompt), at("Copying bible.ex2"));
  EXPECT_LT(at("Copying bible.ex2"), at(disk3Prompt));
  EXPECT_LT(at(disk3Prompt), at("Copying bible.ex3"));
  // tolvar41.exe to tolvar71.exe are on disk 3: no more prompts.
  ASSERT_EQ(system.runs.size(), 6u);
  EXPECT_EQ(fs::read_symlink(system.drive), disk3);
}

TEST_F(InstallTest, BibleEx1OnTheFirstDiskNeedsNoPrompt) {
  threeDisks();
  // Look 1 misses and brings up the prompt; the key after it leads to look 2, which finds the new
  // disk. Any key will do, here a and b.
  system.inserts["bible.ex2"] = {2, disk2};
  system.inserts["bible.ex3"] = {2, disk3};
  ASSERT_TRUE(install("<Enter><Enter>ab")) << harness.dump();
  EXPECT_EQ(system.looks["bible.ex1"], 2);  // the disk check and the copy
  const std::vector<std::string> lines = windowLines(system.runs.back().screen);
  // The title and three blank lines take indexes 0 to 3 and the seven copied files 4 to 10, so 11
  // is the first line after them and no prompt stands between.
  EXPECT_EQ(lines[11], "Copying bible.ex1");
  EXPECT_EQ(lines[12], "Please insert disk  2 and then press any key (<Esc> to quit)");
}

TEST_F(InstallTest, FatalEndsShowTheErrorThenTheHelpAndKeepWhatWasCopied) {
  struct Case {
    const char* name;
    const char* keys;
    const char* message;
    // The value -1 means that not even the folder was made, and 0 that it was made but is empty:
    // it is created once the destination is accepted, before the source is asked for. At the first
    // disk prompt all seven files are already in place.
    int copied;  // files of the first disk in the destination afterwards
  } cases[] = {
      {"Esc at the destination", "<Esc>", "User Aborted", -1},
      {"close box of the destination", "<Click:10,14>", "User Aborted", -1},
      {"Esc at the source", "<Enter><Esc>", "User Aborted", 0},
      {"Esc at a disk prompt", "<Enter><Enter><Esc>", "User aborted", 7},
      {"hang-up at the destination", "<Hangup>", "User Aborted", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    threeDisks();
    // The case that clicks needs the mouse; row 10, column 14 is the close box of the destination
    // prompt.
    harness.display().setMouseAvailable(true);
    // The two added keys close the two message boxes that every fatal end shows.
    ASSERT_TRUE(install(std::string(c.keys) + "<Enter><Enter>")) << harness.dump();
    EXPECT_EQ(exitCode, kFatalExitCode);
    const std::vector<std::string> expected = {std::string("Error : ") + c.message,
                                               "My address is in gorlith.doc on Disk1 if you need help"};
    // After a hang-up nothing is drawn any more.
    if (std::string(c.keys) != "<Hangup>") {
      EXPECT_EQ(messages(), expected);
    }
    EXPECT_EQ(harness.keysLeft(), 0);
    const std::string dest = root + "/home/TOLVAR/";
    if (c.copied < 0) {
      EXPECT_FALSE(fs::exists(dest));
    } else {
      int copied = 0;
      for (const char* name : kFirstDiskFiles) copied += fs::exists(dest + name) ? 1 : 0;
      EXPECT_EQ(copied, c.copied);
    }
    EXPECT_TRUE(system.runs.empty());
    fs::remove_all(root + "/home/TOLVAR");
    harness.display().clear();
    resetTermination();
    // The installer works inside the destination, which has just been deleted, so the process is
    // put back into a folder that exists before the next case.
    fs::current_path(root);
  }
}

TEST_F(InstallTest, FourMillionBytesFreeAreEnoughAndOneLessIsNot) {
  allInOne();
  // At exactly the limit the installation goes on, and Esc then stops it at the source prompt.
  // Getting that far is the proof that the space was accepted.
  system.free = 4000000;
  ASSERT_TRUE(install("<Enter><Esc><Enter><Enter>"));
  EXPECT_TRUE(anyFrameContains("Error : User Aborted : Press any key"));  // got as far as the source
  EXPECT_TRUE(fs::exists(root + "/home/TOLVAR"));

  fs::remove_all(root + "/home/TOLVAR");
  harness.display().clear();
  system.free = 3999999;
  ASSERT_TRUE(install("<Enter><Enter><Enter>"));
  EXPECT_EQ(exitCode, kFatalExitCode);
  EXPECT_TRUE(anyFrameContains("Error : Not Enough Hard Disk Space (Needs 3 Meg) : Press any key"));
  // The space is checked before the folder is made, so a refusal leaves no empty folder behind.
  EXPECT_FALSE(fs::exists(root + "/home/TOLVAR"));

  harness.display().clear();
  // An unknown free space is fatal as well, with its own message; it counts neither as enough nor
  // as none.
  system.free.reset();
  ASSERT_TRUE(install("<Enter><Enter><Enter>"));
  EXPECT_EQ(exitCode, kFatalExitCode);
  EXPECT_TRUE(anyFrameContains("Error : Unable to find the free disk space : Press any key"));
}

TEST_F(InstallTest, TheDestinationIsNormalisedAndMadeOneLevelDeep) {
  allInOne();
  // Just the last level of a destination is created, so APPS has to be there beforehand for BV to
  // be made in it.
  fs::create_directories(root + "/d/APPS");
  drives.drives['D'] = root + "/d";
  // Nine backspaces remove the offered C:\TOLVAR. The typed text loses its trailing space, is put
  // in capitals and becomes D:\APPS\BV\, which drive D's folder turns into root/d/APPS/BV/.
  ASSERT_TRUE(install("<BS><BS><BS><BS><BS><BS><BS><BS><BS>d:\\apps\\bv <Enter><Esc><Enter><Enter>"));
  EXPECT_EQ(destination, root + "/d/APPS/BV/");
  EXPECT_EQ(system.askedFreeSpace, std::vector<std::string>{root + "/d/APPS/BV/"});
  EXPECT_TRUE(fs::is_directory(root + "/d/APPS/BV"));

  // Without a drive letter: the folder where the installer was started.
  harness.display().clear();
  system.askedFreeSpace.clear();
  // A name without a drive is placed under drives.startFolder, which is fixed, and not under the
  // current folder, which an earlier installation may have changed.
  ASSERT_TRUE(install("<BS><BS><BS><BS><BS><BS><BS><BS><BS>bv<Enter><Esc><Enter><Enter>"));
  EXPECT_EQ(destination, root + "/BV/");
  EXPECT_EQ(system.askedFreeSpace, std::vector<std::string>{root + "/BV/"});
  EXPECT_TRUE(fs::is_directory(root + "/BV"));

  // Its parent missing, the folder cannot be made: nothing is copied
  // anywhere else.
  harness.display().clear();
  ASSERT_TRUE(install("<BS><BS><BS><BS><BS><BS><BS><BS><BS>d:\\no\\bv<Enter><Enter><Enter><Enter>"));
  EXPECT_EQ(exitCode, kFatalExitCode);
  EXPECT_TRUE(anyFrameContains("Error : Unable to make the folder to install to : Press any key"));
  EXPECT_FALSE(fs::exists(root + "/tolvar.exe"));
  EXPECT_FALSE(fs::exists(root + "/d/APPS/BV/tolvar.exe"));
}

TEST_F(InstallTest, AnExistingLongerFileIsReplacedWhole) {
  allInOne();
  fs::create_directories(root + "/home/TOLVAR");
  // The real content is 28 bytes, so a copy that wrote over the old file without emptying it would
  // leave 99972 old bytes behind it.
  testing::writeFile(root + "/home/TOLVAR/gorlith.doc", std::string(100000, 'x'));
  ASSERT_TRUE(install("<Enter><Enter>"));
  EXPECT_EQ(testing::readFile(root + "/home/TOLVAR/gorlith.doc"),
            testing::readFile(root + "/release/gorlith.doc"));
}

TEST_F(InstallTest, InstallingIntoTheFolderInstalledFromLosesNothing) {
  allInOne();
  drives.drives['D'] = root + "/release";
  // The destination is root/release/ and the source root/drive/, two different paths to one folder
  // through the link. Comparing path strings would miss that, and opening the copy for writing
  // would empty its own source.
  ASSERT_TRUE(install("<BS><BS><BS><BS><BS><BS><BS><BS><BS>D:\\<Enter><Enter>")) << harness.dump();
  EXPECT_EQ(exitCode, 0);
  for (const char* name : kAllFiles) {
    const std::string content = contentOf(name);
    EXPECT_EQ(testing::readFile(root + "/release/" + name),
              std::vector<std::uint8_t>(content.begin(), content.end()))
        << name;
  }
  EXPECT_EQ(system.runs.size(), 6u);
}

TEST_F(InstallTest, AFailedReadWriteOrCloseEndsItAndKeepsTheFilesCopiedBefore) {
  struct Case {
    // A pointer to member lets each case choose which of the three failures to arm.
    int FakeSystem::*counter;
    int at;
    const char* message;
    int whole;  // files copied whole before the failure
  } cases[] = {
      {&FakeSystem::failWrite, 3, "Unable to write file", 2},
      {&FakeSystem::failRead, 5, "This disk is faulty", 2},  // each file: a block, then the end
      // Each file: the source is closed, then the copy (this one, whose
      // close fails, may well be whole).
      {&FakeSystem::failClose, 4, "Unable to write file", 2},
      {&FakeSystem::failWrite, 8, "Unable to write file", 7},  // into bible.exe
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    allInOne();
    // Counts and armed failures are both cleared, so the numbers in the table are counted from the
    // start of each case and the previous failure does not strike again.
    system.writes = system.reads = system.closes = 0;
    system.failWrite = system.failRead = system.failClose = 0;
    // The member selection binds first, so this sets the counter that c.counter points to, inside
    // system. For failWrite = 3 the first two files take one write each and the third file's write
    // fails.
    system.*c.counter = c.at;
    ASSERT_TRUE(install("<Enter><Enter><Enter><Enter>")) << harness.dump();
    EXPECT_EQ(exitCode, kFatalExitCode);
    EXPECT_TRUE(anyFrameContains(std::string("Error : ") + c.message + " : Press any key"));
    int whole = 0;
    // Contents are compared, not mere existence, so the file that was being copied at the failure
    // does not count.
    for (const char* name : kFirstDiskFiles) {
      whole +=
          testing::readFile(root + "/home/TOLVAR/" + name) == testing::readFile(root + "/release/" + name);
    }
    EXPECT_EQ(whole, c.whole);
    EXPECT_TRUE(system.runs.empty());
    fs::remove_all(root + "/home/TOLVAR");
    fs::remove_all(root + "/release");
    harness.display().clear();
    fs::current_path(root);
  }
}

TEST_F(InstallTest, AProgramThatCannotStartIsNamedAndTheInstallationGoesOn) {
  allInOne();
  system.cannotStart = {"tolvar51.exe"};
  ASSERT_TRUE(install("<Enter><Enter>"));
  EXPECT_EQ(exitCode, 0);
  // The failed start is counted among the six, which shows that the programs after it were still
  // run.
  ASSERT_EQ(system.runs.size(), 6u);
  const std::vector<std::string> lines = windowLines(system.runs.back().screen);
  EXPECT_EQ(lines.back(), "Unable to start tolvar51.exe: No such file or directory");
}

// A path that starts with / or ~ keeps its case and ends in a slash; any other is a DOS path, put
// in capitals and ended with a backslash. Only the letters a to z are raised: byte 0x82, é in code
// page 437, stays as typed and becomes UTF-8 in the mapping.
TEST(InstallPaths, NormalisingAndMapping) {
  DriveSettings drives;
  drives.home = "/home/ann";
  drives.startFolder = "/work";
  drives.programFolder = "/media/floppy";
  drives.drives['D'] = "/srv/d";
  struct Case {
    const char* typed;
    const char* normalised;
    const char* folder;  // "" when it names none
  } cases[] = {
      {"C:\\TOLVAR", "C:\\TOLVAR\\", "/home/ann/TOLVAR/"},
      {"d:\\apps\\bv ", "D:\\APPS\\BV\\", "/srv/d/APPS/BV/"},
      {"c:tolvar", "C:TOLVAR\\", "/home/ann/TOLVAR/"},
      {"a:\\", "A:\\", "/media/floppy/"},
      {"b:\\disk\\", "B:\\DISK\\", "/media/floppy/DISK/"},
      {"\\apps\\bv", "\\APPS\\BV\\", "/APPS/BV/"},
      {"tolvar", "TOLVAR\\", "/work/TOLVAR/"},
      {"/opt/My Tolvar  ", "/opt/My Tolvar/", "/opt/My Tolvar/"},
      {"/opt//x/", "/opt//x/", "/opt/x/"},
      {"~/Bible", "~/Bible/", "/home/ann/Bible/"},
      {"~", "~/", "/home/ann/"},
      {"/opt/caf\x82", "/opt/caf\x82/", "/opt/caf\u00e9/"},
      {"c:\\caf\x82", "C:\\CAF\x82\\", "/home/ann/CAF\u00e9/"},
      {"e:\\x", "E:\\X\\", ""},
      {"~no-such-user-here/x", "~no-such-user-here/x/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The two steps are checked apart because each does its own share: the doubled slash of
    // /opt//x/ survives normalising and disappears only in the mapping.
    const std::string normalised = normalisePath(c.typed);
    EXPECT_EQ(normalised, c.normalised);
    const MappedPath mapped = mapPath(normalised, drives);
    // An empty expected folder means that the mapping must fail, as for drive E:, which has no
    // folder here, or for the home of an unknown user.
    EXPECT_EQ(mapped.ok, c.folder[0] != '\0') << mapped.error;
    if (mapped.ok) {
      EXPECT_EQ(mapped.folder, c.folder);
    }
  }
  EXPECT_EQ(mapPath("E:\\X\\", drives).error, "Drive E: has no folder (set TOLVAR_DRIVE_E)");
  // Drives count from A = 1, so D is 4; 0 says that the path names no drive.
  EXPECT_EQ(driveNumber("D:\\APPS\\"), 4);
  EXPECT_EQ(driveNumber("\\APPS\\"), 0);
}

// A folder as the window names it: in the PC character set, one cell a
// character; too long, its end after "...", from a "/" on where one is.
TEST(InstallPaths, AFolderIsShownInTheScreensCharactersAndByItsEnd) {
  const struct {
    const char* folder;
    std::size_t width;
    const char* shown;
  } cases[] = {
      {"/home/ann/TOLVAR/", 62, "/home/ann/TOLVAR"},
      {"/", 62, "/"},
      {"/home/ann/TOLVAR/", 16, "/home/ann/TOLVAR"},
      {"/home/ann/TOLVAR/", 15, ".../ann/TOLVAR"},
      {"/home/ann/bible/TOLVAR/", 16, ".../bible/TOLVAR"},
      {"/home/ann/bible/TOLVAR/", 12, ".../TOLVAR"},
      {"/x/abcdefghijklmnop/", 10, "...jklmnop"},
      {"/x/abcdefghijklmnop/", 3, "nop"},
      // U+00FC is 0x81 in the code page, one cell for its two bytes.
      {"/home/j\u00fcrgen/TOLVAR/", 19, "/home/j\x81rgen/TOLVAR"},
      {"/home/j\u00fcrgen/TOLVAR/", 18, ".../j\x81rgen/TOLVAR"},
      {"/data/\u20acuro/", 62, "/data/?uro"},
      {"/data/a\xff\nb/", 62, "/data/a??b"},
      {"/data/a\x7f/", 62, "/data/a?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(shownFolder(c.folder, c.width), c.shown) << c.width;
  }
}

// A drive letter in the program's own path is kept in the case it was given; without one, or with
// no path at all, the first floppy drive is offered.
TEST(InstallPaths, TheSourceDefaultFollowsTheProgramsDrive) {
  EXPECT_EQ(sourceDefault("A:\\INSTALL.EXE"), "A:\\");
  EXPECT_EQ(sourceDefault("b:\\install.exe"), "b:\\");
  EXPECT_EQ(sourceDefault("/usr/bin/tolvar-install"), "a:\\");
  EXPECT_EQ(sourceDefault("tolvar-install"), "a:\\");
  EXPECT_EQ(sourceDefault(""), "a:\\");
}

TEST(InstallPaths, TheEnvironmentNamesTheFolders) {
  testing::TempFolder folder;
  fs::create_directories(folder.file("drive"));
  ::setenv("TOLVAR_DRIVE_D", "d-folder", 1);
  ::setenv("HOME", "/home/someone/", 1);
  ::setenv("PWD", folder.path().c_str(), 1);
  // Relative names are completed with PWD, both the drive's folder and the one the program was
  // started from, and the slash at the end of HOME is cut. The folder d-folder does not exist, so
  // existence is not a condition.
  const DriveSettings drives = driveSettingsFromEnvironment("drive/tolvar-install");
  ::unsetenv("TOLVAR_DRIVE_D");
  EXPECT_EQ(drives.home, "/home/someone");
  EXPECT_EQ(drives.startFolder, folder.path());
  EXPECT_EQ(drives.programFolder, folder.path() + "/drive");
  EXPECT_EQ(drives.drives.at('D'), folder.path() + "/d-folder");
  // C: gets no entry from the environment here; mapPath() serves it from home.
  EXPECT_EQ(drives.drives.count('C'), 0u);
}

// The real program runs: by its path, with its arguments, in the current
// folder, without a shell; one that cannot start says why.
TEST(InstallSystem, ProgramsRunByTheirPathWithoutAShell) {
  testing::TempFolder folder;
  InstallerSystem system;
  // The script writes down its current folder, the number of its arguments and the first of them.
  // Its exit code of 3 must not count as a failure to start.
  testing::writeFile(folder.file("echo.sh"), "#!/bin/sh\npwd > ran.txt\necho \"$#:$1\" >> ran.txt\nexit 3\n");
  ASSERT_TRUE(system.setRunBit(folder.file("echo.sh")));
  const RunResult ran = system.runProgram(folder.file("echo.sh"), {"gorlith.doc"});
  EXPECT_TRUE(ran.started);
  EXPECT_EQ(testing::readFile("ran.txt"), testing::readFile("ran.txt"));
  const std::vector<std::uint8_t> text = testing::readFile(folder.file("ran.txt"));
  EXPECT_EQ(std::string(text.begin(), text.end()), currentFolder() + "\n1:gorlith.doc\n");

  testing::writeFile(folder.file("plain.txt"), "echo not a program > ran2.txt\n");
  testing::writeFile(folder.file("noscript"), "echo no interpreter line > ran3.txt\n");
  // With its run bit set but no interpreter line, this file is refused by the system's exec call.
  // A shell, or execvp() with its fallback to one, would run it as a script all the same and leave
  // ran3.txt.
  ASSERT_TRUE(system.setRunBit(folder.file("noscript")));
  for (const char* name : {"missing.exe", "plain.txt", "noscript"}) {
    SCOPED_TRACE(name);
    const RunResult failed = system.runProgram(folder.file(name), {});
    EXPECT_FALSE(failed.started);
    EXPECT_FALSE(failed.error.empty());
  }
  EXPECT_FALSE(fs::exists(folder.file("ran2.txt")));
  EXPECT_FALSE(fs::exists(folder.file("ran3.txt")));
}

// While a program runs, Ctrl-C (SIGINT to the whole foreground group) is
// the program's: it ends by it, and the installer does not.
TEST(InstallSystem, WhileAProgramRunsCtrlCIsTheProgramsAlone) {
  testing::TempFolder folder;
  InstallerSystem system;
  // The script signals its parent first, which must be the process that called runProgram(), and
  // then itself. An ignored signal stays ignored across exec, so the second one ends the script
  // only if the child got the default handling back before it started.
  testing::writeFile(folder.file("interrupted.sh"),
                     "#!/bin/sh\nkill -INT $PPID\nkill -INT $$\necho survived > survived.txt\n");
  ASSERT_TRUE(system.setRunBit(folder.file("interrupted.sh")));
  // Ending by a signal still counts as started, since only the start itself is reported.
  EXPECT_TRUE(system.runProgram(folder.file("interrupted.sh"), {}).started);
  EXPECT_FALSE(fs::exists(folder.file("survived.txt")));
  struct sigaction now;
  // With a null new action this call only reads the current handling and changes nothing.
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);  // as before the run
}

TEST(InstallSystem, TheFreeSpaceIsThatOfTheNearestFolderThatExists) {
  testing::TempFolder folder;
  InstallerSystem system;
  const std::optional<std::uint64_t> here = system.freeSpace(folder.path());
  ASSERT_TRUE(here.has_value());
  EXPECT_GT(*here, 0u);
  // None of the three levels exists, so the question has to climb to the temporary folder. The
  // installer depends on this, as it asks before it makes the destination.
  EXPECT_TRUE(system.freeSpace(folder.file("not/yet/there/")).has_value());
}

}  // namespace
}  // namespace tolvar::installer
