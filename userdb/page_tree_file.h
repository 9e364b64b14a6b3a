// PageTreeFile: a keyed index of fixed-size entries in a FileHeap file. The
// entries stand in ascending order of a comparison routine given at opening,
// equal entries side by side; one cursor finds the first of a run of equal
// entries (with their number), steps to the next entry in order, inserts
// before the entries equal to a new one, and removes the entry it stands on.
//
// The index is a tree of 512-byte pages, each the data of one heap record,
// but not a balanced B-tree: a page holds a sorted run of entries and has at
// most a left child (whose subtree orders before the page's first entry) and
// a right child (after its last). A full page pushes entries into new child
// pages or into its neighbours in key order; a page that empties is replaced
// by a child. One page is held in memory and written back when another is
// loaded. The page layout and the order of entries are what other readers of
// these files see, so the algorithms below are kept exactly as they are.
//
// Index file: a FileHeap with a 4-byte reserve (file offset 16) holding the
// root page's position, little-endian; the root never moves. A page:
//
//   offset  size             field
//   0       2                count: entries in the page, 0 to maxEntries
//   2       4                parent page's position, 0 for the root
//   6       4                left child page's position, 0 if none
//   10      4                right child page's position, 0 if none
//   14      count*entrySize  the entries, ascending
//   ...     rest of 512      unused (zero in a page taken from the end of
//                            the file, stale bytes in a reused one)
//
// maxEntries = 498 / entrySize: 62 for 8-byte entries, 11 for 45-byte ones.
//
// Worked example: a new index file is 540 bytes: the heap's eight-byte head,
// the reserve block (size 4, next 0) with the root's position 28 at offset 16,
// then the root page's block (size 512, next 0) at 20 and the 512 bytes of
// the root page at 28, all zero (no entries, no parent, no children).
//
// Nothing read from the file is trusted: a page position that is not a whole
// record of at least 512 bytes, a count above maxEntries, or a walk that goes
// on longer than the file has pages marks the index damaged; it then stops
// changing anything and never writes its cached page back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "userdb/file_heap.h"

namespace tolvar {

// The order of an index: negative, 0 or positive as key orders before, equal
// to or after entry. Called with the key searched for first.
using EntryCompare = int (*)(const std::uint8_t* key, const std::uint8_t* entry);

class PageTreeFile {
 public:
  static constexpr std::uint16_t kPageSize = 512;
  static constexpr std::uint16_t kPageHeaderSize = 14;
  static constexpr std::uint32_t kReserveSize = 4;
  static constexpr std::uint16_t kLargestEntry = kPageSize - kPageHeaderSize;

  PageTreeFile() = default;
  PageTreeFile(const PageTreeFile&) = delete;
  PageTreeFile& operator=(const PageTreeFile&) = delete;
  ~PageTreeFile();

  // Opens (or, for readWrite, creates) the index file: a new file gets an
  // empty root page whose position goes into the reserve; an existing one
  // gives the root from its reserve. The root page is loaded. entrySize is 1
  // to kLargestEntry. Any result but HeapOpen::opened leaves the index
  // closed; an existing file whose root is not a page is opened but damaged().
  HeapOpen openIndex(const std::string& path, std::uint16_t entrySize, EntryCompare compare,
                     HeapAccess access);
  // Writes the cached page and the root's position back and closes the file;
  // a damaged index is closed without writing anything. The errno of the
  // first call on the file that failed, 0 when none did (or none was open).
  int closeIndex();
  bool isOpen() const { return heap_ != nullptr; }

