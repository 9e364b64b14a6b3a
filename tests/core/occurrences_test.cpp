// Occurrence lists: decoding the entries, the cursor operations and the
// back mark, and the encoder of the builder.
#include "search/occurrences.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/concordance.h"
#include "tests/core/raw_index.h"
#include "tests/fixtures/fixtures.h"
#include "tools/index/indexer.h"

namespace tolvar {
namespace {

using testing::FatalTrap;
using testing::rawIndex;
using testing::TempFolder;
using testing::writeFile;

// Each entry is a change to the verse before it, so v carries over from one call to the next,
// starting at 0:0:0. The loop also ends at an entry that is cut short; the check on p tells that
// apart from the real end of the data.
std::vector<VerseRef> decodeAll(const std::vector<std::uint8_t>& data) {
  std::vector<VerseRef> out;
  VerseRef v{};
  std::size_t p = 0;
  while (decodeOccurrence(data.data(), data.size(), p, v)) out.push_back(v);
  EXPECT_EQ(p, data.size());
  return out;
}

TEST(DecodeOccurrence, Examples) {
  EXPECT_EQ(decodeAll({0x40, 0x81, 0x81, 0xC1, 0x01, 0x4F, 0x7F}),
            (std::vector<VerseRef>{{1, 1, 1}, {1, 1, 2}, {1, 2, 3}, {2, 1, 1}}));
  // Verse - 1, chapter + 1.
  VerseRef v{7, 3, 5};
  // The low six bits of 0xFF are a signed verse change, here -1, and the second byte is the
  // chapter change: 3:5 becomes 4:4.
  std::vector<std::uint8_t> d = {0xFF, 0x01};
  std::size_t p = 0;
  ASSERT_TRUE(decodeOccurrence(d.data(), d.size(), p, v));
  EXPECT_EQ(v, (VerseRef{7, 4, 4}));
}

TEST(DecodeOccurrence, EveryForm) {
  // The lead byte fixes the form. 0x85 is a lone verse step of 5. 0x03 0xC8 adds 3 chapters and
  // 200 verses. 0x47 0xC0 packs book + 1, a five-bit signed verse change (15) and a seven-bit
  // signed chapter change (-64) into two bytes. In the longer forms the verse change comes before
  // the chapter change: 0x6F 0x10 0x20 adds 15 books, 16 verses and 32 chapters. The forms of five
  // bytes and more also hold bytes that are skipped, such as 0x99. Sums are taken modulo 256, so
  // 0xFF steps back by one.
  struct Case {
    std::vector<std::uint8_t> bytes;
    VerseRef from, to;
  } cases[] = {
      {{0x85}, {1, 1, 1}, {1, 1, 6}},
      {{0x80}, {1, 1, 1}, {1, 1, 1}},         // a zero change
      {{0xE0, 0x02}, {1, 1, 40}, {1, 3, 8}},  // verse - 32
      {{0x03, 0xC8}, {1, 1, 1}, {1, 4, 201}},
      {{0x5F, 0x00}, {1, 1, 5}, {3, 1, 3}},    // book + 2, verse - 2
      {{0x47, 0xC0}, {1, 70, 1}, {2, 6, 16}},  // chapter - 64, verse + 15
      {{0x48, 0x3F}, {1, 1, 17}, {2, 64, 1}},  // chapter + 63, verse - 16
      {{0x6F, 0x10, 0x20}, {1, 1, 1}, {16, 33, 17}},
      {{0x70, 0x11, 0x02, 0x03}, {1, 1, 1}, {18, 4, 3}},
      {{0x78, 0x01, 0x05, 0x99, 0x02}, {1, 1, 1}, {2, 3, 6}},
      {{0x7C, 0x01, 0x05, 0x99, 0x02, 0x77}, {1, 1, 1}, {2, 3, 6}},
      {{0x7E, 0x03, 0x44, 0x01, 0x55, 0x02, 0x66}, {1, 1, 1}, {4, 3, 2}},
      {{0x7F, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}, {2, 2, 2}, {1, 1, 1}},  // wraps
  };
  for (const Case& c : cases) {
    VerseRef v = c.from;
    std::size_t p = 0;
    ASSERT_TRUE(decodeOccurrence(c.bytes.data(), c.bytes.size(), p, v));
    EXPECT_EQ(v, c.to) << std::hex << int{c.bytes[0]};
    EXPECT_EQ(p, c.bytes.size());
    EXPECT_EQ(occurrenceEntryLength(c.bytes[0]), c.bytes.size());
    // Cut short, the entry is not decoded.
    VerseRef w = c.from;
    p = 0;
    // A one-byte entry cut by one leaves no data at all, which counts as whole, so only longer
    // entries can be tested this way.
    if (c.bytes.size() > 1) {
      EXPECT_FALSE(decodeOccurrence(c.bytes.data(), c.bytes.size() - 1, p, w));
      EXPECT_EQ(w, c.from);
      // The whole-data check must agree with the decoder about where an entry ends, since it is
      // what stops a cut list from being loaded.
      EXPECT_FALSE(occurrenceDataIsWhole(c.bytes.data(), c.bytes.size() - 1));
    }
  }
}

TEST(OccurrenceData, WholeOnlyWhenCutAtAnEntryBoundary) {
  // Mostly one-byte entries, as in a common word's list, and longer ones
  // whose other bytes look like entries of every length; cut at every length.
  std::mt19937 random(99);
  // The fixed seed gives the same data on every run, so a failure can be repeated.
  std::vector<std::uint8_t> data;
  // Indexed by length: boundary[n] says whether the first n bytes end between two entries. Length
  // 0 does.
  std::vector<bool> boundary{true};
  // The first eight lead entries of two or more bytes and are the ones picked as long entries. The
  // last two are one-byte entries and serve only as filler inside others.
  const std::uint8_t leads[] = {0xC3, 0x05, 0x41, 0x62, 0x71, 0x79, 0x7C, 0x7F, 0x81, 0xA0};
  while (data.size() < 2000) {
    std::uint8_t lead =
        random() % 6 == 0 ? leads[random() % 8] : static_cast<std::uint8_t>(0x80 | (random() % 64));
    data.push_back(lead);
    for (std::size_t k = 1; k < occurrenceEntryLength(lead); ++k) data.push_back(leads[random() % 10]);
    // Lengths that fall inside the new entry become false and its end true: a 0x7F entry added at
    // size 10 leaves 11 to 16 false and sets 17.
    boundary.resize(data.size() + 1, false);
    boundary[data.size()] = true;
  }
  for (std::size_t length = 0; length <= data.size(); ++length)
    EXPECT_EQ(occurrenceDataIsWhole(data.data(), length), boundary[length]) << "length " << length;
}

TEST(EncodeOccurrence, ShortestFormsDecodeBack) {
  struct Case {
    VerseRef from, to;
    // The expected size follows from the limits of each form. A verse step of 63 fits one byte, 64
    // needs two. From 1:176 to 2:1 the verse change of -175 is stored as 81, so two bytes do. From
    // Genesis 50:26 to Exodus 1:1 the verse change of -25 is below the -16 that the packed
    // two-byte form can hold, so it takes three. A book step of 15 still fits three bytes, 16
    // needs four.
    std::size_t length;
  } cases[] = {
      {{0, 0, 0}, {1, 1, 1}, 2},     {{1, 1, 1}, {1, 1, 2}, 1},   {{1, 1, 1}, {1, 1, 64}, 1},
      {{1, 1, 1}, {1, 1, 65}, 2},    {{1, 1, 1}, {1, 2, 1}, 2},   {{1, 1, 176}, {1, 2, 1}, 2},
      {{1, 1, 1}, {1, 200, 100}, 3}, {{1, 50, 26}, {2, 1, 1}, 3}, {{1, 5, 5}, {2, 1, 1}, 2},
      {{1, 1, 1}, {3, 60, 16}, 2},   {{1, 1, 1}, {4, 1, 1}, 3},   {{1, 1, 1}, {66, 1, 1}, 4},
      {{0, 0, 0}, {15, 1, 1}, 3},    {{0, 0, 0}, {16, 1, 1}, 4},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out;
    encodeOccurrenceStep(c.from, c.to, out);
    EXPECT_EQ(out.size(), c.length) << formatReference(c.from, ReferenceForm::full) << "-> "
                                    << formatReference(c.to, ReferenceForm::full);
    VerseRef v = c.from;
    std::size_t p = 0;
    ASSERT_TRUE(decodeOccurrence(out.data(), out.size(), p, v));
    EXPECT_EQ(v, c.to);
  }
  // Random ascending pairs all decode back.
  std::mt19937 random(99);
  for (int i = 0; i < 20000; ++i) {
    VerseRef a{static_cast<std::uint8_t>(random() % 67), static_cast<std::uint8_t>(random() % 256),
               static_cast<std::uint8_t>(random() % 256)};
    VerseRef b{static_cast<std::uint8_t>(a.book + random() % 3), static_cast<std::uint8_t>(random() % 256),
               static_cast<std::uint8_t>(random() % 256)};
    // The encoder is only asked for steps forward, as in a word's list, so pairs that are equal or
    // descending are left out.
    if (!less(a, b)) continue;
    std::vector<std::uint8_t> out;
    encodeOccurrenceStep(a, b, out);
    VerseRef v = a;
    std::size_t p = 0;
    ASSERT_TRUE(decodeOccurrence(out.data(), out.size(), p, v));
    ASSERT_EQ(v, b);
    // The step must come out as exactly one entry, with no bytes left over.
    ASSERT_EQ(p, out.size());
  }
}

// Gives each test a concordance of two words, one with five occurrences and one with none, whose
// lists have not been loaded yet.
class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "word" occurs in Genesis 1:1, 1:2, 2:3, 50:26 and Exodus 1:1; "none" nowhere.
    std::vector<std::uint8_t> data = {0x40, 0x81, 0x81, 0xC1, 0x01};
    // The five bytes above end at Genesis 2:3, so the next step has to be encoded from there: a
    // wrong starting verse would shift everything after it.
    encodeOccurrenceStep({1, 2, 3}, {1, 50, 26}, data);
    encodeOccurrenceStep({1, 50, 26}, {2, 1, 1}, data);
    // The index must be written before startUp reads it. The words stand in alphabetical order,
    // which gives "none" record 0 and "word" record 1.
    writeFile("bible.ind", rawIndex({"b01", "b02"}, {{"none", 0, {}}, {"word", 5, data}}));
    concordance.startUp();
    none = concordance.words().recordAt(0);
    word = concordance.words().recordAt(1);
  }

