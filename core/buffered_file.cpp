// BufferedFile: positioned reads and writes through one buffer.
#include "core/buffered_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tolvar {

namespace {

// a + b for file positions, kept inside the 32-bit range.
std::int32_t addClamped(std::int32_t a, std::int64_t b) {
  // The sum is formed in 64 bits and clamped before narrowing, so INT32_MAX + 1 stays INT32_MAX
  // instead of overflowing.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{a} + b, INT32_MIN, INT32_MAX));
}

}  // namespace

// A failure met while closing here can no longer be asked for; a caller that must know calls
// close() or sync() first and then failed().
BufferedFile::~BufferedFile() { close(); }

void BufferedFile::noteFailure() {
  // Keeps the first error only. An errno of 0 is stored as EIO, because 0 in failure_ means that
  // nothing failed.
  if (failure_ == 0) failure_ = errno != 0 ? errno : EIO;
}

void BufferedFile::open(FileHandle handle, std::uint16_t capacity) {
  // At least 1: with a capacity of 0 the loops in read and write would copy nothing and never end.
  capacity_ = std::clamp<std::uint16_t>(capacity, 1, kMaxCapacity);
  buffer_.assign(capacity_, 0);
  bufferStart_ = 0;
  position_ = 0;
  empty_ = true;
  dirty_ = false;
  failure_ = 0;
  unsynced_ = false;
  attach(handle);
}

void BufferedFile::attach(FileHandle handle) {
  handle_ = handle;
  FileSystem& fs = fileSystem();
  std::int64_t size = handle == kNoFile ? -1 : fs.size(handle);
  // No handle, or a query that fails, gives -1, which the clamps below turn into 0.
  std::int64_t pos = handle == kNoFile ? -1 : fs.seek(handle, 0, SeekOrigin::current);
  size_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(size, 0, INT32_MAX));
  osPosition_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(pos, 0, INT32_MAX));
}

void BufferedFile::setCapacity(std::uint16_t capacity) {
  if (buffer_.empty()) return;
  // Must come before the assign, which wipes the old buffer's bytes.
  flush();
  capacity_ = std::clamp<std::uint16_t>(capacity, 1, kMaxCapacity);
  buffer_.assign(capacity_, 0);
  buffer_.shrink_to_fit();
  bufferStart_ = position_;
  empty_ = true;
}

void BufferedFile::fill() {
  // A buffer of 4096 bytes starting at 4096 serves positions 4096 to 8191; position 8192 refills
  // it.
  if (!empty_ && position_ >= bufferStart_ &&
      std::int64_t{position_} < std::int64_t{bufferStart_} + capacity_) {
    return;
  }
  // Before placed is worked out, since writing the old buffer can move osPosition_.
  flush();
  FileSystem& fs = fileSystem();
  bool placed = position_ == osPosition_;
  // A negative position is never sought: nothing is read, and the buffer fills with zeros.
  if (!placed && handle_ != kNoFile && position_ >= 0) {
    std::int64_t r = fs.seek(handle_, std::int64_t{position_} - osPosition_, SeekOrigin::current);
    if (r >= 0) {
      osPosition_ = static_cast<std::int32_t>(std::min<std::int64_t>(r, INT32_MAX));
      placed = osPosition_ == position_;
    } else {
      noteFailure();
    }
  }
  std::size_t got = 0;
  if (placed && handle_ != kNoFile) {
    // A read may deliver less than asked, so it repeats until the buffer is full, the file ends
    // (0) or a call fails.
    while (got < capacity_) {
      long n = fs.read(handle_, buffer_.data() + got, capacity_ - got);
      if (n < 0) noteFailure();
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // After a full buffer this equals the next sequential position, which is why the next fill
    // needs no seek.
    osPosition_ = addClamped(osPosition_, static_cast<std::int64_t>(got));
  }
  // What the file did not deliver reads as 0, so a read past the end or
  // after a failed call never hands out stale bytes.
  std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(got), buffer_.end(), std::uint8_t{0});
  bufferStart_ = position_;
  dirty_ = false;
  empty_ = false;
}

void BufferedFile::flush() {
  if (dirty_ && handle_ != kNoFile) {
    FileSystem& fs = fileSystem();
    bool placed = bufferStart_ == osPosition_;
    if (!placed && bufferStart_ >= 0) {
      // Filling the buffer left the file pointer behind the bytes read, so writing them back
      // usually means stepping back: from 4096 to 0 is a seek of -4096.
      std::int64_t r = fs.seek(handle_, std::int64_t{bufferStart_} - osPosition_, SeekOrigin::current);
      if (r >= 0) {
        osPosition_ = static_cast<std::int32_t>(std::min<std::int64_t>(r, INT32_MAX));
        placed = osPosition_ == bufferStart_;
      } else {
        noteFailure();
      }
    }
    // Written only where it belongs: if the file pointer could not be put at
    // the buffer's start, the bytes are dropped rather than misplaced.
    const std::int64_t valid =
        placed ? std::clamp<std::int64_t>(std::int64_t{size_} - bufferStart_, 0, capacity_) : 0;
    // valid stops at the file's size, so the zeros that pad the buffer are not written: size 5000
    // and start 4096 give 904 bytes. The guard is asked only when there is something to write.
    if (placed && valid > 0 && guard_ &&
        !guard_->beforeWrite(*this, bufferStart_, static_cast<std::int32_t>(valid))) {
      noteFailure();
    } else if (placed) {
      std::size_t done = 0;
      while (done < static_cast<std::size_t>(valid)) {
        long n = fs.write(handle_, buffer_.data() + done, static_cast<std::size_t>(valid) - done);
        if (n <= 0) {
          // A write that takes nothing sets no errno of its own, so it is recorded as a full disk.
          if (n == 0) errno = ENOSPC;
          noteFailure();
          break;
        }
        done += static_cast<std::size_t>(n);
      }
      osPosition_ = addClamped(osPosition_, static_cast<std::int64_t>(done));
    } else {
      noteFailure();
    }
  }
  // Cleared after a failed write too: the bytes are not tried again, and failure_ is what remains
  // to tell of them.
  dirty_ = false;
  bufferStart_ = position_;
  empty_ = true;
}

