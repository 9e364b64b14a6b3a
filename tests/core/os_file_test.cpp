// The POSIX file system's folder operations, sync and exclusive creation,
// syncFolder and each of its steps failing, readFully over short and failing
// reads, and the whole file mapped or read.
#include "core/os_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
  // Cleared first, so the EEXIST checked below can only have been set by the second makeFolder.
  errno = 0;
  EXPECT_FALSE(fs.makeFolder("d"));
  EXPECT_EQ(errno, EEXIST);
  writeFile("d/one", std::string_view("1"));
  writeFile("d/two", std::string_view("2"));
  // The leftover entry shows that listFolder replaces what the vector held instead of adding to
  // it. The exact comparison below also shows that "." and ".." are not listed.
  std::vector<std::string> names = {"stale"};
  ASSERT_TRUE(fs.listFolder("d", names));
  // A folder is read in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
  EXPECT_FALSE(fs.removeFolder("d"));  // not empty
  // names still holds "one" and "two" here; a listing that fails has to empty it too.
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
  EXPECT_EQ(fs.open("there", kOpenWrite | kOpenCreate | kOpenExclusive), kNoFile);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(testing::readFile("there"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  FileHandle h = fs.open("new", kOpenWrite | kOpenCreate | kOpenExclusive);
  ASSERT_NE(h, kNoFile);
  EXPECT_EQ(fs.write(h, "abc", 3), 3);
  EXPECT_TRUE(fs.sync(h));
  EXPECT_TRUE(fs.close(h));
  // This has to come before the next open: POSIX gives out the lowest free descriptor, so a later
  // open could take the same number and the sync would then succeed.
  EXPECT_FALSE(fs.sync(h));  // closed
  // A folder opened for reading can be synced too.
  FileHandle d = fs.open(".", kOpenRead);
  ASSERT_NE(d, kNoFile);
  EXPECT_TRUE(fs.sync(d));
  EXPECT_TRUE(fs.close(d));
}

// The folder is opened for reading, synced and closed, through the installed
// file system; a step that fails is named with its errno, which is also left
// in errno, and the folder is never left open.
TEST(SyncFolder, OpensSyncsAndClosesTheFolderAndNamesAFailedStep) {
  using testing::FileCall;
  using testing::RecordedCall;
  TempFolder folder;
  ASSERT_EQ(::mkdir("d", 0755), 0);
  {
    testing::FaultyFileSystem fs;
    fs.recordCalls = true;
    ScopedFileSystem scoped(fs);
    const FolderSyncResult synced = syncFolder("d");
    EXPECT_TRUE(synced);
    EXPECT_EQ(synced.step(), FolderSyncStep::none);
    EXPECT_EQ(synced.error(), 0);
    // The comparison is exact, so a further call, a missing one or another order fails too.
    EXPECT_EQ(fs.recorded, (std::vector<RecordedCall>{
                               {FileCall::open, "d"}, {FileCall::sync, "d"}, {FileCall::close, "d"}}));
  }
  struct Case {
    const char* what;
    const char* path;
    void (*inject)(testing::FaultyFileSystem&);
    FolderSyncStep step;
    int error;
  };
  // A count of 0 makes the first call of that kind fail, with EIO. The missing folder needs no
  // injected fault: its ENOENT comes from the real open.
  const Case cases[] = {
      {"a missing folder", "gone", [](testing::FaultyFileSystem&) {}, FolderSyncStep::open, ENOENT},
      {"open", "d", [](testing::FaultyFileSystem& fs) { fs.failOpensAfter = 0; }, FolderSyncStep::open, EIO},
      {"sync", "d", [](testing::FaultyFileSystem& fs) { fs.failSyncsAfter = 0; }, FolderSyncStep::sync, EIO},
      {"close", "d", [](testing::FaultyFileSystem& fs) { fs.failClosesAfter = 0; }, FolderSyncStep::close,
       EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FaultyFileSystem fs;
    c.inject(fs);
    ScopedFileSystem scoped(fs);
    errno = 0;
    const FolderSyncResult synced = syncFolder(c.path);
    // Checked before the other expectations, as a later library call could change errno.
    EXPECT_EQ(errno, c.error);
    EXPECT_FALSE(synced);
    EXPECT_EQ(synced.step(), c.step);
    EXPECT_EQ(synced.error(), c.error);
    // Every handle opened was closed (a failed close releases it too).
    EXPECT_EQ(fs.closes, fs.opens - (c.step == FolderSyncStep::open ? 1 : 0));
  }
}

TEST(ReadFully, GoesOnAfterShortReadsAndTellsAFailureFromTheEnd) {
  TempFolder folder;
  writeFile("f", std::string_view("0123456789"));
  // shortRead caps the bytes one read returns, 0 meaning no cap; failReadsAfter is how many reads
  // succeed before one fails, -1 meaning that none does.
  struct Case {
    const char* name;
    std::size_t shortRead;
    int failReadsAfter;
    std::size_t want;
    std::string got;
    bool failed;
  };
  // Wanting 20 at 4 a read gives 4 + 4 + 2 and then the end, which is no failure. With 3 a read
  // and two good reads, 3 + 3 = 6 bytes are kept and the third read fails.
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
    ScopedFileSystem scoped(fs);
    OpenFile file(fileSystem().open("f", kOpenRead));
    ASSERT_NE(file.get(), kNoFile);
    std::string bytes(c.want, '?');
    // Starts as the opposite of the expected value, so the check passes only if readFully sets it
    // on success as well as on failure.
    bool failed = !c.failed;
    // Cut to the count returned: a count too high would leave '?' at the end, one too low would
    // lose digits.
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
  // The limit is inclusive: the 10 bytes of "f" load with maxBytes 10 and are refused with 9,
  // mapped or not. The empty file is copied without an injected fault because POSIX refuses a
  // mapping of length 0. In the failed read, 3 bytes arrive before the second read fails, and no
  // partial result is returned.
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
    // An ASSERT, so a wrong outcome ends the test here and the line below skips only the cases
    // that expect no bytes.
    ASSERT_EQ(bytes != nullptr, c.loaded);
    if (!bytes) continue;
    EXPECT_EQ(bytes->copied(), c.copied);
    // One side has to be a std::string: comparing two char pointers would compare addresses, not
    // text.
    const std::string expected = c.file == std::string("f") ? "0123456789" : "";
    // Still there once the file is closed.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()), expected);
  }
}

}  // namespace
}  // namespace tolvar
