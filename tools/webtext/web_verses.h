// The conversion of the World English Bible, as diatheke prints it in its
// internal format, into the input lines of tolvar-index
// ("<book> <chapter>:<verse> <text>", tools/index/indexer.h).
//
// diatheke's internal format is the module's own OSIS markup, one verse a
// line: "<preverse markup>Genesis 1:1: <verse markup>". What comes before the
// reference is the verse's heading (psalm titles, section titles, speaker
// names, paragraph marks) and is left out; so are footnote marks, titles and
// speaker names inside the verse, and everything after the closing mark of
// the book (the glossary after Revelation 22:21). Footnote marks and the
// line and paragraph elements separate words; the word elements and the
// other inline elements do not. Only the 66 books of the King James data set
// are written, in their order and with its abbreviations; other books (the
// deuterocanon of the module) are counted and skipped.
//
// The text is UTF-8. Every character the data set cannot store becomes the
// ASCII of kCharacterMap (asciiFor), or is left out and counted as unmapped.
//
// Verses: an empty verse (one the module lacks) is written as a reference
// without text when a verse with text follows it in its chapter, and left out
// at the end of a chapter, so that the numbers of the verses written stay
// those of the module. A verse missing from the input altogether is written
// empty in the same way; a chapter without any text keeps its first verse.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tolvar {

// What a conversion met, for its report.
struct WebConversionReport {
  int lines = 0;                       // verse lines written, empty ones among them
  int books = 0;                       // books written
  int emptyVerses = 0;                 // verses written without text
  int droppedVerses = 0;               // empty verses at the end of a chapter, left out
  int missingVerses = 0;               // verses the input skipped over, written or left out as empty ones
  int repeatedVerses = 0;              // verses with the same text as the verse before (linked verses)
  int words = 0;                       // words written, as the builder counts them
  int notes = 0;                       // footnote marks removed
  int headings = 0;                    // titles and speaker names removed, before and inside verses
  int cutAfterBook = 0;                // verses whose markup has text after the end of their book (left out)
  int invalidBytes = 0;                // bytes that are not UTF-8, left out
  int continuedLines = 0;              // input lines without a reference, taken as more of the verse before
  std::vector<std::string> emptyRefs;  // the verses written without text ("Lu 17:36")
  std::vector<std::string> droppedRefs;     // the empty verses left out
  std::map<std::string, int> skippedBooks;  // verses of the books outside the 66, by name
  std::map<char32_t, int> mapped;           // characters replaced or left out by kCharacterMap
  std::map<char32_t, int> unmapped;         // characters kCharacterMap lacks, left out
};

// The ASCII a character outside the stored set becomes ("" when it is left
// out), or nullptr when the map lacks it. ASCII letters, the space and the
// punctuation from '!' to '?' are stored as they are and are not in the map.
const char* asciiFor(char32_t c);

// The storable text of one verse's markup, its spaces collapsed, up to the
// closing mark of its book if it holds one; counts what it removes and maps
// into report.
std::string verseText(std::string_view markup, WebConversionReport& report);

// The number of words the builder makes of a text (an ASCII letter, then
// letters, apostrophes and hyphens followed by a letter).
int countWords(std::string_view text);

class WebVerseConverter {
 public:
  // Takes the next line of diatheke's output; the verse lines it completes
  // are appended to out. False with a message naming the input line when the
  // verses are out of order.
  bool addLine(std::string_view line, std::vector<std::string>& out, std::string& error);
  // Ends the input: the last verse goes to out. False when the input held
  // no verse of the 66 books.
  bool finish(std::vector<std::string>& out, std::string& error);
  const WebConversionReport& report() const { return report_; }

 private:
  bool takeVerse(std::vector<std::string>& out, std::string& error);
  void closeChapter(std::vector<std::string>& out);
  void countHeadings(std::string_view markup);
  void put(int verse, const std::string& text, std::vector<std::string>& out);

  WebConversionReport report_;
  int lineNumber_ = 0;
  // The verse being read: its book's name, reference and markup so far.
  bool haveVerse_ = false;
  std::string name_;
  int chapter_ = 0;
  int verse_ = 0;
  std::string markup_;
  // Where the verses written stand.
  int book_ = 0;                   // 1 to 66, 0 before the first
  std::string skippedBook_;        // the name of the book being skipped, or ""
  int lastChapter_ = 0;            // of book_
  int lastVerse_ = 0;              // in lastChapter_, written or pending
  bool chapterWritten_ = false;    // a verse of lastChapter_ has been written
  std::vector<int> pendingEmpty_;  // empty verses of lastChapter_ not yet written
  std::string previousText_;
  std::string previousHeading_;  // the markup before the last reference
  int verseLineNumber_ = 0;      // the input line of the verse being read
};

// The report as lines of text for standard error.
std::string describeReport(const WebConversionReport& report);

}  // namespace tolvar
