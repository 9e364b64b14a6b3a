// The concordance word table: loading, the progress meter, lookup, purge and
// the memory account, and bible.ind files that are damaged.
#include "core/word_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/concordance.h"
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
using testing::rawIndex;
using testing::RawWord;
using testing::TempFolder;
using testing::writeFile;

// A word made from a number: distinct numbers give distinct words.
std::string syntheticWord(int n) {
  std::string w;
  do {
    // The digits of n in base 26, lowest first, after a leading 'w'. 0 gives "wa", 25 gives "wz",
    // 26 gives 'a' then 'b', so "wab", and 27 gives "wbb". The last digit of a longer word is
    // never 'a', so no two numbers share a word. Number order is therefore not word order.
    w.push_back(static_cast<char>('a' + n % 26));
    n /= 26;
  } while (n > 0);
  w.insert(w.begin(), 'w');
  return w;
}

// Verse lines holding count distinct words, 400 to a verse.
std::vector<std::string> manyWordLines(int count) {
  std::vector<std::string> lines;
  int verse = 0;
  // One line for each block of 400 numbers: 3000 words make Gen 1:1 to Gen 1:8, the last with 200
  // words, and 700 words make two verses. A count of 0 gives no lines at all.
  for (int i = 0; i < count; i += 400) {
    std::string line = "Gen 1:" + std::to_string(++verse);
    for (int j = i; j < std::min(count, i + 400); ++j) {
      line += ' ';
      line += syntheticWord(j);
    }
    lines.push_back(line);
  }
  return lines;
}

// Both arguments are folded before the bytes are compared, so a result of 0 means equal apart from
// case. The table is sorted by this order and findNearest relies on it, so a change here changes
// what the lookups find.
TEST(CompareWords, FoldsLettersOnlyAndPutsPrefixesFirst) {
  EXPECT_EQ(compareWords("lord", "LORD"), 0);
  EXPECT_LT(compareWords("lord", "lords"), 0);
  EXPECT_LT(compareWords("lord's", "lords"), 0);  // the apostrophe sorts before letters
  EXPECT_GT(compareWords("b", "a-z"), 0);
  EXPECT_LT(compareWords("a", "b"), 0);
  // Bytes above the letters compare unsigned, after folding.
  EXPECT_LT(compareWords("z", "\xe9"), 0);
  // Shows which way letters fold: '_' is 0x5F, between 'Z' (0x5A) and 'z' (0x7A). Folding to lower
  // case would turn this result round.
  EXPECT_LT(compareWords("Z", "_"), 0);  // '_' is above 'Z' but below 'z'
}

// The tests make their Concordance or table as a local on this account, so it is gone before the
// account is destroyed. Limits set on the account therefore act on every table made in the same
// test.
class WordTableTest : public ::testing::Test {
 protected:
  TempFolder folder;
  FatalTrap trap;
  MemoryAccount account;
};

TEST_F(WordTableTest, LoadsTheVocabularyWithTheProgressMeter) {
  ASSERT_TRUE(buildDataSet(manyWordLines(3000)));
  Concordance c(account);
  c.startUp();
  WordTable& t = c.words();
  EXPECT_EQ(t.bookCount(), 66);
  EXPECT_STREQ(t.bookFileName(1), "b01");
  EXPECT_STREQ(t.bookFileName(66), "b66");
  EXPECT_EQ(t.bookFileName(0), nullptr);
  EXPECT_EQ(t.bookFileName(67), nullptr);
  ASSERT_EQ(t.count(), 3000u);
  // Strictly ascending, not just sorted: a word that came up twice would compare as 0 and fail
  // here.
  for (std::uint32_t i = 1; i < t.count(); ++i) {
    EXPECT_LT(compareWords(t.recordAt(i - 1)->text, t.recordAt(i)->text), 0);
  }
  EXPECT_EQ(t.recordAt(3000), nullptr);
  EXPECT_EQ(t.recordAt(0)->frequency, 1);
  // Loading reads the vocabulary only. The verses of a word come later, through loadOccurrences.
  EXPECT_FALSE(t.recordAt(0)->loaded());
  auto& n = trap.notice();
  EXPECT_EQ(n.captions, std::vector<std::string>{"Loading data files"});
  EXPECT_EQ(n.opens, 1);
  EXPECT_EQ(n.closes, 1);
  std::vector<int> expected;
  // The meter moves once every 128 records and shows the record number divided by 128. For 3000
  // words that is 0 to 23, the last at record 2944, so it does not reach 100.
  for (int i = 0; i < 3000; i += 128) expected.push_back(i / 128);
  EXPECT_EQ(n.percents, expected);
}

