// Random editing of the editor's gap buffer: thousands of seeded steps (keys
// of the whole key table, cursor moves, insertions, whole-text fills) on the
// two file editors and a note editor, each step checked against the buffer's
// invariants, the width of the lines filling is responsible for, the
// cursor's place and a model of the text.
//
// The model is the text less its spaces, CRs and LFs: filling moves line
// breaks and spaces and nothing else, so every other byte must survive each
// step exactly as the step's own effect says. What a deleting key removes is
// read from the text just before the key, with the key table's own rules
// (a line end goes as a pair, Ctrl-T to the next word, Ctrl-Y the line).
// Filling must also never make an empty line or a line end at the end of
// the text. The key sequences this found are tests of their own at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "editor/text_editor.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/screen_harness.h"

namespace tolvar {
namespace {

using test::ScratchEditor;
using test::ScreenHarness;

// --- the model ---------------------------------------------------------------

bool movedByFilling(char c) { return c == ' ' || c == kCr || c == kLf; }

// The bytes of a text that filling leaves alone, in order.
std::string fixedPart(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (!movedByFilling(c)) kept += c;
  }
  return kept;
}

std::size_t fixedCount(std::string_view text) {
  std::size_t moved = 0;
  for (unsigned char c : text) moved += (c == ' ') | (c == '\r') | (c == '\n');
  return text.size() - moved;
}

// The key table's word motion: a word, then the delimiters after it.
constexpr std::string_view kWordDelimiters = "\n\r \t,:;-\\/!?.<>(){}[]*&^%$@'#~";

bool wordDelimiter(char c) { return kWordDelimiters.find(c) != std::string_view::npos; }

std::size_t nextWord(std::string_view t, std::size_t p) {
  while (p < t.size() && !wordDelimiter(t[p])) ++p;
  while (p < t.size() && wordDelimiter(t[p])) ++p;
  return p;
}

std::size_t lineBegin(std::string_view t, std::size_t p) {
  while (p > 0 && t[p - 1] != kLf) --p;
  return p;
}

std::size_t nextLineBegin(std::string_view t, std::size_t p) {
  while (p < t.size()) {
    if (t[p++] == kLf) break;
  }
  return p;
}

// The end of the line that starts at p (its CR, or the end of the text).
std::size_t lineEndAt(std::string_view t, std::size_t p) {
  const std::size_t cr = t.find(kCr, p);
  return cr == std::string_view::npos ? t.size() : cr;
}

// Whether a whole-text fill has a place to keep the cursor on: anywhere but
// at the start of the text when an empty line or the end of the text
// follows (an empty text included), where the editor fills nothing.
bool wholeFillHasAnchor(std::string_view t, std::size_t cursor) {
  return cursor > 0 || (cursor < t.size() && t[cursor] != kCr);
}

// "" when every line in [from, to) (lines start at from) is at most
// `columns` characters wide, else the first line that is not.
std::string overlongLine(std::string_view t, std::size_t from, std::size_t to, int columns) {
  for (std::size_t p = from;;) {
    const std::size_t end = lineEndAt(t, p);
    if (end - p > static_cast<std::size_t>(columns)) {
      return "line at " + std::to_string(p) + " of " + std::to_string(end - p) + " characters: \"" +
             std::string(t.substr(p, end - p)) + "\"";
    }
    if (end >= to) return {};
    p = end + 2;
  }
}

// Line ends that end no line of words, starting in [from, to): the CR LF of
// an empty line and one at the very end of the text. Filling makes none:
// the line breaks it adds are each followed by the rest of their paragraph.
std::size_t blankBreaks(std::string_view t, std::size_t from, std::size_t to) {
  std::size_t count = 0;
  for (std::size_t i = from; i < to && i + 1 < t.size(); ++i) {
    count += t[i] == kCr && (i == 0 || t[i - 1] == kLf || i + 2 == t.size());
  }
  return count;
}

// The paragraph around the cursor, as the range of its lines: from the start
// of its first line to the end of its last. Empty when the cursor's line is.
struct LineRange {
  std::size_t from = 0, to = 0;
};

LineRange paragraphAround(std::string_view t, std::size_t cursor) {
  std::size_t from = lineBegin(t, cursor);
  if (lineEndAt(t, from) == from) return {from, from};
  while (from >= 2) {
    const std::size_t previous = lineBegin(t, from - 2);
    if (lineEndAt(t, previous) == previous) break;  // an empty line before
    from = previous;
  }
  std::size_t to = lineEndAt(t, from);
  while (to + 2 <= t.size() && lineEndAt(t, to + 2) != to + 2) to = lineEndAt(t, to + 2);
  return {from, to};
}

// --- the steps -----------------------------------------------------------------

struct Step {
  enum class Kind { key, moveTo, insertText, fillWhole };
  Kind kind = Kind::key;
  Key key = 0;
  std::size_t position = 0;
  std::string text;
};

std::string printable(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == kCr) {
      out += "\\r";
    } else if (c == kLf) {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::string describe(const Step& step) {
  switch (step.kind) {
    case Step::Kind::key:
      return "key " + test::keyName(step.key);
    case Step::Kind::moveTo:
      return "moveCursorTo(" + std::to_string(step.position) + ")";
    case Step::Kind::insertText:
      return "insertText(\"" + printable(step.text) + "\")";
    case Step::Kind::fillWhole:
      return "fillParagraphs(wholeText)";
  }
  return {};
}

// Keys with a character code that the key table has no entry for: typed.
const std::vector<Key> kTypedControlKeys = {kKeyTab, 0x3002 /* Ctrl-B */, 0x2C1A /* Ctrl-Z */,
                                            0x310E /* Ctrl-N */};
// Keys with character code 13 or 10: they end a line as Enter does.
const std::vector<Key> kLineEndKeys = {kKeyEnter, 0x320D /* Ctrl-M */, 0x240A /* Ctrl-J */, kKeyCtrlEnter};
const std::vector<Key> kMotionKeys = {kKeyRight, kKeyLeft,  kKeyCtrlD, kKeyCtrlS, kKeyCtrlLeft, kKeyCtrlRight,
                                      kKeyCtrlA, kKeyCtrlF, kKeyHome,  kKeyEnd,   kKeyUp,       kKeyDown,
                                      kKeyCtrlE, kKeyCtrlX, kKeyPgUp,  kKeyPgDn,  kKeyCtrlR,    kKeyCtrlC};
// Keys that change no text: flags, statistics, leaving, keys without a
// character code.
const std::vector<Key> kQuietKeys = {kKeyShiftF9, kKeyAltS,   kKeyEsc,      kKeyAltQ,
                                     kKeyF1,      kKeyInsert, kKeyCtrlHome, kKeyShiftTab};

constexpr std::string_view kLetters = "etaoinshrdlucmfwypvbgkqjxzETAOINSHRDLU";
constexpr std::string_view kPunctuation = ",.;:'!?-()0123456789";

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {}

  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
  template <typename T>
  const T& pick(const std::vector<T>& from) {
    return from[below(from.size())];
  }

  char letter() { return kLetters[below(kLetters.size())]; }
  std::string word(std::size_t length) {
    std::string w;
    for (std::size_t i = 0; i < length; ++i) w += letter();
    return w;
  }
  std::string words(std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) s += ' ';
      s += word(1 + below(chance(2) ? 120 : 10));
      if (chance(15)) s += kPunctuation[below(kPunctuation.size())];
    }
    return s;
  }
  // A document of paragraphs of a few hundred to a few thousand characters,
  // unfilled (some lines broken at random spaces), `lineEnd` between lines.
  std::string document(std::size_t bytes, std::string_view lineEnd) {
    std::string doc;
    while (doc.size() < bytes) {
      if (!doc.empty()) doc.append(lineEnd).append(lineEnd);
      std::string paragraph = words(40 + below(400));
      for (std::size_t i = 0; i < paragraph.size(); i += 50 + below(60)) {
        if (paragraph[i] == ' ' && chance(50)) paragraph.replace(i, 1, lineEnd);
      }
      doc += paragraph;
    }
    doc.resize(bytes);
    while (!doc.empty() && (doc.back() == kCr || doc.back() == kLf)) doc.pop_back();
    return doc;
  }

  Step step(std::string_view text, bool fileEditor) {
    Step s;
    const std::size_t roll = below(1000);
    if (roll < 330) {
      s.key = static_cast<unsigned char>(chance(92) ? letter() : kPunctuation[below(kPunctuation.size())]);
    } else if (roll < 480) {
      s.key = kKeySpace;
    } else if (roll < 490) {
      s.key = static_cast<Key>(0x80 + below(127));  // the PC character set's upper half
    } else if (roll < 505) {
      s.key = pick(kTypedControlKeys);
    } else if (roll < 530) {
      s.key = pick(kLineEndKeys);
    } else if (roll < 610) {
      s.key = kKeyBackspace;
    } else if (roll < 660) {
      s.key = kKeyDelete;
    } else if (roll < 680) {
      s.key = kKeyCtrlT;
    } else if (roll < 690) {
      s.key = kKeyCtrlY;
    } else if (roll < 840) {
      s.key = pick(kMotionKeys);
    } else if (roll < 860) {
      s.key = pick(kQuietKeys);
    } else if (roll < (fileEditor ? 861 : 870)) {
      s.key = kKeyShiftF2;  // a file editor writes its file: seldom
    } else if (roll < 940) {
      s.kind = Step::Kind::moveTo;
      s.position = below(text.size() + 1);
      if (s.position > 0 && text[s.position - 1] == kCr) ++s.position;  // never inside a line end
    } else if (roll < 995) {
      s.kind = Step::Kind::insertText;
      // Line ends, words longer than a line, words, spaces, a zero (left
      // out) and whole documents (often more than fits).
      const std::size_t kind = below(7);
      if (kind == 0) s.text = "\r\n\r\n";
      if (kind == 1) s.text = "\r\n";
      if (kind == 2) s.text = word(79 + below(150));
      if (kind == 3) s.text = words(1 + below(30));
      if (kind == 4) s.text = std::string(1 + below(5), ' ');
      if (kind == 5) s.text = words(3) + std::string(1, '\0') + "\r\n" + words(2);
      if (kind == 6) s.text = document(500 + below(3000), "\r\n");
    } else {
      s.kind = Step::Kind::fillWhole;
    }
    return s;
  }

 private:
  std::mt19937 random_;
};

