// The memory account: the program's dynamic data (occurrence lists and their
// cursors, word records, string-pool blocks, the book file list, search-list
// nodes, the editors' buffers and screen images, the notes' lists) is charged
// to an account with a limit, so that running short of memory is real, can be
// reported ("Memory available : ") and can be tested with a small limit. By
// default the limit is the machine's physical memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tolvar {

class MemoryAccount;

// The machine's physical memory in bytes (a large fixed value if unknown).
std::size_t physicalMemory();

// A number of bytes charged to an account and given back when the charge is
// destroyed. Used for objects that are allocated normally but must count
// against the limit (cursors, list nodes). Move-only. An empty charge (the
// account refused) converts to false.
class MemoryCharge {
 public:
  MemoryCharge() = default;
  MemoryCharge(MemoryCharge&& other) noexcept;
  MemoryCharge& operator=(MemoryCharge&& other) noexcept;
  MemoryCharge(const MemoryCharge&) = delete;
  MemoryCharge& operator=(const MemoryCharge&) = delete;
  ~MemoryCharge();

  explicit operator bool() const { return account_ != nullptr; }
  std::size_t size() const { return size_; }
  // Gives the bytes back now; the charge becomes empty.
  void release();

 private:
  friend class MemoryAccount;
  MemoryCharge(MemoryAccount* account, std::size_t size) : account_(account), size_(size) {}
  MemoryAccount* account_ = nullptr;
  std::size_t size_ = 0;
};

// A block of bytes charged to an account; freed and given back when it is
// destroyed. Move-only. An empty block (allocation refused) converts to false;
// a block of 0 bytes is valid and has no data.
class MemoryBlock {
 public:
  MemoryBlock() = default;
  MemoryBlock(MemoryBlock&&) noexcept = default;
  MemoryBlock& operator=(MemoryBlock&&) noexcept = default;

  explicit operator bool() const { return static_cast<bool>(charge_); }
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return charge_.size(); }
  // Frees the block now; it becomes empty.
  void release();

 private:
  friend class MemoryAccount;
  MemoryCharge charge_;
  std::unique_ptr<std::uint8_t[]> bytes_;
};

class MemoryAccount {
 public:
  explicit MemoryAccount(std::size_t limit = physicalMemory());
  MemoryAccount(const MemoryAccount&) = delete;
  MemoryAccount& operator=(const MemoryAccount&) = delete;

  std::size_t limit() const { return limit_; }
  // Changes the limit; bytes already charged stay charged even above it.
  void setLimit(std::size_t limit) { limit_ = limit; }
  std::size_t used() const { return used_; }
  // Bytes that may still be charged (0 when the limit is reached or passed).
  std::size_t available() const { return used_ >= limit_ ? 0 : limit_ - used_; }

  // Charges bytes; an empty charge if they would pass the limit.
  MemoryCharge charge(std::size_t bytes);
  // Allocates and charges bytes (contents undefined); an empty block if they
  // would pass the limit or the system has no memory.
  MemoryBlock allocate(std::size_t bytes);

 private:
  friend class MemoryCharge;
  void giveBack(std::size_t bytes) { used_ -= bytes; }
  std::size_t limit_;
  std::size_t used_ = 0;
};

// The program's account, limited to physicalMemory() unless changed.
MemoryAccount& programMemory();

// Sets an account's limit for the lifetime of the object, then restores it.
class ScopedMemoryLimit {
 public:
  ScopedMemoryLimit(MemoryAccount& account, std::size_t limit);
  ~ScopedMemoryLimit();
  ScopedMemoryLimit(const ScopedMemoryLimit&) = delete;
  ScopedMemoryLimit& operator=(const ScopedMemoryLimit&) = delete;

 private:
  MemoryAccount& account_;
  std::size_t previous_;
};

}  // namespace tolvar