  // The number of entries equal to key. With a count above 0 the cursor
  // stands on the first of them in order; with 0, where key would be
  // inserted (possibly just after a page's last entry).
  std::int32_t find(const std::uint8_t* key);
  // The entry at the cursor, inside the cached page: valid until the next
  // operation on the index. A cursor past a page's last entry shows the
  // bytes after it.
  const std::uint8_t* current() const { return entryAt(index_); }
  // The cursor stands on an entry (not after a page's last one, and not in
  // an empty root page).
  bool onEntry() const { return heap_ != nullptr && index_ < count(); }
  // Moves the cursor to the next entry in order; false (the cursor then at
  // place 0 of the root page) when there is none.
  bool next();
  // Inserts entry before the entries equal to it. False when the index is
  // damaged or the file could give no page.
  bool insert(const std::uint8_t* entry);
  // Removes the entry at the cursor, which then stands on the entry that
  // followed it (except after emptying a page that has only a left child,
  // whose own left child has a right child). False when the cursor is not on
  // an entry or the index is damaged.
  bool remove();

  // Writes the cached page back and flushes the file's buffer (no sync).
  void writeBack();
  // Writes the cached page into the file's buffer only: reads of the heap
  // then see it, and no byte reaches the file yet.
  void placeCachedPage() {
    if (heap_) writePage();
  }
  // writeBack, then has the system write the file through to the disk;
  // false when that or any earlier call on the file failed.
  bool sync();
  // Forgets the cached page and the buffer without writing them and reads the
  // root afresh through the open handle, as openIndex does: for a file whose
  // bytes were put back under it (a change undone). False when the file
  // could not be had or its root is not a page (then damaged()).
  bool reload();
  // Marks the index damaged (a caller found its entries inconsistent): from
  // now on nothing is written to it.
  void markDamaged() { damaged_ = true; }

  bool damaged() const { return damaged_ || (heap_ && heap_->damaged()); }
  std::uint16_t entrySize() const { return entrySize_; }
  std::uint16_t maxEntries() const { return maxEntries_; }
  EntryCompare compare() const { return compare_; }
  std::int32_t root() const { return root_; }
  // The heap file underneath, for the checker's walk (after placeCachedPage).
  FileHeap& heap() { return *heap_; }

 private:
  // Entry bits of searchPage's status.
  static constexpr unsigned kBefore = 1;  // equal keys may also lie in the left subtree
  static constexpr unsigned kAfter = 2;   // ... and in the right subtree

  using Page = std::array<std::uint8_t, kPageSize>;

  std::uint16_t count() const { return loadU16(page_.data()); }
  std::int32_t parent() const { return static_cast<std::int32_t>(loadU32(page_.data() + 2)); }
  std::int32_t left() const { return static_cast<std::int32_t>(loadU32(page_.data() + 6)); }
  std::int32_t right() const { return static_cast<std::int32_t>(loadU32(page_.data() + 10)); }
  void setCount(std::uint16_t n);
  void setParent(std::int32_t p);
  void setLeft(std::int32_t p);
  void setRight(std::int32_t p);
  const std::uint8_t* entryAt(std::uint32_t i) const {
    return page_.data() + kPageHeaderSize + std::size_t{i} * entrySize_;
  }
  std::uint8_t* entryAt(std::uint32_t i) {
    return page_.data() + kPageHeaderSize + std::size_t{i} * entrySize_;
  }

  bool loadPage(std::int32_t position);
  void writePage();
  std::int32_t newPage(std::int32_t parentPosition);
  std::int32_t searchPage(const std::uint8_t* key, unsigned& status);
  std::int32_t searchFrom(std::int32_t position, const std::uint8_t* key, std::int64_t depth);
  bool insertAtCursor(const std::uint8_t* entry);
  bool makeRoom();
  bool pullUp(std::int32_t child);
  bool loadLeftmost();
  bool loadRightmost();
  // The most pages the file can hold: a bound on every walk and descent.
  std::int64_t pageLimit() const;
  bool fail();

  std::unique_ptr<FileHeap> heap_;
  std::uint16_t maxEntries_ = 0;
  std::uint16_t entrySize_ = 0;
  EntryCompare compare_ = nullptr;
  std::int32_t root_ = 0;
  Page page_{};
  bool clean_ = true;
  std::int32_t pagePos_ = 0;
  std::uint16_t index_ = 0;
  bool damaged_ = false;
};

}  // namespace tolvar
