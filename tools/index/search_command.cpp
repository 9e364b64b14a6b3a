// The command-line search of tolvar-index:
//
//   tolvar-index search [--count] DIR PATTERN...
//   tolvar-index search [--count] DIR -
//
// searches the data set in DIR (bible.ind and the book files, and bible.ofs
// when it is there) for PATTERN, written as in the program's "Phrase"
// dialog: plain words must all occur, in any order; "#" asks for the exact
// phrase; "@" and a digit for words within that many words of each other.
// Several PATTERN arguments are joined with spaces. Each matching verse is
// printed on a line of its own, in canonical order: the reference with the
// book's full name ("John 3:16 "), then the verse text as verse output
// writes it (without highlighting, without the space after the last word).
// --count prints only the number of matching verses. A word the vocabulary
// lacks is reported on standard error together with the word searched for in
// its place (both with their control bytes and bytes above 0x7F made
// visible, see appendForTerminal).
//
// The batch form (a single "-" for PATTERN) reads one pattern a line from
// standard input, until its end, and answers each with a block: the pattern
// as read, on a line of its own; its verses (with --count, its count); then
// an empty line. A reader takes a block up to its empty line (no verse line
// is empty). Lines may end in LF or CR LF (the CR is not part of the
// pattern; the output's lines end in LF). An empty line, or one of spaces
// only, is answered with an empty block: the line, then the empty line, no
// result lines, no message. A pattern with an error (no words but prefixes,
// too many words, a line longer than kMaxInputLine bytes, a search that runs
// out of memory) is named in a message on standard error, and its block has
// no result lines, so that the blocks stay one to a line. The data set, and
// the occurrence lists the searches loaded, stay in memory from one pattern
// to the next (a search short of memory releases them, as the program's
// searches do). Each block is written out before the next line is read, so a
// program that writes a pattern into a pipe and waits for its answer gets it.
//
// When standard output is a terminal, control bytes and bytes above 0x7F in
// the verse text (and in the patterns that batch blocks repeat) are shown in
// a visible form (see appendForTerminal); otherwise the text is written byte
// for byte.
//
// Exit status: 0 when a verse matched, 1 when none did, 2 for an error
// (among them any write to standard output that fails: "cannot write the
// results", and a search that runs out of memory: "Search pattern too big
// for memory"). In the batch form 2 when any pattern had an error or
// standard input could not be read, else 0 when any pattern matched, else 1.
#include "tools/index/search_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/scripture_text.h"
#include "core/verse_ref.h"
#include "core/word_table.h"
#include "search/phrase.h"
#include "search/search_lists.h"
#include "tools/index/command_support.h"
#include "tools/index/input_lines.h"

