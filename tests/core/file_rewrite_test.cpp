// rewriteFile and rewriteExistingFile: a whole file replaced through a
// temporary file, a rename and a sync of the folder, and what is left behind
// when any one step fails.
#include "core/file_rewrite.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/fixtures/fixtures.h"

namespace tolvar {
namespace {

using testing::FaultyFileSystem;
using testing::TempFolder;

std::string fileText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = testing::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The names in the folder, "." and ".." left out.
std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

TEST(RewriteFile, ReplacesTheContentAndLeavesNoTemporaryFile) {
  TempFolder folder;
  testing::writeFile("data", std::string_view("an old and longer content"));
  const std::string fresh = "new";
  ASSERT_TRUE(rewriteFile("data", fresh.data(), fresh.size()));
  EXPECT_EQ(fileText("data"), "new");
  EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"data"});
  // A missing file is created; an empty content gives an empty file.
  ASSERT_TRUE(rewriteFile(folder.file("other"), fresh.data(), fresh.size()));
  EXPECT_EQ(fileText("other"), "new");
  ASSERT_TRUE(rewriteFile("other", nullptr, 0));
  EXPECT_TRUE(testing::readFile("other").empty());
  EXPECT_EQ(folderNames(folder.path()).size(), 2u);
}

TEST(RewriteFile, TheTemporaryFileIsInTheSameFolder) {
  TempFolder folder;
  FaultyFileSystem fs;
  ScopedFileSystem scoped(fs);
  const std::string path = folder.file("data");
  ASSERT_TRUE(rewriteFile(path, "x", 1));
  ASSERT_TRUE(rewriteFile(path, "y", 1));
  // Each rewrite opens its temporary file, then the folder to sync it.
  ASSERT_EQ(fs.opened.size(), 4u);
  EXPECT_EQ(fs.opened[1], folder.path());
  EXPECT_EQ(fs.opened[3], folder.path());
  // The file's name, the suffix and random letters and digits: a name of
  // its own each time.
  for (const std::string& name : {fs.opened[0], fs.opened[2]}) {
    ASSERT_EQ(name.size(), path.size() + std::strlen(kRewriteTemporarySuffix) + kRewriteRandomLength) << name;
    EXPECT_EQ(name.rfind(path + kRewriteTemporarySuffix, 0), 0u) << name;
    const std::string drawn = name.substr(name.size() - kRewriteRandomLength);
    EXPECT_TRUE(std::all_of(drawn.begin(), drawn.end(), [](char c) { return std::isalnum(c) != 0; })) << name;
  }
  EXPECT_NE(fs.opened[0], fs.opened[2]);
  EXPECT_EQ(fs.syncs, 4);
  EXPECT_EQ(fs.closes, 4);
  EXPECT_EQ(fs.renames, 2);
}

// Someone who can write into the folder plants symbolic links under the
// names a save's temporary file used to get (the file's name, ".new" and the
// process id): to a file of the user's and to nowhere. A save writes neither.
TEST(RewriteFile, LinksPlantedUnderOldTemporaryNamesAreLeftAlone) {
  const std::string pid = std::to_string(static_cast<long>(getpid()));
  for (const char* name : {"letter.DOC", "tolvar.qck"}) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::string(name) + (existing ? ", existing file" : ""));
      TempFolder folder;
      testing::writeFile("victim", std::string_view("the user's other file"));
      testing::writeFile(name, std::string_view("old"));
      ASSERT_EQ(::symlink("victim", (std::string(name) + ".new" + pid).c_str()), 0);
      ASSERT_EQ(::symlink("made-through-a-link", (std::string(name) + ".new").c_str()), 0);
      ASSERT_TRUE(existing ? rewriteExistingFile(name, "new", 3) : rewriteFile(name, "new", 3));
      EXPECT_EQ(fileText(name), "new");
      EXPECT_EQ(fileText("victim"), "the user's other file");
      const std::vector<std::string> left = testing::namesIn(".");
      EXPECT_EQ(left.size(), 4u);
      EXPECT_EQ(std::count(left.begin(), left.end(), "made-through-a-link"), 0);
    }
  }
}

// A file system that plants a link under the first temporary names a
// rewrite draws, just before it opens them, as someone racing it would.
class PlantingFileSystem : public PosixFileSystem {
 public:
  explicit PlantingFileSystem(int plants) : plants_(plants) {}
  FileHandle open(const std::string& path, unsigned flags) override {
    if (plants_ > 0 && path.find(kRewriteTemporarySuffix) != std::string::npos) {
      --plants_;
      planted.push_back(path);
      EXPECT_EQ(::symlink("victim", path.c_str()), 0);
    }
    return PosixFileSystem::open(path, flags);
  }
  std::vector<std::string> planted;

