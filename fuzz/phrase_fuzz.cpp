// Fuzzes the search patterns (search/phrase.h, search/search_lists.h): the
// input up to its first line feed is a pattern as typed into the "Phrase"
// prompt or given to `tolvar-index search`; it is parsed, applied to the
// search lists over the small data set and searched. The bytes after the line
// feed edit the lists as the combined-search dialog does (two bytes each: the
// list and the action, then a word of the vocabulary), and the edited pattern
// is searched again. Stepping through the matches must find as many verses as
// counting them does.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/concordance.h"
#include "core/os_file.h"
#include "fuzz/fuzz_support.h"
#include "search/phrase.h"
#include "search/search_lists.h"

using namespace tolvar;

namespace {

// More than the small data set has verses: a search that finds more loops.
constexpr int kMaxMatches = 1000;

void searchBothWays(SearchLists& lists, const SearchContext& context) {
  startSearch(lists, context);
  VerseRef verse = firstVerse;
  int stepped = 0;
  while (findNextMatch(lists, context, verse)) {
    if (++stepped > kMaxMatches) fuzz::reportFault("the search goes on past every verse");
  }
  context.words.endCommand();
  if (lists.generators.count() == 0) return;
  VerseRef last = firstVerse;
  const std::int32_t counted = countMatches(lists, context, last);
  context.words.endCommand();
  if (counted != stepped) fuzz::reportFault("counting and stepping find different numbers of verses");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t end = all.find('\n');
  const std::string_view typed = all.substr(0, end);
  const ParsedPhrase parsed = parsePhrase(typed);
  if (parsed.status == PhraseStatus::ok && parsed.words.empty()) fuzz::reportFault("a phrase with no words");

  fuzz::MemoryFileSystem files;
  files.copyFrom(fuzz::smallDataSet());
  const ScopedFileSystem scoped(files);
  const fuzz::FatalTrap trap;
  try {
    Concordance concordance;
    concordance.startUp();
    WordTable& words = concordance.words();
    const VerseRef front = firstVerse;
    const VerseRef back = lastVerse;
    const SearchContext context{words, concordance.text(), front, back};
    SearchLists lists;
    std::vector<WordSubstitution> substitutions;
    if (!applyPhrase(lists, words, typed, &substitutions)) return 0;
    searchBothWays(lists, context);
    if (end == std::string_view::npos) return 0;
    fuzz::FuzzInput edits(data + end + 1, size - end - 1);
    while (!edits.empty()) {
      const std::uint8_t what = edits.byte();
      WordRecord* word = words.clampRecord(edits.byte());
      if (word == nullptr) break;
      const auto choice = static_cast<ListChoice>(what % 3);
      const ListAction action = (what & 0x10) ? ListAction::remove : ListAction::add;
      if (what & 0x20)
        wipeLists(lists);
      else
        applyToList(lists, choice, action, *word, words);
    }
    (void)findWord(words, typed);
    searchBothWays(lists, context);
  } catch (const fuzz::ProgramEnded&) {
  }
  return 0;
}
