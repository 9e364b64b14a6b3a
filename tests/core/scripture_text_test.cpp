// Reading verses from the book files and decoding their tokens, with book
// files that are missing or damaged.
#include "core/scripture_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/concordance.h"
#include "tests/core/raw_index.h"
#include "tests/fixtures/fixtures.h"

namespace tolvar {
namespace {

using testing::buildDataSet;
using testing::FatalTrap;
using testing::FaultyFileSystem;
using testing::TempFolder;
using testing::writeFile;

// The verse as text: words in their stored case, separators as they are,
// a space after each word (as the output does, roughly).
std::string decode(ScriptureText& text, const std::uint8_t* verse) {
  std::string out;
  std::string separators;
  int caseCode = 0;
  const std::uint8_t* p = verse;
  // nextWord moves p on and adds the separators it passes to the string, so they are cleared once
  // used. A space goes before a word unless out is empty or already ends in one, which turns an
  // opening bracket into "( And". Separators after the last word are still waiting when the loop
  // ends, and the return adds them.
  while (WordRecord* w = text.nextWord(p, separators, caseCode)) {
    out += separators;
    separators.clear();
    if (!out.empty() && out.back() != ' ') out += ' ';
    appendWordText(*w, caseCode, out);
  }
  return out + separators;
}

// Runs each test on a small data set, read through a FaultyFileSystem that can count calls and
// make them fail. The order of the members matters: concordance comes after scoped, so it is
// destroyed while the file system is still in place, and text is bound to the reader that
// concordance hands out, so it has to come last.
class ScriptureTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(buildDataSet({
        "Gen 1:1 In the beginning God created the heaven and the earth.",
        "Gen 1:2 And the earth was without form;",
        "Gen 1:3 And God said, Let there be light:",
        "Gen 2:1 Thus the heavens",
        "Gen 2:2 (And on the seventh day God ended his work)",
        "Ex 1:1 Now these are the names of the LORD's people.",
    }));
    concordance.startUp();
  }

  TempFolder folder;
  FatalTrap trap;
  FaultyFileSystem fs;
  ScopedFileSystem scoped{fs};
  Concordance concordance;
  ScriptureText& text = concordance.text();
};

TEST_F(ScriptureTextTest, ReadsAndDecodesAVerse) {
  VerseRef ref{1, 1, 1};
  const std::uint8_t* v = text.readVerse(ref, VerseCheck::checked);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(decode(text, v), "In the beginning God created the heaven and the earth.");
  ref = {1, 1, 3};
  EXPECT_EQ(decode(text, text.readVerse(ref, VerseCheck::trusted)), "And God said, Let there be light:");
  // Case is kept as one code for the whole word, so the LORD's of the source comes back as LORD'S.
  ref = {2, 1, 1};
  EXPECT_EQ(decode(text, text.readVerse(ref, VerseCheck::checked)),
            "Now these are the names of the LORD'S people.");
}

TEST_F(ScriptureTextTest, SeparatorsBeforeTheFirstWordComeFirst) {
  VerseRef ref{1, 2, 2};
  const std::uint8_t* p = text.readVerse(ref, VerseCheck::checked);
  ASSERT_NE(p, nullptr);
  std::string separators = "x";
  int caseCode = 0;
  WordRecord* w = text.nextWord(p, separators, caseCode);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(separators, "x(");  // appended to what the caller had
  EXPECT_STREQ(w->text, "and");
  // Code 3 is a capital first letter: the word is stored as "and" where the verse has "And".
  EXPECT_EQ(caseCode, 3);
  // nextWord does not clear the separators between words, so the closing bracket joins the "x("
  // already there.
  while (text.nextWord(p, separators, caseCode)) {
  }
  EXPECT_EQ(separators, "x()");
  // At the end it stays at the end.
  EXPECT_EQ(text.nextWord(p, separators, caseCode), nullptr);
  EXPECT_EQ(p[0], 0xFF);
  EXPECT_EQ(p[1], 0xFF);
}

