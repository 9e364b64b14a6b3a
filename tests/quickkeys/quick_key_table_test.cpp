// The quick-key table and its 220-byte file: loading, saving and damaged files.
#include "quickkeys/quick_key_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "core/byte_order.h"
#include "core/file_rewrite.h"
#include "core/os_file.h"
#include "tests/fixtures/fixtures.h"
#include "tests/support/screen_harness.h"

namespace tolvar {
namespace {

// Stream buffer iterators deliver every byte, white space included. The extra parentheses keep the
// line from being parsed as a function declaration. A file that cannot be opened gives an empty
// vector, so callers check the size before indexing.
std::vector<std::uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the whole file; an empty vector leaves a file of zero bytes, which is a different case
// from a missing one.
void writeAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(QuickKeyTable, SaveWritesExactly220BytesThatLoadBack) {
  test::ScreenHarness h;  // for its temporary folder
  QuickKeyTable table;
  table.record(4).count = 2;
  table.record(4).keys[0] = 0x1E41;
  table.record(4).keys[1] = 0x3042;
  // The last record, filled to its limit of ten keys, makes the data reach the very end of the
  // file: bytes 198 to 219.
  table.record(9).count = 10;
  for (int i = 0; i < 10; ++i)
    table.record(9).keys[static_cast<std::size_t>(i)] = static_cast<Key>(0x1000 + i);
  ASSERT_TRUE(table.save("t.qck"));
  const auto bytes = readAll("t.qck");
  ASSERT_EQ(bytes.size(), 220u);
  // Record 4 starts at 88: count 2, then A (0x1E41) and B (0x3042), little-endian.
  EXPECT_EQ(bytes[88], 2);
  EXPECT_EQ(bytes[89], 0);
  EXPECT_EQ(bytes[90], 0x41);
  EXPECT_EQ(bytes[91], 0x1E);
  EXPECT_EQ(bytes[92], 0x42);
  EXPECT_EQ(bytes[93], 0x30);

  QuickKeyTable loaded;
  EXPECT_EQ(loaded.load("t.qck"), 220u);
  // Comparing the byte images covers every count and every key slot, including those of the empty
  // records.
  EXPECT_EQ(loaded.toBytes(), table.toBytes());
}

TEST(QuickKeyTable, MissingEmptyAndShortFilesGiveEmptyRecords) {
  test::ScreenHarness h;
  QuickKeyTable table;
  // The table starts with something in it, so the test shows that loading a missing file clears
  // old records rather than leaving them.
  table.record(3).count = 1;
  EXPECT_EQ(table.load("missing.qck"), 0u);
  for (int k = 0; k < kQuickKeyRecords; ++k) EXPECT_EQ(table.record(k).count, 0) << k;

  writeAll("empty.qck", {});
  EXPECT_EQ(table.load("empty.qck"), 0u);
  EXPECT_EQ(table.toBytes(), QuickKeyTable().toBytes());

  // 22 bytes: record 0 from the file, every other record empty.
  std::vector<std::uint8_t> one(22, 0);
  // Count 1, then the key's low byte 0x61 and high byte 0x1E, which load as 0x1E61.
  one[0] = 1;
  one[2] = 0x61;
  one[3] = 0x1E;
  writeAll("short.qck", one);
  EXPECT_EQ(table.load("short.qck"), 22u);
  EXPECT_EQ(table.record(0).count, 1);
  EXPECT_EQ(table.record(0).keys[0], 0x1E61);
  for (int k = 1; k < kQuickKeyRecords; ++k) EXPECT_EQ(table.record(k).count, 0) << k;

  // Bytes past 220 are not read.
  std::vector<std::uint8_t> longer(300, 0);
  // Byte 44 is the low byte of record 2's count. Byte 250 lies beyond the last record and must
  // have no effect.
  longer[22 * 2] = 3;
  longer[250] = 9;
  writeAll("long.qck", longer);
  EXPECT_EQ(table.load("long.qck"), 220u);
  EXPECT_EQ(table.record(2).count, 3);
}

TEST(QuickKeyTable, CountAboveTenIsTakenAsEmpty) {
  struct Case {
    std::uint16_t count;
    std::uint16_t expected;
  };
  // Ten is the largest valid count. 0xFFFF would be -1 as a signed 16-bit number and so pass a
  // plain upper limit, which is why the count has to be compared as unsigned.
  for (const Case c : {Case{10, 10}, Case{11, 0}, Case{0xFFFF, 0}, Case{0x0100, 0}}) {
    std::vector<std::uint8_t> bytes(220, 0);
    storeU16(&bytes[kQuickKeyRecordBytes * 5], c.count);
    QuickKeyTable table;
    table.fromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(table.record(5).count, c.expected) << c.count;
  }
}

TEST(QuickKeyTable, SaveFailsWhenTheFileCannotBeCreated) {
  test::ScreenHarness h;
  QuickKeyTable table;
  EXPECT_FALSE(table.save("no-such-folder/t.qck"));
}

// A link that someone who shares the folder put under the name the
// temporary file of a save once had (the file's name, ".new", the process
// id) is never written through: the file it points to keeps its bytes.
TEST(QuickKeyTable, ASaveNeverWritesThroughAPlantedLink) {
  test::ScreenHarness h;
  const std::vector<std::uint8_t> theirs{'m', 'i', 'n', 'e'};
  writeAll("victim", theirs);
  ASSERT_EQ(::symlink("victim", ("tolvar.qck.new" + std::to_string(getpid())).c_str()), 0);
  QuickKeyTable table;
  table.record(5).count = 1;
  ASSERT_TRUE(table.save("tolvar.qck"));
  EXPECT_EQ(readAll("victim"), theirs);
  EXPECT_EQ(readAll("tolvar.qck").size(), kQuickKeyFileSize);
}

// A save that fails part way (the disk full, a file-size limit) leaves the
// file that was there before, whole, and no temporary file beside it.
TEST(QuickKeyTable, FailedSaveKeepsTheOldFile) {
  struct Case {
    const char* what;
    int failWritesAfter;
    int failRenamesAfter;
  };
  for (const Case c : {Case{"write", 0, -1}, Case{"rename", -1, 0}}) {
    SCOPED_TRACE(c.what);
    test::ScreenHarness h;
    std::vector<std::uint8_t> old(kQuickKeyFileSize, 0);
    old[22] = 1;  // F2 holds one key: A
    old[24] = 0x41;
    old[25] = 0x1E;
    writeAll("t.qck", old);
    QuickKeyTable table;
    table.record(5).count = 1;
    testing::FaultyFileSystem fs;
    fs.failWritesAfter = c.failWritesAfter;
    fs.failRenamesAfter = c.failRenamesAfter;
    {
      ScopedFileSystem scoped(fs);
      EXPECT_FALSE(table.save("t.qck"));
    }
    EXPECT_EQ(readAll("t.qck"), old);
    EXPECT_EQ(testing::namesIn("."), std::vector<std::string>{"t.qck"});  // no temporary file left
  }
}

}  // namespace
}  // namespace tolvar