  // Collects the verses from the start of the list up to and including the back mark. When a step
  // returns false the cursor may already hold a verse beyond the mark, and that one is not
  // collected.
  std::vector<VerseRef> walk(const VerseRef& back) {
    std::vector<VerseRef> out;
    rewind(t(), *word);
    while (nextOccurrence(t(), *word, back)) out.push_back(word->cursor->verse);
    return out;
  }

  WordTable& t() { return concordance.words(); }

  // Declared first and so destroyed last: the folder outlives the trap and the concordance.
  TempFolder folder;
  FatalTrap trap;
  Concordance concordance;
  WordRecord* none = nullptr;
  WordRecord* word = nullptr;
};

TEST_F(CursorTest, LoadsOnFirstUseAndWalksToTheEnd) {
  EXPECT_FALSE(word->loaded());
  EXPECT_EQ(walk(lastVerse),
            (std::vector<VerseRef>{{1, 1, 1}, {1, 1, 2}, {1, 2, 3}, {1, 50, 26}, {2, 1, 1}}));
  EXPECT_TRUE(word->loaded());
  // At the end the cursor stays on the last verse.
  EXPECT_FALSE(nextOccurrence(t(), *word, lastVerse));
  EXPECT_EQ(word->cursor->verse, (VerseRef{2, 1, 1}));
}

