// PageTreeFile: the bytes of a new index, the overflows of a full page into
// new children and into its neighbours, runs of equal entries across pages,
// removal that frees pages, and a model-based run of random operations on
// 8-byte and 45-byte entries, checked against an ordered model after every
// step.
#include "userdb/page_tree_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/byte_order.h"
#include "tests/fixtures/fixtures.h"
#include "userdb/store_check.h"

namespace tolvar {
namespace {

using testing::readFile;
using testing::TempFolder;

const std::string kFile = "index.dat";
constexpr std::int32_t kRoot = 28;

using Entry = std::vector<std::uint8_t>;

// 8-byte entries: a key of three bytes, big-endian at 1..3 so that memcmp
// orders it as a number, and a serial number in bytes 4..7 and 0 that tells
// equal-keyed entries apart.
int compareKey(const std::uint8_t* key, const std::uint8_t* entry) {
  return std::memcmp(key + 1, entry + 1, 3);
}

void makeKeyed(std::uint8_t* out, std::uint32_t key, std::uint32_t serial) {
  out[0] = static_cast<std::uint8_t>(0x80 | (serial >> 24));
  out[1] = static_cast<std::uint8_t>(key >> 16);
  out[2] = static_cast<std::uint8_t>(key >> 8);
  out[3] = static_cast<std::uint8_t>(key);
  storeU32(out + 4, serial);
}

Entry keyed(std::uint32_t key, std::uint32_t serial = 0) {
  Entry e(8);
  makeKeyed(e.data(), key, serial);
  return e;
}

std::uint32_t keyOf(const std::uint8_t* e) {
  return std::uint32_t{e[1]} << 16 | std::uint32_t{e[2]} << 8 | e[3];
}

// 45-byte entries: zero-terminated text at 5, compared byte by byte as
// unsigned; the serial number in bytes 0..3 and in the bytes after the text.
constexpr std::uint16_t kTextSize = 45;
constexpr int kTextAt = 5;

int compareText(const std::uint8_t* key, const std::uint8_t* entry) {
  for (int i = kTextAt; i < kTextSize; ++i) {
    if (key[i] != entry[i]) return key[i] < entry[i] ? -1 : 1;
    if (key[i] == 0) return 0;
  }
  return 0;
}

Entry text(const std::string& s, std::uint32_t serial = 0) {
  Entry e(kTextSize, static_cast<std::uint8_t>(serial * 7 + 1));
  storeU32(e.data(), serial);
  e[4] = 0xFF;
  std::memcpy(e.data() + kTextAt, s.c_str(), s.size() + 1);
  return e;
}

// The text of a number: its base-8 digits written with letters of both
// cases, digits and bytes above 127, so that texts of different lengths
// share prefixes.
void makeText(std::uint8_t* out, std::uint32_t key, std::uint32_t serial) {
  static const char kDigits[] = "AZaz0~\xC3\xE9";
  std::string s;
  for (std::uint32_t k = key + 1; k != 0; k /= 8) s.insert(s.begin(), kDigits[k % 8]);
  Entry e = text(s, serial);
  std::memcpy(out, e.data(), e.size());
}

struct PageView {
  std::uint16_t count;
  std::int32_t parent, left, right;
  std::vector<std::uint32_t> keys;
};

// A page of an index of 8-byte entries, read from the file's bytes.
PageView pageAt(const std::vector<std::uint8_t>& file, std::int32_t position) {
  const std::uint8_t* p = file.data() + position;
  PageView v{loadU16(p),
             static_cast<std::int32_t>(loadU32(p + 2)),
             static_cast<std::int32_t>(loadU32(p + 6)),
             static_cast<std::int32_t>(loadU32(p + 10)),
             {}};
  for (int i = 0; i < v.count; ++i) v.keys.push_back(keyOf(p + PageTreeFile::kPageHeaderSize + 8 * i));
  return v;
}

// Runs both checkers; the entries of the tree in order.
std::vector<Entry> checkedEntries(PageTreeFile& index, HeapMap& map) {
  std::vector<Entry> entries;
  std::string problem;
  EXPECT_TRUE(checkHeap(index.heap(), map, problem)) << problem;
  const std::uint16_t size = index.entrySize();
  EXPECT_TRUE(checkTree(
      index, map, [&](const std::uint8_t* e) { entries.emplace_back(e, e + size); }, problem))
      << problem;
  return entries;
}

std::vector<std::uint32_t> checkedKeys(PageTreeFile& index) {
  HeapMap map;
  std::vector<std::uint32_t> keys;
  for (const Entry& e : checkedEntries(index, map)) keys.push_back(keyOf(e.data()));
  return keys;
}

std::vector<std::uint32_t> concat(std::initializer_list<const PageView*> pages) {
  std::vector<std::uint32_t> keys;
  for (const PageView* p : pages) keys.insert(keys.end(), p->keys.begin(), p->keys.end());
  return keys;
}

TEST(PageTreeFileTest, NewIndexIsHeadReserveAndEmptyRoot) {
  TempFolder folder;
  PageTreeFile index;
  ASSERT_EQ(index.openIndex(kFile, 8, compareKey, HeapAccess::readWrite), HeapOpen::opened);
  EXPECT_EQ(index.root(), kRoot);
  EXPECT_EQ(index.maxEntries(), 62);
  index.closeIndex();
  std::vector<std::uint8_t> expected(540, 0);
  expected[8] = 4;
  expected[16] = kRoot;
  storeU32(expected.data() + 20, 512);
  EXPECT_EQ(readFile(kFile), expected);
  ASSERT_EQ(index.openIndex(kFile, kTextSize, compareText, HeapAccess::readWrite), HeapOpen::opened);
  EXPECT_EQ(index.maxEntries(), 11);
  EXPECT_FALSE(index.damaged());
  EXPECT_EQ(index.find(text("a").data()), 0);
  index.closeIndex();
  EXPECT_EQ(readFile(kFile), expected);
}

TEST(PageTreeFileTest, FullRootOverflowsIntoChildrenThenIntoNeighbours) {
  TempFolder folder;
  PageTreeFile index;
  ASSERT_EQ(index.openIndex(kFile, 8, compareKey, HeapAccess::readWrite), HeapOpen::opened);
  std::vector<std::uint32_t> all;
  auto add = [&](std::uint32_t key) {
    all.insert(std::upper_bound(all.begin(), all.end(), key), key);
    return index.insert(keyed(key).data());
  };
  auto file = [&] {
    index.writeBack();
    return readFile(kFile);
  };
  // Keys in the root's range, one in each gap between its entries, until it
  // holds 62.
  auto fillRoot = [&] {
    for (int pass = 0; pass < 3; ++pass) {
      const std::vector<std::uint32_t> keys = pageAt(file(), kRoot).keys;
      std::size_t missing = 62 - keys.size();
      for (std::size_t i = 0; i + 1 < keys.size() && missing > 0; ++i, --missing) {
        if (!add((keys[i] + keys[i + 1]) / 2)) return false;
      }
      if (missing == 0) return pageAt(file(), kRoot).count == 62;
    }
    return false;
  };
  // A key between the root's entries 30 and 31: the cursor at place 31.
  auto middleOfRoot = [&] {
    const std::vector<std::uint32_t> keys = pageAt(file(), kRoot).keys;
    return (keys[30] + keys[31]) / 2;
  };

  for (std::uint32_t i = 0; i < 62; ++i) ASSERT_TRUE(add(i << 12));
  ASSERT_TRUE(add(1u << 20));
  PageView root = pageAt(file(), kRoot), left = pageAt(file(), root.left);
  EXPECT_EQ(root.count, 32);
  EXPECT_EQ(root.right, 0);
  EXPECT_EQ(left.count, 31);
  EXPECT_EQ(left.parent, kRoot);
  EXPECT_EQ(concat({&left, &root}), all);

  for (std::uint32_t i = 1; i <= 31; ++i) ASSERT_TRUE(add((1u << 20) + (i << 12)));
  root = pageAt(file(), kRoot);
  PageView right = pageAt(file(), root.right);
  EXPECT_EQ(root.count, 31);
  EXPECT_EQ(right.count, 32);
  EXPECT_EQ(right.parent, kRoot);
  EXPECT_EQ(pageAt(file(), root.left).count, 31);
  EXPECT_EQ(concat({&left, &root, &right}), all);

  // Both children: 21 to the front of the successor, 20 to the end of the
  // predecessor, the new entry stays in the root.
  ASSERT_TRUE(fillRoot());
  ASSERT_TRUE(add(middleOfRoot()));
  root = pageAt(file(), kRoot);
  left = pageAt(file(), root.left);
  right = pageAt(file(), root.right);
  EXPECT_EQ(left.count, 31 + 20);
  EXPECT_EQ(root.count, 62 - 20 - 21 + 1);
  EXPECT_EQ(right.count, 32 + 21);
  EXPECT_EQ(concat({&left, &root, &right}), all);

  // Now only 11 fit in the predecessor, and the successor overflows in turn:
  // it hands its first 31 to a new left child, which takes the rest.
  ASSERT_TRUE(fillRoot());
  ASSERT_TRUE(add(middleOfRoot()));
  root = pageAt(file(), kRoot);
  left = pageAt(file(), root.left);
  right = pageAt(file(), root.right);
  const PageView rightLeft = pageAt(file(), right.left);
  EXPECT_EQ(left.count, 62);
  EXPECT_EQ(root.count, 62 - 11 - 21 + 1);
  EXPECT_EQ(right.count, 31);
  EXPECT_EQ(rightLeft.count, 31 + 12);
  EXPECT_EQ(rightLeft.parent, root.right);
  EXPECT_EQ(left.left | left.right | right.right | rightLeft.left | rightLeft.right, 0);
  EXPECT_EQ(concat({&left, &root, &rightLeft, &right}), all);
  EXPECT_EQ(checkedKeys(index), all);
}

TEST(PageTreeFileTest, EqualEntriesAcrossPagesAreFoundFromTheNewest) {
  TempFolder folder;
  PageTreeFile index;
  ASSERT_EQ(index.openIndex(kFile, 8, compareKey, HeapAccess::readWrite), HeapOpen::opened);
  std::vector<std::uint32_t> others;
  for (std::uint32_t k = 0; k < 200; ++k) {
    if (k != 100) others.push_back(k);
  }
  std::shuffle(others.begin(), others.end(), std::mt19937(7));
  for (std::uint32_t serial = 0; serial < 100; ++serial) {
    ASSERT_TRUE(index.insert(keyed(100, serial).data()));
    ASSERT_TRUE(index.insert(keyed(others[2 * serial]).data()));
    if (2 * serial + 1 < others.size()) {
      ASSERT_TRUE(index.insert(keyed(others[2 * serial + 1]).data()));
    }
  }
  EXPECT_EQ(checkedKeys(index).size(), 299u);

  ASSERT_EQ(index.find(keyed(100).data()), 100);
  for (std::uint32_t serial = 100; serial-- > 0;) {
    ASSERT_EQ(Entry(index.current(), index.current() + 8), keyed(100, serial));
    ASSERT_TRUE(index.next());
  }
  EXPECT_EQ(keyOf(index.current()), 101u);
}

TEST(PageTreeFileTest, RemovingTheLastEntryOfAChildFreesItsPage) {
  struct Case {
    const char* what;
    std::uint32_t inserted;  // keys 0 .. inserted-1, ascending
    std::uint32_t firstRemoved, lastRemoved;
    std::size_t link;  // of the child in the root's page header
  };
  const Case cases[] = {
      {"left child", 63, 0, 30, 6},
      {"right child", 94, 62, 93, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    PageTreeFile index;
    ASSERT_EQ(index.openIndex(kFile, 8, compareKey, HeapAccess::readWrite), HeapOpen::opened);
    for (std::uint32_t k = 0; k < c.inserted; ++k) ASSERT_TRUE(index.insert(keyed(k).data()));
    index.writeBack();
    const std::int32_t child = static_cast<std::int32_t>(loadU32(readFile(kFile).data() + kRoot + c.link));
    ASSERT_NE(child, 0);
    for (std::uint32_t k = c.firstRemoved; k <= c.lastRemoved; ++k) {
      ASSERT_EQ(index.find(keyed(k).data()), 1);
      ASSERT_TRUE(index.remove());
    }
    if (c.link == 6) {
      EXPECT_EQ(keyOf(index.current()), c.lastRemoved + 1);  // the following entry
    }
    HeapMap map;
    const std::vector<Entry> rest = checkedEntries(index, map);
    EXPECT_EQ(rest.size(), c.inserted - (c.lastRemoved - c.firstRemoved + 1));
    EXPECT_EQ(map.freeRecords, std::vector<std::int32_t>{child});
    index.writeBack();
    EXPECT_EQ(loadU32(readFile(kFile).data() + kRoot + c.link), 0u);

    for (const Entry& e : rest) {
      ASSERT_EQ(index.find(e.data()), 1);
      ASSERT_TRUE(index.remove());
    }
    EXPECT_EQ(index.find(keyed(0).data()), 0);
    EXPECT_FALSE(index.remove());
    EXPECT_TRUE(checkedEntries(index, map).empty());
    index.writeBack();
    const PageView root = pageAt(readFile(kFile), kRoot);
    EXPECT_EQ(root.count | root.left | root.right, 0);
  }
}

TEST(PageTreeFileTest, TextEntriesOrderByUnsignedBytes) {
  TempFolder folder;
  PageTreeFile index;
  ASSERT_EQ(index.openIndex(kFile, kTextSize, compareText, HeapAccess::readWrite), HeapOpen::opened);
  const std::vector<std::string> ordered = {"A",  "Aaron", "Abel", "Zion", "a",
                                            "aa", "abel",  "b",    "zion", "\xC3\xA9t"};
  std::vector<std::string> shuffled;
  for (int copy = 0; copy < 3; ++copy) shuffled.insert(shuffled.end(), ordered.begin(), ordered.end());
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  for (const std::string& s : shuffled) ASSERT_TRUE(index.insert(text(s).data()));

  HeapMap map;
  std::vector<std::string> seen;
  for (const Entry& e : checkedEntries(index, map)) {
    seen.emplace_back(reinterpret_cast<const char*>(e.data() + kTextAt));
  }
  std::vector<std::string> expected;
  for (const std::string& s : ordered) expected.insert(expected.end(), 3, s);
  EXPECT_EQ(seen, expected);
  EXPECT_GT(map.records.size(), 3u);  // several pages
  for (const std::string& s : ordered) EXPECT_EQ(index.find(text(s).data()), 3) << s;
  EXPECT_EQ(index.find(text("Ab").data()), 0);
}

// The model-based run: random inserts (with many equal keys), finds, walks,
// removes and reopenings, on an index and on a sorted vector in which a new
// entry goes before the entries equal to it; after every step the checkers
// walk the files and the tree's entries must be the model's, in its order.
struct Layout {
  const char* name;
  std::uint16_t entrySize;
  EntryCompare compare;
  void (*make)(std::uint8_t* out, std::uint32_t key, std::uint32_t serial);
  int scale;  // percent of the 8-byte run's step counts
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

const Layout kLayouts[] = {
    {"keyed8", 8, compareKey, makeKeyed, 100},
    {"text45", kTextSize, compareText, makeText, 40},
};

class PageTreeModel {
 public:
  PageTreeModel(const Layout& layout, std::uint32_t seed) : layout_(layout), random_(seed) {}

  ::testing::AssertionResult open() {
    if (index_.openIndex(kFile, layout_.entrySize, layout_.compare, HeapAccess::readWrite) !=
        HeapOpen::opened) {
      return ::testing::AssertionFailure() << "the index did not open";
    }
    return check();
  }

  // One random step; insertPercent of the steps insert (with keys below
  // keySpace), the rest find, walk, remove and now and then reopen.
  ::testing::AssertionResult step(int insertPercent, std::uint32_t keySpace) {
    const int roll = pick(100);
    if (roll < insertPercent || model_.empty()) return insert(pick(keySpace));
    const int other = pick(100);
    if (other < 2) {
      index_.closeIndex();
      return open();
    }
    if (other < 20) return find(pick(keySpace));
    if (other < 40) return walk();
    return remove();
  }

  ::testing::AssertionResult insert(std::uint32_t key) {
    Entry e(layout_.entrySize);
    layout_.make(e.data(), key, serial_++);
    if (!index_.insert(e.data())) return ::testing::AssertionFailure() << "insert failed";
    model_.insert(model_.begin() + static_cast<std::ptrdiff_t>(firstNotBefore(e)), e);
    return check();
  }

  ::testing::AssertionResult find(std::uint32_t key) {
    Entry e(layout_.entrySize);
    layout_.make(e.data(), key, 0);
    const std::size_t first = firstNotBefore(e);
    std::size_t end = first;
    while (end < model_.size() && layout_.compare(e.data(), model_[end].data()) == 0) ++end;
    const std::int32_t count = index_.find(e.data());
    if (count != static_cast<std::int32_t>(end - first)) {
      return ::testing::AssertionFailure() << "find counted " << count << ", the model " << end - first;
    }
    if (count > 0 && !atCursor(first)) {
      return ::testing::AssertionFailure() << "find left the cursor elsewhere";
    }
    return check();
  }

  // From the first of a model entry's equals, next over a stretch.
  ::testing::AssertionResult walk() {
    const std::size_t first = firstNotBefore(model_[pick(model_.size())]);
    if (index_.find(model_[first].data()) <= 0) return ::testing::AssertionFailure() << "walk: find gave 0";
    const std::size_t steps = pick(150);
    for (std::size_t i = first + 1; i <= first + steps; ++i) {
      const bool moved = index_.next();
      if (i == model_.size()) {
        if (moved) return ::testing::AssertionFailure() << "next went past the last entry";
        break;
      }
      if (!moved || !atCursor(i)) {
        return ::testing::AssertionFailure() << "next " << i - first << " went astray";
      }
    }
    return check();
  }

  // A model entry found, stepped to among its equals, and removed; the
  // cursor then stands on the entry that followed it, unless the removal
  // emptied a page whose only child, a left one, has a right child.
  ::testing::AssertionResult remove() {
    const std::size_t target = pick(model_.size());
    const std::size_t first = firstNotBefore(model_[target]);
    if (index_.find(model_[target].data()) <= 0) {
      return ::testing::AssertionFailure() << "remove: find gave 0";
    }
    for (std::size_t i = first; i < target; ++i) index_.next();
    if (!atCursor(target)) return ::testing::AssertionFailure() << "remove: not at the entry";
    const bool cursorMayStray = emptiesPageOverLeftChildWithRightChild(model_[target]);
    if (!index_.remove()) return ::testing::AssertionFailure() << "remove failed";
    model_.erase(model_.begin() + static_cast<std::ptrdiff_t>(target));
    if (!cursorMayStray && target < model_.size() && !atCursor(target)) {
      return ::testing::AssertionFailure() << "remove left the cursor off the following entry";
    }
    return check();
  }

  std::size_t size() const { return model_.size(); }
  int maxDepth() const { return maxDepth_; }

 private:
  std::uint32_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random_);
  }

  // Where a new entry goes: before the first entry it does not order after.
  std::size_t firstNotBefore(const Entry& e) const {
    auto at = std::lower_bound(model_.begin(), model_.end(), e, [&](const Entry& a, const Entry& b) {
      return layout_.compare(a.data(), b.data()) < 0;
    });
    return static_cast<std::size_t>(at - model_.begin());
  }

  bool atCursor(std::size_t i) const {
    return std::memcmp(index_.current(), model_[i].data(), layout_.entrySize) == 0;
  }

  // Both walks and the entries against the model; every eighth time also
  // that every record but the reserve is a page of the tree.
  ::testing::AssertionResult check() {
    if (index_.damaged()) return ::testing::AssertionFailure() << "the index is damaged";
    HeapMap map;
    std::string problem;
    if (!checkHeap(index_.heap(), map, problem)) return ::testing::AssertionFailure() << problem;
    std::size_t n = 0;
    bool same = true;
    const std::uint16_t size = layout_.entrySize;
    const bool walked = checkTree(
        index_, map,
        [&](const std::uint8_t* e) {
          same = same && n < model_.size() && std::memcmp(e, model_[n].data(), size) == 0;
          ++n;
        },
        problem);
    if (!walked) return ::testing::AssertionFailure() << problem;
    if (!same || n != model_.size()) {
      return ::testing::AssertionFailure()
             << "the tree's " << n << " entries differ from the model's " << model_.size();
    }
    // A page lost to the tree stays lost, so counting now and then finds it.
    if (++checks_ % 8 != 0) return ::testing::AssertionSuccess();
    const std::size_t pages = countPages();
    if (pages + 1 != map.records.size()) {
      return ::testing::AssertionFailure()
             << pages << " pages in the tree but " << map.records.size() << " records in the file";
    }
    return ::testing::AssertionSuccess();
  }

  struct Header {
    std::uint16_t count;
    std::int32_t left, right;
  };
  Header headerAt(std::int32_t page, std::uint8_t* bytes, std::uint16_t size) {
    index_.heap().seek(page, 0);
    index_.heap().read(bytes, size);
    return {loadU16(bytes), static_cast<std::int32_t>(loadU32(bytes + 6)),
            static_cast<std::int32_t>(loadU32(bytes + 10))};
  }

  // Whether entry is the only one of its page, which has a left child but no
  // right one, and that left child has a right child.
  bool emptiesPageOverLeftChildWithRightChild(const Entry& entry) {
    index_.writeBack();
    std::vector<std::int32_t> pending = {index_.root()};
    std::uint8_t bytes[PageTreeFile::kPageSize];
    while (!pending.empty()) {
      const std::int32_t page = pending.back();
      pending.pop_back();
      const Header h = headerAt(page, bytes, PageTreeFile::kPageSize);
      for (int i = 0; i < h.count; ++i) {
        if (std::memcmp(bytes + PageTreeFile::kPageHeaderSize + i * layout_.entrySize, entry.data(),
                        layout_.entrySize) == 0) {
          return h.count == 1 && h.left != 0 && h.right == 0 &&
                 headerAt(h.left, bytes, PageTreeFile::kPageHeaderSize).right != 0;
        }
      }
      for (std::int32_t child : {h.left, h.right}) {
        if (child != 0) pending.push_back(child);
      }
    }
    return false;
  }

  // The pages of the tree, and the deepest level seen so far.
  std::size_t countPages() {
    FileHeap& heap = index_.heap();
    std::vector<std::pair<std::int32_t, int>> pending = {{index_.root(), 1}};
    std::size_t pages = 0;
    std::uint8_t header[PageTreeFile::kPageHeaderSize];
    while (!pending.empty()) {
      auto [page, depth] = pending.back();
      pending.pop_back();
      ++pages;
      maxDepth_ = std::max(maxDepth_, depth);
      heap.seek(page, 0);
      heap.read(header, sizeof header);
      for (std::size_t link : {6, 10}) {
        if (std::int32_t child = static_cast<std::int32_t>(loadU32(header + link))) {
          pending.push_back({child, depth + 1});
        }
      }
    }
    return pages;
  }

  const Layout& layout_;
  std::mt19937 random_;
  PageTreeFile index_;
  std::vector<Entry> model_;
  std::uint32_t serial_ = 0;
  std::uint32_t checks_ = 0;
  int maxDepth_ = 0;
};

class PageTreeModelTest : public ::testing::TestWithParam<std::tuple<Layout, std::uint32_t>> {};

TEST_P(PageTreeModelTest, RandomOperationsKeepTheModelsOrder) {
  const auto& [layout, seed] = GetParam();
  TempFolder folder;
  PageTreeModel model(layout, seed);
  ASSERT_TRUE(model.open());
  auto steps = [scale = layout.scale](int count) { return count * scale / 100; };
  struct Phase {
    const char* what;
    int steps;
    int insertPercent;
    std::uint32_t keySpace;
  };
  for (int round = 0; round < 2; ++round) {
    const Phase phases[] = {
        {"few keys", steps(900), 75, 24},
        {"many keys", steps(900), 65, 1u << 20},
        {"mixed", steps(600), 50, 200},
    };
    for (const Phase& phase : phases) {
      for (int i = 0; i < phase.steps; ++i) {
        ASSERT_TRUE(model.step(phase.insertPercent, phase.keySpace))
            << phase.what << ", round " << round << ", step " << i << ", " << model.size() << " entries";
      }
    }
    // Ascending and descending runs, which grow the tree deep at its edges.
    for (int i = 0; i < steps(200); ++i) {
      ASSERT_TRUE(model.insert((1u << 22) + static_cast<std::uint32_t>(i))) << "ascending, step " << i;
      ASSERT_TRUE(model.insert((1u << 21) - static_cast<std::uint32_t>(i))) << "descending, step " << i;
    }
    for (int i = 0; model.size() > 0; ++i) {
      ASSERT_TRUE(model.step(0, 1u << 20)) << "draining, round " << round << ", step " << i;
    }
  }
  EXPECT_GE(model.maxDepth(), 6);
}

INSTANTIATE_TEST_SUITE_P(Seeds, PageTreeModelTest,
                         ::testing::Combine(::testing::ValuesIn(kLayouts), ::testing::Values(1u, 29u, 2024u)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_seed" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace tolvar
