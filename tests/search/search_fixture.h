// Helpers of the search tests: a small data set built from verse lines in a
// temporary folder and opened like the program opens bible.ind, plus a few
// shortcuts for words, references and search runs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/concordance.h"
#include "core/memory.h"
#include "core/verse_ref.h"
#include "search/output_channel.h"
#include "search/search_lists.h"
#include "tests/fixtures/fixtures.h"

namespace tolvar::testing {

// "Gen 1:3"-style text of a reference, for readable failures.
inline std::string refText(const VerseRef& ref) {
  return std::to_string(ref.book) + " " + std::to_string(ref.chapter) + ":" + std::to_string(ref.verse);
}

inline std::vector<std::string> refTexts(const std::vector<VerseRef>& refs) {
  std::vector<std::string> out;
  for (const VerseRef& ref : refs) out.push_back(refText(ref));
  return out;
}

// The builder takes the verses of a book without gaps, from 1:1 on. This
// fills the gaps between the given verse lines (in canonical order) with
// verses that read "Pad." (chapters in between get one verse each).
inline std::vector<std::string> completeLines(const std::vector<std::string>& sparse) {
  std::vector<std::string> out;
  int book = 0, chapter = 0, verse = 0;
  std::string abbreviation;
  auto pad = [&](const std::string& abbr, int c, int v) {
    out.push_back(abbr + " " + std::to_string(c) + ":" + std::to_string(v) + " Pad.");
  };
  for (const std::string& line : sparse) {
    const std::size_t space = line.find(' ');
    const std::size_t colon = line.find(':', space);
    const std::string abbr = line.substr(0, space);
    const int b = bookByAbbreviation(abbr);
    const int c = std::stoi(line.substr(space + 1, colon - space - 1));
    const int v = std::stoi(line.substr(colon + 1));
    if (b != book) {
      book = b;
      chapter = 1;
      verse = 0;
    }
    for (; chapter < c; ++chapter, verse = 0)
      if (verse == 0) pad(abbr, chapter, 1);
    for (++verse; verse < v; ++verse) pad(abbr, c, verse);
    out.push_back(line);
  }
  return out;
}

// A data set in a temporary folder (the current folder while it lives),
// loaded into a concordance that charges an account of its own.
class DataSet {
 public:
  explicit DataSet(const std::vector<std::string>& lines) {
    ok_ = buildDataSet(completeLines(lines));
    if (!ok_) return;
    concordance_ = std::make_unique<Concordance>(account_);
    ok_ = concordance_->open();
    if (!ok_) return;
    words().loadBookFiles();
    words().load();
  }
  bool ok() const { return ok_; }
  WordTable& words() { return concordance_->words(); }
  ScriptureText& text() { return concordance_->text(); }
  MemoryAccount& account() { return account_; }
  TempFolder& folder() { return folder_; }

  // The record of a word that must be in the vocabulary.
  WordRecord& word(const std::string& text) {
    WordRecord* record = words().findNearest(text);
    if (record == nullptr || compareWords(record->view(), text) != 0)
      throw std::runtime_error("word not in the test vocabulary: " + text);
    return *record;
  }

 private:
  TempFolder folder_;
  MemoryAccount account_;
  std::unique_ptr<Concordance> concordance_;
  bool ok_ = false;
};

// The marks and a context for searching a data set.
struct Range {
  VerseRef front = firstVerse;
  VerseRef back = lastVerse;
  SearchContext context(DataSet& data) const { return SearchContext{data.words(), data.text(), front, back}; }
};

// Every remaining match of a started search.
inline std::vector<VerseRef> remainingMatches(SearchLists& lists, const SearchContext& context,
                                              std::size_t limit = 100000) {
  std::vector<VerseRef> out;
  VerseRef current = firstVerse;
  while (out.size() < limit && findNextMatch(lists, context, current)) out.push_back(current);
  return out;
}

// Starts a search and returns all its matches.
inline std::vector<VerseRef> allMatches(SearchLists& lists, const SearchContext& context) {
  startSearch(lists, context);
  return remainingMatches(lists, context);
}

// A channel that records what it is given: text pieces with their
// highlighting, and "\n" for each new line.
class RecordingChannel : public OutputChannel {
 public:
  struct Piece {
    std::string text;
    bool highlighted;
  };
  WriteResult writeText(std::string_view text) override {
    pieces.push_back({std::string(text), highlighted});
    all += text;
    return WriteResult::ok;
  }
  WriteResult newLine() override {
    all += "\n";
    return WriteResult::ok;
  }
  void highlight(bool on) override { highlighted = on; }

  std::vector<Piece> pieces;
  std::string all;
  bool highlighted = false;
};

}  // namespace tolvar::testing