TEST_F(WordTableTest, StartUpReadsTheVocabularyThroughTheLargeBuffer) {
  ASSERT_TRUE(buildDataSet(manyWordLines(12000)));
  FaultyFileSystem fs;
  // Has to be in place before startUp opens bible.ind, or its reads would not be counted.
  const ScopedFileSystem scoped(fs);
  Concordance c(account);
  c.startUp();
  ASSERT_EQ(c.words().count(), 12000u);
  const std::int32_t size = c.file().fileSize();
  // Gives the next check its force: on a file of only a few buffers, the bound would say little
  // about which buffer was used.
  ASSERT_GT(size, 4 * kConcordanceLoadBuffer) << "a file that the large buffer reads in a few reads";
  // The division counts the full buffers. The 2 leaves room for the part buffer at the end and for
  // one read more.
  EXPECT_LE(fs.reads, size / kConcordanceLoadBuffer + 2);
  EXPECT_EQ(c.file().capacity(), kConcordanceBuffer) << "the usual buffer for the searches afterwards";
}

TEST_F(WordTableTest, FindNearestFindsEveryWordInAnyCase) {
  ASSERT_TRUE(buildDataSet(manyWordLines(3000)));
  Concordance c(account);
  c.startUp();
  WordTable& t = c.words();
  for (std::uint32_t i = 0; i < t.count(); ++i) {
    std::string key = t.recordAt(i)->text;
    // Every second key is in upper case, so both spellings are looked up across the whole table.
    if (i % 2) std::transform(key.begin(), key.end(), key.begin(), ::toupper);
    // Compares addresses: the lookup must return the table's own record, not merely one with equal
    // text.
    EXPECT_EQ(t.findNearest(key), t.recordAt(i)) << key;
  }
}

TEST_F(WordTableTest, FindNearestOfAMissingWordEndsNextToItsPlace) {
  ASSERT_TRUE(buildDataSet(manyWordLines(3000)));
  Concordance c(account);
  c.startUp();
  WordTable& t = c.words();
  std::vector<std::string> keys = {"a", "w", "wa0", "wzzzz", "zzzzz", "wb'", "wmm-x"};
  // A word with an apostrophe added sorts straight after that word and before its longer forms, as
  // the apostrophe comes before the letters. Each such key is thus missing but has a known
  // neighbour. The step of 37 takes a sample from the whole table.
  for (std::uint32_t i = 0; i + 1 < t.count(); i += 37)
    keys.push_back(std::string(t.recordAt(i)->text) + "'");
  for (const std::string& key : keys) {
    // Its place: the first record that sorts after the key.
    std::uint32_t place = 0;
    while (place < t.count() && compareWords(t.recordAt(place)->text, key) < 0) ++place;
    // The search may stop on either side of the gap. For "zzzzz" the place is 3000, one past the
    // end, and the record found must be 2999. For "a" the place is 0 and only record 0 will do.
    std::uint32_t got = t.indexOf(t.findNearest(key));
    EXPECT_TRUE(got + 1 == place || got == place || (place == t.count() && got == place - 1))
        << key << ": place " << place << ", found " << got;
  }
  EXPECT_LE(t.indexOf(t.findNearest("a")), 1u);  // before the first word
}

TEST_F(WordTableTest, FindNearestWithFewWords) {
  // Sizes that are powers of two, or one less, end the search one record
  // after the first word; every size must still find each of its words.
  for (int size : {1, 2, 3, 4, 7, 8, 15, 16, 1023, 1024}) {
    // Each size builds its data set in a folder of its own, and the Concordance below is gone
    // before that folder is.
    TempFolder sub;
    ASSERT_TRUE(buildDataSet(manyWordLines(size)));
    Concordance c(account);
    c.startUp();
    WordTable& t = c.words();
    ASSERT_EQ(t.count(), static_cast<std::uint32_t>(size));
    for (std::uint32_t i = 0; i < t.count(); ++i) {
      EXPECT_EQ(t.findNearest(t.recordAt(i)->text), t.recordAt(i)) << "size " << size << " word " << i;
    }
    // With a single record, "wa", every key ends there, whether it is empty, sorts before the word
    // or sorts after it.
    if (size == 1) {
      for (const char* key : {"", "a", "wa", "zzz"}) EXPECT_EQ(t.findNearest(key), t.recordAt(0));
    }
  }
}

