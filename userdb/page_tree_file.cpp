// PageTreeFile: the cached page, the search within a page and down the tree,
// the walk to the next entry, and the insertion and removal that push entries
// into children or neighbours and replace an emptied page by its child.
#include "userdb/page_tree_file.h"

#include <algorithm>
#include <cstring>

namespace tolvar {

PageTreeFile::~PageTreeFile() { (void)closeIndex(); }

bool PageTreeFile::fail() {
  damaged_ = true;
  return false;
}

std::int64_t PageTreeFile::pageLimit() const {
  return heap_ ? std::int64_t{heap_->fileSize()} / (kPageSize + FileHeap::kBlockHeaderSize) + 2 : 0;
}

void PageTreeFile::setCount(std::uint16_t n) {
  storeU16(page_.data(), n);
  clean_ = false;
}
void PageTreeFile::setParent(std::int32_t p) {
  storeU32(page_.data() + 2, static_cast<std::uint32_t>(p));
  clean_ = false;
}
void PageTreeFile::setLeft(std::int32_t p) {
  storeU32(page_.data() + 6, static_cast<std::uint32_t>(p));
  clean_ = false;
}
void PageTreeFile::setRight(std::int32_t p) {
  storeU32(page_.data() + 10, static_cast<std::uint32_t>(p));
  clean_ = false;
}

HeapOpen PageTreeFile::openIndex(const std::string& path, std::uint16_t entrySize, EntryCompare compare,
                                 HeapAccess access) {
  closeIndex();
  entrySize_ = std::clamp<std::uint16_t>(entrySize, 1, kLargestEntry);
  maxEntries_ = static_cast<std::uint16_t>(kLargestEntry / entrySize_);
  compare_ = compare;
  damaged_ = false;
  clean_ = true;
  index_ = 0;
  pagePos_ = 0;
  page_.fill(0);
  auto heap = std::make_unique<FileHeap>();
  HeapOpen opened = heap->openHeap(path, kReserveSize, access);
  if (opened != HeapOpen::opened) return opened;
  heap_ = std::move(heap);
  std::uint8_t bytes[kReserveSize] = {};
  if (heap_->isNew()) {
    root_ = newPage(0);
    storeU32(bytes, static_cast<std::uint32_t>(root_));
    heap_->seekReserve();
    heap_->write(bytes, kReserveSize);
  } else {
    heap_->seekReserve();
    heap_->read(bytes, kReserveSize);
    root_ = static_cast<std::int32_t>(loadU32(bytes));
  }
  // pagePos_ is 0 and never a page, so this reads the root.
  if (root_ == 0 || !loadPage(root_) || parent() != 0) damaged_ = true;
  return HeapOpen::opened;
}

int PageTreeFile::closeIndex() {
  if (!heap_) return 0;
  if (damaged()) {
    heap_->abandon();
  } else {
    writePage();
    std::uint8_t bytes[kReserveSize];
    storeU32(bytes, static_cast<std::uint32_t>(root_));
    heap_->seekReserve();
    heap_->write(bytes, kReserveSize);
    heap_->closeHeap();
  }
  const int failure = heap_->failure();
  heap_.reset();
  return failure;
}

bool PageTreeFile::reload() {
  if (!heap_) return false;
  damaged_ = false;
  clean_ = true;
  index_ = 0;
  pagePos_ = 0;
  page_.fill(0);
  if (!heap_->reload()) return false;
  std::uint8_t bytes[kReserveSize] = {};
  heap_->seekReserve();
  heap_->read(bytes, kReserveSize);
  root_ = static_cast<std::int32_t>(loadU32(bytes));
  if (root_ == 0 || !loadPage(root_) || parent() != 0) damaged_ = true;
  return !damaged() && !heap_->failed();
}

void PageTreeFile::writeBack() {
  if (!heap_ || damaged()) return;
  writePage();
  heap_->flush();
}

bool PageTreeFile::sync() {
  if (!heap_ || damaged()) return false;
  writePage();
  return heap_->sync();
}

bool PageTreeFile::loadPage(std::int32_t position) {
  if (damaged()) return false;
  if (position == pagePos_) return true;
  writePage();
  // A page is the data of a whole record of at least a page's size.
  if (heap_->recordSize(position) < kPageSize) return fail();
  heap_->seek(position, 0);
  heap_->read(page_.data(), kPageSize);
  pagePos_ = position;
  clean_ = true;
  if (count() > maxEntries_) return fail();
  return true;
}

void PageTreeFile::writePage() {
  if (!clean_ && !damaged()) {
    heap_->seek(pagePos_, 0);
    heap_->write(page_.data(), kPageSize);
  }
  clean_ = true;
}

std::int32_t PageTreeFile::newPage(std::int32_t parentPosition) {
  std::int32_t position = heap_->allocate(kPageSize);
  if (position == 0) {
    damaged_ = true;
    return 0;
  }
  std::uint8_t header[kPageHeaderSize] = {};
  storeU32(header + 2, static_cast<std::uint32_t>(parentPosition));
  heap_->seek(position, 0);
  heap_->write(header, kPageHeaderSize);
  return position;
}

std::int32_t PageTreeFile::searchPage(const std::uint8_t* key, unsigned& status) {
  const int n = count();
  status = 0;
  index_ = 0;
  if (n == 0) return 0;
  int c = compare_(key, entryAt(0));
  if (c < 0) {
    status = kBefore;
    return 0;
  }
  if (c == 0) {
    int equal = 1;
    while (equal < n && compare_(key, entryAt(equal)) == 0) ++equal;
    status = kBefore | (equal == n ? kAfter : 0);
    return equal;
  }
  int c2 = compare_(key, entryAt(n - 1));
  if (c2 > 0) {
    index_ = static_cast<std::uint16_t>(n);
    status = kAfter;
    return 0;
  }
  if (c2 == 0) {
    // Entry 0 orders before key, so the run of equal entries ends above it.
    int i = n - 2;
    while (i >= 1 && compare_(key, entryAt(i)) == 0) --i;
    index_ = static_cast<std::uint16_t>(i + 1);
    status = kAfter;
    return n - 1 - i;
  }
  // Key lies inside the page: walk down to the first entry below it.
  int i = n - 2;
  int equal = 0;
  while (i >= 0) {
    int ci = compare_(key, entryAt(i));
    if (ci > 0) break;
    if (ci == 0) ++equal;
    --i;
  }
  index_ = static_cast<std::uint16_t>(i + 1);
  return equal;
}

std::int32_t PageTreeFile::searchFrom(std::int32_t position, const std::uint8_t* key, std::int64_t depth) {
  if (depth > pageLimit()) return fail();
  std::int32_t page = position;
  std::int32_t found = 0;
  unsigned status = 0;
  for (std::int64_t steps = 0; page != 0; ++steps) {
    if (steps > pageLimit() || !loadPage(page)) return fail();
    found = searchPage(key, status);
    if (found > 0 || status == 0) break;
    page = (status & kBefore) ? left() : right();
  }
  if (found == 0 || status == 0) return found;
  // The equal entries reach an edge of the page: more of them may stand in
  // the subtrees beyond that edge.
  std::uint16_t saved = index_;
  const std::int32_t leftChild = left(), rightChild = right();
  if (status & kAfter) {
    found += searchFrom(rightChild, key, depth + 1);
    if (!loadPage(page)) return 0;
  }
  if (status & kBefore) {
    std::int32_t more = searchFrom(leftChild, key, depth + 1);
    if (damaged()) return 0;
    if (more > 0) {
      found += more;
      page = pagePos_;
      saved = index_;
    }
  }
  if (!loadPage(page)) return 0;
  index_ = saved;
  return found;
}

std::int32_t PageTreeFile::find(const std::uint8_t* key) {
  if (!heap_ || damaged()) return 0;
  std::int32_t found = searchFrom(root_, key, 0);
  return damaged() ? 0 : found;
}

bool PageTreeFile::loadLeftmost() {
  for (std::int64_t steps = 0; left() != 0; ++steps) {
    if (steps > pageLimit() || !loadPage(left())) return fail();
  }
  return true;
}

bool PageTreeFile::loadRightmost() {
  for (std::int64_t steps = 0; right() != 0; ++steps) {
    if (steps > pageLimit() || !loadPage(right())) return fail();
  }
  return true;
}

bool PageTreeFile::next() {
  if (!heap_ || damaged()) return false;
  ++index_;
  if (index_ < count()) return true;
  index_ = 0;
  if (right() != 0) {
    if (!loadPage(right())) return false;
    return loadLeftmost();
  }
  for (std::int64_t steps = 0;; ++steps) {
    if (pagePos_ == root_) return false;
    std::int32_t from = pagePos_;
    if (steps > pageLimit() || parent() == 0 || !loadPage(parent())) return fail();
    if (left() == from) return true;
  }
}

bool PageTreeFile::insert(const std::uint8_t* entry) {
  if (!heap_ || damaged()) return false;
  find(entry);
  return !damaged() && insertAtCursor(entry);
}

bool PageTreeFile::insertAtCursor(const std::uint8_t* entry) {
  // Each round either frees a place in the cached page or moves the cursor
  // to a page with room; a file that keeps it going is damaged.
  for (std::int64_t rounds = 0; count() >= maxEntries_; ++rounds) {
    if (rounds > pageLimit() || !makeRoom()) return fail();
  }
  const std::uint16_t n = count();
  if (index_ > n) return fail();
  std::memmove(entryAt(index_ + 1u), entryAt(index_), static_cast<std::size_t>(n - index_) * entrySize_);
  std::memcpy(entryAt(index_), entry, entrySize_);
  setCount(static_cast<std::uint16_t>(n + 1));
  return true;
}

bool PageTreeFile::makeRoom() {
  const unsigned m = maxEntries_;
  const unsigned third = m / 3, moveRight = (m - third) / 2, half = m / 2;
  // This call's own copy of the full page: a nested overflow in a neighbour
  // must not overwrite it.
  const Page whole = page_;
  auto copied = [&](unsigned i) { return whole.data() + kPageHeaderSize + std::size_t{i} * entrySize_; };
  const std::int32_t p = pagePos_;
  const unsigned s = index_;
  const std::int32_t leftChild = left(), rightChild = right();

  if (leftChild == 0) {
    // The first half goes into a new left child.
    std::int32_t l = newPage(p);
    if (l == 0) return false;
    setLeft(l);
    std::memmove(entryAt(0), entryAt(half), std::size_t{m - half} * entrySize_);
    setCount(static_cast<std::uint16_t>(m - half));
    if (!loadPage(l)) return false;
    std::memcpy(entryAt(0), copied(0), std::size_t{half} * entrySize_);
    setCount(static_cast<std::uint16_t>(half));
    if (s < half) {
      index_ = static_cast<std::uint16_t>(s);
    } else {
      if (!loadPage(p)) return false;
      index_ = static_cast<std::uint16_t>(s - half);
    }
    return true;
  }

  if (rightChild == 0) {
    // The last half goes into a new right child.
    std::int32_t r = newPage(p);
    if (r == 0) return false;
    setRight(r);
    setCount(static_cast<std::uint16_t>(m - half));
    if (!loadPage(r)) return false;
    std::memcpy(entryAt(0), copied(m - half), std::size_t{half} * entrySize_);
    setCount(static_cast<std::uint16_t>(half));
    if (s < m - half) {
      if (!loadPage(p)) return false;
      index_ = static_cast<std::uint16_t>(s);
    } else {
      index_ = static_cast<std::uint16_t>(s - (m - half));
    }
    return true;
  }

  // Both children: the last moveRight entries go to the front of the
  // successor page S, inserted one by one at a cursor set once at (S, 0),
  // the last entry first, so that they end up in order even when S
  // overflows in turn.
  if (!loadPage(rightChild) || !loadLeftmost()) return false;
  index_ = 0;
  for (unsigned i = m; i-- > m - moveRight;) {
    if (!insertAtCursor(copied(i))) return false;
  }
  // Up to a third go to the end of the predecessor page D.
  if (!loadPage(leftChild) || !loadRightmost()) return false;
  const std::int32_t d = pagePos_;
  const unsigned t = std::min(third, m - count());
  std::memcpy(entryAt(count()), copied(0), std::size_t{t} * entrySize_);
  setCount(static_cast<std::uint16_t>(count() + t));
  const unsigned dCount = count();
  // P keeps the middle.
  if (!loadPage(p)) return false;
  std::memmove(entryAt(0), entryAt(t), std::size_t{m - t - moveRight} * entrySize_);
  setCount(static_cast<std::uint16_t>(m - t - moveRight));
  if (s < t) {
    if (!loadPage(d)) return false;
    index_ = static_cast<std::uint16_t>(dCount - (t - s));
  } else if (s < m - moveRight) {
    index_ = static_cast<std::uint16_t>(s - t);
  } else {
    index_ = static_cast<std::uint16_t>(count() - 1);
    for (unsigned k = 0; k < s + 1 - (m - moveRight); ++k) {
      if (!next()) return fail();
    }
  }
  return true;
}

bool PageTreeFile::pullUp(std::int32_t child) {
  const std::int32_t p = pagePos_;
  if (heap_->recordSize(child) < kPageSize || child == p) return fail();
  Page taken;
  heap_->seek(child, 0);
  heap_->read(taken.data(), kPageSize);
  if (loadU16(taken.data()) > maxEntries_ || !heap_->release(child)) return fail();
  const std::int32_t keptParent = parent();
  page_ = taken;
  setParent(keptParent);
  for (std::int32_t grandchild : {left(), right()}) {
    if (grandchild == 0) continue;
    if (!loadPage(grandchild)) return false;
    setParent(p);
    if (!loadPage(p)) return false;
  }
  return true;
}

bool PageTreeFile::remove() {
  if (!heap_ || damaged()) return false;
  const std::int32_t p = pagePos_;
  const std::uint16_t s = index_;
  const std::uint16_t n = count();
  if (s >= n) return false;
  setCount(static_cast<std::uint16_t>(n - 1));
  if (n - 1 > 0) {
    if (s < n - 1) {
      std::memmove(entryAt(s), entryAt(s + 1u), static_cast<std::size_t>(n - 1 - s) * entrySize_);
    } else {
      index_ = static_cast<std::uint16_t>(s - 1);
      next();
    }
    return !damaged();
  }
  index_ = 0;
  const std::int32_t leftChild = left(), rightChild = right();
  if (rightChild != 0 && leftChild == 0) {
    if (!pullUp(rightChild) || !loadLeftmost()) return false;
    index_ = 0;
  } else if (rightChild != 0) {
    // Both children: the right child takes P's place and the left subtree
    // hangs under the leftmost page M of the right subtree.
    if (!pullUp(rightChild) || !loadLeftmost()) return false;
    const std::int32_t m = pagePos_;
    setLeft(leftChild);
    if (!loadPage(leftChild)) return false;
    setParent(m);
    if (!loadPage(m)) return false;
    index_ = 0;
  } else if (leftChild != 0) {
    if (!pullUp(leftChild)) return false;
    index_ = static_cast<std::uint16_t>(count() - 1);
    next();
  } else if (p != root_) {
    const std::int32_t q = parent();
    if (q == 0 || !loadPage(q)) return fail();
    if (left() == p) {
      setLeft(0);
      index_ = 0;
    } else if (right() == p) {
      setRight(0);
      index_ = static_cast<std::uint16_t>(count() - 1);
      next();
    } else {
      return fail();
    }
    if (!heap_->release(p)) return fail();
  }
  return !damaged();
}

}  // namespace tolvar