const std::uint8_t* BufferedFile::refillFor(std::uint16_t count) {
  if (buffer_.empty() || count > capacity_) return nullptr;
  // flush empties the buffer, so fill reads it anew from the position.
  flush();
  // Without the flush, fill could keep a buffer that holds the position but not all the bytes:
  // with 4096 bytes from 0, position 4090 and count 10, only 6 are there.
  fill();
  return buffer_.data();
}

void BufferedFile::read(void* destination, std::uint16_t count) {
  auto* out = static_cast<std::uint8_t*>(destination);
  if (buffer_.empty()) {
    std::memset(out, 0, count);
    return;
  }
  while (count > 0) {
    fill();
    std::size_t offset = static_cast<std::size_t>(position_ - bufferStart_);
    // Copies up to the buffer's end, then goes round to refill: at offset 4000 of 4096, 200 bytes
    // are taken as 96 and 104.
    std::size_t n = std::min<std::size_t>(capacity_ - offset, count);
    std::memcpy(out, buffer_.data() + offset, n);
    out += n;
    position_ = addClamped(position_, static_cast<std::int64_t>(n));
    count = static_cast<std::uint16_t>(count - n);
  }
}

void BufferedFile::write(const void* source, std::uint16_t count) {
  if (buffer_.empty()) return;
  const auto* in = static_cast<const std::uint8_t*>(source);
  while (count > 0) {
    // Loads the surrounding bytes first, because flush writes back from the buffer's start and not
    // just what was changed.
    fill();
    std::size_t offset = static_cast<std::size_t>(position_ - bufferStart_);
    std::size_t n = std::min<std::size_t>(capacity_ - offset, count);
    std::memcpy(buffer_.data() + offset, in, n);
    dirty_ = true;
    // Outlives the flush that clears dirty_, so sync still knows that the system holds bytes to
    // put on the disk.
    unsynced_ = true;
    in += n;
    position_ = addClamped(position_, static_cast<std::int64_t>(n));
    count = static_cast<std::uint16_t>(count - n);
    // flush writes nothing beyond size_, so it must grow before the next pass can flush: 10 bytes
    // at 95 in a file of 100 make it 105.
    if (position_ > size_) size_ = position_;
  }
}

std::uint8_t BufferedFile::readCountedString(char* destination) {
  std::uint8_t length = 0;
  read(&length, 1);
  std::uint8_t kept = std::min(length, kMaxCountedString);
  read(destination, kept);
  // A length of 200 keeps 127 bytes and skips 73, leaving the position at whatever follows the
  // string.
  if (length > kept) seek(length - kept, 1);
  destination[kept] = '\0';
  return kept;
}

bool BufferedFile::sync() {
  if (!buffer_.empty()) flush();
  if (unsynced_ && handle_ != kNoFile && !fileSystem().sync(handle_)) noteFailure();
  unsynced_ = false;
  return !failed();
}

void BufferedFile::abandon() {
  dirty_ = false;
  // The result of the close is not recorded. With the handle and buffer gone, a later close(), as
  // from the destructor, does nothing.
  if (handle_ != kNoFile) fileSystem().close(handle_);
  handle_ = kNoFile;
  buffer_.clear();
  buffer_.shrink_to_fit();
  capacity_ = 0;
  empty_ = true;
}

bool BufferedFile::discard() {
  if (handle_ == kNoFile) return false;
  dirty_ = false;
  empty_ = true;
  bufferStart_ = 0;
  position_ = 0;
  failure_ = 0;
  unsynced_ = false;
  FileSystem& fs = fileSystem();
  // Cleared so that an old errno is not taken for this failure; a file too long for 32 bits fails
  // without one and becomes EIO.
  errno = 0;
  const std::int64_t size = fs.size(handle_);
  const std::int64_t pos = size < 0 ? -1 : fs.seek(handle_, 0, SeekOrigin::current);
  if (size < 0 || pos < 0 || size > INT32_MAX) {
    failure_ = errno != 0 ? errno : EIO;
    return false;
  }
  size_ = static_cast<std::int32_t>(size);
  // The handle need not be at 0, where the logical position now is; the next fill seeks from this
  // value.
  osPosition_ = static_cast<std::int32_t>(std::min<std::int64_t>(pos, INT32_MAX));
  return true;
}

void BufferedFile::close() {
  if (handle_ == kNoFile && buffer_.empty()) return;
  // Needs the handle still open. failure_ is left set, so failed() can be asked after closing.
  if (!buffer_.empty()) flush();
  if (handle_ != kNoFile && !fileSystem().close(handle_)) noteFailure();
  handle_ = kNoFile;
  buffer_.clear();
  buffer_.shrink_to_fit();
  capacity_ = 0;
  empty_ = true;
}

}  // namespace tolvar