TEST_F(ScriptureTextTest, LastChapterAndVerseAreFoundFrom255) {
  // 255 asks for the last one, and the reference is changed to what was found: Genesis has two
  // chapters here and the second has two verses, so 255 and 255 become 2 and 2.
  VerseRef ref{1, 255, 255};
  const std::uint8_t* v = text.readVerse(ref, VerseCheck::checked);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(ref, (VerseRef{1, 2, 2}));
  ref = {1, 1, 255};
  ASSERT_NE(text.readVerse(ref, VerseCheck::checked), nullptr);
  EXPECT_EQ(ref, (VerseRef{1, 1, 3}));
}

TEST_F(ScriptureTextTest, MissingChapterOrVerseIsSetToZero) {
  // The part that is missing becomes 0 and the other is kept: verse 4 of a three-verse chapter
  // leaves 1, 1, 0, and chapter 3 of a two-chapter book leaves 1, 0, 1. The reference therefore
  // has to be set again before each further read.
  VerseRef ref{1, 1, 4};
  EXPECT_EQ(text.readVerse(ref, VerseCheck::checked), nullptr);
  EXPECT_EQ(ref, (VerseRef{1, 1, 0}));
  ref = {1, 3, 1};
  EXPECT_EQ(text.readVerse(ref, VerseCheck::checked), nullptr);
  EXPECT_EQ(ref, (VerseRef{1, 0, 1}));
  ref = {1, 0, 1};
  EXPECT_EQ(text.readVerse(ref, VerseCheck::checked), nullptr);
  EXPECT_EQ(ref.chapter, 0);
  ref = {1, 1, 0};
  EXPECT_EQ(text.readVerse(ref, VerseCheck::checked), nullptr);
  // A book without verses (Leviticus here) has no chapter 1 and no last chapter.
  ref = {3, 255, 255};
  EXPECT_EQ(text.readVerse(ref, VerseCheck::checked), nullptr);
  EXPECT_EQ(ref.chapter, 0);
  // Without checks a reference that does not exist reads as an empty verse.
  ref = {1, 9, 9};
  const std::uint8_t* v = text.readVerse(ref, VerseCheck::trusted);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[0], 0xFF);
  EXPECT_EQ(v[1], 0xFF);
  EXPECT_EQ(ref, (VerseRef{1, 9, 9}));
}

TEST_F(ScriptureTextTest, OpensEachBookFileOnlyWhenTheBookChanges) {
  // The records start afresh here, so that files opened or closed during SetUp do not count.
  fs.opened.clear();
  fs.closes = 0;
  VerseRef ref{1, 1, 1};
  text.readVerse(ref, VerseCheck::checked);
  ref = {1, 2, 1};
  text.readVerse(ref, VerseCheck::checked);
  EXPECT_EQ(fs.opened, std::vector<std::string>{"b01"});
  EXPECT_EQ(text.openName(), "b01");
  ref = {2, 1, 1};
  text.readVerse(ref, VerseCheck::checked);
  EXPECT_EQ(fs.opened, (std::vector<std::string>{"b01", "b02"}));
  // Changing books closes the old file, b01, while b02 stays open for the next read.
  EXPECT_EQ(fs.closes, 1);
  EXPECT_EQ(text.openName(), "b02");
}