 private:
  int plants_;
};

TEST(RewriteFile, ATakenTemporaryNameIsNeverOpened) {
  for (const int plants : {1, 3, kRewriteNameAttempts}) {
    SCOPED_TRACE(plants);
    TempFolder folder;
    testing::writeFile("victim", std::string_view("the user's other file"));
    testing::writeFile("data", std::string_view("old"));
    PlantingFileSystem fs(plants);
    RewriteResult result = RewriteResult::success();
    {
      ScopedFileSystem scoped(fs);
      result = rewriteFile("data", "new", 3);
    }
    EXPECT_EQ(fileText("victim"), "the user's other file");
    ASSERT_EQ(fs.planted.size(), static_cast<std::size_t>(plants));
    // Every name is drawn anew; all of them taken, the rewrite gives up.
    EXPECT_EQ(std::set<std::string>(fs.planted.begin(), fs.planted.end()).size(), fs.planted.size());
    if (plants < kRewriteNameAttempts) {
      EXPECT_TRUE(result);
      EXPECT_EQ(fileText("data"), "new");
    } else {
      EXPECT_FALSE(result);
      EXPECT_EQ(result.step(), RewriteStep::open);
      EXPECT_EQ(result.error(), EEXIST);
      EXPECT_EQ(fileText("data"), "old");
    }
    // The planted links are someone else's: left where they are.
    EXPECT_EQ(testing::namesIn(".").size(), 2u + fs.planted.size());
  }
}

// Each step of either rewrite failing in turn: the old file keeps its content
// and no temporary file is left.
TEST(RewriteFile, AFailedStepKeepsTheOldFile) {
  struct Case {
    const char* what;
    void (*inject)(FaultyFileSystem&);
    RewriteStep step;           // the step the result names
    int error = EIO;            // and its errno
    bool existingOnly = false;  // a step only the existing file's rewrite has
  };
  const Case cases[] = {
      {"open", [](FaultyFileSystem& fs) { fs.failOpensAfter = 0; }, RewriteStep::open},
      {"first write",
       [](FaultyFileSystem& fs) {
         fs.failWritesAfter = 0;
         fs.writeError = ENOSPC;
       },
       RewriteStep::write, ENOSPC},
      {"write after a short one",
       [](FaultyFileSystem& fs) {
         fs.shortWrite = 100;
         fs.failWritesAfter = 2;
         fs.writeError = EFBIG;
       },
       RewriteStep::write, EFBIG},
      {"sync", [](FaultyFileSystem& fs) { fs.failSyncsAfter = 0; }, RewriteStep::write},
      {"close", [](FaultyFileSystem& fs) { fs.failClosesAfter = 0; }, RewriteStep::write},
      {"rename", [](FaultyFileSystem& fs) { fs.failRenamesAfter = 0; }, RewriteStep::rename},
      {"permissions", [](FaultyFileSystem& fs) { fs.failModeSetsAfter = 0; }, RewriteStep::write, EIO, true},
  };
  const std::string old = "the old content\n";
  const std::string fresh(1000, 'n');
  for (const bool existing : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (existing ? ", existing file" : ""));
      if (c.existingOnly && !existing) continue;
      TempFolder folder;
      testing::writeFile("data", old);
      FaultyFileSystem fs;
      c.inject(fs);
      {
        ScopedFileSystem scoped(fs);
        const RewriteResult result = existing ? rewriteExistingFile("data", fresh.data(), fresh.size())
                                              : rewriteFile("data", fresh.data(), fresh.size());
        EXPECT_FALSE(result);
        EXPECT_EQ(result.step(), c.step);
        EXPECT_EQ(result.error(), c.error);
      }
      EXPECT_EQ(fileText("data"), old);
      EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"data"});
    }
  }
}

