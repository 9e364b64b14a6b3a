// Verse output in the Expanded and Condensed layouts, with highlighting.
#include "search/verse_output.h"

#include "core/byte_order.h"
#include "core/notice.h"

namespace tolvar {

namespace {

constexpr char kOpeningBracket = '(';

// Whether a word token follows the separators starting at position.
bool wordFollows(const std::uint8_t* position) {
  while (*position < kFirstWordByte) ++position;
  // The loop has no length check, so it relies on the first byte of kVerseEnd not being below
  // kFirstWordByte. The two bytes it stops on are either that end mark or the start of a word.
  return loadBigU16(position) != kVerseEnd;
}

}  // namespace

void OutputSettings::toggleHighlights() {
  // Saving only a mode other than off keeps the saved one usable: searchWords becomes off, and the
  // next call brings searchWords back.
  if (highlightMode != HighlightMode::off) {
    savedHighlightMode = highlightMode;
    highlightMode = HighlightMode::off;
  } else {
    highlightMode = savedHighlightMode;
  }
}

bool Highlighting::highlights(const WordRecord* word) const {
  switch (mode) {
    case HighlightMode::currentWord:
      return word == currentWord;
    case HighlightMode::searchWords:
      // Compares record addresses, not spelling, and walks both lists for each word that is
      // output.
      return lists != nullptr && (isOnList(lists->generators, word) || isOnList(lists->restricters, word));
    default:
      return false;
  }
}

Highlighting highlightingFor(const OutputSettings& settings, const WordRecord* currentWord,
                             const SearchLists& lists) {
  // The result keeps a pointer to the lists, not a copy, so they must outlive it and later changes
  // to them show in the highlighting.
  return Highlighting{settings.highlightMode, currentWord, &lists};
}

OutputWordReader::OutputWordReader(const ScriptureText& text, const std::uint8_t* tokens,
                                   const Highlighting& highlighting)
    : text_(text), position_(tokens), highlighting_(highlighting) {
  piece_.reserve(kPieceBufferSize);
}

bool OutputWordReader::next() {
  piece_.clear();
  highlighted_ = false;
  int caseCode = 0;
  const WordRecord* word = text_.nextWord(position_, piece_, caseCode);
  if (word == nullptr) {
    // Separators gathered before the end was met must not remain as a piece.
    piece_.clear();
    return false;
  }
  highlighted_ = highlighting_.highlights(word);
  appendWordText(*word, caseCode, piece_);
  // A bracket that no word follows stays in this piece, because the next call would reach the end
  // of the verse and clear it.
  while (*position_ < kFirstWordByte) {
    // "word (which) and", not "word( which) and": an opening bracket
    // belongs to the word after it.
    if (*position_ == kOpeningBracket && wordFollows(position_)) break;
    piece_.push_back(static_cast<char>(*position_));
    ++position_;
  }
  piece_.push_back(' ');
  return true;
}

WriteResult outputVerse(const std::uint8_t* tokens, const VerseRef& verse, OutputChannel& channel,
                        const OutputSettings& settings, const ScriptureText& text,
                        const Highlighting& highlighting) {
  const bool expanded = settings.layout == Layout::expanded;
  const VerseRef& last = channel.lastVerseOutput();
  ReferenceForm form = ReferenceForm::full;
  // After John 3:16, Condensed gives John 3:17 the verse alone, John 4:1 chapter and verse, and a
  // verse of another book the full form.
  if (!expanded && verse.book == last.book)
    form = verse.chapter != last.chapter ? ReferenceForm::chapterAndVerse : ReferenceForm::verseOnly;
  if (channel.writeText(formatReference(verse, form)) == WriteResult::failed) return WriteResult::failed;
  if (expanded && channel.newLine() == WriteResult::failed) return WriteResult::failed;
  OutputWordReader reader(text, tokens, highlighting);
  while (reader.next()) {
    channel.highlight(reader.highlighted());
    if (channel.writeText(reader.piece()) == WriteResult::failed) return WriteResult::failed;
  }
  channel.highlight(false);
  if (expanded && channel.newLine() == WriteResult::failed) return WriteResult::failed;
  if (channel.newLine() == WriteResult::failed) return WriteResult::failed;
  // Reached only when every write succeeded, so after a failure the next Condensed prefix still
  // compares with the last verse written whole.
  channel.setLastVerseOutput(verse);
  return WriteResult::ok;
}

WriteResult showCurrentVerse(const VerseRef& currentVerse, OutputChannel& channel,
                             const OutputSettings& settings, ScriptureText& text,
                             const Highlighting& highlighting) {
  // Reading works on a copy, so the caller's verse stays unchanged and supplies the prefix.
  VerseRef ref = currentVerse;
  const std::uint8_t* tokens = text.readVerse(ref, VerseCheck::trusted);
  if (tokens == nullptr) return WriteResult::failed;
  return outputVerse(tokens, currentVerse, channel, settings, text, highlighting);
}

std::string memoryReport(const MemoryAccount& account) {
  // The division drops the remainder: 2047 free bytes are reported as 1K.
  return "Memory available : " + std::to_string(account.available() / 1024) + "K";
}

void reportMemory(const MemoryAccount& account) { notice().message(memoryReport(account)); }

}  // namespace tolvar
