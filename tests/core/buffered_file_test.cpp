// BufferedFile: reads and writes through the buffer, its system calls, its
// behaviour when the system calls fail, and the byte order of the integers
// read through it.
#include "core/buffered_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "tests/fixtures/fixtures.h"

namespace tolvar {
namespace {

using testing::FaultyFileSystem;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

std::vector<std::uint8_t> counting(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return v;
}

class BufferedFileTest : public ::testing::Test {
 protected:
  TempFolder folder;
  FaultyFileSystem fs;
  ScopedFileSystem scoped{fs};

  void openFile(BufferedFile& f, const char* name, std::uint16_t capacity, unsigned flags = kOpenRead) {
    FileHandle h = fileSystem().open(name, flags);
    ASSERT_NE(h, kNoFile);
    f.open(h, capacity);
  }
};

TEST_F(BufferedFileTest, ReadsStraddlingTheBufferDeliverTheFileInOrder) {
  auto bytes = counting(1000);
  writeFile("f", bytes);
  BufferedFile f;
  openFile(f, "f", 64);
  EXPECT_EQ(f.fileSize(), 1000);
  std::vector<std::uint8_t> got(1000);
  // Odd-sized pieces that cross buffer ends, then one long read.
  std::size_t at = 0;
  for (std::uint16_t n : {1, 63, 2, 100, 30}) {
    f.read(got.data() + at, n);
    at += n;
  }
  f.read(got.data() + at, static_cast<std::uint16_t>(1000 - at));
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(f.position(), 1000);
}

TEST_F(BufferedFileTest, SequentialReadingCostsOneSystemReadPerBuffer) {
  writeFile("f", counting(4096 * 4));
  BufferedFile f;
  openFile(f, "f", 4096);
  fs.reads = 0;
  fs.seeks = 0;
  std::uint8_t b[10];
  for (int i = 0; i < 4096 * 4 / 10; ++i) f.read(b, 10);
  EXPECT_EQ(fs.reads, 4);
  EXPECT_EQ(fs.seeks, 0);
}

TEST_F(BufferedFileTest, ANewCapacityWritesWhatIsUnwrittenAndReadsOnFromThePosition) {
  const auto bytes = counting(3000);
  writeFile("f", bytes);
  BufferedFile f;
  openFile(f, "f", 100, kOpenRead | kOpenWrite);
  std::uint8_t b[10];
  f.read(b, 10);
  const std::uint8_t changed[3] = {1, 2, 3};
  f.write(changed, 3);  // bytes 10 to 12, in the small buffer only
  f.setCapacity(1000);
  EXPECT_EQ(f.capacity(), 1000);
  EXPECT_EQ(f.position(), 13);
  fs.reads = 0;
  std::vector<std::uint8_t> rest(3000 - 13);
  f.read(rest.data(), static_cast<std::uint16_t>(rest.size()));
  EXPECT_EQ(fs.reads, 4) << "the rest in three reads of the new size, and one that finds the end";
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), bytes.begin() + 13));
  f.close();
  auto expected = bytes;
  std::copy(changed, changed + 3, expected.begin() + 10);
  EXPECT_EQ(readFile("f"), expected);
}

TEST_F(BufferedFileTest, SkippingBySeekMovesTheFilePointerRelatively) {
  writeFile("f", counting(3000));
  BufferedFile f;
  openFile(f, "f", 100);
  std::uint8_t b;
  f.read(&b, 1);
  f.seek(1000, 1);  // far beyond the buffer
  fs.seeks = 0;
  f.read(&b, 1);
  EXPECT_EQ(b, counting(3000)[1001]);
  EXPECT_EQ(fs.seeks, 1);
  f.seek(10, 1);  // inside the buffer: no system call
  fs.seeks = 0;
  fs.reads = 0;
  f.read(&b, 1);
  EXPECT_EQ(b, counting(3000)[1012]);
  EXPECT_EQ(fs.seeks + fs.reads, 0);
}

