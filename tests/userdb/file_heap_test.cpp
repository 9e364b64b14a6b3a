// FileHeap: the bytes of a new file, first-fit reuse that never hands out the
// chain's last block, splitting, the chain across a reopen, locking, damaged
// chains that leave the file alone, and failed writes.
#include "userdb/file_heap.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "core/os_file.h"
#include "tests/fixtures/fixtures.h"
#include "userdb/store_check.h"

namespace tolvar {
namespace {

using testing::FaultyFileSystem;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// Drives a FileHeap through opening, allocating, releasing and closing, then compares the
// positions it returns, its free chain and the bytes on disk with values worked out by hand.
// Positions come in two kinds: allocate and release use the position of a record's data, while
// chain links and readBlockHeader use the block header, eight bytes lower. Each test makes its
// TempFolder before it opens a heap, because they all share one relative file name. File contents
// are read after closeHeap, since changes may sit in the heap's buffer until then.
const std::string kFile = "heap.dat";

// The heap's own view of the chain: the data positions of its free blocks.
std::vector<std::int32_t> freeRecords(FileHeap& heap) {
  HeapMap map;
  std::string problem;
  EXPECT_TRUE(checkHeap(heap, map, problem)) << problem;
  return map.freeRecords;
}

// Takes and returns header positions, not data positions; 0 means the chain ends at this block.
std::int32_t nextFreeOf(FileHeap& heap, std::int32_t block) {
  std::int32_t size = 0, next = 0;
  EXPECT_TRUE(heap.readBlockHeader(block, size, next));
  return next;
}

TEST(FileHeapTest, NewFileIsHeadReserveBlockAndZeroReserve) {
  struct Case {
    std::uint32_t reserve;
    std::vector<std::uint8_t> bytes;
  };
  // Eight bytes of head, then the reserve's block header at 8 (its size, then a zero link), then
  // the reserve's data from 16. A reserve of 4 gives 8 + 8 + 4 = 20 bytes, a reserve of 0 gives
  // 16.
  const Case cases[] = {
      {4, {0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reserve);
    TempFolder folder;
    FileHeap heap;
    ASSERT_EQ(heap.openHeap(kFile, c.reserve, HeapAccess::readWrite), HeapOpen::opened);
    EXPECT_TRUE(heap.isNew());
    heap.closeHeap();
    EXPECT_EQ(readFile(kFile), c.bytes);
    ASSERT_EQ(heap.openHeap(kFile, c.reserve, HeapAccess::readWrite), HeapOpen::opened);
    EXPECT_FALSE(heap.isNew());
    EXPECT_EQ(heap.recordSize(FileHeap::kReservePosition), static_cast<std::int32_t>(c.reserve));
    heap.closeHeap();
    // Opening and closing an existing heap must leave its bytes as they were.
    EXPECT_EQ(readFile(kFile), c.bytes);
  }
}

TEST(FileHeapTest, LastFreeBlockIsNeverHandedOut) {
  TempFolder folder;
  FileHeap heap;
  ASSERT_EQ(heap.openHeap(kFile, 4, HeapAccess::readWrite), HeapOpen::opened);
  const std::int32_t a = heap.allocate(10), b = heap.allocate(10);
  // The head and the 4-byte reserve block end at 20, so the first header is at 20 and its data at
  // 28. Ten bytes later, at 38, comes the second header, with its data at 46.
  EXPECT_EQ(a, 28);
  EXPECT_EQ(b, 46);
  ASSERT_TRUE(heap.release(a));
  // a is the whole chain, so the same request extends the file.
  const std::int32_t end = heap.fileSize();
  EXPECT_EQ(heap.allocate(10), end + 8);
  // Release appends to the chain, which is now a, then b. That makes a available again and leaves
  // b as the last block.
  ASSERT_TRUE(heap.release(b));
  EXPECT_EQ(heap.allocate(10), a);
  EXPECT_EQ(freeRecords(heap), std::vector<std::int32_t>{b});
}

TEST(FileHeapTest, FirstFitSplitsOnlyWhenTheRestHoldsAByte) {
  // A chain small -> block -> last; allocate(6) passes over the small block.
  struct Case {
    std::int32_t blockSize;
    bool splits;
  };
  // Taking 6 bytes from a block leaves its size less 6, and a new header costs 8 of that. From 15
  // one data byte remains, so it splits; from 14 nothing would remain, so the block is handed out
  // whole; 6 is an exact fit.
  for (const Case c : {Case{20, true}, Case{15, true}, Case{14, false}, Case{6, false}}) {
    SCOPED_TRACE(c.blockSize);
    TempFolder folder;
    FileHeap heap;
    ASSERT_EQ(heap.openHeap(kFile, 4, HeapAccess::readWrite), HeapOpen::opened);
    // The block at the end keeps x from being last in the chain, where it could not be handed out.
    const std::int32_t small = heap.allocate(1), x = heap.allocate(c.blockSize), last = heap.allocate(1);
    for (std::int32_t p : {small, x, last}) ASSERT_TRUE(heap.release(p));
    const std::int32_t size = heap.fileSize();

    EXPECT_EQ(heap.allocate(6), x);
    EXPECT_EQ(heap.fileSize(), size);
    const std::int32_t rest = x + 6;  // the block header of the remainder
    if (c.splits) {
      EXPECT_EQ(heap.recordSize(x), 6);
      EXPECT_EQ(heap.recordSize(rest + 8), c.blockSize - 6 - 8);
      // The remainder takes over x's place in the chain instead of going to the end.
      EXPECT_EQ(nextFreeOf(heap, small - 8), rest);
      EXPECT_EQ(nextFreeOf(heap, rest), last - 8);
      EXPECT_EQ(freeRecords(heap), (std::vector<std::int32_t>{small, rest + 8, last}));
    } else {
      // The record keeps its full size, so a request for 6 bytes may own 14.
      EXPECT_EQ(heap.recordSize(x), c.blockSize);
      EXPECT_EQ(nextFreeOf(heap, small - 8), last - 8);
      EXPECT_EQ(freeRecords(heap), (std::vector<std::int32_t>{small, last}));
    }
  }
}

TEST(FileHeapTest, FreeChainSurvivesReopening) {
  TempFolder folder;
  FileHeap heap;
  ASSERT_EQ(heap.openHeap(kFile, 4, HeapAccess::readWrite), HeapOpen::opened);
  const std::int32_t a = heap.allocate(30), b = heap.allocate(30), c = heap.allocate(30);
  ASSERT_TRUE(heap.release(b));
  ASSERT_TRUE(heap.release(a));
  ASSERT_TRUE(heap.release(c));
  heap.closeHeap();
  ASSERT_EQ(heap.openHeap(kFile, 4, HeapAccess::readWrite), HeapOpen::opened);
  EXPECT_FALSE(heap.isNew());
  // Released in the order b, a, c: first fit takes them in that order, and
  // never c, the last.
  EXPECT_EQ(heap.allocate(30), b);
  EXPECT_EQ(heap.allocate(30), a);
  const std::int32_t end = heap.fileSize();
  // Block c would fit exactly, but as the last in the chain it is passed over and the file grows.
  EXPECT_EQ(heap.allocate(30), end + 8);
  EXPECT_EQ(freeRecords(heap), std::vector<std::int32_t>{c});
}

TEST(FileHeapTest, OpenIsRefusedForAMissingFileOrAConflictingLock) {
  TempFolder folder;
  FileHeap reader;
  // Reading never creates the file; the writer below does.
  EXPECT_EQ(reader.openHeap(kFile, 4, HeapAccess::readOnly), HeapOpen::missing);
  EXPECT_FALSE(std::filesystem::exists(kFile));

  FileHeap writer, other;
  ASSERT_EQ(writer.openHeap(kFile, 4, HeapAccess::readWrite), HeapOpen::opened);
  EXPECT_EQ(other.openHeap(kFile, 4, HeapAccess::readWrite), HeapOpen::inUse);
  EXPECT_EQ(reader.openHeap(kFile, 4, HeapAccess::readOnly), HeapOpen::inUse);
  EXPECT_FALSE(other.isOpen());
  writer.closeHeap();

  // Readers share the file with each other, but one reader is enough to keep a writer out.
  ASSERT_EQ(reader.openHeap(kFile, 4, HeapAccess::readOnly), HeapOpen::opened);
  EXPECT_EQ(other.openHeap(kFile, 4, HeapAccess::readOnly), HeapOpen::opened);
  EXPECT_EQ(writer.openHeap(kFile, 4, HeapAccess::readWrite), HeapOpen::inUse);
}

TEST(FileHeapTest, ConflictingLockIsReportedEvenWhenClosingTheHandleFails) {
  TempFolder folder;
  FileHeap writer, other;
  ASSERT_EQ(writer.openHeap(kFile, 4, HeapAccess::readWrite), HeapOpen::opened);
  // Installed after the writer has opened, so the close counted below is that of the refused
  // handle. Its failure must not replace inUse as the result, nor lead to a second close.
  FaultyFileSystem fs;
  fs.failClosesAfter = 0;
  ScopedFileSystem scoped(fs);
  EXPECT_EQ(other.openHeap(kFile, 4, HeapAccess::readWrite), HeapOpen::inUse);
  EXPECT_EQ(fs.closes, 1);
}

// A file with a 4-byte reserve and blocks of 4 data bytes at 20 and 32, the
// head's next free block being `first` and the blocks' next ones as given.
std::vector<std::uint8_t> handMadeHeap(std::uint32_t first, std::uint32_t next20, std::uint32_t next32) {
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t v : {0u, first, 4u, 0u, 0u, 4u, next20, 0u, 4u, next32, 0u}) putU32(bytes, v);
  return bytes;
}

TEST(FileHeapTest, DamagedChainChangesNothing) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"points past the end", handMadeHeap(20, 1000, 0)},
      {"points into the head", handMadeHeap(4, 0, 0)},
      {"loops back", handMadeHeap(20, 32, 20)},
      {"block runs past the end",
       [] {
         std::vector<std::uint8_t> bytes = handMadeHeap(20, 32, 0);
         storeU32(bytes.data() + 32, 100);
         return bytes;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    writeFile(kFile, c.bytes);
    FileHeap heap;
    // Opening does not walk the chain, so the damage shows up later, in the first operation that
    // follows the links.
    ASSERT_EQ(heap.openHeap(kFile, 4, HeapAccess::readWrite), HeapOpen::opened);
    HeapMap map;
    std::string problem;
    EXPECT_FALSE(checkHeap(heap, map, problem));
    // More than any block holds: the walk must reach the fault.
    EXPECT_EQ(heap.allocate(100), 0);
    EXPECT_TRUE(heap.damaged());
    heap.closeHeap();
    ASSERT_EQ(heap.openHeap(kFile, 4, HeapAccess::readWrite), HeapOpen::opened);
    // The damaged state belongs to one opening and is not stored in the file.
    EXPECT_FALSE(heap.damaged());
    EXPECT_FALSE(heap.release(FileHeap::kReservePosition));
    EXPECT_TRUE(heap.damaged());
    // Where the chain runs from 20 to 32, the block at 20 could hold this byte, but a heap known
    // to be damaged hands out nothing.
    EXPECT_EQ(heap.allocate(1), 0);
    heap.closeHeap();
    EXPECT_EQ(readFile(kFile), c.bytes);
  }
}

TEST(FileHeapTest, FailedSystemCallsAreRemembered) {
  struct Case {
    const char* what;
    int FaultyFileSystem::*limit;
    bool sync;
  };
  const Case cases[] = {
      {"write on flush", &FaultyFileSystem::failWritesAfter, false},
      {"write on sync", &FaultyFileSystem::failWritesAfter, true},
      {"sync", &FaultyFileSystem::failSyncsAfter, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    FaultyFileSystem fs;
    // A limit of 0 makes the chosen call fail from the first time on. The pointer to member lets
    // one loop body cover both writes and syncs.
    fs.*c.limit = 0;
    ScopedFileSystem scoped(fs);
    FileHeap heap;
    ASSERT_EQ(heap.openHeap(kFile, 4, HeapAccess::readWrite), HeapOpen::opened);
    EXPECT_NE(heap.allocate(100), 0);
    EXPECT_FALSE(heap.failed());  // nothing has left the buffer yet
    if (c.sync) {
      // Sync writes out the buffer before it syncs, so either call can make it fail.
      EXPECT_FALSE(heap.sync());
    } else {
      heap.flush();
    }
    EXPECT_TRUE(heap.failed());
    EXPECT_EQ(heap.failure(), EIO);
  }
}

}  // namespace
}  // namespace tolvar