namespace tolvar {

namespace {

constexpr int kExitMatched = 0;
constexpr int kExitNoMatch = 1;
constexpr FileHandle kStandardInput = 0;
// The PATTERN that asks for the batch form.
constexpr std::string_view kBatchPattern = "-";

constexpr const char* kUsage =
    "usage: tolvar-index search [--count] DIR PATTERN...\n"
    "       tolvar-index search [--count] DIR -\n"
    "  PATTERN: words that must all occur; \"#words\" for an exact phrase;\n"
    "  \"@N words\" for words within N words of each other (N a digit)\n"
    "  -: one pattern a line from standard input, each answered with a block:\n"
    "  the pattern, its verses (or count), an empty line\n";

// How one pattern's search ended: failed after an error it reported,
// writeFailed when a result line could not be written (not yet reported).
enum class Outcome { matched, none, failed, writeFailed };

// Searches the data set for pattern, handing each result line (a verse, or
// with countOnly the count) to add, which returns false when the line
// cannot be written. An error is reported on standard error, after `name`
// ("" or "pattern \"...\": "; with a name also a search that ran short of
// memory, which the engine reported in its own words); a failed add gives
// writeFailed.
template <class Add>
Outcome searchPattern(const std::string& pattern, CommandDataSet& data, bool countOnly, bool terminal,
                      const std::string& name, Add&& add) {
  const ParsedPhrase parsed = parsePhrase(pattern);
  if (parsed.status == PhraseStatus::tooLong) {
    report(name + "too many words in the pattern (at most " + std::to_string(kMaxPhraseWords) + ")");
    return Outcome::failed;
  }
  if (parsed.status == PhraseStatus::noWords) {
    report(name + "empty pattern: give at least one word");
    return Outcome::failed;
  }
  WordTable& words = data.words();
  ScriptureText& text = data.text();
  // The engine has reported the shortage; in a batch the pattern is named too.
  auto shortOfMemory = [&name] {
    if (!name.empty()) report(name + "not searched to its end (out of memory)");
    return Outcome::failed;
  };
  SearchLists lists;
  std::vector<WordSubstitution> substitutions;
  if (!applyPhrase(lists, words, pattern, &substitutions)) return shortOfMemory();
  // Both words shown as a terminal may show them: the typed one can come
  // from a file of patterns, the other from a damaged bible.ind.
  for (const WordSubstitution& s : substitutions) {
    std::string typed, used;
    appendForTerminal(s.typed, typed);
    appendForTerminal(s.used->view(), used);
    report("\"" + typed + "\" is not in the vocabulary; searching for \"" + used + "\" instead");
  }

  const VerseRef front = firstVerse;
  const VerseRef back = lastVerse;
  const SearchContext context{words, text, front, back};
  startSearch(lists, context);
  // A list that cannot be loaded was reported on standard error: no results
  // short of verses pass for the whole answer.
  if (lists.shortOfMemory) return shortOfMemory();
  VerseRef verse = firstVerse;
  long matches = 0;
  std::string line;
  while (findNextMatch(lists, context, verse)) {
    ++matches;
    if (countOnly) continue;
    line.clear();
    appendVerseLine(verse, text, terminal, line);
    if (!add(line)) return Outcome::writeFailed;
  }
  if (lists.shortOfMemory) return shortOfMemory();
  if (countOnly && !add(std::to_string(matches) + "\n")) return Outcome::writeFailed;
  return matches > 0 ? Outcome::matched : Outcome::none;
}

// Whether a line holds nothing but spaces.
bool blank(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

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
  const bool batch = rest.size() == 2 && rest[1] == kBatchPattern;
  std::string pattern = rest[1];
  for (std::size_t i = 2; i < rest.size(); ++i) pattern += " " + rest[i];

  // A pattern that cannot be searched is refused before the data is opened.
  if (!batch) {
    const ParsedPhrase parsed = parsePhrase(pattern);
    if (parsed.status == PhraseStatus::tooLong)
      return fail("too many words in the pattern (at most " + std::to_string(kMaxPhraseWords) + ")");
    if (parsed.status == PhraseStatus::noWords) return fail("empty pattern: give at least one word");
  }

  // The book files are named without a folder: read them from inside DIR.
  if (chdir(dir.c_str()) != 0) return fail("no data in " + dir + " (cannot enter the folder)");
  CommandNotice messages;
  CommandDataSet data;
  if (!data.open(dir)) return kExitError;
  if (batch) {
    const int status = answerPatterns(data, countOnly, kStandardInput, stdout);
    if (!closeStandardOutput() && status != kExitError) return fail(kWriteFailed);
    return status;
  }

  const bool terminal = isatty(STDOUT_FILENO) == 1;
  ResultOutput output(stdout);
  const Outcome outcome = searchPattern(pattern, data, countOnly, terminal, "",
                                        [&](std::string_view line) { return output.add(line); });
  if (outcome == Outcome::writeFailed) return fail(kWriteFailed);
  if (outcome == Outcome::failed) return kExitError;
  const bool finished = output.finish();
  if (!closeStandardOutput() || !finished) return fail(kWriteFailed);
  return outcome == Outcome::matched ? kExitMatched : kExitNoMatch;
}

int answerPatterns(CommandDataSet& data, bool countOnly, FileHandle inputHandle, std::FILE* out) {
  const bool terminal = isatty(fileno(out)) == 1;
  ResultOutput output(out);
  InputLines input(inputHandle);
  std::string line;
  std::string block;
  bool anyMatched = false;
  bool anyFailed = false;
  for (;;) {
    // Whoever reads the answers may wait for this one before it writes the
    // next pattern.
    if (!output.finish()) return fail(kWriteFailed);
    InputLines::Result read = input.next(line);
    if (read == InputLines::Result::end) break;
    if (read == InputLines::Result::readError) {
      report(std::string("cannot read the patterns: ") + std::strerror(errno));
      anyFailed = true;
      break;
    }
    const bool tooLong = read == InputLines::Result::tooLong;
    // The rest of a line that is too long is passed over.
    std::string rest;
    while (read == InputLines::Result::tooLong) read = input.next(rest);
    if (!line.empty() && line.back() == '\r' && !tooLong) line.pop_back();
    block.clear();
    if (terminal)
      appendForTerminal(line, block);
    else
      block += line;
    block += '\n';
    std::string shown;
    appendForTerminal(std::string_view(line).substr(0, kPatternShownInMessages), shown);
    if (line.size() > kPatternShownInMessages) shown += "...";
    const std::string name = "pattern \"" + shown + "\": ";
    if (tooLong) {
      report(name + "longer than " + std::to_string(kMaxInputLine) + " bytes");
      anyFailed = true;
    } else if (!blank(line)) {
      const std::size_t results = block.size();
      // The block is gathered in memory: its lines cannot fail here.
      const Outcome outcome =
          searchPattern(line, data, countOnly, terminal, name, [&](std::string_view text) {
            block += text;
            return true;
          });
      // A search that failed on its way gives no results at all.
      if (outcome == Outcome::failed) block.resize(results);
      anyMatched = anyMatched || outcome == Outcome::matched;
      anyFailed = anyFailed || outcome == Outcome::failed;
      data.words().endCommand();
    }
    block += '\n';
    if (!output.add(block)) return fail(kWriteFailed);
  }
  if (!output.finish()) return fail(kWriteFailed);
  return anyFailed ? kExitError : anyMatched ? kExitMatched : kExitNoMatch;
}

}  // namespace tolvar
