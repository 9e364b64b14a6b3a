// The word table filled lazily (WordTable::openLazily) and its companion
// bible.ofs: the same records and the same neighbours as the whole table,
// the companion taken only when it matches, the fall back to the walk,
// damaged files, and the memory account.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "core/concordance.h"
#include "core/word_offsets.h"
#include "core/word_table.h"
#include "search/occurrences.h"
#include "tests/core/raw_index.h"
#include "tests/fixtures/fixtures.h"

namespace tolvar {
namespace {

using testing::buildDataSet;
using testing::DamagedIndex;
using testing::damagedIndexes;
using testing::FatalTrap;
using testing::FaultyFileSystem;
using testing::kDamageBooks;
using testing::kDamageWords;
using testing::rawIndex;
using testing::RawWord;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

using Bytes = std::vector<std::uint8_t>;

// Verse lines with count distinct words ("wa", "wb", ...), 400 to a verse.
std::vector<std::string> wordLines(int count) {
  std::vector<std::string> lines;
  int verse = 0;
  for (int i = 0; i < count; i += 400) {
    std::string line = "Gen 1:" + std::to_string(++verse);
    for (int j = i; j < std::min(count, i + 400); ++j) {
      std::string w;
      for (int n = j; n > 0 || w.empty(); n /= 26) w.push_back(static_cast<char>('a' + n % 26));
      line += " w" + w;
    }
    lines.push_back(line);
  }
  return lines;
}

// The whole of a file of the current folder, or nullptr when it is missing.
std::unique_ptr<FileBytes> whole(const char* name) {
  const FileHandle handle = fileSystem().open(name, kOpenRead);
  if (handle == kNoFile) return nullptr;
  OpenFile file(handle);
  return loadWholeFile(handle, kMaxConcordanceBytes);
}

// The table of the current folder's bible.ind filled lazily, with its
// bible.ofs when withCompanion is set.
void openLazy(WordTable& table, bool withCompanion) {
  table.openLazily(whole(kConcordanceName), withCompanion ? whole(kWordOffsetsName) : nullptr);
}

// companion made to pass every check that does not look at the entries, for
// the bible.ind bytes given: their size and head checksum, and its own
// checksum.
Bytes forged(Bytes companion, const Bytes& index) {
  sealWordOffsets(companion, index.data(), index.size());
  return companion;
}

// Expects the lazy table to give what the whole one gives: for each key the
// same neighbour (asked first, while few records are made), then every
// record with the same text, frequency and data offset at the same index.
void expectSameTable(WordTable& full, WordTable& lazy, const std::vector<std::string>& keys,
                     const std::string& what) {
  ASSERT_EQ(lazy.count(), full.count()) << what;
  ASSERT_EQ(lazy.bookCount(), full.bookCount()) << what;
  for (int book = 1; book <= full.bookCount(); ++book)
    EXPECT_STREQ(lazy.bookFileName(book), full.bookFileName(book)) << what;
  for (const std::string& key : keys) {
    const WordRecord* got = lazy.findNearest(key);
    const WordRecord* want = full.findNearest(key);
    ASSERT_NE(got, nullptr) << what << " " << key;
    EXPECT_EQ(lazy.indexOf(got), full.indexOf(want)) << what << ": \"" << key << "\"";
    EXPECT_EQ(got->view(), want->view()) << what << ": \"" << key << "\"";
  }
  EXPECT_EQ(lazy.indexOf(lazy.clampRecord(-3)), 0u) << what;
  EXPECT_EQ(lazy.indexOf(lazy.clampRecord(full.count() + 3)), full.count() - 1) << what;
  for (std::uint32_t i = 0; i < full.count(); ++i) {
    const WordRecord* a = full.recordAt(i);
    const WordRecord* b = lazy.recordAt(i);
    ASSERT_EQ(b->view(), a->view()) << what << " " << i;
    ASSERT_EQ(b->text[b->length], '\0') << what << " " << i;
    ASSERT_EQ(b->frequency, a->frequency) << what << " " << i;
    ASSERT_EQ(b->fileOffset, a->fileOffset) << what << " " << i;
    ASSERT_EQ(lazy.indexOf(b), i) << what;
    ASSERT_EQ(lazy.recordAt(i), b) << what << ": a record made once stays where it is";
  }
  EXPECT_EQ(lazy.recordAt(full.count()), nullptr) << what;
}

// Every word of the table (in both cases), and words it lacks: before the
// first, between each pair, after the last, empty.
std::vector<std::string> keysOf(WordTable& full) {
  std::vector<std::string> keys = {"", "a", "w", "WA'", "zzzz", "wzzzzzz", "~"};
  for (std::uint32_t i = 0; i < full.count(); ++i) {
    std::string text(full.recordAt(i)->view());
    keys.push_back(text);
    keys.push_back(text + "'");  // between this word and the next
    std::transform(text.begin(), text.end(), text.begin(), ::toupper);
    keys.push_back(text);
  }
  return keys;
}

class LazyVocabulary : public ::testing::Test {
 protected:
  TempFolder folder;
  FatalTrap trap;
  MemoryAccount account;
};

TEST_F(LazyVocabulary, GivesTheRecordsAndNeighboursOfTheWholeTable) {
  // Sizes at which the binary search ends one record off (powers of two and
  // one less), a size that is not, and more words than a record chunk holds.
  for (int size : {1, 2, 3, 4, 7, 8, 9, 16, 63, 64, 65, 700}) {
    TempFolder sub;
    ASSERT_TRUE(buildDataSet(wordLines(size)));
    Concordance full(account);
    full.startUp();
    const std::vector<std::string> keys = keysOf(full.words());
    for (bool withCompanion : {true, false}) {
      const std::string what = "size " + std::to_string(size) + (withCompanion ? " with" : " without");
      WordTable lazy(account);
      openLazy(lazy, withCompanion);
      EXPECT_TRUE(lazy.lazy());
      EXPECT_EQ(lazy.usesCompanion(), withCompanion) << what;
      expectSameTable(full.words(), lazy, keys, what);
    }
  }
}

TEST_F(LazyVocabulary, TheCompanionOfTheHeadersExampleIsItsBytes) {
  const Bytes index = rawIndex({"b01", "b02"}, {{"god", 1, {0x40, 0x81}}, {"in", 1, {0x40, 0x81}}});
  Bytes companion;
  ASSERT_TRUE(makeWordOffsets(index.data(), index.size(), companion));
  const Bytes expected = {0x54, 0x56, 0x4f, 0x31, 0x23, 0x00, 0x00, 0x00, 0xbc, 0xb5, 0xae, 0x0d, 0x63, 0x82,
                          0x19, 0x7d, 0x02, 0x00, 0x00, 0x00, 0x0e, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x00,
                          0x23, 0x00, 0x00, 0x00, 0xe3, 0x8e, 0x17, 0xbc, 0x7b, 0x82, 0x12, 0x4e};
  EXPECT_EQ(companion, expected);
  EXPECT_FALSE(makeWordOffsets(index.data(), index.size() - 1, companion));
  EXPECT_TRUE(companion.empty());
}

// A companion that does not match is passed over, silently, for the walk,
// and the table is the same.
TEST_F(LazyVocabulary, OnlyAMatchingCompanionIsUsed) {
  ASSERT_TRUE(buildDataSet(wordLines(50), "other"));
  const Bytes stale = readFile("other/bible.ofs");
  ASSERT_TRUE(buildDataSet(wordLines(49)));
  const Bytes good = readFile(kWordOffsetsName);
  const Bytes index = readFile(kConcordanceName);
  Concordance full(account);
  full.startUp();
  const std::vector<std::string> keys = keysOf(full.words());
  struct Variant {
    std::string what;
    Bytes bytes;
  };
  std::vector<Variant> variants = {
      {"of another data set", stale},
      {"of another data set, made to match its size and head", forged(stale, index)},
      {"empty", {}},
      {"one byte longer", good},
      {"of an older bible.ind in the folder", {}},
  };
  variants[3].bytes.push_back(0);
  for (std::size_t n :
       {std::size_t{4}, kWordOffsetsHeader, good.size() / 2, good.size() - 8, good.size() - 1})
    variants.push_back({"cut to " + std::to_string(n) + " bytes", Bytes(good.begin(), good.begin() + n)});
  for (std::size_t bit = 0; bit < 8 * good.size(); ++bit) {
    Bytes flipped = good;
    flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    variants.push_back({"bit " + std::to_string(bit) + " flipped", std::move(flipped)});
  }
  {
    // The same words rebuilt in the same folder: the other set of book names.
    TempFolder older;
    ASSERT_TRUE(buildDataSet(wordLines(49)));
    ASSERT_TRUE(buildDataSet(wordLines(49)));
    EXPECT_EQ(readFile(kConcordanceName).size(), index.size());
    variants[4].bytes = readFile(kWordOffsetsName);
  }
  for (const Variant& v : variants) {
    writeFile(kWordOffsetsName, v.bytes);
    WordTable lazy(account);
    openLazy(lazy, true);
    EXPECT_FALSE(lazy.usesCompanion()) << v.what;
    expectSameTable(full.words(), lazy, keys, v.what);
  }
  EXPECT_EQ(trap.notice().messages, std::vector<std::string>{});
}

// Offsets that pass the companion's checksums but disagree with bible.ind:
// an entry that does not end where the next recorded one starts sends the
// table to the walk; a record already made from a wrong offset is damage.
TEST_F(LazyVocabulary, AnEntryThatDisagreesWithTheCompanionSendsTheTableToTheWalk) {
  ASSERT_TRUE(buildDataSet(wordLines(200)));
  const Bytes good = readFile(kWordOffsetsName);
  const Bytes index = readFile(kConcordanceName);
  Concordance full(account);
  full.startUp();
  auto offsetAt = [&](std::uint32_t k) { return kWordOffsetsHeader + 4 * std::size_t{k}; };
  constexpr std::uint32_t k = 120;
  // Entry k recorded one byte off.
  Bytes shifted = good;
  storeU32(&shifted[offsetAt(k)], loadU32(&good[offsetAt(k)]) + 1);
  writeFile(kWordOffsetsName, forged(shifted, index));
  {
    WordTable lazy(account);
    openLazy(lazy, true);
    EXPECT_TRUE(lazy.usesCompanion());
    EXPECT_EQ(lazy.findNearest(full.words().recordAt(3)->view()), lazy.recordAt(3));
    EXPECT_TRUE(lazy.usesCompanion());
    expectSameTable(full.words(), lazy, keysOf(full.words()), "entry off by one");
    EXPECT_FALSE(lazy.usesCompanion());
  }
  // Entries k and k + 1 recorded one entry on: entry k reads as a whole
  // entry (word k + 1's) that ends where the next recorded one starts.
  Bytes moved = good;
  storeU32(&moved[offsetAt(k)], loadU32(&good[offsetAt(k + 1)]));
  storeU32(&moved[offsetAt(k + 1)], loadU32(&good[offsetAt(k + 2)]));
  writeFile(kWordOffsetsName, forged(moved, index));
  WordTable lazy(account);
  openLazy(lazy, true);
  EXPECT_EQ(lazy.recordAt(k)->view(), full.words().recordAt(k + 1)->view());
  EXPECT_EQ(trap.fatalMessage([&] { (void)lazy.recordAt(k + 1); }), "Damaged bible.ind");
}

// The damaged files of the whole table's tests end the same way through the
// lazy table, with no companion and with one forged to match them.
TEST_F(LazyVocabulary, DamagedConcordance) {
  Bytes goodCompanion;
  const Bytes good = rawIndex(kDamageBooks, kDamageWords);
  ASSERT_TRUE(makeWordOffsets(good.data(), good.size(), goodCompanion));
  for (const DamagedIndex& c : damagedIndexes()) {
    for (bool withCompanion : {false, true}) {
      writeFile(kConcordanceName, c.bytes);
      writeFile(kWordOffsetsName, forged(goodCompanion, c.bytes));
      WordTable lazy(account);
      EXPECT_EQ(trap.fatalMessage([&] {
        openLazy(lazy, withCompanion);
        for (std::uint32_t i = 0; i < lazy.count(); ++i) (void)lazy.recordAt(i);
      }),
                "Damaged bible.ind")
          << c.what << (withCompanion ? ", with a companion" : "");
    }
  }
}

TEST_F(LazyVocabulary, EveryTruncationOrCorruptionLoadsOrIsReportedAsDamaged) {
  // More than the head that the companion's checksum covers, so that changes
  // past it keep the companion in use.
  ASSERT_TRUE(buildDataSet(wordLines(900)));
  const Bytes good = readFile(kConcordanceName);
  const Bytes goodCompanion = readFile(kWordOffsetsName);
  ASSERT_GT(good.size(), 2 * kIndexHeadBytes);
  std::mt19937 random(2024);
  std::vector<Bytes> variants;
  for (std::size_t n = 0; n < good.size(); n += 1 + n / 64)
    variants.emplace_back(good.begin(), good.begin() + n);
  for (int i = 0; i < 300; ++i) {
    Bytes v = good;
    for (int k = 0; k < 3; ++k) v[random() % v.size()] = static_cast<std::uint8_t>(random());
    variants.push_back(std::move(v));
  }
  int companionsUsed = 0;
  for (const Bytes& bytes : variants) {
    writeFile(kConcordanceName, bytes);
    for (const Bytes& companion : {goodCompanion, forged(goodCompanion, bytes)}) {
      writeFile(kWordOffsetsName, companion);
      WordTable t(account);
      const std::string message = trap.fatalMessage([&] {
        openLazy(t, true);
        companionsUsed += t.usesCompanion() ? 1 : 0;
        for (const char* key : {"wa", "wzz", "wbbb", "a", "zzz"}) (void)t.findNearest(key);
        for (std::uint32_t i = 0; i < t.count(); i += 7) {
          WordRecord& w = *t.recordAt(i);
          rewind(t, w);
          int steps = 0;
          while (nextOccurrence(t, w, noVerse)) ASSERT_LT(++steps, 40000);
        }
      });
      EXPECT_TRUE(message.empty() || message == "Damaged bible.ind") << message;
    }
  }
  EXPECT_GT(companionsUsed, 100);
}

// What a lazily filled table charges: the book list, the chunk list, the
// offsets of a walk, copies of the files when they are read rather than
// mapped, a chunk of records and a pool block for the first word made; and
// under every limit up to that it works or ends with load's messages.
TEST_F(LazyVocabulary, ChargesWhatItMakesAndGivesItAllBack) {
  ASSERT_TRUE(buildDataSet(wordLines(100)));
  const std::size_t indexSize = readFile(kConcordanceName).size();
  const std::size_t companionSize = readFile(kWordOffsetsName).size();
  const std::size_t books = 66 * 8;
  const std::size_t chunkList = 2 * sizeof(std::unique_ptr<int>);
  const std::size_t walk = 101 * 4;
  struct Setting {
    const char* what;
    bool withCompanion;
    bool mapped;
    std::size_t opened;  // charged once the table is open
  } settings[] = {
      {"mapped with the companion", true, true, books + chunkList},
      {"mapped without it", false, true, books + walk + chunkList},
      {"read with the companion", true, false, indexSize + companionSize + books + chunkList},
      {"read without it", false, false, indexSize + books + walk + chunkList},
  };
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.what);
    FaultyFileSystem files;
    if (!s.mapped) files.failMapsAfter = 0;
    const ScopedFileSystem scoped(files);
    std::size_t needed = 0;
    {
      WordTable t(account);
      openLazy(t, s.withCompanion);
      EXPECT_EQ(account.used(), s.opened);
      WordRecord* word = t.findNearest("wbc");
      ASSERT_EQ(word->view(), "wbc");
      needed = account.used();
      EXPECT_GT(needed, s.opened + kStringPoolBlock);
      EXPECT_LT(needed, s.opened + kStringPoolBlock + 2 * kRecordChunk * sizeof(WordRecord));
      rewind(t, *word);
      EXPECT_TRUE(word->loaded());
      t.purge();
      EXPECT_FALSE(word->loaded());
      EXPECT_EQ(account.used(), needed);
    }
    EXPECT_EQ(account.used(), 0u);
    int refused = 0;
    for (std::size_t limit = 0;; limit = std::min(needed, limit + 1 + limit / 50)) {
      ScopedMemoryLimit limited(account, limit);
      WordTable t(account);
      std::string found;
      const std::string message = trap.fatalMessage([&] {
        openLazy(t, s.withCompanion);
        found = t.findNearest("wbc")->view();
      });
      if (message.empty()) {
        EXPECT_EQ(found, "wbc") << limit;
      } else {
        ++refused;
        EXPECT_TRUE(message == "Too Little Memory" || message == "Too little memory" ||
                    message == "Too Little memory")
            << limit << ": " << message;
      }
      if (limit == needed) {
        EXPECT_EQ(message, "");
        break;
      }
    }
    EXPECT_GT(refused, 20);
    EXPECT_EQ(account.used(), 0u);
  }
}

}  // namespace
}  // namespace tolvar
