// The King James data set read back: every verse gives the text of its input
// line, and every word's occurrence list gives exactly the verses it occurs in.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/concordance.h"
#include "core/navigation.h"
#include "search/occurrences.h"
#include "tests/fixtures/fixtures.h"

namespace tolvar {
namespace {

struct InputVerse {
  VerseRef ref;
  std::string text;
};

std::vector<InputVerse> readInput(const std::string& path) {
  std::vector<InputVerse> verses;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t space = line.find(' ');
    std::size_t colon = line.find(':', space);
    std::size_t textStart = line.find(' ', colon);
    InputVerse v;
    v.ref.book = static_cast<std::uint8_t>(bookByAbbreviation(line.substr(0, space)));
    v.ref.chapter = static_cast<std::uint8_t>(std::stoi(line.substr(space + 1, colon - space - 1)));
    v.ref.verse = static_cast<std::uint8_t>(std::stoi(line.substr(colon + 1, textStart - colon - 1)));
    v.text = textStart == std::string::npos ? "" : line.substr(textStart + 1);
    verses.push_back(v);
  }
  return verses;
}

bool letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The words of a text, in lower case: a letter, then letters, apostrophes and
// hyphens followed by a letter.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < text.size();) {
    if (!letter(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < text.size() && (letter(text[j]) || text[j] == '\'' ||
                               (text[j] == '-' && j + 1 < text.size() && letter(text[j + 1])))) {
      ++j;
    }
    std::string w = text.substr(i, j - i);
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    words.push_back(w);
    i = j;
  }
  return words;
}

std::string withoutSpaces(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != ' ') out += c;
  }
  return out;
}

// Goes into the data folder for the test's lifetime (the program reads its
// files from the current folder).
class InFolder {
 public:
  explicit InFolder(const std::string& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

class KjvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TOLVAR_REQUIRE_KJV();
    input = testing::kjvInputFile();
    if (input.empty()) GTEST_SKIP() << "the verse text of the King James data set is missing";
    verses = readInput(input);
    folder = std::make_unique<InFolder>(testing::kjvDataDir());
    concordance = std::make_unique<Concordance>();
    concordance->startUp();
  }

  std::string input;
  std::vector<InputVerse> verses;
  testing::FatalTrap trap;
  std::unique_ptr<InFolder> folder;
  std::unique_ptr<Concordance> concordance;
};

TEST_F(KjvTest, EveryVerseReadsBackAsItsInputLine) {
  ASSERT_EQ(verses.size(), 31102u);
  EXPECT_EQ(verses.back().ref, lastVerse);
  ScriptureText& text = concordance->text();
  int exact = 0;
  for (const InputVerse& v : verses) {
    VerseRef ref = v.ref;
    const std::uint8_t* p = text.readVerse(ref, VerseCheck::checked);
    ASSERT_NE(p, nullptr) << formatReference(v.ref, ReferenceForm::full);
    ASSERT_EQ(ref, v.ref);
    std::string decoded;
    std::string separators;
    int code = 0;
    while (WordRecord* w = text.nextWord(p, separators, code)) {
      decoded += separators + " ";
      separators.clear();
      appendWordText(*w, code, decoded);
    }
    decoded += separators;
    // Spacing is the output's business, and mixed-case words come back in
    // one of the three stored forms; the first letter of every word keeps
    // its case, and so does every other character.
    std::string a = withoutSpaces(decoded);
    std::string b = withoutSpaces(v.text);
    ASSERT_EQ(a.size(), b.size()) << formatReference(v.ref, ReferenceForm::full) << "\n"
                                  << decoded << "\n"
                                  << v.text;
    for (std::size_t i = 0; i < a.size(); ++i) {
      bool wordStart = i == 0 || !(letter(b[i - 1]) || b[i - 1] == '\'' || b[i - 1] == '-');
      bool same = a[i] == b[i] || (!wordStart && letter(a[i]) &&
                                   std::tolower(static_cast<unsigned char>(a[i])) ==
                                       std::tolower(static_cast<unsigned char>(b[i])));
      ASSERT_TRUE(same) << formatReference(v.ref, ReferenceForm::full) << " at " << i << "\n"
                        << decoded << "\n"
                        << v.text;
    }
    if (a == b) ++exact;
  }
  // Nearly every verse comes back letter for letter.
  EXPECT_GT(exact, 30900);
  // Beyond the last verse, everything settles on it.
  VerseRef ref = lastVerse;
  EXPECT_TRUE(step(ref, StepKind::nextVerse, text, nullptr));
  EXPECT_EQ(ref, lastVerse);
}

TEST_F(KjvTest, EveryWordListsExactlyItsVerses) {
  std::map<std::string, std::vector<VerseRef>> expected;
  std::map<std::string, int> frequency;
  for (const InputVerse& v : verses) {
    for (const std::string& w : wordsOf(v.text)) {
      auto& list = expected[w];
      if (list.empty() || list.back() != v.ref) list.push_back(v.ref);
      ++frequency[w];
    }
  }
  WordTable& t = concordance->words();
  ASSERT_EQ(t.count(), expected.size());
  std::size_t verseCount = 0;
  for (std::uint32_t i = 0; i < t.count(); ++i) {
    WordRecord& w = *t.recordAt(i);
    auto it = expected.find(w.text);
    ASSERT_NE(it, expected.end()) << w.text;
    EXPECT_EQ(w.frequency, frequency[w.text]) << w.text;
    std::vector<VerseRef> got;
    rewind(t, w);
    while (nextOccurrence(t, w, lastVerse)) got.push_back(w.cursor->verse);
    ASSERT_EQ(got, it->second) << w.text;
    verseCount += got.size();
    EXPECT_EQ(t.findNearest(w.text), &w);
  }
  EXPECT_GT(verseCount, 500000u);
  EXPECT_EQ(t.findNearest("jesus")->frequency, frequency["jesus"]);
}

}  // namespace
}  // namespace tolvar
