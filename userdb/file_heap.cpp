// FileHeap: opening and initialising the file, first-fit allocation over the
// free chain, and release at the chain's end, every walk bounded by the file.
#include "userdb/file_heap.h"

#include <cerrno>
#include <cstring>

#include "core/notice.h"
#include "core/os_file.h"

namespace tolvar {

namespace {

// The most blocks a file of size bytes can hold, plus the head: a bound on
// every walk of the free chain, so that a chain that loops ends.
std::int64_t chainLimit(std::int32_t size) { return std::int64_t{size} / FileHeap::kBlockHeaderSize + 2; }

}  // namespace

FileHandle FileHeap::openFile(const std::string& path, HeapAccess access) {
  FileSystem& fs = fileSystem();
  if (access == HeapAccess::readOnly) return fs.open(path, kOpenRead);
  // An existing file is used as it is, also through a link (the notes may be
  // kept elsewhere on purpose); a missing one is created where the name
  // stands, never through a link. A name taken in between (another program
  // creating the file) is opened as existing; one that is still missing then
  // is a link to nothing, reported as ELOOP.
  for (int attempt = 0; attempt < 2; ++attempt) {
    errno = 0;
    const FileHandle existing = fs.open(path, kOpenRead | kOpenWrite);
    if (existing != kNoFile || errno != ENOENT) return existing;
    errno = 0;
    const FileHandle created =
        fs.open(path, kOpenRead | kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow);
    if (created != kNoFile || errno != EEXIST) return created;
  }
  errno = ELOOP;
  return kNoFile;
}

HeapOpen FileHeap::openHeap(const std::string& path, std::uint32_t reserveSize, HeapAccess access) {
  isNew_ = false;
  damaged_ = false;
  openError_ = 0;
  FileSystem& fs = fileSystem();
  FileHandle handle = openFile(path, access);
  if (handle == kNoFile) {
    openError_ = errno;
    if (access == HeapAccess::readOnly && openError_ == ENOENT) return HeapOpen::missing;
    if (access == HeapAccess::readWrite) {
      if (openError_ == ELOOP) {
        const std::size_t slash = path.rfind('/');
        notice().message("Not created: " + path.substr(slash == std::string::npos ? 0 : slash + 1) +
                         " is a link to a missing file");
      } else {
        notice().message("Fatal error: workfile not created");
      }
    }
    return HeapOpen::notCreated;
  }
  if (!fs.lock(handle, access == HeapAccess::readWrite ? LockKind::exclusive : LockKind::shared)) {
    openError_ = errno;
    fs.close(handle);
    return openError_ == EWOULDBLOCK ? HeapOpen::inUse : HeapOpen::notCreated;
  }
  open(handle, kBufferSize);
  isNew_ = fileSize() == 0;
  // An empty file holds nothing yet (it was created and never written): to a
  // reader it is as good as missing.
  if (isNew_ && access == HeapAccess::readOnly) {
    close();
    return HeapOpen::missing;
  }
  if (isNew_ && access == HeapAccess::readWrite) {
    const std::uint8_t head[kBlockHeaderSize] = {};
    seek(0, 0);
    write(head, sizeof head);
    if (allocate(static_cast<std::int32_t>(reserveSize)) != kReservePosition) {
      notice().message("Internal Error : FileHeap FixedReserve");
      return HeapOpen::badReserve;
    }
  }
  return HeapOpen::opened;
}

bool FileHeap::readBlockHeader(std::int32_t position, std::int32_t& dataSize, std::int32_t& nextFree) {
  dataSize = 0;
  nextFree = 0;
  if (position < 0 || std::int64_t{position} + kBlockHeaderSize > fileSize()) return false;
  seek(position, 0);
  dataSize = static_cast<std::int32_t>(readU32(*this));
  nextFree = static_cast<std::int32_t>(readU32(*this));
  return dataSize >= 0 && std::int64_t{position} + kBlockHeaderSize + dataSize <= fileSize();
}

std::int32_t FileHeap::recordSize(std::int32_t position) {
  std::int32_t size = 0, next = 0;
  if (position < 2 * kBlockHeaderSize || !readBlockHeader(position - kBlockHeaderSize, size, next)) return -1;
  return size;
}

std::int32_t FileHeap::allocate(std::int32_t size) {
  if (damaged_ || !isOpen() || size < 0) return 0;
  std::int32_t previous = -1;
  std::int32_t node = 0;
  std::int32_t available = 0, next = 0;
  for (std::int64_t steps = 0;; ++steps) {
    // The head (position 0) is a block header of size 0; any other node must
    // be a whole block after the head.
    if (steps > chainLimit(fileSize()) || (node != 0 && node < kBlockHeaderSize) ||
        !readBlockHeader(node, available, next)) {
      damaged_ = true;
      return 0;
    }
    if (next == 0) break;
    if (node != 0 && available >= size) {
      // First fit. A remainder that can hold a block header and at least one
      // byte becomes a free block of its own in the block's place in the chain.
      std::int64_t remainder = std::int64_t{available} - size - kBlockHeaderSize;
      std::int32_t successor = next;
      if (remainder > 0) {
        std::int32_t rest = node + kBlockHeaderSize + size;
        std::uint8_t header[kBlockHeaderSize];
        storeU32(header, static_cast<std::uint32_t>(size));
        seek(node, 0);
        write(header, 4);
        storeU32(header, static_cast<std::uint32_t>(remainder));
        storeU32(header + 4, static_cast<std::uint32_t>(next));
        seek(rest, 0);
        write(header, sizeof header);
        successor = rest;
      }
      std::uint8_t link[4];
      storeU32(link, static_cast<std::uint32_t>(successor));
      seek(previous + 4, 0);
      write(link, 4);
      return node + kBlockHeaderSize;
    }
    previous = node;
    node = next;
  }
  // Nothing but (at most) the chain's last block would serve: a new block at
  // the end of the file.
  const std::int32_t end = fileSize();
  if (std::int64_t{end} + kBlockHeaderSize + size > INT32_MAX) return 0;
  std::uint8_t chunk[512] = {};
  storeU32(chunk, static_cast<std::uint32_t>(size));
  seek(end, 0);
  write(chunk, 4);
  std::int64_t zeros = std::int64_t{size} + 4;
  while (zeros > 0) {
    std::uint16_t n = static_cast<std::uint16_t>(zeros < 512 ? zeros : 512);
    std::memset(chunk, 0, n);
    write(chunk, n);
    zeros -= n;
  }
  return end + kBlockHeaderSize;
}

bool FileHeap::release(std::int32_t position) {
  if (damaged_ || !isOpen()) return false;
  const std::int32_t block = position - kBlockHeaderSize;
  std::int32_t size = 0, next = 0;
  if (block < kBlockHeaderSize || !readBlockHeader(block, size, next)) {
    damaged_ = true;
    return false;
  }
  std::int32_t node = 0;
  for (std::int64_t steps = 0;; ++steps) {
    // A block already in the chain cannot be released again: that would tie
    // the chain into a loop.
    if (steps > chainLimit(fileSize()) || (node != 0 && node < kBlockHeaderSize) || node == block ||
        !readBlockHeader(node, size, next)) {
      damaged_ = true;
      return false;
    }
    if (next == 0) break;
    node = next;
  }
  std::uint8_t link[4];
  storeU32(link, static_cast<std::uint32_t>(block));
  seek(node + 4, 0);
  write(link, 4);
  storeU32(link, 0);
  seek(position - 4, 0);
  write(link, 4);
  return true;
}

}  // namespace tolvar
