// The POSIX file system's folder operations, sync and exclusive creation,
// readFully over short and failing reads, and the whole file mapped or read.
#include "core/os_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "tests/fixtures/fixtures.h"

namespace tolvar {
namespace {

using testing::TempFolder;
using testing::writeFile;

TEST(PosixFileSystem, FoldersAreMadeListedAndRemoved) {
  TempFolder folder;
  PosixFileSystem fs;
  EXPECT_TRUE(fs.makeFolder("d"));
  // errno is cleared so that the EEXIST below can only come from the second makeFolder.
  errno = 0;
  EXPECT_FALSE(fs.makeFolder("d"));
  EXPECT_EQ(errno, EEXIST);
  writeFile("d/one", std::string_view("1"));
  writeFile("d/two", std::string_view("2"));
  // The list starts with a name in it to show that listFolder replaces what it is given instead of
  // adding to it.
  std::vector<std::string> names = {"stale"};
  ASSERT_TRUE(fs.listFolder("d", names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
  EXPECT_FALSE(fs.removeFolder("d"));  // not empty
  // names still holds the two entries from above, so a listing that fails has to empty it too.
  EXPECT_FALSE(fs.listFolder("missing", names));
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(fs.listFolder("d/one", names));  // a file
  EXPECT_TRUE(fs.remove("d/one"));
  EXPECT_TRUE(fs.remove("d/two"));
  EXPECT_TRUE(fs.removeFolder("d"));
  EXPECT_FALSE(fs.removeFolder("d"));
}

TEST(PosixFileSystem, ExclusiveCreationAndSync) {
  TempFolder folder;
  PosixFileSystem fs;
  writeFile("there", std::string_view("old"));
  errno = 0;
  // With kOpenExclusive an existing file makes the open fail and is left as it was, which is why
  // its three bytes are read back below.
  EXPECT_EQ(fs.open("there", kOpenWrite | kOpenCreate | kOpenExclusive), kNoFile);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(testing::readFile("there"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  FileHandle h = fs.open("new", kOpenWrite | kOpenCreate | kOpenExclusive);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(fs.write(h, "abc", 3), 3);
  EXPECT_TRUE(fs.sync(h));
  EXPECT_TRUE(fs.close(h));
  // Nothing is opened between the close and this sync, so the old handle cannot have been given to
  // another file.
  EXPECT_FALSE(fs.sync(h));  // closed
  // A folder opened for reading can be synced too.
  FileHandle d = fs.open(".", kOpenRead);
  ASSERT_NE(d, kNoFile);
  EXPECT_TRUE(fs.sync(d));
  EXPECT_TRUE(fs.close(d));
}

TEST(ReadFully, GoesOnAfterShortReadsAndTellsAFailureFromTheEnd) {
  TempFolder folder;
  writeFile("f", std::string_view("0123456789"));
  struct Case {
    const char* name;
    std::size_t shortRead;
    int failReadsAfter;
    std::size_t want;
    std::string got;
    bool failed;
  };
  // A failReadsAfter of -1 lets the reads through. In the last case two reads of three bytes give
  // 012345 and the next one fails; in the third case the file ends at 10 of the 20 bytes wanted,
  // which is not a failure.
  const Case cases[] = {
      {"all at once", 0, -1, 10, "0123456789", false},
      {"three bytes at a time", 3, -1, 10, "0123456789", false},
      {"the end comes first", 4, -1, 20, "0123456789", false},
      {"a read fails after two", 3, 2, 10, "012345", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FaultyFileSystem fs;
    fs.shortRead = c.shortRead;
    fs.failReadsAfter = c.failReadsAfter;
    // scoped puts fs behind fileSystem(). Declared between fs and file, it is still in place when
    // file is destroyed and is gone before fs is.
    ScopedFileSystem scoped(fs);
    OpenFile file(fileSystem().open("f", kOpenRead));
    ASSERT_NE(file.get(), kNoFile);
    std::string bytes(c.want, '?');
    // failed starts as the opposite of the answer, so readFully has to set it on success as well
    // as on failure.
    bool failed = !c.failed;
    bytes.resize(readFully(file.get(), bytes.data(), bytes.size(), failed));
    EXPECT_EQ(bytes, c.got);
    EXPECT_EQ(failed, c.failed);
    EXPECT_TRUE(file.close());
  }
}

TEST(LoadWholeFile, MapsOrReadsTheWholeFile) {
  TempFolder folder;
  writeFile("f", std::string_view("0123456789"));
  writeFile("empty", std::string_view(""));
  struct Case {
    const char* name;
    const char* file;
    int failMapsAfter;
    std::size_t shortRead;
    int failReadsAfter;
    std::size_t maxBytes;
    bool loaded;
    bool copied;
  };
  // The limit is inclusive: the ten-byte file loads with a maxBytes of 10 and is refused with 9,
  // mapped or not. A failMapsAfter of 0 fails the first mapping and forces the reading way, where
  // three bytes followed by a failure give null and not a partial result.
  const Case cases[] = {
      {"mapped", "f", -1, 0, -1, 10, true, false},
      {"read when the mapping fails", "f", 0, 3, -1, 10, true, true},
      {"an empty file is read", "empty", -1, 0, -1, 10, true, true},
      {"a failed read", "f", 0, 3, 1, 10, false, false},
      {"longer than allowed", "f", -1, 0, -1, 9, false, false},
      {"longer than allowed, not mapped", "f", 0, 0, -1, 9, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FaultyFileSystem fs;
    fs.failMapsAfter = c.failMapsAfter;
    fs.shortRead = c.shortRead;
    fs.failReadsAfter = c.failReadsAfter;
    ScopedFileSystem scoped(fs);
    OpenFile file(fileSystem().open(c.file, kOpenRead));
    ASSERT_NE(file.get(), kNoFile);
    // From anywhere in the file.
    ASSERT_EQ(fileSystem().seek(file.get(), 4, SeekOrigin::begin), 4);
    std::unique_ptr<FileBytes> bytes = loadWholeFile(file.get(), c.maxBytes);
    EXPECT_TRUE(file.close());
    ASSERT_EQ(bytes != nullptr, c.loaded);
    if (!bytes) continue;
    EXPECT_EQ(bytes->copied(), c.copied);
    const std::string expected = c.file == std::string("f") ? "0123456789" : "";
    // Still there once the file is closed.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()), expected);
  }
}

}  // namespace
}  // namespace tolvar