TEST_F(WordTableTest, ClampRecord) {
  // Five distinct words, sorted as five, four, one, three, two: record 0 is "five" and record 4 is
  // "two".
  ASSERT_TRUE(buildDataSet({"Gen 1:1 one two three four five"}));
  Concordance c(account);
  c.startUp();
  WordTable& t = c.words();
  WordRecord* first = t.recordAt(0);
  WordRecord* last = t.recordAt(t.count() - 1);
  EXPECT_EQ(t.clampRecord(-1), first);
  // Index 11 in a table of 5: anything past the end gives the last record, just as -1 gives the
  // first.
  EXPECT_EQ(t.clampRecord(t.count() + 6), last);
  EXPECT_EQ(t.clampRecord(t.count()), last);
  EXPECT_EQ(t.moveRecord(last, 7), last);
  EXPECT_EQ(t.moveRecord(first, -1), first);
  // Record 0 moved by 2 stays in range and gives record 2, "one". The two moves above would leave
  // the table and stop at its ends.
  EXPECT_EQ(t.moveRecord(first, 2), t.recordAt(2));
  // A table that was never loaded has no record to clamp to, so callers must expect a null pointer
  // from both calls.
  WordTable empty(account);
  EXPECT_EQ(empty.clampRecord(0), nullptr);
  EXPECT_EQ(empty.findNearest("x"), nullptr);
}

TEST_F(WordTableTest, PurgeReleasesOncePerCommand) {
  ASSERT_TRUE(buildDataSet({"Gen 1:1 in the beginning", "Gen 1:2 the end"}));
  Concordance c(account);
  c.startUp();
  WordTable& t = c.words();
  WordRecord* the = t.findNearest("the");
  WordRecord* in = t.findNearest("in");
  std::int32_t offset = the->fileOffset;
  // Taken after startUp, so the difference later is the occurrence lists alone and not the
  // vocabulary.
  std::size_t before = account.used();
  ASSERT_TRUE(loadOccurrences(t, *the));
  ASSERT_TRUE(loadOccurrences(t, *in));
  EXPECT_GT(account.used(), before);
  t.purge();
  EXPECT_FALSE(the->loaded());
  EXPECT_FALSE(in->loaded());
  // The offset has to outlive the purge: it is what lets the list be read from bible.ind again.
  EXPECT_EQ(the->fileOffset, offset);
  // The exact figure, not just a lower one: every byte charged for the two lists must be given
  // back.
  EXPECT_EQ(account.used(), before);
  EXPECT_TRUE(trap.notice().messages.empty());

  ASSERT_TRUE(loadOccurrences(t, *the));
  // One purge is allowed for each command. A second would take away lists that the same command
  // has just loaded, so it only reports the shortage and leaves them.
  t.purge();  // the second in the same command
  EXPECT_TRUE(the->loaded());
  EXPECT_EQ(trap.notice().messages, std::vector<std::string>{"Search pattern too big for memory"});

  // Ends the command and with it the mark that a purge has been made, so the next purge releases
  // lists again.
  t.endCommand();
  t.purge();
  EXPECT_FALSE(the->loaded());
  EXPECT_EQ(trap.notice().messages.size(), 1u);
  // The list loads again from the start.
  EXPECT_TRUE(nextOccurrence(t, *the, lastVerse));
  EXPECT_EQ(the->cursor->verse, (VerseRef{1, 1, 1}));
}

TEST_F(WordTableTest, AllocateOrPurgeReleasesListsWhenMemoryRunsShort) {
  // alpha stands in three verses and beta in two, so the room that alpha's list gives up is enough
  // for beta's.
  ASSERT_TRUE(buildDataSet({"Gen 1:1 alpha beta gamma", "Gen 1:2 alpha beta", "Gen 2:1 alpha"}));
  Concordance c(account);
  c.startUp();
  WordTable& t = c.words();
  WordRecord* alpha = t.findNearest("alpha");
  WordRecord* beta = t.findNearest("beta");
  ASSERT_TRUE(loadOccurrences(t, *alpha));
  // Room for nothing more: the next list can only load after a purge.
  account.setLimit(account.used());
  ASSERT_TRUE(loadOccurrences(t, *beta));
  EXPECT_FALSE(alpha->loaded());
  EXPECT_TRUE(beta->loaded());
  // The mark stays set until endCommand, which is why the next shortage is not met by another
  // purge.
  EXPECT_TRUE(t.purging());
  // A second shortage in the same command: reported, and the load fails.
  EXPECT_FALSE(loadOccurrences(t, *alpha));
  EXPECT_FALSE(alpha->loaded());
  // The failed load costs beta nothing: its list is still there for the command that is using it.
  EXPECT_TRUE(beta->loaded());
  EXPECT_EQ(trap.notice().messages, std::vector<std::string>{"Search pattern too big for memory"});
  EXPECT_FALSE(nextOccurrence(t, *alpha, lastVerse));
  MemoryBlock none = t.allocateOrPurge(1000);
  EXPECT_FALSE(none);
  // One message for each refused request: the second load of alpha, nextOccurrence, which tries
  // that load again, and the block of 1000 bytes.
  EXPECT_EQ(trap.notice().messages.size(), 3u);
  t.endCommand();
  MemoryCharge charge = t.chargeOrPurge(8);  // frees beta's list to make room
  EXPECT_TRUE(charge);
  EXPECT_FALSE(beta->loaded());
}

