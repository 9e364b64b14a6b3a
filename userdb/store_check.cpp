// The heap and index-tree walks of the database checker.
#include "userdb/store_check.h"

#include <algorithm>
#include <array>
#include <set>

namespace tolvar {

// The binary search needs records in ascending order, which checkHeap gives by collecting them in
// file order. Positions are those of a record's data, just past its block header, and the position
// of a freed block is not found.
bool HeapMap::isRecord(std::int32_t position) const {
  return std::binary_search(records.begin(), records.end(), position);
}

bool checkHeap(FileHeap& heap, HeapMap& map, std::string& problem) {
  map.records.clear();
  map.freeRecords.clear();
  const std::int32_t size = heap.fileSize();
  std::int32_t headSize = 0, firstFree = 0;
  if (size < 2 * FileHeap::kBlockHeaderSize || !heap.readBlockHeader(0, headSize, firstFree) ||
      headSize != 0) {
    problem = "the file is too short or its head is not a free-chain head";
    return false;
  }
  std::vector<std::int32_t> blocks;
  for (std::int32_t p = FileHeap::kBlockHeaderSize; p < size;) {
    std::int32_t dataSize = 0, next = 0;
    if (!heap.readBlockHeader(p, dataSize, next)) {
      problem = "the block at " + std::to_string(p) + " runs past the end of the file";
      return false;
    }
    blocks.push_back(p);
    // In a new index file of 540 bytes the blocks stand at 8 and 20: 8 + 8 + 4 = 20, then 20 + 8 +
    // 512 = 540, where the loop ends.
    p += FileHeap::kBlockHeaderSize + dataSize;
  }
  std::set<std::int32_t> free;
  std::int32_t node = firstFree;
  while (node != 0) {
    if (!std::binary_search(blocks.begin(), blocks.end(), node)) {
      problem = "the free chain leads to " + std::to_string(node) + ", which is not a block";
      return false;
    }
    // The set also ends the walk on a damaged file: without it a chain that loops would be
    // followed for ever.
    if (!free.insert(node).second) {
      problem = "the free chain comes back to the block at " + std::to_string(node);
      return false;
    }
    std::int32_t dataSize = 0;
    heap.readBlockHeader(node, dataSize, node);
  }
  // Chain links name block headers while the map holds data positions, hence the added header
  // size. Going through blocks in file order leaves both lists ascending.
  for (std::int32_t b : blocks) {
    (free.count(b) ? map.freeRecords : map.records).push_back(b + FileHeap::kBlockHeaderSize);
  }
  if (heap.failed()) {
    problem = "the file could not be read";
    return false;
  }
  return true;
}

namespace {

struct TreeWalk {
  PageTreeFile& index;
  const HeapMap& map;
  const std::function<void(const std::uint8_t*)>& visit;
  std::string& problem;
  std::set<std::int32_t> seen;
  std::vector<std::uint8_t> previous;
  bool havePrevious = false;

  bool fail(std::int32_t page, const std::string& what) {
    problem = "the index page at " + std::to_string(page) + " " + what;
    return false;
  }

  // In-order walk of the subtree at page; the pending right subtrees are kept
  // on an explicit stack, so a tree of any depth is walked without recursion.
  bool walk(std::int32_t root) {
    struct Frame {
      std::int32_t page;
      std::int32_t parent;
      bool entriesDone;
    };
    std::vector<Frame> stack;
    std::array<std::uint8_t, PageTreeFile::kPageSize> bytes{};
    FileHeap& heap = index.heap();
    const std::uint16_t size = index.entrySize();
    // Descend along left children, pushing each page; then take the page,
    // its entries, and go on with its right child.
    auto descend = [&](std::int32_t page, std::int32_t parent) -> bool {
      while (page != 0) {
        // A page may enter once in the whole walk, so a link back to an ancestor, or a child
        // shared by two pages, stops here and the descent ends.
        if (!seen.insert(page).second) return fail(page, "is reached twice");
        if (!map.isRecord(page) || heap.recordSize(page) < PageTreeFile::kPageSize) {
          return fail(page, "is not an allocated record of a page's size");
        }
        stack.push_back({page, parent, false});
        heap.seek(page, 0);
        heap.read(bytes.data(), PageTreeFile::kPageHeaderSize);
        std::int32_t pageParent = static_cast<std::int32_t>(loadU32(bytes.data() + 2));
        if (pageParent != parent) return fail(page, "names the wrong parent");
        parent = page;
        page = static_cast<std::int32_t>(loadU32(bytes.data() + 6));
      }
      return true;
    };
    if (!descend(root, 0)) return false;
    while (!stack.empty()) {
      // The page on top has no left subtree still to visit, as its left children were pushed above
      // it. With root A, its children B and C, and D as the right child of B, the pages are taken
      // in the order B, D, A, C.
      Frame frame = stack.back();
      stack.pop_back();
      heap.seek(frame.page, 0);
      heap.read(bytes.data(), PageTreeFile::kPageSize);
      const std::uint16_t count = loadU16(bytes.data());
      // This bound comes before the entries are touched: 62 entries of 8 bytes end at 14 + 496 =
      // 510, inside the 512-byte buffer.
      if (count > index.maxEntries()) return fail(frame.page, "holds more entries than fit");
      if (count == 0 && frame.page != root) return fail(frame.page, "is empty but not the root");
      // A search never goes past an empty page, so an empty root hides its
      // children's entries.
      if (count == 0 && (loadU32(bytes.data() + 6) != 0 || loadU32(bytes.data() + 10) != 0)) {
        return fail(frame.page, "is empty but has a child");
      }
      for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = bytes.data() + PageTreeFile::kPageHeaderSize + std::size_t{i} * size;
        // previous carries over from page to page, so this one comparison covers the order inside
        // a page and that between a page and its subtrees. Equal entries pass.
        if (havePrevious && index.compare()(entry, previous.data()) < 0) {
          return fail(frame.page, "holds an entry that orders before the one preceding it");
        }
        previous.assign(entry, entry + size);
        havePrevious = true;
        visit(entry);
      }
      if (!descend(static_cast<std::int32_t>(loadU32(bytes.data() + 10)), frame.page)) return false;
    }
    return true;
  }
};

}  // namespace

bool checkTree(PageTreeFile& index, const HeapMap& map,
               const std::function<void(const std::uint8_t* entry)>& visit, std::string& problem) {
  if (!index.isOpen()) {
    problem = "the index is not open";
    return false;
  }
  // The walk reads through the heap and not from the index's cached page, so changes held only in
  // that page would otherwise be missed.
  index.placeCachedPage();
  TreeWalk walk{index, map, visit, problem, {}, {}, false};
  if (!walk.walk(index.root())) return false;
  if (index.heap().failed()) {
    problem = "the file could not be read";
    return false;
  }
  return true;
}

}  // namespace tolvar