TEST_F(ScriptureTextTest, OneWindowReadServesTheTablesAndVersesItCovers) {
  // The last entry goes back to a verse read earlier, so the reader must also serve an earlier
  // place from what it holds.
  const VerseRef verses[] = {{1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {1, 2, 1}, {1, 2, 2}, {1, 1, 2}};
  auto readAll = [&](ScriptureText& t) {
    std::vector<std::string> texts;
    for (VerseRef ref : verses) texts.push_back(decode(t, t.readVerse(ref, VerseCheck::checked)));
    return texts;
  };
  ScriptureText windowed(concordance.words());
  fs.reads = 0;
  std::vector<std::string> texts = readAll(windowed);
  EXPECT_EQ(fs.reads, 1);  // the whole small book file
  EXPECT_EQ(texts[2], "And God said, Let there be light:");
  // The window may change the number of reads but not the text. 0 is no window at all, and 7 and
  // 40 bytes are too small to hold the whole book.
  for (std::size_t window : {std::size_t{0}, std::size_t{7}, std::size_t{40}}) {
    ScriptureText other(concordance.words(), window);
    EXPECT_EQ(readAll(other), texts) << window;
  }
  // Bytes of the window that cannot be read leave the read to ask for its own.
  struct NoLongReads : FaultyFileSystem {
    // Refuses a read of more than 64 bytes before it reaches the base class, so filling the large
    // default window fails while the short reads for tables and verses go through.
    long read(FileHandle handle, void* destination, std::size_t count) override {
      return count > 64 ? -1 : FaultyFileSystem::read(handle, destination, count);
    }
  } noLongReads;
  ScopedFileSystem scopedNoLongReads(noLongReads);
  ScriptureText pieces(concordance.words());
  EXPECT_EQ(readAll(pieces), texts);
  // More than six reads for six verses shows that they were fetched piece by piece.
  EXPECT_GT(noLongReads.reads, 6);
}

TEST_F(ScriptureTextTest, AFileThatCannotBeOpenedIsReportedAndGivesNoText) {
  fs.failOpen = {"b02"};
  VerseRef ref{2, 1, 1};
  EXPECT_EQ(text.readVerse(ref, VerseCheck::checked), nullptr);
  // Apart from the notice, a book that cannot be opened looks to the caller like a missing
  // chapter.
  EXPECT_EQ(ref.chapter, 0);
  EXPECT_EQ(trap.notice().messages, std::vector<std::string>{"Unable to open bible textfile"});
  // The name is recorded: the same book is not tried again.
  ref = {2, 1, 1};
  const std::uint8_t* v = text.readVerse(ref, VerseCheck::trusted);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[0], 0xFF);
  EXPECT_EQ(trap.notice().messages.size(), 1u);
  // Another book opens normally, and coming back tries again.
  ref = {1, 1, 1};
  EXPECT_NE(text.readVerse(ref, VerseCheck::checked), nullptr);
  ref = {2, 1, 1};
  EXPECT_EQ(text.readVerse(ref, VerseCheck::checked), nullptr);
  EXPECT_EQ(trap.notice().messages.size(), 2u);
}

TEST_F(ScriptureTextTest, BookZeroIsAnInternalError) {
  VerseRef ref{0, 1, 1};
  // fatalMessage runs the call and returns the message it ended with, or an empty string if it ran
  // to the end.
  EXPECT_EQ(trap.fatalMessage([&] { text.readVerse(ref, VerseCheck::checked); }),
            "Internal error : Book Accounting");
}

TEST_F(ScriptureTextTest, BookBeyondTheListGivesNothing) {
  VerseRef ref{67, 1, 1};
  // Past the end of the list is an ordinary miss, unlike book 0: null when checked, an empty verse
  // when trusted, and no notice either way.
  EXPECT_EQ(text.readVerse(ref, VerseCheck::checked), nullptr);
  ref = {67, 1, 1};
  const std::uint8_t* v = text.readVerse(ref, VerseCheck::trusted);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[0], 0xFF);
  EXPECT_TRUE(trap.notice().messages.empty());
}

TEST(AppendWordText, CaseCodes) {
  WordRecord r;
  r.text = "lord's";
  r.length = 6;
  // Code 1 puts the whole word in capitals, 2 leaves it as stored and 3 raises the first letter.
  // The "x" already in out shows that the text is appended.
  struct Case {
    int code;
    const char* text;
  } cases[] = {{1, "LORD'S"}, {2, "lord's"}, {3, "Lord's"}};
  for (const Case& c : cases) {
    std::string out = "x";
    appendWordText(r, c.code, out);
    EXPECT_EQ(out, std::string("x") + c.text);
  }
  WordRecord hyphen;
  hyphen.text = "ben-hadad";
  hyphen.length = 9;
  std::string out;
  appendWordText(hyphen, 3, out);
  EXPECT_EQ(out, "Ben-hadad");
  out.clear();
  appendWordText(hyphen, 1, out);
  EXPECT_EQ(out, "BEN-HADAD");  // only letters change case
  WordRecord quote;
  quote.text = "'tis";
  quote.length = 4;
  out.clear();
  appendWordText(quote, 1, out);
  EXPECT_EQ(out, "'TIS");
}