TEST_F(WordTableTest, RunningOutOfMemoryWhileLoadingIsFatal) {
  ASSERT_TRUE(buildDataSet({"Gen 1:1 alpha beta gamma"}));
  {
    Concordance c(account);
    ASSERT_TRUE(c.open());
    // The three messages differ only in their capitals, and those tell which request failed. This
    // one comes from the book file names, the first thing loaded.
    ScopedMemoryLimit limit(account, 0);
    EXPECT_EQ(trap.fatalMessage([&] { c.words().loadBookFiles(); }), "Too Little Memory");
  }
  {
    Concordance c(account);
    ASSERT_TRUE(c.open());
    c.words().loadBookFiles();
    // The book files are in, and nothing is left for the first request of load.
    ScopedMemoryLimit limit(account, account.used());
    EXPECT_EQ(trap.fatalMessage([&] { c.words().load(); }), "Too little memory");
  }
  {
    Concordance c(account);
    ASSERT_TRUE(c.open());
    c.words().loadBookFiles();
    // Room for exactly the three records of alpha, beta and gamma. load gets past the point where
    // the block above stopped and fails at a later request, with its own message.
    ScopedMemoryLimit limit(account, account.used() + 3 * sizeof(WordRecord));
    EXPECT_EQ(trap.fatalMessage([&] { c.words().load(); }), "Too Little memory");
  }
}

TEST_F(WordTableTest, MissingConcordanceIsFatal) {
  Concordance c(account);
  EXPECT_FALSE(c.open());
  std::string message;
  // Caught by hand rather than with fatalMessage, because the exit code is checked as well as the
  // text.
  try {
    c.startUp();
  } catch (const testing::FatalExit& e) {
    message = e.what();
    EXPECT_EQ(e.code, 6);
  }
  EXPECT_EQ(message, "Could not find bible.ind");
}

TEST_F(WordTableTest, LongestWordFitsOnePoolBlock) {
  std::string longWord(kMaxWordLength, 'q');
  ASSERT_TRUE(buildDataSet({"Gen 1:1 a " + longWord + " b"}));
  Concordance c(account);
  c.startUp();
  WordTable& t = c.words();
  ASSERT_EQ(t.count(), 3u);
  EXPECT_EQ(std::string(t.recordAt(2)->text), longWord);
  EXPECT_STREQ(t.recordAt(0)->text, "a");
  EXPECT_STREQ(t.recordAt(1)->text, "b");
  EXPECT_EQ(t.findNearest(longWord), t.recordAt(2));
}

// A word table read from bible.ind through a buffer of the given capacity.
struct TableOnBuffer {
  // The table keeps a pointer to the file member, so an object of this type must stay where it was
  // made. file is declared before words and is therefore destroyed after it. bible.ind has to be
  // written before the constructor runs.
  TableOnBuffer(MemoryAccount& account, std::uint16_t capacity) : words(account) {
    FileHandle handle = fileSystem().open("bible.ind", kOpenRead);
    if (handle != kNoFile) file.open(handle, capacity);
    words.attach(&file);
  }
  BufferedFile file;
  WordTable words;
};

// Buffers smaller than the longest entry, one just large enough, and the largest.
constexpr std::uint16_t kCapacities[] = {1, 7, 2 + kMaxWordLength + 4, BufferedFile::kMaxCapacity};