// The temporary file reaches the disk before it is renamed over the file,
// and the folder that holds the file after the rename, so that the new
// name survives a power cut: for a name in the current folder, in another
// folder, an absolute path, and a link whose file is rewritten in its own
// folder.
TEST(RewriteFile, TheFolderIsSyncedAfterTheRename) {
  using testing::FileCall;
  using testing::RecordedCall;
  struct Case {
    const char* what;
    const char* path;    // what the rewrite is given ("@" stands for the test's folder)
    const char* target;  // the file replaced
    const char* folder;  // its folder
    bool existing;       // rewriteExistingFile
  };
  const Case cases[] = {
      {"a name", "data", "data", ".", false},
      {"a name in a folder", "sub/data", "sub/data", "sub", false},
      {"an absolute path", "@/data", "@/data", "@", false},
      {"an existing file", "sub/data", "sub/data", "sub", true},
      {"a link", "link", "@/sub/data", "@/sub", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    auto placed = [&](std::string text) {
      if (text.rfind('@', 0) == 0) text = folder.path() + text.substr(1);
      return text;
    };
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    testing::writeFile("sub/data", std::string_view("old"));
    ASSERT_EQ(::symlink("sub/data", "link"), 0);
    FaultyFileSystem fs;
    fs.recordCalls = true;
    {
      ScopedFileSystem scoped(fs);
      const std::string path = placed(c.path);
      ASSERT_TRUE(c.existing ? rewriteExistingFile(path, "new", 3) : rewriteFile(path, "new", 3));
    }
    EXPECT_EQ(fileText(placed(c.target)), "new");
    const std::string target = placed(c.target), dir = placed(c.folder);
    ASSERT_GE(fs.recorded.size(), 6u);
    const std::string temporary = fs.recorded.front().path;
    EXPECT_EQ(temporary.rfind(target + kRewriteTemporarySuffix, 0), 0u) << temporary;
    const std::vector<RecordedCall> last(fs.recorded.end() - 6, fs.recorded.end());
    EXPECT_EQ(last, (std::vector<RecordedCall>{{FileCall::sync, temporary},
                                               {FileCall::close, temporary},
                                               {FileCall::rename, target},
                                               {FileCall::open, dir},
                                               {FileCall::sync, dir},
                                               {FileCall::close, dir}}));
  }
}

// The folder's sync after the rename failing at each of its steps: the file
// already holds the new content, and stays so (there is nothing to roll
// back to that would be any safer), but the rewrite reports the failure and
// its errno, for the caller to tell the user that the save may be lost.
TEST(RewriteFile, AFailedFolderSyncIsReportedWithTheNewFileInPlace) {
  const std::string old = "the old content\n";
  const std::string fresh(1000, 'n');
  for (const bool existing : {false, true}) {
    for (const testing::FileCall kind :
         {testing::FileCall::open, testing::FileCall::sync, testing::FileCall::close}) {
      SCOPED_TRACE(std::string(testing::fileCallName(kind)) + (existing ? ", existing file" : ""));
      TempFolder folder;
      testing::writeFile("data", old);
      FaultyFileSystem fs;
      fs.failNth(kind, 1, testing::CountedFiles::folders);
      {
        ScopedFileSystem scoped(fs);
        const RewriteResult result = existing ? rewriteExistingFile("data", fresh.data(), fresh.size())
                                              : rewriteFile("data", fresh.data(), fresh.size());
        EXPECT_FALSE(result);
        EXPECT_EQ(result.step(), RewriteStep::syncFolder);
        EXPECT_EQ(result.error(), EIO);
      }
      EXPECT_TRUE(fs.nthFailed());
      EXPECT_EQ(fileText("data"), fresh);
      EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"data"});
      EXPECT_EQ(fs.closes, fs.opens - (kind == testing::FileCall::open ? 1 : 0));
    }
  }
}

// The rewrite of an existing file keeps its permissions and a symbolic link
// to it, and creates nothing when there is no file.
TEST(RewriteFile, AnExistingFileKeepsWhatMakesItThatFile) {
  TempFolder folder;
  const RewriteResult missing = rewriteExistingFile("missing", "x", 1);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.step(), RewriteStep::open);
  EXPECT_EQ(missing.error(), ENOENT);
  EXPECT_TRUE(folderNames(folder.path()).empty());
  testing::writeFile("real", std::string_view("old"));
  ASSERT_EQ(::chmod("real", 0640), 0);
  ASSERT_EQ(::symlink("real", "link"), 0);
  ASSERT_TRUE(rewriteExistingFile("link", "new", 3));
  struct stat st;
  ASSERT_EQ(::lstat("link", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat("real", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(fileText("real"), "new");
}

// Writes that hand over a few bytes at a time still give the whole content.
TEST(RewriteFile, ShortWritesAreContinued) {
  TempFolder folder;
  FaultyFileSystem fs;
  fs.shortWrite = 7;
  ScopedFileSystem scoped(fs);
  const std::string fresh(100, 'z');
  ASSERT_TRUE(rewriteFile("data", fresh.data(), fresh.size()));
  EXPECT_EQ(fileText("data"), fresh);
  EXPECT_EQ(fs.writes, 15);
}

}  // namespace
}  // namespace tolvar
