// The command-line search of tolvar-index:
//
//   tolvar-index search [--count] DIR PATTERN...
//
// searches the data set in DIR (bible.ind and the book files) for PATTERN,
// written as in the program's "Phrase" dialog: plain words must all occur, in
// any order; "#" asks for the exact phrase; "@" and a digit for words within
// that many words of each other. Several PATTERN arguments are joined with
// spaces. Each matching verse is printed on a line of its own, in canonical
// order: the reference with the book's full name ("John 3:16 "), then the
// verse text as verse output writes it (without highlighting, without the
// space after the last word). --count prints only the number of matching
// verses. A word the vocabulary lacks is reported on standard error together
// with the word searched for in its place.
//
// When standard output is a terminal, control bytes and bytes above 0x7F in
// the verse text are shown in a visible form (see appendForTerminal);
// otherwise the text is written byte for byte.
//
// Exit status: 0 when a verse matched, 1 when none did, 2 for an error
// (among them any write to standard output that fails: "cannot write the
// results", and a search that runs out of memory: "Search pattern too big
// for memory").
#include "tools/index/search_command.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/scripture_text.h"
#include "core/verse_ref.h"
#include "core/word_table.h"
#include "search/phrase.h"
#include "search/search_lists.h"
#include "tools/index/command_support.h"

namespace tolvar {

namespace {

constexpr int kExitMatched = 0;
constexpr int kExitNoMatch = 1;

constexpr const char* kUsage =
    "usage: tolvar-index search [--count] DIR PATTERN...\n"
    "  PATTERN: words that must all occur; \"#words\" for an exact phrase;\n"
    "  \"@N words\" for words within N words of each other (N a digit)\n";

}  // namespace

int runSearchCommand(int argc, char** argv) {
  bool countOnly = false;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (rest.empty() && arg == "--count")
      countOnly = true;
    else if (rest.empty() && (arg == "--help" || arg == "-h")) {
      const bool written = std::fputs(kUsage, stdout) >= 0;
      if (!closeStandardOutput() || !written) return fail(kWriteFailed);
      return kExitMatched;
    } else
      rest.emplace_back(arg);
  }
  if (rest.size() < 2) {
    std::fputs(kUsage, stderr);
    return kExitError;
  }
  const std::string dir = rest[0];
  std::string pattern = rest[1];
  for (std::size_t i = 2; i < rest.size(); ++i) pattern += " " + rest[i];

  const ParsedPhrase parsed = parsePhrase(pattern);
  if (parsed.status == PhraseStatus::tooLong)
    return fail("too many words in the pattern (at most " + std::to_string(kMaxPhraseWords) + ")");
  if (parsed.status == PhraseStatus::noWords) return fail("empty pattern: give at least one word");

  // The book files are named without a folder: read them from inside DIR.
  if (chdir(dir.c_str()) != 0) return fail("no data in " + dir + " (cannot enter the folder)");
  CommandNotice messages;
  CommandDataSet data;
  if (!data.open(dir)) return kExitError;
  WordTable& words = data.words();
  ScriptureText& text = data.text();

  SearchLists lists;
  std::vector<WordSubstitution> substitutions;
  if (!applyPhrase(lists, words, pattern, &substitutions)) return kExitError;
  for (const WordSubstitution& s : substitutions)
    std::fprintf(stderr, "tolvar-index: \"%s\" is not in the vocabulary; searching for \"%s\" instead\n",
                 s.typed.c_str(), s.used->text);

  const VerseRef front = firstVerse;
  const VerseRef back = lastVerse;
  const SearchContext context{words, text, front, back};
  startSearch(lists, context);
  // A list that cannot be loaded was reported on standard error: no results
  // short of verses pass for the whole answer.
  if (lists.shortOfMemory) return kExitError;
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  ResultOutput output(stdout);
  VerseRef verse = firstVerse;
  long matches = 0;
  std::string line;
  while (findNextMatch(lists, context, verse)) {
    ++matches;
    if (countOnly) continue;
    line.clear();
    appendVerseLine(verse, text, terminal, line);
    if (!output.add(line)) return fail(kWriteFailed);
  }
  if (lists.shortOfMemory) return kExitError;
  if (countOnly && !output.add(std::to_string(matches) + "\n")) return fail(kWriteFailed);
  const bool finished = output.finish();
  if (!closeStandardOutput() || !finished) return fail(kWriteFailed);
  return matches > 0 ? kExitMatched : kExitNoMatch;
}

}  // namespace tolvar