TEST_F(WordTableTest, EveryBufferSizeLoadsTheSameRecords) {
  std::vector<std::string> lines = manyWordLines(700);
  // Two words near the length limit, on top of the 700: their entries do not fit the small buffers
  // and have to be put together from several reads.
  lines.push_back("Gen 2:1 " + std::string(kMaxWordLength, 'q') + " " + std::string(kMaxWordLength - 1, 'p'));
  ASSERT_TRUE(buildDataSet(lines));
  Concordance reference(account);
  reference.startUp();
  const WordTable& expected = reference.words();
  ASSERT_EQ(expected.count(), 702u);
  for (std::uint16_t capacity : kCapacities) {
    TableOnBuffer t(account, capacity);
    t.words.loadBookFiles();
    t.words.load();
    ASSERT_EQ(t.words.count(), expected.count()) << capacity;
    for (std::uint32_t i = 0; i < expected.count(); ++i) {
      const WordRecord& a = *expected.recordAt(i);
      const WordRecord& b = *t.words.recordAt(i);
      ASSERT_EQ(b.view(), a.view()) << capacity << " " << i;
      ASSERT_EQ(b.frequency, a.frequency) << capacity << " " << i;
      // The offset is a position in the file, so it must not depend on where the buffer happened
      // to begin.
      ASSERT_EQ(b.fileOffset, a.fileOffset) << capacity << " " << i;
    }
  }
}

// Each damaged file ends with "Damaged bible.ind", whatever the buffer.
void expectDamaged(FatalTrap& trap, MemoryAccount& account, const std::vector<std::uint8_t>& bytes,
                   const std::string& what) {
  // Written before anything opens it. Either of the two loading calls may find the damage, so both
  // run inside the trap.
  writeFile("bible.ind", bytes);
  Concordance c(account);
  ASSERT_TRUE(c.open());
  EXPECT_EQ(trap.fatalMessage([&] {
    c.words().loadBookFiles();
    c.words().load();
  }),
            "Damaged bible.ind")
      << what;
  for (std::uint16_t capacity : kCapacities) {
    TableOnBuffer t(account, capacity);
    EXPECT_EQ(trap.fatalMessage([&] {
      t.words.loadBookFiles();
      t.words.load();
    }),
              "Damaged bible.ind")
        << what << ", buffer of " << capacity;
  }
}

TEST_F(WordTableTest, DamagedConcordance) {
  for (const DamagedIndex& c : damagedIndexes()) expectDamaged(trap, account, c.bytes, c.what);
}

TEST_F(WordTableTest, EveryTruncationOrCorruptionLoadsOrIsReportedAsDamaged) {
  ASSERT_TRUE(buildDataSet({"Gen 1:1 In the beginning God created.", "Gen 1:2 And the earth;",
                            "Ex 1:1 Now these are the names", "Rev 1:1 The revelation of Jesus"}));
  auto good = testing::readFile("bible.ind");
  // A fixed seed: the same 400 damaged files come up on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  std::vector<std::vector<std::uint8_t>> variants;
  // Every length from 0 to one byte short of the whole, the empty file included.
  for (std::size_t n = 0; n < good.size(); ++n) variants.emplace_back(good.begin(), good.begin() + n);
  for (int i = 0; i < 400; ++i) {
    auto v = good;
    // Up to three bytes change. A position may come up twice, or a byte may get the value it had,
    // so some variants are hardly damaged and may load.
    for (int k = 0; k < 3; ++k) v[random() % v.size()] = static_cast<std::uint8_t>(random());
    variants.push_back(std::move(v));
  }
  // The program's buffer, and one smaller than an entry.
  for (std::uint16_t capacity : {kConcordanceBuffer, std::uint16_t{7}}) {
    for (const auto& bytes : variants) {
      writeFile("bible.ind", bytes);
      TableOnBuffer on(account, capacity);
      std::string message = trap.fatalMessage([&] {
        WordTable& t = on.words;
        t.loadBookFiles();
        t.load();
        // load leaves the occurrence lists unread, so damage in them shows only when each word's
        // list is walked to its end.
        for (std::uint32_t i = 0; i < t.count(); ++i) {
          WordRecord& w = *t.recordAt(i);
          rewind(t, w);
          // A bound on the walk, so that a damaged list which never ends fails the test instead of
          // hanging it.
          int steps = 0;
          while (nextOccurrence(t, w, noVerse)) ASSERT_LT(++steps, 40000);
        }
      });
      // An empty message means that the file loaded and every list was walked. Any other fatal
      // message is a failure.
      EXPECT_TRUE(message.empty() || message == "Damaged bible.ind") << message;
    }
  }
}

}  // namespace
}  // namespace tolvar