// Damaged book files: every read either works or ends with the message
// naming the file.
class DamagedBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> books = {"b01"};
    // The order counts: word tokens in the hand-made books refer to these by position, amen 0, god
    // 1 and in 2.
    std::vector<testing::RawWord> words = {{"amen", 1, {}}, {"god", 1, {}}, {"in", 1, {}}};
    writeFile("bible.ind", testing::rawIndex(books, words));
    concordance.startUp();
  }

  // Reads every verse of a three-chapter book with and without checks.
  std::string readAll() {
    return trap.fatalMessage([&] {
      // Chapters 0 and 4 lie just outside a three-chapter book, and verses 0 and 255 are the
      // special values, so the limits are tried along with the verses that exist.
      for (int c = 0; c <= 4; ++c) {
        for (int v : {0, 1, 2, 3, 255}) {
          VerseRef ref{1, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(v)};
          const std::uint8_t* p = concordance.text().readVerse(ref, VerseCheck::checked);
          std::string s;
          int code;
          if (p) {
            while (concordance.text().nextWord(p, s, code)) {
            }
          }
          // The checked read may have changed the reference, 255 to the last verse or a missing
          // part to 0, so it is set again for the trusted read, which must not give null.
          ref = {1, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(v)};
          p = concordance.text().readVerse(ref, VerseCheck::trusted);
          ASSERT_NE(p, nullptr);
          while (concordance.text().nextWord(p, s, code)) {
          }
        }
      }
    });
  }

  TempFolder folder;
  FatalTrap trap;
  Concordance concordance;
};

// Windows onto the book file: the program's, none, and one smaller than
// most reads.
constexpr std::size_t kWindows[] = {kBookWindow, 0, 5};

// Covers the kinds of verse a reader meets: words with separators, an empty verse, and one of
// separators only. A word takes two bytes, the case in the top bits and the position in the word
// list below: 0xC0 0x02 is "In" and 0xC0 0x01 is "God".
std::vector<std::uint8_t> threeChapters() {
  return testing::rawBook({
      {{0xC0, 0x02, 0xC0, 0x01, '.'}, {0xC0, 0x00, '.'}},
      {{'(', 0x80, 0x01, ')'}},
      {{}, {0x80, 0x02}, {'1', '2'}},
  });
}

TEST_F(DamagedBookTest, TheHandMadeBookReads) {
  writeFile("b01", threeChapters());
  EXPECT_EQ(readAll(), "");
  VerseRef ref{1, 1, 1};
  EXPECT_EQ(decode(concordance.text(), concordance.text().readVerse(ref, VerseCheck::checked)), "In God.");
  // An empty verse that exists is not a missing one: the read gives a pointer to the end mark, not
  // null.
  ref = {1, 3, 1};
  const std::uint8_t* v = concordance.text().readVerse(ref, VerseCheck::checked);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[0], 0xFF);  // an empty verse
}