// Answers every wait of the statistics window with Esc.
class EscapeKeys : public KeySource {
 public:
  Key nextKey() override { return kKeyEsc; }
  Key keyWaiting() override { return 0; }
};

// --- the run -------------------------------------------------------------------

// The length of the common start of two texts, and of their common end
// within the last `limit` bytes of each.
std::size_t commonPrefix(std::string_view a, std::string_view b) {
  constexpr std::size_t kBlock = 256;
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t p = 0;
  while (p + kBlock <= n && std::memcmp(a.data() + p, b.data() + p, kBlock) == 0) p += kBlock;
  while (p < n && a[p] == b[p]) ++p;
  return p;
}

std::size_t commonSuffix(std::string_view a, std::string_view b, std::size_t limit) {
  constexpr std::size_t kBlock = 256;
  const std::size_t n = std::min({a.size(), b.size(), limit});
  std::size_t s = 0;
  while (s + kBlock <= n &&
         std::memcmp(a.data() + a.size() - s - kBlock, b.data() + b.size() - s - kBlock, kBlock) == 0) {
    s += kBlock;
  }
  while (s < n && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;
  return s;
}

// Runs random steps on one editor and checks each; fault() is "" while every
// check held, else what failed first, with the steps that led there.
//
// A step is checked where it changed the text: the text before and after it
// agree outside one window around the step's own place, and inside that
// window the bytes after must be what the step makes of the bytes before
// (exactly, when no filling follows; in their fixed bytes, when it does).
// The model, the fixed bytes of the whole text edited step by step, is
// compared with the editor's text every kModelInterval steps and at the end.
class RandomEditing {
 public:
  static constexpr int kModelInterval = 256;

  RandomEditing(TextEditor& editor, std::uint32_t seed, bool fileEditor)
      : editor_(editor), generator_(seed), fileEditor_(fileEditor) {
    readText();
    model_ = fixedPart(text_);
    fixedBeforeCursor_ = fixedCount(std::string_view(text_).substr(0, editor_.cursor()));
  }

  const std::string& fault() const { return fault_; }
  // How many insertions the reserve rule refused.
  int refused() const { return refused_; }

  // Checks the start, then runs `count` steps; stops at the first fault.
  void run(int count) {
    if (!checkBuffer(0, text_.size())) return;
    for (int i = 0; i < count; ++i) {
      const Step step = generator_.step(text_, fileEditor_);
      history_.push_back(describe(step));
      const bool last = i + 1 == count;
      if (!apply(step) || ((i % kModelInterval == 0 || last) && !checkModel())) {
        report(i);
        return;
      }
    }
  }

 private:
  // What a step does to the text before it: deletes bytes [from, to),
  // inserts `inserted` there and leaves the cursor after it.
  struct Effect {
    std::size_t from = 0, to = 0;
    std::string inserted;
    bool exact = false;            // no filling follows: the text is known byte for byte
    bool paragraphFilled = false;  // the cursor's paragraph is filled
    bool wholeFilled = false;      // every paragraph is filled
  };

  bool apply(const Step& step) {
    before_.swap(text_);
    const std::string& before = before_;
    const std::size_t c = editor_.cursor();
    Effect e;
    e.from = e.to = c;
    switch (step.kind) {
      case Step::Kind::moveTo:
        editor_.moveCursorTo(step.position);
        e.exact = true;
        e.from = e.to = step.position;
        break;
      case Step::Kind::insertText: {
        std::string bytes;
        for (char ch : step.text) {
          if (ch != '\0') bytes += ch;
        }
        const bool fits = roomFor(bytes.size());
        const bool inserted = editor_.insertText(step.text) == InsertResult::inserted;
        if (inserted != fits)
          return fail(inserted ? "inserted beyond the reserve" : "refused though it fits");
        if (inserted) e.inserted = bytes;
        refused_ += !inserted;
        e.exact = true;
        break;
      }
      case Step::Kind::fillWhole:
        editor_.fillParagraphs(FillScope::wholeText);
        e.wholeFilled = wholeFillHasAnchor(before, c);
        break;
      case Step::Kind::key:
        if (!keyEffect(step.key, before, c, e)) return false;
        break;
    }
    readText();
    // What the step makes of the text before any filling.
    raw_.assign(before, 0, e.from).append(e.inserted).append(before, e.to);
    const std::string_view a(text_), r(raw_);

    // The window: the texts agree on [0, lo) and on their last `tail` bytes.
    const std::size_t lo = std::min(commonPrefix(r, a), e.from);
    const std::size_t tail =
        commonSuffix(r, a, std::min(r.size() - e.from - e.inserted.size(), a.size() - lo));
    const std::size_t rawEnd = r.size() - tail, afterEnd = a.size() - tail;
    if (!checkBuffer(lo, afterEnd)) return false;
    const std::size_t cursor = editor_.cursor();
    if (e.exact) {
      if (a != r) return fail("the text is not what the step makes of it");
      if (cursor != e.from + e.inserted.size()) return fail("the cursor is not after the step's place");
    } else {
      if (fixedPart(a.substr(lo, afterEnd - lo)) != fixedPart(r.substr(lo, rawEnd - lo))) {
        return fail("text lost or duplicated: the bytes other than spaces and line ends are not the step's");
      }
      const std::size_t from = lo > 0 ? lo - 1 : 0;
      if (blankBreaks(a, from, afterEnd + 1) > blankBreaks(r, from, rawEnd + 1)) {
        return fail("filling made an empty line or a line end at the end of the text");
      }
    }
    // The cursor stays after the same fixed bytes: those before the step's
    // place and those it inserted.
    const std::size_t at = e.from + e.inserted.size();
    const std::size_t common = std::min(lo, cursor);
    if (fixedCount(a.substr(common, cursor - common)) != fixedCount(r.substr(common, at - common))) {
      return fail("the cursor moved off its character");
    }
    // The model: the fixed bytes before the step's place are counted from
    // those before the cursor, which are known.
    const std::string_view b(before);
    const std::size_t fixedAtFrom = c <= e.from
                                        ? fixedBeforeCursor_ + fixedCount(b.substr(c, e.from - c))
                                        : fixedBeforeCursor_ - fixedCount(b.substr(e.from, c - e.from));
    const std::string added = fixedPart(e.inserted);
    model_.replace(fixedAtFrom, fixedCount(b.substr(e.from, e.to - e.from)), added);
    fixedBeforeCursor_ = fixedAtFrom + added.size();

    // Widths: after a key, the lines of the paragraph the cursor ends in
    // (none when it ends on an empty line, where filling has no character
    // to keep it on and fills nothing); after a whole-text fill that had
    // a place for the cursor, every line. Other lines may be wider: insertText
    // does not fill, and a key fills only the cursor's paragraph.
    const int columns = editor_.textColumns();
    if (e.paragraphFilled) {
      const LineRange paragraph = paragraphAround(a, cursor);
      if (paragraph.to > paragraph.from) {
        const std::string line = overlongLine(a, paragraph.from, paragraph.to, columns);
        if (!line.empty()) return fail("the cursor's filled paragraph has a " + line);
      }
    }
    if (e.wholeFilled) {
      const std::string line = overlongLine(a, 0, a.size(), columns);
      if (!line.empty()) return fail("the filled text has a " + line);
    }
    return true;
  }

  // The editor's text into text_ (its room is used again, step after step).
  void readText() {
    const char* b = editor_.buffer();
    const std::size_t g = editor_.gapStart(), e = editor_.gapEnd();
    text_.assign(b, g).append(b + e, editor_.length() - g);
  }

  bool roomFor(std::size_t bytes) const {
    return editor_.gapStart() + bytes + editor_.reserve() <= editor_.gapEnd();
  }

  // Presses the key and says what it does. False after a fault.
  bool keyEffect(Key key, const std::string& t, std::size_t c, Effect& e) {
    const bool room = roomFor(1);
    // Enter: a line end to end the line unless the cursor starts one, and
    // the line end of an empty line, each while there is room.
    std::string lineEnds;
    if (c > 0 && t[c - 1] != kLf && roomFor(2)) lineEnds = "\r\n";
    if (roomFor(lineEnds.size() + 2)) lineEnds += "\r\n";
    const bool leaves = editor_.handleKey(key);
    if (leaves != (key == kKeyEsc || key == kKeyAltQ)) return fail("the key left the editor or did not");
    const char ch = static_cast<char>(charCode(key));
    e.paragraphFilled = true;
    switch (key) {
      case kKeyDelete:
        if (c < t.size()) e.to = c + (t[c] == kCr ? 2 : 1);  // a line end goes whole
        return true;
      case kKeyBackspace:
        if (c > 0) e.from = c - (t[c - 1] == kLf ? 2 : 1);
        return true;
      case kKeyCtrlT:
        e.to = nextWord(t, c);
        return true;
      case kKeyCtrlY:
        e.from = lineBegin(t, c);
        e.to = nextLineBegin(t, c);
        return true;
      default:
        break;
    }
    const auto listed = [key](const std::vector<Key>& keys) {
      return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    if (listed(kMotionKeys) || listed(kQuietKeys) || key == kKeyShiftF2 || ch == '\0') {
      // No text changes; the note editor's save compacts its buffer, which
      // takes the cursor to the end.
      e.paragraphFilled = false;
      e.exact = true;
      e.from = e.to = editor_.cursor();
      return true;
    }
    if (ch == kCr || ch == kLf) {
      e.inserted = lineEnds;
    } else if (room) {
      e.inserted = std::string(1, ch);
    }
    return true;
  }

  // The buffer's invariants, the text's line ends and the cursor's place;
  // line ends and zeros are looked at in [from, to) (and next to it) only,
  // the rest being as it was.
  bool checkBuffer(std::size_t from, std::size_t to) {
    const char* b = editor_.buffer();
    const std::size_t size = editor_.bufferSize();
    const std::size_t g = editor_.gapStart(), e = editor_.gapEnd();
    if (b[size - 1] != '\0') return fail("no terminator at S-1");
    if (!(g <= e && e <= size - 1)) {
      return fail("the gap is out of order: G=" + std::to_string(g) + " E=" + std::to_string(e));
    }
    const std::size_t textEnd = e + (editor_.length() - g);
    const std::string& t = text_;
    if (textEnd > size - 1 || b[textEnd] != '\0' || std::memchr(t.data() + from, 0, to - from) != nullptr) {
      return fail("the text does not end at the first zero after the gap");
    }
    for (std::size_t i = from > 0 ? from - 1 : 0; i < std::min(to + 1, t.size()); ++i) {
      if (t[i] == kCr && (i + 1 >= t.size() || t[i + 1] != kLf))
        return fail("a lone CR at " + std::to_string(i));
      if (t[i] == kLf && (i == 0 || t[i - 1] != kCr)) return fail("a lone LF at " + std::to_string(i));
    }
    const std::size_t cursor = editor_.cursor();
    if (cursor > t.size()) return fail("the cursor is beyond the text");
    if (cursor > 0 && t[cursor - 1] == kCr) return fail("the cursor is between a CR and its LF");
    return true;
  }

  bool checkModel() {
    if (fixedPart(text_) != model_) return fail("text lost or duplicated: the text differs from the model");
    if (fixedCount(std::string_view(text_).substr(0, editor_.cursor())) != fixedBeforeCursor_) {
      return fail("the cursor is not where the model has it");
    }
    return true;
  }

  bool fail(const std::string& what) {
    if (fault_.empty()) fault_ = what;
    return false;
  }

  void report(int step) {
    std::ostringstream out;
    out << "step " << step << ": " << fault_ << "\nlast steps:";
    const std::size_t first = history_.size() > 16 ? history_.size() - 16 : 0;
    for (std::size_t h = first; h < history_.size(); ++h) out << "\n  " << history_[h];
    const std::size_t cursor = editor_.cursor();
    const std::size_t from = cursor > 200 ? cursor - 200 : 0;
    out << "\ntext around the cursor (" << cursor << " of " << text_.size() << "):\n\""
        << printable(text_.substr(from, cursor - from)) << "|" << printable(text_.substr(cursor, 200))
        << "\"";
    fault_ = out.str();
  }

  TextEditor& editor_;
  Generator generator_;
  bool fileEditor_;
  std::string text_;                   // the editor's text after the last step
  std::string before_, raw_;           // before the step; what it makes of that before filling
  std::string model_;                  // its fixed bytes, as the steps made them
  std::size_t fixedBeforeCursor_ = 0;  // the model's bytes before the cursor
  std::vector<std::string> history_;
  std::string fault_;
  int refused_ = 0;
};

struct EditorSetup {
  const char* name;
  std::size_t fileKiB;    // a file editor of this size, or
  std::size_t noteBytes;  // a note editor over a buffer of this size
  std::size_t startBytes;
  int steps;
};

const std::vector<EditorSetup> kSetups = {
    {"file editor, 60 KiB", 60, 0, 50000, 3000},
    {"file editor, 10 KiB", 10, 0, 8500, 4000},
    {"note editor, 16384 bytes", 0, 16384, 13500, 4000},
};
const std::vector<std::uint32_t> kSeeds = {1, 20261220, 777};

TEST(EditorRandom, EditsKeepTheBufferTheModelAndTheFilling) {
  for (const EditorSetup& setup : kSetups) {
    for (const std::uint32_t seed : kSeeds) {
      SCOPED_TRACE(std::string(setup.name) + ", seed " + std::to_string(seed));
      ScreenHarness h;
      EscapeKeys keys;
      Generator start(seed);
      std::string fault;
      int refused = 0;
      if (setup.fileKiB > 0) {
        h.writeFile("random.DOC", "");
        ScratchEditor editor(setup.fileKiB, keys);
        editor.setFileName("random.DOC");
        const std::string doc = start.document(setup.startBytes, "\r\n");
        std::size_t cursor = start.below(doc.size() + 1);
        if (cursor > 0 && doc[cursor - 1] == kCr) ++cursor;
        ASSERT_TRUE(editor.setText(doc, cursor));
        RandomEditing editing(editor, seed + 1, true);
        editing.run(setup.steps);
        fault = editing.fault();
        refused = editing.refused();
      } else {
        // A stored note with lone LFs, which the editor pairs.
        std::vector<char> note(setup.noteBytes, '\0');
        const std::string doc = start.document(setup.startBytes, "\n");
        std::memcpy(note.data(), doc.data(), doc.size());
        TextEditor editor(note.data(), note.size(), keys);
        ASSERT_EQ(fixedPart(editor.text()), fixedPart(doc));
        RandomEditing editing(editor, seed + 1, false);
        editing.run(setup.steps);
        fault = editing.fault();
        refused = editing.refused();
      }
      EXPECT_EQ(fault, "");
      EXPECT_GT(refused, 0) << "the text never grew to the reserve";
    }
  }
}

}  // namespace
}  // namespace tolvar
