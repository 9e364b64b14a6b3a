// BufferedFile: one buffer in front of an open file, with its own logical
// position, the position the system's file pointer is really at and the
// file's size, so that it calls the system only when it must: sequential
// reading costs one system read per buffer, and the file pointer is moved
// (always relatively) only when it is not already where it is wanted.
//
// The buffer is not aligned: it always starts where the logical position was
// when it was filled. A write into a region that is not buffered first reads
// that region, and a flush writes the whole valid part of the buffer.
// The bookkeeping takes the counts the system calls returned, and the first
// call that failed (a read or seek that gave an error, a write that could not
// hand over all its bytes, a failed sync or close) is remembered with its
// errno, for callers that must know whether their bytes reached the file
// (failed(), failure()). Bytes of the buffer that the file could not deliver
// (beyond its end, or after a failed call) read as 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/byte_order.h"
#include "core/os_file.h"

namespace tolvar {

class BufferedFile;

// Told of every write of a buffer to its file before the write is made, so
// that what the write replaces can be kept first (a journal). A false result
// stops the write, which then counts as a failed call with the errno the
// guard left.
class WriteGuard {
 public:
  virtual ~WriteGuard() = default;
  // The file is about to write length bytes at start.
  virtual bool beforeWrite(const BufferedFile& file, std::int32_t start, std::int32_t length) = 0;
};

class BufferedFile {
 public:
  static constexpr std::uint16_t kMaxCapacity = 32767;
  static constexpr std::uint8_t kMaxCountedString = 127;

  BufferedFile() = default;
  // Closes the file if it is still open (flushing it first).
  ~BufferedFile();
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  // Takes an open handle with a buffer of capacity bytes (clamped to 1 to
  // kMaxCapacity); position 0, buffer empty and clean; then attach(handle).
  void open(FileHandle handle, std::uint16_t capacity);
  // Stores a (newly opened) handle: size becomes the file's length and the
  // system position that of the handle. The buffer is left as it is.
  void attach(FileHandle handle);
  bool isOpen() const { return handle_ != kNoFile; }
  // Gives the open file a buffer of capacity bytes (clamped as by open): what
  // the old one holds unwritten is written first (flush), the logical
  // position stays, and the new buffer is empty. For a long sequential read
  // through a larger buffer than the file's usual one. Nothing when no
  // buffer is open.
  void setCapacity(std::uint16_t capacity);
  // The buffer's size (0 when none is open).
  std::uint16_t capacity() const { return capacity_; }
  FileHandle handle() const { return handle_; }
  // Installs the guard every write of the buffer asks first (not owned; it
  // must outlive its use); nullptr for none. Kept across open and close.
  void setWriteGuard(WriteGuard* guard) { guard_ = guard; }

  // Sets the logical position, no file access. origin 0: offset; 1: position
  // + offset; 2: size - offset (counted backwards from the end).
  void seek(std::int32_t offset, int origin) {
    const std::int64_t p = origin == 1   ? std::int64_t{position_} + offset
                           : origin == 2 ? std::int64_t{size_} - offset
                                         : std::int64_t{offset};
    position_ = static_cast<std::int32_t>(p < INT32_MIN ? INT32_MIN : p > INT32_MAX ? INT32_MAX : p);
  }
  std::int32_t position() const { return position_; }
  // The file's length as this object sees it (it grows when writing past the end).
  std::int32_t fileSize() const { return size_; }

  // Copies count bytes from the logical position and advances it.
  void read(void* destination, std::uint16_t count);
  // Copies count bytes to the logical position, advances it, grows the size.
  void write(const void* source, std::uint16_t count);
  // The count bytes at the logical position, in the buffer, without moving
  // the position: when they are not all buffered, the buffer is written if
  // it holds unwritten bytes and refilled from the position. Bytes the file
  // could not deliver read as 0, as with read. nullptr when count is above
  // the capacity (or no buffer is open). The bytes stay valid until the next
  // call that reads, writes, flushes or closes.
  const std::uint8_t* peek(std::uint16_t count) {
    if (!empty_ && position_ >= bufferStart_ &&
        std::int64_t{position_} + count <= std::int64_t{bufferStart_} + capacity_) {
      return buffer_.data() + (position_ - bufferStart_);
    }
    return refillFor(count);
  }
  // Reads a length byte L and L bytes, and stores them followed by a zero:
  // destination must hold kMaxCountedString + 1 bytes. A length above 127 is
  // outside the format: all L bytes are passed over but only the first 127
  // are kept. Returns the number of bytes kept.
  std::uint8_t readCountedString(char* destination);

  // Writes the buffer if it holds unwritten bytes; the buffer becomes empty.
  void flush();
  // flush, then has the system write the file through to the disk, when
  // anything was written since the last sync (or since open). False when
  // that or any earlier call failed (failed()).
  bool sync();
  // flush, free the buffer, close the handle. Harmless when not open.
  void close();
  // Frees the buffer and closes the handle without writing what the buffer
  // holds: for a file found damaged, whose bytes must stay as they are.
  void abandon();
  // Forgets what the buffer holds without writing it, and the failure
  // remembered, and takes the file's length and the handle's position afresh,
  // keeping the handle open: for a file whose bytes were put back under the
  // buffer (a change undone). False when the length or position could not be
  // had (the failure is then remembered) or no file is open.
  bool discard();

  // The bytes the next flush writes: true, with their place in the file,
  // when the buffer holds unwritten bytes.
  bool pendingWrite(std::int32_t& start, std::int32_t& length) const {
    if (!dirty_ || handle_ == kNoFile) return false;
    start = bufferStart_;
    length =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{size_} - bufferStart_, 0, capacity_));
    return length > 0;
  }

  // True once a system call on the file failed since open (or since
  // clearFailure); failure() is the errno of the first such call.
  bool failed() const { return failure_ != 0; }
  int failure() const { return failure_; }
  void clearFailure() { failure_ = 0; }

 private:
  void fill();
  const std::uint8_t* refillFor(std::uint16_t count);
  void noteFailure();

  FileHandle handle_ = kNoFile;
  std::vector<std::uint8_t> buffer_;
  std::uint16_t capacity_ = 0;
  bool dirty_ = false;
  std::int32_t size_ = 0;
  std::int32_t osPosition_ = 0;
  std::int32_t bufferStart_ = 0;
  std::int32_t position_ = 0;
  bool empty_ = true;
  int failure_ = 0;
  bool unsynced_ = false;
  WriteGuard* guard_ = nullptr;
};

// A little-endian integer of 16 or 32 bits read at the logical position,
// which moves past it (core/byte_order.h has the byte order).
inline std::uint16_t readU16(BufferedFile& f) {
  std::uint8_t b[2];
  f.read(b, 2);
  return loadU16(b);
}

inline std::uint32_t readU32(BufferedFile& f) {
  std::uint8_t b[4];
  f.read(b, 4);
  return loadU32(b);
}

}  // namespace tolvar
