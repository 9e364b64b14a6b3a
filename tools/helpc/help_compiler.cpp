// The help compiler: parsing, word wrapping, encoding and the size checks.
#include "tools/helpc/help_compiler.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/byte_order.h"

namespace tolvar {
namespace {

// The most spaces one run stands for (its count is a byte).
constexpr int maxRunLength = 255;

// Strips spaces only; handleLine has already refused tabs by the time it calls this.
std::string rightTrimmed(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

// Runs of spaces separate words and are lost here, so any spacing that must survive has to be kept
// in a paragraph's prefix or in a "|" row. Blank text gives no words.
std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// Folds only a to z, which is enough because topic names have already passed the printable ASCII
// check in handleLine.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// A paragraph being collected: the first row's fixed prefix (indent, or label
// and gap), the indent of its further rows and its words.
struct Paragraph {
  // False when nothing is being collected; flush then does nothing, so callers may call it at any
  // time.
  bool open = false;
  // Set for a label-and-text item, which only lines starting with a space may continue.
  bool item = false;
  // Source line the paragraph began on. Wrapping errors name this line, since they are found only
  // when the paragraph ends.
  int line = 0;
  std::string prefix;
  int indent = 0;
  std::vector<std::string> words;
};

// Handles one source. Text lines collect in paragraph_, flush wraps them into rows_, and
// finishTopic checks and encodes rows_ and moves the topic into result_. run clears result_ but
// not the parser's own state, so each compilation needs a new Compiler. It holds references to the
// caller's result and error, which must outlive it.
class Compiler {
 public:
  Compiler(CompiledHelp& result, std::string& error, bool checkFit)
      : result_(result), error_(error), checkFit_(checkFit) {}

  bool run(std::string_view source) {
    result_ = CompiledHelp{};
    int lineNumber = 0;
    size_t pos = 0;
    while (pos < source.size()) {
      size_t end = source.find('\n', pos);
      // The last line may lack a line feed.
      if (end == std::string_view::npos) end = source.size();
      std::string_view line = source.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos = end + 1;
      ++lineNumber;
      if (!handleLine(line, lineNumber)) return false;
    }
    // The last topic has no following %topic line to close it, so it is finished here.
    if (!finishTopic(lineNumber)) return false;
    if (!haveWindow_) return fail(lineNumber, "no %window line");
    if (result_.topics.empty()) return fail(lineNumber, "no topic");
    // The list is as wide as the longest topic name, so this check has to wait until all topics
    // are known. It reports the %window line, where the column is set.
    return !checkFit_ || checkWindowAgainstList(windowLine_);
  }

 private:
  // Returns false so that callers can write "return fail(...)"; each caller passes the false on
  // and run stops at the first error.
  bool fail(int line, const std::string& message) {
    error_ = "line " + std::to_string(line) + ": " + message;
    return false;
  }

  std::string topicLabel() const { return "topic \"" + current_.name + "\""; }

  bool handleLine(std::string_view raw, int line) {
    // Comes before the character check, so comments may hold tabs and any other bytes.
    if (raw.substr(0, 2) == "%%") return true;
    for (unsigned char c : raw) {
      if (c == '\t') return fail(line, "tab character (use spaces)");
      if (c < 0x20 || c > 0x7E) return fail(line, "character outside printable ASCII");
    }
    std::string text = rightTrimmed(raw);
    // Only a "%" in the first column makes a directive. A text row that has to begin with "%" can
    // be written with a leading "|".
    if (!text.empty() && text[0] == '%') return directive(text, line);
    if (!inTopic_) {
      if (text.empty()) return true;
      return fail(line, "text before the first %topic line");
    }
    if (text.empty()) {
      // The paragraph has to be wrapped before the empty row is added, or its rows would land
      // below the gap. Each further blank line adds another empty row.
      if (!flush()) return false;
      rows_.emplace_back();
      return true;
    }
    if (text[0] == '|') {
      if (!flush()) return false;
      std::string row = rightTrimmed(std::string_view(text).substr(1));
      // Checked even without checkFit, because encodeHelpRows only pads rows and cannot shorten
      // one. The width is known here, as a topic can start only after %window.
      if (static_cast<int>(row.size()) > result_.width)
        return fail(line, topicLabel() + ": row of " + std::to_string(row.size()) +
                              " characters is wider than the window (" + std::to_string(result_.width) + ")");
      rows_.push_back(row);
      return true;
    }
    // Always finds a character: text is not empty and its trailing spaces are gone.
    size_t firstText = text.find_first_not_of(' ');
    // The search starts at the first visible character, so indentation does not count as a gap.
    // Two spaces after a full stop do count: "Press F1.  Then wait" becomes an item labelled
    // "Press F1."
    bool startsItem = text.find("  ", firstText) != std::string::npos;
    // A plain paragraph takes in any further text line, an item only one that starts with a space.
    // A line with a gap of its own starts a new item in either case, even when indented.
    bool continues = paragraph_.open && !startsItem && (!paragraph_.item || text[0] == ' ');
    if (continues) {
      for (auto& w : splitWords(text)) paragraph_.words.push_back(std::move(w));
      return true;
    }
    if (!flush()) return false;
    paragraph_ = Paragraph{};
    paragraph_.open = true;
    paragraph_.line = line;
    if (startsItem) {
      size_t gap = text.find("  ", firstText);
      // Cannot fail, since trimmed text has a word after every gap. For "F1  Help" the gap is at 2
      // and the body at 4, so the prefix is "F1  " and further rows are indented by 4.
      size_t body = text.find_first_not_of(' ', gap);
      paragraph_.item = true;
      paragraph_.prefix = text.substr(0, body);
      paragraph_.indent = static_cast<int>(body);
      paragraph_.words = splitWords(std::string_view(text).substr(body));
    } else {
      // Only the first line's indentation counts; it applies to every row of the paragraph.
      paragraph_.prefix = std::string(firstText, ' ');
      paragraph_.indent = static_cast<int>(firstText);
      paragraph_.words = splitWords(text);
    }
    return true;
  }

  // Takes the trimmed line with its "%". A keyword must be followed by a space or the end of the
  // line, so "%windows" is reported as an unknown directive.
  bool directive(const std::string& text, int line) {
    if (text.rfind("%window", 0) == 0 && (text.size() == 7 || text[7] == ' ')) {
      if (haveWindow_) return fail(line, "second %window line");
      if (inTopic_) return fail(line, "%window must come before the first topic");
      std::vector<std::string> fields = splitWords(std::string_view(text).substr(7));
      int values[4];
      if (fields.size() != 4) return fail(line, "%window needs ROW COLUMN WIDTH HEIGHT");
      for (int i = 0; i < 4; ++i) {
        const std::string& f = fields[i];
        auto [ptr, ec] = std::from_chars(f.data(), f.data() + f.size(), values[i]);
        // from_chars stops at the first character that is not part of the number, so the end
        // pointer is compared as well: "12x" is refused, as is a value too large for int.
        if (ec != std::errc() || ptr != f.data() + f.size())
          return fail(line, "%window value \"" + f + "\" is not a number");
      }
      result_.row = values[0];
      result_.column = values[1];
      result_.width = values[2];
      result_.height = values[3];
      haveWindow_ = true;
      windowLine_ = line;
      return !checkFit_ || checkWindowOnScreen(line);
    }
    if (text.rfind("%topic", 0) == 0 && (text.size() == 6 || text[6] == ' ')) {
      if (!haveWindow_) return fail(line, "%topic before the %window line");
      // Closes the previous topic first, while current_, rows_ and topicLine_ still belong to it.
      // It also puts that topic into result_.topics, so the duplicate and count checks below
      // include it.
      if (!finishTopic(line)) return false;
      size_t start = text.find_first_not_of(' ', 6);
      // Spaces inside the name are kept, so a name may have several words.
      std::string name = start == std::string::npos ? std::string() : text.substr(start);
      if (name.empty()) return fail(line, "%topic without a name");
      if (static_cast<int>(name.size()) > kHelpNameLength)
        return fail(line, "topic name \"" + name + "\" is longer than " + std::to_string(kHelpNameLength) +
                              " characters");
      for (const auto& t : result_.topics)
        if (equalIgnoringCase(t.name, name)) return fail(line, "topic \"" + name + "\" is defined twice");
      if (static_cast<int>(result_.topics.size()) >= kHelpMaxTopics)
        return fail(line, "more than " + std::to_string(kHelpMaxTopics) + " topics");
      inTopic_ = true;
      current_ = CompiledHelpTopic{};
      current_.name = name;
      topicLine_ = line;
      rows_.clear();
      return true;
    }
    return fail(line, "unknown directive \"" + text + "\"");
  }

  // Wraps the open paragraph into rows.
  bool flush() {
    if (!paragraph_.open) return true;
    paragraph_.open = false;
    const int width = result_.width;
    const int line = paragraph_.line;
    if (static_cast<int>(paragraph_.prefix.size()) >= width)
      return fail(line,
                  topicLabel() + ": label and indent leave no room in a row of " + std::to_string(width));
    std::string row = paragraph_.prefix;
    bool rowHasWord = false;
    for (const auto& word : paragraph_.words) {
      // Counts the joining space only after a word, as the prefix already ends where the first
      // word goes. At width 10 the row "ab cd" takes "efgh" (5 + 1 + 4 = 10), but "efghi" would
      // need 11 and wraps.
      int needed = static_cast<int>(row.size() + (rowHasWord ? 1 : 0) + word.size());
      if (needed <= width) {
        if (rowHasWord) row += ' ';
        row += word;
        rowHasWord = true;
        continue;
      }
      // A word is never split. If it would not fit on a fresh row behind the indent either,
      // wrapping cannot help: at width 20 and indent 12, a word of 9 characters needs 21.
      if (!rowHasWord || paragraph_.indent + static_cast<int>(word.size()) > width)
        return fail(line, topicLabel() + ": the word \"" + word + "\" does not fit in a row of " +
                              std::to_string(width));
      rows_.push_back(rightTrimmed(row));
      // The new row already holds a word, so rowHasWord stays true.
      row = std::string(paragraph_.indent, ' ') + word;
    }
    rows_.push_back(rightTrimmed(row));
    return true;
  }

  // Does nothing when no topic is open, as at the first %topic line. The line passed in is the one
  // that ended the topic, so the size messages add topicLine_, where it began.
  bool finishTopic(int line) {
    if (!inTopic_) return true;
    if (!flush()) return false;
    while (!rows_.empty() && rows_.back().empty()) rows_.pop_back();
    // Empty rows at both ends are dropped, including those from a bare "|", so blank lines around
    // a topic's text do not count towards its height.
    size_t lead = 0;
    while (lead < rows_.size() && rows_[lead].empty()) ++lead;
    rows_.erase(rows_.begin(), rows_.begin() + static_cast<long>(lead));
    const int width = result_.width;
    if (checkFit_ && static_cast<int>(rows_.size()) > result_.height)
      return fail(line, topicLabel() + " (from line " + std::to_string(topicLine_) + ") needs " +
                            std::to_string(rows_.size()) + " rows, the window has " +
                            std::to_string(result_.height));
    // Rows before the last are stored padded to the full width, so they count in full: 3 rows at
    // width 40 with 10 characters in the last make 2 * 40 + 10 = 90.
    int characters = 0;
    if (!rows_.empty())
      characters = width * static_cast<int>(rows_.size() - 1) + static_cast<int>(rows_.back().size());
    int laidOut = helpLayoutSize(characters, width);
    if (checkFit_ && laidOut > kHelpLayoutBytes)
      return fail(line, topicLabel() + " (from line " + std::to_string(topicLine_) + ") lays out to " +
                            std::to_string(laidOut) + " bytes, more than the " +
                            std::to_string(kHelpLayoutBytes) + "-byte layout buffer");
    current_.rows = rows_;
    current_.text = encodeHelpRows(rows_, width);
    if (checkFit_ && static_cast<int>(current_.text.size()) > kHelpTextBytes)
      return fail(line, topicLabel() + " (from line " + std::to_string(topicLine_) + ") is stored in " +
                            std::to_string(current_.text.size()) + " bytes, more than " +
                            std::to_string(kHelpTextBytes));
    // The move empties current_, so it comes after the last message that uses topicLabel.
    result_.topics.push_back(std::move(current_));
    current_ = CompiledHelpTopic{};
    inTopic_ = false;
    rows_.clear();
    return true;
  }

  bool checkWindowOnScreen(int line) {
    const CompiledHelp& w = result_;
    if (w.width < 1 || w.height < 1) return fail(line, "the help window needs a text area of at least 1 x 1");
    // Row and column are the outer corner, so the frame adds 2 to each text dimension and the
    // shadow kHelpShadow more. On 25 rows with a shadow of 1, row 2 and height 20 just fit: 2 + 20
    // + 2 + 1 = 25.
    if (w.row < 0 || w.column < 0 || w.row + w.height + 2 + kHelpShadow > kScreenRows ||
        w.column + w.width + 2 + kHelpShadow > kScreenColumns)
      return fail(line, "the help window (row " + std::to_string(w.row) + ", column " +
                            std::to_string(w.column) + ", text " + std::to_string(w.width) + " x " +
                            std::to_string(w.height) + ", with its frame and shadow) does not fit the " +
                            std::to_string(kScreenColumns) + " x " + std::to_string(kScreenRows) + " screen");
    return true;
  }

  bool checkWindowAgainstList(int line) {
    size_t longest = 0;
    for (const auto& t : result_.topics) longest = std::max(longest, t.name.size());
    // The list's outer columns run from kHelpListColumn over the
    // longest name plus two frame cells; its shadow takes one more column.
    int lastListColumn = kHelpListColumn + static_cast<int>(longest) + 2 - 1 + kHelpShadow;
    if (result_.column <= lastListColumn)
      return fail(line, "the help window at column " + std::to_string(result_.column) +
                            " overlaps the topic list, which takes columns " +
                            std::to_string(kHelpListColumn) + " to " + std::to_string(lastListColumn) +
                            " (longest topic name " + std::to_string(longest) + " characters)");
    return true;
  }

  // On failure this keeps the window and the topics finished before the error.
  CompiledHelp& result_;
  std::string& error_;
  bool checkFit_ = true;
  bool haveWindow_ = false;
  int windowLine_ = 0;
  // True from a %topic line until finishTopic has stored the topic.
  bool inTopic_ = false;
  int topicLine_ = 0;
  CompiledHelpTopic current_;
  // Rows of the current topic so far, without trailing spaces; padding is added only in
  // encodeHelpRows.
  std::vector<std::string> rows_;
  Paragraph paragraph_;
};

}  // namespace

// The error string is written only on failure; on success it keeps what the caller had in it.
bool compileHelp(std::string_view source, CompiledHelp& result, std::string& error, bool checkFit) {
  Compiler compiler(result, error, checkFit);
  return compiler.run(source);
}

// Counts by whole widths, so a last row that is exactly full gets its CR LF too: at width 40, 90
// characters make 90 + 2 * 2 = 94 bytes, and 80 make 84. A width of zero or less adds nothing and
// avoids the division.
int helpLayoutSize(int characters, int width) {
  if (width <= 0) return characters;
  return characters + 2 * (characters / width);
}

// Joins the rows into one stream before packing, so padding and the next row's indent form a
// single run. At width 10, "abc" and "  de" give 7 + 2 = 9 spaces, stored as "abc", the marker, 9
// and "de". The marker cannot clash with text that the compiler accepted, which is ASCII.
std::vector<uint8_t> encodeHelpRows(const std::vector<std::string>& rows, int width) {
  std::string stream;
  for (size_t i = 0; i < rows.size(); ++i) {
    stream += rows[i];
    if (i + 1 < rows.size() && static_cast<int>(rows[i].size()) < width)
      stream.append(static_cast<size_t>(width) - rows[i].size(), ' ');
  }
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < stream.size()) {
    if (stream[i] != ' ') {
      out.push_back(static_cast<uint8_t>(stream[i++]));
      continue;
    }
    size_t run = 0;
    while (i + run < stream.size() && stream[i + run] == ' ') ++run;
    i += run;
    // A packed run costs two bytes, so one or two spaces are cheaper or equal as they are. Long
    // runs are cut into pieces: 600 becomes 255, 255 and 90, while 256 becomes 255 and one plain
    // space.
    while (run >= 3) {
      size_t piece = std::min<size_t>(run, maxRunLength);
      out.push_back(kHelpSpaceRun);
      out.push_back(static_cast<uint8_t>(piece));
      run -= piece;
    }
    out.insert(out.end(), run, ' ');
  }
  return out;
}

// Writes the topic count and window, then each topic as a length byte, its name, a 16-bit text
// length and the text. Values are narrowed here without a test, so pass only a result compiled
// with checkFit, which bounds the window and the text sizes.
std::vector<uint8_t> helpFileBytes(const CompiledHelp& help) {
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(help.topics.size()));
  out.push_back(static_cast<uint8_t>(help.row));
  out.push_back(static_cast<uint8_t>(help.column));
  out.push_back(static_cast<uint8_t>(help.width));
  out.push_back(static_cast<uint8_t>(help.height));
  for (const auto& topic : help.topics) {
    out.push_back(static_cast<uint8_t>(topic.name.size()));
    out.insert(out.end(), topic.name.begin(), topic.name.end());
    putU16(out, static_cast<uint32_t>(topic.text.size()));
    out.insert(out.end(), topic.text.begin(), topic.text.end());
  }
  return out;
}

}  // namespace tolvar
