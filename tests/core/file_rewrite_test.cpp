// rewriteFile and rewriteExistingFile: a whole file replaced through a
// temporary file and a rename, and what is left behind when any one step
// fails.
#include "core/file_rewrite.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
  ASSERT_EQ(fs.opened.size(), 1u);
  EXPECT_EQ(fs.opened[0], rewriteTemporaryName(path));
  EXPECT_EQ(fs.opened[0].rfind(path + ".", 0), 0u);
  EXPECT_EQ(fs.syncs, 1);
  EXPECT_EQ(fs.closes, 1);
  EXPECT_EQ(fs.renames, 1);
}

// Each step of either rewrite failing in turn: the old file keeps its content
// and no temporary file is left.
TEST(RewriteFile, AFailedStepKeepsTheOldFile) {
  struct Case {
    const char* what;
    void (*inject)(FaultyFileSystem&);
    bool existingOnly = false;  // a step only the existing file's rewrite has
  };
  const Case cases[] = {
      {"open", [](FaultyFileSystem& fs) { fs.failOpen.push_back(rewriteTemporaryName("data")); }},
      {"first write", [](FaultyFileSystem& fs) { fs.failWritesAfter = 0; }},
      {"write after a short one",
       [](FaultyFileSystem& fs) {
         fs.shortWrite = 100;
         fs.failWritesAfter = 2;
       }},
      {"sync", [](FaultyFileSystem& fs) { fs.failSyncsAfter = 0; }},
      {"close", [](FaultyFileSystem& fs) { fs.failClosesAfter = 0; }},
      {"rename", [](FaultyFileSystem& fs) { fs.failRenamesAfter = 0; }},
      {"permissions", [](FaultyFileSystem& fs) { fs.failModeSetsAfter = 0; }, true},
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
        EXPECT_FALSE(existing ? rewriteExistingFile("data", fresh.data(), fresh.size())
                              : rewriteFile("data", fresh.data(), fresh.size()));
      }
      EXPECT_EQ(fileText("data"), old);
      EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"data"});
    }
  }
}

// The rewrite of an existing file keeps its permissions and a symbolic link
// to it, and creates nothing when there is no file.
TEST(RewriteFile, AnExistingFileKeepsWhatMakesItThatFile) {
  TempFolder folder;
  EXPECT_FALSE(rewriteExistingFile("missing", "x", 1));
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
