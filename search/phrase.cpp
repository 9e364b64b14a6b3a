// The quick search: parsing the typed phrase, the failure table of the exact
// phrase, and the phrase and proximity tests on a verse's words.
#include "search/phrase.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/notice.h"

namespace tolvar {

ParsedPhrase parsePhrase(std::string_view typed) {
  ParsedPhrase parsed;
  std::size_t position = 0;
  while (position < typed.size()) {
    const char c = typed[position];
    if (c == ' ' || c == '!') {
      ++position;
    } else if (c == '#') {
      parsed.plain = false;
      ++position;
    } else if (c == '@') {
      ++position;
      if (position == typed.size()) break;  // nothing follows: no radius
      const int code = static_cast<unsigned char>(typed[position]);
      parsed.radius = static_cast<std::int8_t>(static_cast<std::uint8_t>(code - '0'));
      parsed.plain = false;
      ++position;
    } else {
      break;
    }
  }
  while (position < typed.size()) {
    // Anything left after the last word allowed, even a space, is too much.
    if (parsed.words.size() == static_cast<std::size_t>(kMaxPhraseWords)) {
      parsed.status = PhraseStatus::tooLong;
      return parsed;
    }
    while (position < typed.size() && typed[position] == ' ') ++position;
    if (position == typed.size()) break;
    const std::size_t end = std::min(typed.find(' ', position), typed.size());
    parsed.words.emplace_back(typed.substr(position, end - position));
    position = end;
  }
  parsed.status = parsed.words.empty() ? PhraseStatus::noWords : PhraseStatus::ok;
  return parsed;
}

bool applyPhrase(SearchLists& lists, WordTable& words, std::string_view typed,
                 std::vector<WordSubstitution>* substitutions) {
  lists.phraseLength = 0;
  lists.radius = 0;
  const ParsedPhrase parsed = parsePhrase(typed);
  lists.radius = parsed.radius;
  if (parsed.status == PhraseStatus::tooLong) {
    notice().message("Phrase too long");
    return false;
  }
  if (parsed.status == PhraseStatus::noWords) {
    if (lists.radius == 0 && parsed.plain) notice().message("No phrase given");
    return true;
  }
  int taken = 0;
  WordRecord* rarest = nullptr;
  for (const std::string& text : parsed.words) {
    WordRecord* record = words.findNearest(text);
    if (record == nullptr) continue;  // an empty vocabulary has nothing to search
    if (substitutions != nullptr && compareWords(text, record->view()) != 0)
      substitutions->push_back({text, record});
    lists.phrase[taken++] = record;
    if (rarest == nullptr || record->frequency <= rarest->frequency) rarest = record;
  }
  lists.generators.clear();
  lists.restricters.clear();
  lists.eliminators.clear();
  if (rarest == nullptr) return true;
  bool whole = addToList(lists.generators, *rarest, words);
  for (int k = taken - 1; k >= 0 && whole; --k) {
    WordRecord* record = lists.phrase[k];
    if (record != rarest && !isOnList(lists.restricters, record))
      whole = addToList(lists.restricters, *record, words);
  }
  if (!whole) {
    // "Out of memory" was shown. A pattern short of a word would find verses
    // that the phrase does not match: none is kept.
    wipeLists(lists);
    return false;
  }
  lists.phraseLength = (parsed.plain || lists.radius != 0) ? 0 : taken;
  return true;
}

void preparePattern(SearchLists& lists) {
  if (lists.radius != 0) {
    int length = 0;
    for (const ListNode* node = lists.restricters.front(); node != nullptr && length < kMaxPhraseWords;
         node = node->next())
      lists.phrase[length++] = &nodeWord(node);
    lists.phraseLength = length;
    return;
  }
  const int length = std::clamp(lists.phraseLength, 0, kMaxPhraseWords);
  lists.failure.fill(0);
  for (int shift = 1; shift < length; ++shift) {
    int matched = 0;
    while (shift + matched < length && lists.phrase[shift + matched] == lists.phrase[matched]) ++matched;
    for (int k = matched; k >= 1; --k)
      lists.failure[shift + k] =
          std::max<std::uint8_t>(lists.failure[shift + k], static_cast<std::uint8_t>(k));
  }
}

namespace {

// The word numbers of the phrase's words, in its order: the verses are read
// as numbers, so that no record is made for their other words. A word
// missing from the phrase gets kNoWordNumber, which no word of a verse has.
std::array<std::uint32_t, kMaxPhraseWords> phraseNumbers(const SearchLists& lists, const ScriptureText& text,
                                                         int length) {
  std::array<std::uint32_t, kMaxPhraseWords> numbers;
  numbers.fill(kNoWordNumber);
  for (int k = 0; k < length; ++k)
    if (lists.phrase[k] != nullptr) numbers[k] = text.words().indexOf(lists.phrase[k]);
  return numbers;
}

}  // namespace

bool phraseTest(const SearchLists& lists, ScriptureText& text, const VerseRef& verse) {
  const int length = std::clamp(lists.phraseLength, 0, kMaxPhraseWords);
  if (length == 0) return false;
  VerseRef ref = verse;
  const std::uint8_t* position = text.readVerse(ref, VerseCheck::trusted);
  if (position == nullptr) return false;
  const std::array<std::uint32_t, kMaxPhraseWords> phrase = phraseNumbers(lists, text, length);
  int matched = 0;
  for (std::uint32_t word = text.nextWordNumber(position); word != kNoWordNumber;
       word = text.nextWordNumber(position)) {
    while (matched > 0 && word != phrase[matched]) matched = lists.failure[matched];
    if (word == phrase[matched] && ++matched == length) return true;
  }
  return false;
}

bool proximityTest(const SearchLists& lists, ScriptureText& text, const VerseRef& verse) {
  constexpr int kNever = -1000;  // a position further back than any radius reaches
  const int length = std::clamp(lists.phraseLength, 0, kMaxPhraseWords);
  VerseRef ref = verse;
  const std::uint8_t* position = text.readVerse(ref, VerseCheck::trusted);
  if (position == nullptr) return false;
  std::array<int, kMaxPhraseWords> last;
  last.fill(kNever);
  int lastGenerator = kNever;
  const std::array<std::uint32_t, kMaxPhraseWords> phrase = phraseNumbers(lists, text, length);
  std::vector<std::uint32_t> generators;
  for (const ListNode* node = lists.generators.front(); node != nullptr; node = node->next())
    generators.push_back(text.words().indexOf(&nodeWord(node)));
  for (int i = 0;; ++i) {
    const std::uint32_t word = text.nextWordNumber(position);
    if (word == kNoWordNumber) return false;
    if (std::find(generators.begin(), generators.end(), word) != generators.end()) {
      lastGenerator = i;
    } else {
      for (int k = 0; k < length; ++k)
        if (phrase[k] == word) last[k] = i;
    }
    int oldest = lastGenerator;
    for (int k = 0; k < length; ++k) oldest = std::min(oldest, last[k]);
    if (i - oldest < lists.radius) return true;
  }
}

WordRecord* findWord(WordTable& words, std::string_view typed) {
  // Spaces around the word are not part of it ("  love" is love).
  const std::size_t start = typed.find_first_not_of(' ');
  if (start == std::string_view::npos) return words.findNearest(std::string_view{});
  typed.remove_prefix(start);
  typed.remove_suffix(typed.size() - 1 - typed.find_last_not_of(' '));
  return words.findNearest(typed);
}

}  // namespace tolvar