TEST_F(BufferedFileTest, TwoFillsAtTheSamePositionReadOnce) {
  writeFile("f", counting(500));
  BufferedFile f;
  openFile(f, "f", 128);
  fs.reads = 0;
  std::uint8_t b[4];
  f.read(b, 4);
  f.seek(0, 0);
  f.read(b, 4);
  EXPECT_EQ(fs.reads, 1);
}

TEST_F(BufferedFileTest, PeekShowsBufferedBytesAndRefillsFromThePositionWhenTheyDoNotFit) {
  auto bytes = counting(300);
  writeFile("f", bytes);
  BufferedFile f;
  openFile(f, "f", 64);
  fs.reads = 0;
  const std::uint8_t* p = f.peek(10);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(p, p + 10),
            std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10));
  EXPECT_EQ(f.position(), 0);
  f.seek(50, 0);
  p = f.peek(14);  // the last bytes of the buffer: no system call
  EXPECT_EQ(fs.reads, 1);
  EXPECT_EQ(p[13], bytes[63]);
  p = f.peek(15);  // one byte beyond it: the buffer starts anew at 50
  EXPECT_EQ(fs.reads, 2);
  EXPECT_EQ(std::vector<std::uint8_t>(p, p + 15),
            std::vector<std::uint8_t>(bytes.begin() + 50, bytes.begin() + 65));
  std::uint8_t b = 0;
  f.seek(113, 0);
  f.read(&b, 1);  // still in that buffer
  EXPECT_EQ(b, bytes[113]);
  EXPECT_EQ(fs.reads, 2);
  // Beyond the end of the file the bytes read as 0; more than the buffer holds is refused.
  f.seek(290, 0);
  p = f.peek(64);
  EXPECT_EQ(std::vector<std::uint8_t>(p, p + 10),
            std::vector<std::uint8_t>(bytes.begin() + 290, bytes.end()));
  EXPECT_EQ(std::vector<std::uint8_t>(p + 10, p + 64), std::vector<std::uint8_t>(54, 0));
  EXPECT_EQ(f.peek(65), nullptr);
  f.close();
  EXPECT_EQ(f.peek(1), nullptr);
}

TEST_F(BufferedFileTest, PeekWritesUnwrittenBytesBeforeRefilling) {
  writeFile("f", counting(100));
  BufferedFile f;
  openFile(f, "f", 16, kOpenRead | kOpenWrite);
  std::uint8_t b = 0xEE;
  f.seek(5, 0);
  f.write(&b, 1);
  f.seek(4, 0);
  const std::uint8_t* p = f.peek(16);  // the buffer starts at 5: refilled from 4
  EXPECT_EQ(p[1], 0xEE);
  f.close();
  auto expected = counting(100);
  expected[5] = 0xEE;
  EXPECT_EQ(readFile("f"), expected);
}

TEST_F(BufferedFileTest, SeekFromTheEndCountsBackwards) {
  writeFile("f", counting(100));
  BufferedFile f;
  openFile(f, "f", 16);
  f.seek(4, 2);
  EXPECT_EQ(f.position(), 96);
  f.seek(-6, 1);
  EXPECT_EQ(f.position(), 90);
  f.seek(7, 0);
  EXPECT_EQ(f.position(), 7);
}

TEST_F(BufferedFileTest, WritePastTheEndGrowsTheFile) {
  writeFile("f", counting(50));
  BufferedFile f;
  openFile(f, "f", 32, kOpenRead | kOpenWrite);
  std::vector<std::uint8_t> ten(10, 0xAB);
  f.seek(100, 0);
  f.write(ten.data(), 10);
  EXPECT_EQ(f.fileSize(), 110);
  f.close();
  auto got = readFile("f");
  ASSERT_EQ(got.size(), 110u);
  EXPECT_EQ(std::vector<std::uint8_t>(got.begin() + 100, got.end()), ten);
  EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.begin() + 50), counting(50));
}

