// The memory account: charges, blocks and the program's account.
#include "core/memory.h"

#include <unistd.h>

#include <new>

namespace tolvar {

std::size_t physicalMemory() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::size_t{1} << 32;
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
}

// The source is emptied, so the bytes are given back once, by the new owner.
MemoryCharge::MemoryCharge(MemoryCharge&& other) noexcept : account_(other.account_), size_(other.size_) {
  other.account_ = nullptr;
  other.size_ = 0;
}

MemoryCharge& MemoryCharge::operator=(MemoryCharge&& other) noexcept {
  if (this != &other) {
    // This charge's own bytes go back first; without the check above, a self-move would lose the
    // charge.
    release();
    account_ = other.account_;
    size_ = other.size_;
    other.account_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

MemoryCharge::~MemoryCharge() { release(); }

void MemoryCharge::release() {
  if (account_) account_->giveBack(size_);
  account_ = nullptr;
  size_ = 0;
}

void MemoryBlock::release() {
  bytes_.reset();
  charge_.release();
}

MemoryAccount::MemoryAccount(std::size_t limit) : limit_(limit) {}

MemoryCharge MemoryAccount::charge(std::size_t bytes) {
  // Compared with what is left, as a sum with used_ could wrap. With limit 100 and 90 used, 10
  // bytes pass and 11 do not.
  if (bytes > available()) return {};
  used_ += bytes;
  return MemoryCharge(this, bytes);
}

MemoryBlock MemoryAccount::allocate(std::size_t bytes) {
  MemoryBlock block;
  MemoryCharge c = charge(bytes);
  if (!c) return block;
  if (bytes > 0) {
    block.bytes_.reset(new (std::nothrow) std::uint8_t[bytes]);
    // The local charge gives its bytes back on this return, so a failed allocation leaves used_ as
    // it was.
    if (!block.bytes_) return block;
  }
  block.charge_ = std::move(c);
  return block;
}

MemoryAccount& programMemory() {
  static MemoryAccount account;
  return account;
}

ScopedMemoryLimit::ScopedMemoryLimit(MemoryAccount& account, std::size_t limit)
    : account_(account), previous_(account.limit()) {
  account.setLimit(limit);
}

// Nested limits on one account must end in reverse order, or an outdated limit is put back.
ScopedMemoryLimit::~ScopedMemoryLimit() { account_.setLimit(previous_); }

}  // namespace tolvar