TEST_F(DamagedBookTest, DamagedBookFiles) {
  auto good = threeChapters();
  // Overwrites bytes of the good book in place, so the offsets below depend on threeChapters. The
  // chapter count is at 0 and three four-byte entries follow from 2. The first chapter starts at
  // 14 with its verse count, has three two-byte entries from 16, and its first verse begins at 22.
  auto patched = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
    auto v = good;
    std::copy(bytes.begin(), bytes.end(), v.begin() + static_cast<std::ptrdiff_t>(at));
    return v;
  };
  // The two lengths lie on either side of the limit: 1022 token bytes fit and 1023 are one too
  // many.
  std::vector<std::uint8_t> longVerse(1023, '.');
  std::vector<std::uint8_t> fullVerse(1022, '.');
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool damaged;
  } cases[] = {
      {"chapter count above 255", patched(0, {0x00, 0x01}), true},
      {"chapter offset outside the file", patched(2, {0x00, 0x10, 0x00, 0x00}), true},
      {"negative chapter offset", patched(2, {0xF0, 0xFF, 0xFF, 0xFF}), true},
      {"verse count above 255", patched(14, {0x00, 0x01}), true},
      {"verse running backwards", patched(16, {0x7F, 0x00}), true},
      {"word index beyond the vocabulary", patched(22, {0xC0, 0x09}), true},
      {"word token cut off at the end of the verse", testing::rawBook({{{'.', 0xC0}}}), true},
      {"verse longer than the buffer", testing::rawBook({{longVerse}}), true},
      {"verse that just fits", testing::rawBook({{fullVerse}}), false},
      {"empty file", {}, true},
  };
  for (std::size_t window : kWindows) {
    for (const Case& c : cases) {
      concordance.text().close();
      writeFile("b01", c.bytes);
      // A new reader for each case has no book open and no window filled from the bytes of the
      // case before.
      ScriptureText fresh(concordance.words(), window);
      std::string message = trap.fatalMessage([&] {
        for (int ch = 1; ch <= 3; ++ch) {
          for (int v = 1; v <= 3; ++v) {
            VerseRef ref{1, static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(v)};
            // No word is decoded here, so readVerse itself has to find a bad token, such as
            // position 9 in a list of three words. Chapters and verses that the file lacks give no
            // message, which lets the one-verse book pass.
            fresh.readVerse(ref, VerseCheck::checked);
          }
        }
      });
      if (c.damaged) {
        EXPECT_EQ(message, "Damaged bible textfile b01") << c.what << ", window " << window;
      } else {
        EXPECT_EQ(message, "") << c.what << ", window " << window;
      }
    }
  }
}

TEST_F(DamagedBookTest, EveryTruncationOrCorruptionReadsOrIsReportedAsDamaged) {
  auto good = threeChapters();
  // The seed is fixed, so a failure comes back with the same variants on the next run.
  std::mt19937 random(777);
  std::vector<std::vector<std::uint8_t>> variants;
  // Cuts the book at each length from 0 bytes to one short of the whole.
  for (std::size_t n = 0; n < good.size(); ++n) variants.emplace_back(good.begin(), good.begin() + n);
  for (int i = 0; i < 500; ++i) {
    auto v = good;
    // Both draws may hit the same byte or leave its value as it was, so a variant can differ in
    // two places, one or none.
    for (int k = 0; k < 2; ++k) v[random() % v.size()] = static_cast<std::uint8_t>(random());
    variants.push_back(std::move(v));
  }
  for (const auto& bytes : variants) {
    writeFile("b01", bytes);
    for (std::size_t window : kWindows) {
      concordance.text().close();
      // The reader is built after the file is written and is used for this window only, so nothing
      // read from another variant can hide the damage.
      ScriptureText fresh(concordance.words(), window);
      std::string message = trap.fatalMessage([&] {
        for (int c = 0; c <= 4; ++c) {
          for (int v : {0, 1, 2, 3, 255}) {
            for (VerseCheck check : {VerseCheck::checked, VerseCheck::trusted}) {
              VerseRef ref{1, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(v)};
              const std::uint8_t* p = fresh.readVerse(ref, check);
              std::string s;
              int code;
              if (p) {
                while (fresh.nextWord(p, s, code)) {
                }
              }
            }
          }
        }
      });
      // Either outcome is right, since a changed byte may still make a readable book, for example
      // one separator in place of another. What must not appear is any other message.
      EXPECT_TRUE(message.empty() || message == "Damaged bible textfile b01") << message;
    }
  }
}

}  // namespace
}  // namespace tolvar