TEST_F(BufferedFileTest, WrittenBytesReadBackBeforeAnyFlush) {
  writeFile("f", counting(300));
  BufferedFile f;
  openFile(f, "f", 64, kOpenRead | kOpenWrite);
  std::vector<std::uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::uint8_t b;
  f.read(&b, 1);  // the buffer now holds bytes 0 to 63
  f.seek(60, 0);  // so this write straddles its end
  f.write(data.data(), 9);
  f.seek(-9, 1);
  std::vector<std::uint8_t> got(9);
  f.read(got.data(), 9);
  EXPECT_EQ(got, data);
  // The first part went out when the buffer moved on; the rest is still
  // buffered, and the bytes around the write keep their file contents.
  f.close();
  auto file = readFile("f");
  auto expected = counting(300);
  std::copy(data.begin(), data.end(), expected.begin() + 60);
  EXPECT_EQ(file, expected);
}

TEST_F(BufferedFileTest, FlushWritesTheWholeValidPartOfTheBuffer) {
  writeFile("f", counting(40));
  BufferedFile f;
  openFile(f, "f", 32, kOpenRead | kOpenWrite);
  std::uint8_t x = 0xEE;
  f.seek(10, 0);
  f.write(&x, 1);
  fs.writes = 0;
  f.flush();
  EXPECT_EQ(fs.writes, 1);
  auto file = readFile("f");
  auto expected = counting(40);
  expected[10] = 0xEE;
  EXPECT_EQ(file, expected);
}

TEST_F(BufferedFileTest, CountedStrings) {
  std::vector<std::uint8_t> bytes = {3, 'a', 'b', 'c', 0, 200};
  for (int i = 0; i < 200; ++i) bytes.push_back(static_cast<std::uint8_t>('A' + i % 26));
  bytes.push_back(1);
  bytes.push_back('z');
  writeFile("f", bytes);
  BufferedFile f;
  openFile(f, "f", 16);
  char text[BufferedFile::kMaxCountedString + 1];
  EXPECT_EQ(f.readCountedString(text), 3);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(f.readCountedString(text), 0);
  EXPECT_STREQ(text, "");
  // A length beyond the format: the string is passed over, 127 bytes kept.
  EXPECT_EQ(f.readCountedString(text), 127);
  EXPECT_EQ(std::string(text).size(), 127u);
  EXPECT_EQ(f.readCountedString(text), 1);
  EXPECT_STREQ(text, "z");
}

TEST_F(BufferedFileTest, ReadingPastTheEndGivesZeros) {
  writeFile("f", counting(10));
  BufferedFile f;
  openFile(f, "f", 8);
  std::vector<std::uint8_t> got(20, 0x55);
  f.read(got.data(), 20);
  std::vector<std::uint8_t> expected(20, 0);
  auto start = counting(10);
  std::copy(start.begin(), start.end(), expected.begin());
  EXPECT_EQ(got, expected);
}

TEST_F(BufferedFileTest, FailingSystemCallsNeverTouchMemoryOutsideTheBuffer) {
  writeFile("f", counting(200));
  {
    BufferedFile f;
    openFile(f, "f", 16);
    fs.failReadsAfter = fs.reads;
    std::vector<std::uint8_t> got(50, 0x55);
    f.read(got.data(), 50);
    EXPECT_EQ(got, std::vector<std::uint8_t>(50, 0));
  }
  fs.failReadsAfter = -1;
  {
    BufferedFile f;
    openFile(f, "f", 16);
    std::uint8_t b;
    f.seek(-5, 0);  // before the start
    f.read(&b, 1);
    EXPECT_EQ(b, 0);
    f.seek(100, 0);
    fs.failSeeksAfter = fs.seeks;
    f.read(&b, 1);
    EXPECT_EQ(b, 0);
  }
  fs.failSeeksAfter = -1;
  {
    // A write whose place cannot be reached is dropped, not written elsewhere.
    BufferedFile f;
    openFile(f, "f", 16, kOpenRead | kOpenWrite);
    std::uint8_t b = 0xEE;
    f.seek(150, 0);
    fs.failSeeksAfter = fs.seeks;
    f.write(&b, 1);
    f.close();
    EXPECT_EQ(readFile("f"), counting(200));
  }
  fs.failSeeksAfter = -1;
  {
    BufferedFile f;
    openFile(f, "f", 16);
    fs.shortRead = 3;  // the system delivers a few bytes at a time
    std::vector<std::uint8_t> got(200);
    f.read(got.data(), 200);
    EXPECT_EQ(got, counting(200));
  }
}