TEST_F(CursorTest, AWordWithoutDataHasNoOccurrences) {
  EXPECT_FALSE(nextOccurrence(t(), *none, lastVerse));
  // An empty list still counts as loaded, with the cursor left at 0:0:0, before every real verse.
  EXPECT_TRUE(none->loaded());
  EXPECT_EQ(none->cursor->verse, (VerseRef{0, 0, 0}));
  // advanceTo returns true when the target was missed and false when the cursor stands on it.
  EXPECT_TRUE(advanceTo(t(), *none, {1, 1, 1}, lastVerse));
}

TEST_F(CursorTest, TheBackMarkEndsTheWalk) {
  EXPECT_EQ(walk({1, 50, 26}), (std::vector<VerseRef>{{1, 1, 1}, {1, 1, 2}, {1, 2, 3}, {1, 50, 26}}));
  // The verse beyond the mark stays in the cursor.
  EXPECT_EQ(word->cursor->verse, (VerseRef{2, 1, 1}));
  // The mark is inclusive, so a mark on the first occurrence still yields that verse.
  EXPECT_EQ(walk({1, 1, 1}), (std::vector<VerseRef>{{1, 1, 1}}));
}

TEST_F(CursorTest, AdvanceTo) {
  rewind(t(), *word);
  EXPECT_FALSE(advanceTo(t(), *word, {1, 2, 3}, lastVerse));
  EXPECT_EQ(word->cursor->verse, (VerseRef{1, 2, 3}));
  EXPECT_FALSE(advanceTo(t(), *word, {1, 2, 3}, lastVerse));  // does not move again
  EXPECT_EQ(word->cursor->verse, (VerseRef{1, 2, 3}));
  // A target between two occurrences leaves the cursor on the next one, 50:26, so a caller can go
  // on from there without losing a verse.
  EXPECT_TRUE(advanceTo(t(), *word, {1, 3, 1}, lastVerse));
  EXPECT_EQ(word->cursor->verse, (VerseRef{1, 50, 26}));
  EXPECT_TRUE(advanceTo(t(), *word, {1, 1, 1}, lastVerse));  // never backwards
  EXPECT_EQ(word->cursor->verse, (VerseRef{1, 50, 26}));
  // Past the end of the list the cursor keeps the last verse, so only the return value tells that
  // the target was not found.
  EXPECT_TRUE(advanceTo(t(), *word, {3, 1, 1}, lastVerse));
  EXPECT_EQ(word->cursor->verse, (VerseRef{2, 1, 1}));
  // Stopped by the back mark.
  rewind(t(), *word);
  // Exodus 1:1 is in the list, but the walk ends at 50:26, the first verse beyond the mark of
  // 50:25, and the target counts as missed.
  EXPECT_TRUE(advanceTo(t(), *word, {2, 1, 1}, {1, 50, 25}));
  EXPECT_EQ(word->cursor->verse, (VerseRef{1, 50, 26}));
}

