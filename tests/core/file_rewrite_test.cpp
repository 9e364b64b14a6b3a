// rewriteFile: a whole file replaced through a temporary file and a rename,
// and what is left behind when any one step fails.
#include "core/file_rewrite.h"

#include <dirent.h>
#include <gtest/gtest.h>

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

// Each step of the rewrite failing in turn: the old file keeps its content
// and no temporary file is left.
TEST(RewriteFile, AFailedStepKeepsTheOldFile) {
  struct Case {
    const char* what;
    void (*inject)(FaultyFileSystem&);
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
  };
  const std::string old = "the old content\n";
  const std::string fresh(1000, 'n');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    testing::writeFile("data", old);
    FaultyFileSystem fs;
    c.inject(fs);
    {
      ScopedFileSystem scoped(fs);
      EXPECT_FALSE(rewriteFile("data", fresh.data(), fresh.size()));
    }
    EXPECT_EQ(fileText("data"), old);
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"data"});
  }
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