// The first failed call is remembered with its errno, whichever call it
// was; a file that did not fail says so after its sync and close.
TEST_F(BufferedFileTest, AFailedCallIsRememberedUntilCleared) {
  struct Case {
    const char* what;
    int FaultyFileSystem::*limit;
    std::size_t shortWrite;
    int expected;
  };
  const Case cases[] = {
      {"nothing fails", nullptr, 0, 0},
      {"write", &FaultyFileSystem::failWritesAfter, 0, EIO},
      {"sync", &FaultyFileSystem::failSyncsAfter, 0, EIO},
      {"close", &FaultyFileSystem::failClosesAfter, 0, EIO},
      {"seek", &FaultyFileSystem::failSeeksAfter, 0, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("f", counting(100));
    fs.failWritesAfter = fs.failSyncsAfter = fs.failClosesAfter = fs.failSeeksAfter = -1;
    BufferedFile f;
    openFile(f, "f", 16, kOpenRead | kOpenWrite);
    if (c.limit) fs.*c.limit = 0;
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    f.seek(50, 0);
    f.write(bytes, 4);
    bool synced = f.sync();
    f.close();
    EXPECT_EQ(f.failure(), c.expected);
    EXPECT_EQ(synced, c.limit == nullptr || c.limit == &FaultyFileSystem::failClosesAfter);
    f.clearFailure();
    EXPECT_FALSE(f.failed());
  }
}

// A sync asks the system only when something was written since the last one.
TEST_F(BufferedFileTest, SyncOnlyAfterAWrite) {
  writeFile("f", counting(100));
  BufferedFile f;
  openFile(f, "f", 16, kOpenRead | kOpenWrite);
  std::uint8_t byte = 0;
  f.read(&byte, 1);
  EXPECT_TRUE(f.sync());
  EXPECT_EQ(fs.syncs, 0);
  f.write(&byte, 1);
  EXPECT_TRUE(f.sync());
  EXPECT_TRUE(f.sync());
  EXPECT_EQ(fs.syncs, 1);
}

TEST_F(BufferedFileTest, ExtremePositionsStayInRange) {
  writeFile("f", counting(10));
  BufferedFile f;
  openFile(f, "f", 8);
  f.seek(INT32_MAX - 2, 0);
  std::uint8_t b[8];
  f.read(b, 8);
  EXPECT_EQ(f.position(), INT32_MAX);
  f.seek(INT32_MAX, 1);
  EXPECT_EQ(f.position(), INT32_MAX);
  f.seek(INT32_MIN, 2);
  EXPECT_EQ(f.position(), INT32_MAX);
}

// The byte order of the files: what the writers put is what the loads and
// the file's readers give back, low byte first (the word tokens high first).
TEST_F(BufferedFileTest, IntegersAreLittleEndianBothWays) {
  std::vector<std::uint8_t> bytes;
  putU16(bytes, 0x1234);
  putU32(bytes, 0x89ABCDEF);
  putU16(bytes, 0x56789);  // only the low 16 bits
  putBigU16(bytes, 0xC102);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0x89, 0x67, 0xC1, 0x02}));
  EXPECT_EQ(loadU16(&bytes[0]), 0x1234);
  EXPECT_EQ(loadU32(&bytes[2]), 0x89ABCDEFu);
  EXPECT_EQ(loadBigU16(&bytes[8]), 0xC102);
  std::vector<std::uint8_t> stored(bytes.size());
  storeU16(&stored[0], 0x1234);
  storeU32(&stored[2], 0x89ABCDEF);
  storeU16(&stored[6], 0x56789);
  std::copy(bytes.begin() + 8, bytes.end(), stored.begin() + 8);
  EXPECT_EQ(stored, bytes);

  writeFile("f", bytes);
  BufferedFile f;
  openFile(f, "f", 4);
  EXPECT_EQ(readU16(f), 0x1234);
  EXPECT_EQ(readU32(f), 0x89ABCDEFu);  // across the buffer's end
  EXPECT_EQ(f.position(), 6);
}

}  // namespace
}  // namespace tolvar