// seekBefore stops on the last occurrence before the target, so that the following nextOccurrence
// delivers the target itself or the first verse after it.
TEST_F(CursorTest, SeekBefore) {
  rewind(t(), *word);
  // Nothing precedes the first occurrence, so the cursor has to stay at 0:0:0; a step taken here
  // would lose Genesis 1:1.
  seekBefore(t(), *word, {1, 1, 1}, lastVerse);
  EXPECT_EQ(word->cursor->verse, (VerseRef{0, 0, 0}));
  ASSERT_TRUE(nextOccurrence(t(), *word, lastVerse));
  EXPECT_EQ(word->cursor->verse, (VerseRef{1, 1, 1}));

  rewind(t(), *word);
  seekBefore(t(), *word, {1, 2, 1}, lastVerse);
  EXPECT_EQ(word->cursor->verse, (VerseRef{1, 1, 2}));
  ASSERT_TRUE(nextOccurrence(t(), *word, lastVerse));
  EXPECT_EQ(word->cursor->verse, (VerseRef{1, 2, 3}));

  rewind(t(), *word);
  seekBefore(t(), *word, {1, 2, 3}, lastVerse);
  ASSERT_TRUE(nextOccurrence(t(), *word, lastVerse));
  EXPECT_EQ(word->cursor->verse, (VerseRef{1, 2, 3}));

  // Beyond the last occurrence: the next step finds nothing.
  rewind(t(), *word);
  seekBefore(t(), *word, {9, 1, 1}, lastVerse);
  EXPECT_FALSE(nextOccurrence(t(), *word, lastVerse));

  // With the back mark at Genesis 50:26 a word that next occurs in Exodus ends.
  rewind(t(), *word);
  seekBefore(t(), *word, {1, 3, 1}, {1, 50, 26});
  // 50:26 equals the mark and is still delivered; the step after it meets Exodus 1:1 and ends.
  ASSERT_TRUE(nextOccurrence(t(), *word, {1, 50, 26}));
  EXPECT_EQ(word->cursor->verse, (VerseRef{1, 50, 26}));
  EXPECT_FALSE(nextOccurrence(t(), *word, {1, 50, 26}));
}

