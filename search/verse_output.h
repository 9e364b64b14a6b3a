// Verse output: turns a verse's tokens into a reference prefix and a stream
// of pieces (each word with the separators around it and one space), marks
// the words to highlight, and hands everything to an output channel, in the
// Expanded or the Condensed layout. Also the output settings and the text of
// the memory report.
#pragma once

#include <cstdint>
#include <string>

#include "core/memory.h"
#include "core/scripture_text.h"
#include "core/verse_ref.h"
#include "core/word_table.h"
#include "search/output_channel.h"
#include "search/search_lists.h"

namespace tolvar {

enum class Layout { expanded, condensed };

// Which words verse output highlights.
enum class HighlightMode {
  off = 0,
  currentWord = 1,
  searchWords = 2,  // the words of generators and restricters
};

// Which verses runOutput sends (the Output menu's first choice).
enum class OutputScope { context = 0, oneVerse = 1, selected = 2, note = 3 };

// The output settings, kept for the whole run.
struct OutputSettings {
  Layout layout = Layout::expanded;
  HighlightMode highlightMode = HighlightMode::currentWord;
  HighlightMode savedHighlightMode = HighlightMode::currentWord;  // what toggleHighlights restores
  OutputScope scope = OutputScope::selected;

  // The Highlights toggle: a mode other than off is saved and set to off;
  // off gets the saved mode back.
  void toggleHighlights();
};

// What decides whether a word is highlighted.
struct Highlighting {
  HighlightMode mode = HighlightMode::off;
  const WordRecord* currentWord = nullptr;  // for currentWord
  const SearchLists* lists = nullptr;       // for searchWords

  bool highlights(const WordRecord* word) const;
};

// The highlighting that the settings ask for.
Highlighting highlightingFor(const OutputSettings& settings, const WordRecord* currentWord,
                             const SearchLists& lists);

// Size of the piece buffer of the original layout; pieces are held in a
// string that grows past it for a long word with its punctuation.
constexpr std::size_t kPieceBufferSize = 32;

// Walks a verse's tokens piece by piece (nextOutputWord).
class OutputWordReader {
 public:
  // tokens: a verse as ScriptureText::readVerse returns it.
  OutputWordReader(const ScriptureText& text, const std::uint8_t* tokens, const Highlighting& highlighting);

  // The next piece: the separators before the next word, the word in its
  // case form, the separators after it, and one space. An opening bracket
  // after a word is left for the next word's piece when a word follows it.
  // False at the end of the verse (the piece is then empty).
  bool next();
  const std::string& piece() const { return piece_; }
  bool highlighted() const { return highlighted_; }

 private:
  const ScriptureText& text_;
  const std::uint8_t* position_;
  Highlighting highlighting_;
  std::string piece_;
  bool highlighted_ = false;
};

// Writes the verse (its tokens given) to the channel: the prefix (Expanded:
// the full reference on a line of its own; Condensed: the full reference when
// the book changes, else chapter:verse: when the chapter changes, else
// verse:), the pieces with their highlighting, highlighting off, the line
// ends (Expanded: the end of the text line and an empty line; Condensed: one
// line end). The Condensed prefix compares with the channel's last verse
// output, and the verse becomes that once it is written whole. Stops with
// WriteResult::failed as soon as a write fails.
WriteResult outputVerse(const std::uint8_t* tokens, const VerseRef& verse, OutputChannel& channel,
                        const OutputSettings& settings, const ScriptureText& text,
                        const Highlighting& highlighting);

// Reads the verse without range checks and writes it with outputVerse
// (WriteResult::failed also when it cannot be read).
WriteResult showCurrentVerse(const VerseRef& currentVerse, OutputChannel& channel,
                             const OutputSettings& settings, ScriptureText& text,
                             const Highlighting& highlighting);

// "Memory available : <free KiB>K" for the account.
std::string memoryReport(const MemoryAccount& account);
// Shows memoryReport in a message box.
void reportMemory(const MemoryAccount& account);

}  // namespace tolvar