TEST_F(CursorTest, APurgeStartsTheListAgain) {
  rewind(t(), *word);
  nextOccurrence(t(), *word, lastVerse);
  nextOccurrence(t(), *word, lastVerse);
  // The purge drops the place in the list along with the data: after two steps the next one yields
  // the first verse again, not the third.
  t().purge();
  EXPECT_FALSE(word->loaded());
  ASSERT_TRUE(nextOccurrence(t(), *word, lastVerse));
  EXPECT_EQ(word->cursor->verse, (VerseRef{1, 1, 1}));
  // advanceTo loads an unloaded word itself.
  t().endCommand();
  t().purge();
  EXPECT_FALSE(advanceTo(t(), *word, {1, 2, 3}, lastVerse));
}

// advanceTo walks a list as nextOccurrence steps through it, one entry at a
// time: from every place in the list, to targets on, between and beyond its
// verses, with the back mark anywhere. One list is a word's (ascending, in
// the builder's shortest forms); the other is entries of every form in any
// order, whose changes also wrap the bytes.
TEST(AdvanceTo, WalksAsNextOccurrenceSteps) {
  TempFolder folder;
  FatalTrap trap;
  std::mt19937 random(5);
  auto byte = [&] { return static_cast<std::uint8_t>(random()); };
  std::vector<std::uint8_t> ascending;
  // Builds the list until the book runs past the table. Every round starts with next equal to at,
  // so a branch needs to set only the parts that change.
  for (VerseRef at{}, next{};; at = next) {
    const unsigned kind = random() % 40;
    if (at.book == 0) {
      next = firstVerse;
    } else if (kind < 30 && at.verse < 190) {
      next.verse = static_cast<std::uint8_t>(at.verse + 1 + random() % (kind == 0 ? 60 : 4));
    } else if (kind < 39 && at.chapter < 180) {
      next = {at.book, static_cast<std::uint8_t>(at.chapter + 1 + random() % (kind == 30 ? 70 : 2)),
              static_cast<std::uint8_t>(1 + random() % 9)};
    } else {
      next = {static_cast<std::uint8_t>(at.book + 1 + random() % 3), 1, 1};
    }
    if (next.book > kBookTableSize) break;
    ASSERT_TRUE(less(at, next));
    encodeOccurrenceStep(at, next, ascending);
  }
  std::vector<std::uint8_t> arbitrary;
  while (arbitrary.size() < 3000) {
    const std::uint8_t lead = random() % 3 == 0 ? byte() : static_cast<std::uint8_t>(0x80 | (random() % 64));
    arbitrary.push_back(lead);
    // Each entry gets all its bytes, because a list that ends inside an entry is refused as
    // damaged when it is loaded.
    for (std::size_t k = 1; k < occurrenceEntryLength(lead); ++k) arbitrary.push_back(byte());
  }
  writeFile(kConcordanceName, rawIndex({"b01"}, {{"arbitrary", 1, arbitrary}, {"ascending", 1, ascending}}));
  Concordance concordance;
  concordance.startUp();
  WordTable& t = concordance.words();
  // The highest value in all three bytes, so this mark never stops a walk, even in the arbitrary
  // list where books can go up to 255.
  const VerseRef beyondAll{255, 255, 255};
  for (std::uint32_t index : {0u, 1u}) {
    WordRecord& word = *t.recordAt(index);
    SCOPED_TRACE(word.text);
    rewind(t, word);
    // Every state the cursor can be in, beginning with the one before the first entry. Verse and
    // read position belong together: the next entry is a change to that very verse.
    std::vector<std::pair<VerseRef, std::uint16_t>> places{{VerseRef{}, 0}};
    while (nextOccurrence(t, word, beyondAll))
      places.emplace_back(word.cursor->verse, word.cursor->readPosition);
    ASSERT_EQ(places.back().second, word.cursor->dataLength);
    // Half the picks are verses from the list, so that exact hits are common; the rest are random
    // bytes that mostly fall between or beyond them.
    auto someVerse = [&] {
      return random() % 2 ? places[random() % places.size()].first : VerseRef{byte(), byte(), byte()};
    };
    for (int i = 0; i < 3000; ++i) {
      const auto& [verse, position] = places[random() % places.size()];
      const VerseRef target = someVerse();
      const VerseRef back = random() % 3 == 0 ? beyondAll : someVerse();
      word.cursor->verse = verse;
      word.cursor->readPosition = position;
      // The reference walk: single steps until the verse reaches the target or a step fails. If
      // the start is already at or past the target, no step is taken, and advanceTo must not move
      // either.
      while (orderKey(word.cursor->verse) < orderKey(target))
        if (!nextOccurrence(t, word, back)) break;
      const VerseRef stepped = word.cursor->verse;
      const std::uint16_t steppedPosition = word.cursor->readPosition;
      // Both ways must begin from the same verse and position for the comparison to mean anything.
      word.cursor->verse = verse;
      word.cursor->readPosition = position;
      ASSERT_EQ(advanceTo(t, word, target, back), stepped != target) << i;
      ASSERT_EQ(word.cursor->verse, stepped) << i;
      // The position has to agree as well as the verse, or later steps would decode from the wrong
      // byte.
      ASSERT_EQ(word.cursor->readPosition, steppedPosition) << i;
    }
  }
}

// 0x40 0x81 is a complete entry, but 0x70 opens one of four bytes and only two are left. The fault
// is reported by the load itself, before any step through the list, and the word stays unloaded.
TEST(OccurrenceData, DamagedDataIsReported) {
  TempFolder folder;
  FatalTrap trap;
  // A list that ends inside an entry.
  writeFile("bible.ind", rawIndex({"b01"}, {{"word", 1, {0x40, 0x81, 0x70, 0x01}}}));
  Concordance c;
  c.startUp();
  WordRecord* w = c.words().recordAt(0);
  EXPECT_EQ(trap.fatalMessage([&] { loadOccurrences(c.words(), *w); }), "Damaged bible.ind");
  EXPECT_FALSE(w->loaded());
}

}  // namespace
}  // namespace tolvar
