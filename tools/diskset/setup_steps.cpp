// The setup steps (setup_steps.h): the concordance made from kjv.txt, read
// back and compared with it, the verse text removed once it is no longer
// needed, and the check that the folder holds what tolvar reads.
#include "tools/diskset/setup_steps.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/concordance.h"
#include "core/notice.h"
#include "core/os_file.h"
#include "core/program_info.h"
#include "core/scripture_text.h"
#include "core/verse_ref.h"
#include "core/word_offsets.h"
#include "core/word_table.h"
#include "help/help_format.h"
#include "quickkeys/quick_key_table.h"
#include "search/occurrences.h"
#include "tools/index/command_support.h"
#include "tools/index/data_folder.h"
#include "tools/index/indexer.h"
#include "tools/index/input_lines.h"
#include "ui/palette.h"

namespace tolvar {

namespace {

struct StepInfo {
  const char* name;
  const char* purpose;  // for the usage line
};

constexpr StepInfo kSteps[] = {
    {"tolvar41", "builds bible.ind and the book files in the current folder from kjv.txt"},
    {"tolvar51", "reads the concordance in the current folder back and compares it with kjv.txt"},
    {"tolvar61", "removes kjv.txt from the current folder once the concordance holds all its verses"},
    {"tolvar71", "checks that the current folder holds every file tolvar needs"},
};

const StepInfo& infoOf(SetupStep step) { return kSteps[static_cast<int>(step)]; }

// The permission bits that let someone run a file.
constexpr int kExecutableBits = 0111;
// The longest book file list at the start of bible.ind (word_table.h).
constexpr std::size_t kMaxBookListBytes = 2 + kMaxBooks * (kMaxBookFileName + 1);
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The highest chapter and verse number; given to a reader it means the last.
constexpr int kLastNumber = 255;
// A back mark beyond every verse: an occurrence walk up to it sees the whole list.
constexpr VerseRef kBeyondEveryVerse{255, 255, 255};
// How many missing files the finishing step names before it only counts.
constexpr std::size_t kMaxNamedMissing = 8;

std::string systemError() { return std::strerror(errno); }

bool fileExists(const char* name) { return fileSystem().fileMode(name) >= 0; }

// For its lifetime: the messages of core are kept, not shown, so that the
// step reports a fault in a line of its own; a fatal error (a damaged file)
// ends the program with kSetupFailed after one line on standard error: the
// step's name, the context set for the moment, and the message.
class StepNotice : public Notice {
 public:
  explicit StepNotice(const char* name) : name_(name), scoped_(*this) {
    setExitHandler([this](int) { fatalEnd(); });
  }
  ~StepNotice() override { setExitHandler({}); }
  StepNotice(const StepNotice&) = delete;
  StepNotice& operator=(const StepNotice&) = delete;

  void message(std::string_view text) override {
    last_ = text;
    ++count_;
  }
  int count() const { return count_; }
  const std::string& last() const { return last_; }
  // What a fatal error's line says before the message ("kept kjv.txt: ").
  void setContext(std::string context) { context_ = std::move(context); }

 private:
  [[noreturn]] void fatalEnd() {
    std::fprintf(stderr, "%s: %s%s\n", name_, context_.c_str(), last_.c_str());
    std::exit(kSetupFailed);
  }

  const char* name_;
  ScopedNotice scoped_;
  std::string last_;
  std::string context_;
  int count_ = 0;
};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Adds a token to a verse's tokens as one text (tokenText).
void addToken(std::string& tokens, std::string_view token) {
  if (!tokens.empty()) tokens += ' ';
  for (const char c : token) tokens += lower(c);
}

// Adds each separator character as a token of its own.
void addSeparators(std::string& tokens, std::string_view separators) {
  for (std::size_t i = 0; i < separators.size(); ++i) addToken(tokens, separators.substr(i, 1));
}

// The tokens of a verse's text as the builder stores them (indexer.h), as
// one text: the words in lower case and every other character but the space
// on its own, one space between tokens: "and the earth was without form ,".
std::string tokenText(std::string_view text) {
  std::string tokens;
  for (std::size_t i = 0; i < text.size();) {
    if (!isLetter(text[i])) {
      if (text[i] != ' ') addToken(tokens, text.substr(i, 1));
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < text.size() && (isLetter(text[j]) || text[j] == '\'' ||
                               (text[j] == '-' && j + 1 < text.size() && isLetter(text[j + 1]))))
      ++j;
    addToken(tokens, text.substr(i, j - i));
    i = j;
  }
  return tokens;
}

// A chapter or verse number of a verse line: 1 to 3 digits, 1 to 255.
bool readNumber(std::string_view digits, std::uint8_t& out) {
  if (digits.empty() || digits.size() > 3) return false;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kLastNumber) return false;
  out = static_cast<std::uint8_t>(value);
  return true;
}

// One verse of kjv.txt.
struct InputVerse {
  VerseRef ref;
  std::string text;
};

// "<book> <chapter>:<verse> <text>", spaces for tabs.
bool parseVerseLine(std::string_view line, InputVerse& verse) {
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos || space > kMaxAbbreviationLength) return false;
  const int book = bookByAbbreviation(line.substr(0, space));
  if (book == 0) return false;
  const std::string_view rest = line.substr(space + 1);
  const std::size_t refEnd = rest.find(' ');
  const std::string_view refPart = rest.substr(0, refEnd);
  const std::size_t colon = refPart.find(':');
  verse.ref.book = static_cast<std::uint8_t>(book);
  if (colon == std::string_view::npos || !readNumber(refPart.substr(0, colon), verse.ref.chapter) ||
      !readNumber(refPart.substr(colon + 1), verse.ref.verse))
    return false;
  verse.text = refEnd == std::string_view::npos ? std::string() : std::string(rest.substr(refEnd + 1));
  return true;
}

// kjv.txt read verse by verse as the builder reads it: a byte-order mark
// before the first line and the carriage return of a line end are passed
// over, a tab is a space, empty lines are skipped. Owns the open file.
class VerseText {
 public:
  enum class Result { verse, end, fault };

  explicit VerseText(FileHandle handle) : file_(handle), lines_(handle) {}
  VerseText(const VerseText&) = delete;
  VerseText& operator=(const VerseText&) = delete;

  Result next(InputVerse& verse, std::string& fault) {
    for (;;) {
      const InputLines::Result got = lines_.next(line_);
      if (got == InputLines::Result::end) return Result::end;
      ++number_;
      if (got == InputLines::Result::readError) {
        fault = std::string("cannot read ") + kVerseTextName + ": " + systemError();
        return Result::fault;
      }
      std::string_view line = line_;
      if (number_ == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        line.remove_prefix(kByteOrderMark.size());
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty()) continue;
      clean_.assign(line);
      for (char& c : clean_)
        if (c == '\t') c = ' ';
      if (got == InputLines::Result::tooLong || !parseVerseLine(clean_, verse)) {
        fault = "line " + std::to_string(number_) + " of " + kVerseTextName + " is not a verse line";
        return Result::fault;
      }
      return Result::verse;
    }
  }

 private:
  OpenFile file_;
  InputLines lines_;
  std::string line_;
  std::string clean_;
  long number_ = 0;
};

// Opens kjv.txt into input; false with fault set when it is there but does
// not open.
bool openVerseText(std::optional<VerseText>& input, std::string& fault) {
  const FileHandle handle = fileSystem().open(kVerseTextName, kOpenRead);
  if (handle == kNoFile) {
    fault = std::string("cannot open ") + kVerseTextName + ": " + systemError();
    return false;
  }
  input.emplace(handle);
  return true;
}

// Opens the concordance of the current folder and loads its book file list
// and vocabulary; false with fault set when there is no bible.ind. A damaged
// one is a fatal error (see StepNotice).
bool openConcordance(Concordance& data, std::string& fault) {
  if (!fileExists(kConcordanceName)) {
    fault = std::string(kConcordanceName) + " is missing";
    return false;
  }
  if (!data.open()) {
    fault = std::string("cannot open ") + kConcordanceName + ": " + systemError();
    return false;
  }
  data.words().loadBookFiles();
  data.words().load();
  return true;
}

// The book file names that bible.ind lists; false with fault set when it
// cannot be read or the list is damaged.
bool readBookFileList(std::vector<std::string>& names, std::string& fault) {
  const FileHandle handle = fileSystem().open(kConcordanceName, kOpenRead);
  if (handle == kNoFile) {
    fault = std::string("cannot open ") + kConcordanceName + ": " + systemError();
    return false;
  }
  // Only read: a close that fails loses nothing, so the handle just goes.
  OpenFile file(handle);
  std::vector<std::uint8_t> bytes(kMaxBookListBytes);
  bool failed = false;
  const std::size_t got = readFully(file.get(), bytes.data(), bytes.size(), failed);
  if (failed) {
    fault = std::string("cannot read ") + kConcordanceName + ": " + systemError();
    return false;
  }
  if (!parseBookFileList(bytes.data(), got, names)) {
    fault = std::string(kConcordanceName) + " is damaged (its list of book files)";
    return false;
  }
  return true;
}

// What a walk over the concordance's verses found: the number of verses,
// and for each word of the vocabulary the verses it occurs in (each once, in
// order) and its number of occurrences.
struct Tally {
  long verses = 0;
  std::vector<std::vector<VerseRef>> occurrences;
  std::vector<std::uint32_t> frequencies;
};

// What a walk holds against the verses of kjv.txt.
enum class Compare {
  references,  // the same verses in the same order
  words,       // and each verse with the same words and punctuation
};

// Walks every verse of the concordance in order, beside the verses of
// input when it is given. Messages of the reader that come up on the way
// (a book file that does not open) are faults; damaged files are fatal.
class VerseWalk {
 public:
  VerseWalk(Concordance& data, StepNotice& notice, VerseText* input, Compare compare)
      : data_(data), notice_(notice), input_(input), compare_(compare) {}

  // False with fault set at the first fault.
  bool run(Tally& tally, std::string& fault) {
    WordTable& words = data_.words();
    tally = Tally{};
    tally.occurrences.resize(words.count());
    tally.frequencies.resize(words.count());
    if (!readExpected(fault)) return false;
    for (int book = 1; book <= words.bookCount(); ++book)
      if (!walkBook(book, tally, fault)) return false;
    if (haveExpected_) {
      fault = verseName(expected_.ref) + " of " + kVerseTextName + " is missing from the concordance";
      return false;
    }
    if (tally.verses == 0) {
      fault = "the concordance holds no verses";
      return false;
    }
    return true;
  }

 private:
  bool readExpected(std::string& fault) {
    haveExpected_ = false;
    if (input_ == nullptr) return true;
    const VerseText::Result got = input_->next(expected_, fault);
    haveExpected_ = got == VerseText::Result::verse;
    return got != VerseText::Result::fault;
  }

  bool walkBook(int book, Tally& tally, std::string& fault) {
    ScriptureText& text = data_.text();
    for (int chapter = 1; chapter <= kLastNumber; ++chapter) {
      for (int verse = 1; verse <= kLastNumber; ++verse) {
        VerseRef ref{static_cast<std::uint8_t>(book), static_cast<std::uint8_t>(chapter),
                     static_cast<std::uint8_t>(verse)};
        const int messages = notice_.count();
        const std::uint8_t* tokens = text.readVerse(ref, VerseCheck::checked);
        if (notice_.count() != messages) {
          fault = notice_.last() + " " + text.openName();
          return false;
        }
        // A missing chapter ends the book, a missing verse the chapter; a
        // reference of 255 that the reader took as the last one is past it.
        if ((tokens == nullptr && ref.chapter == 0) || ref.chapter != chapter) return true;
        if (tokens == nullptr || ref.verse != verse) break;
        if (!takeVerse(ref, tokens, tally, fault)) return false;
      }
    }
    return true;
  }

  bool takeVerse(const VerseRef& ref, const std::uint8_t* tokens, Tally& tally, std::string& fault) {
    ++tally.verses;
    WordTable& words = data_.words();
    stored_.clear();
    std::string separators;
    int caseCode = 0;
    while (WordRecord* word = data_.text().nextWord(tokens, separators, caseCode)) {
      addSeparators(stored_, separators);
      separators.clear();
      addToken(stored_, word->view());
      const std::uint32_t index = words.indexOf(word);
      std::vector<VerseRef>& verses = tally.occurrences[index];
      if (verses.empty() || verses.back() != ref) verses.push_back(ref);
      ++tally.frequencies[index];
    }
    addSeparators(stored_, separators);
    if (input_ == nullptr) return true;
    if (!haveExpected_ || less(ref, expected_.ref)) {
      fault = "the concordance has " + verseName(ref) + ", which " + kVerseTextName + " does not have";
      return false;
    }
    if (expected_.ref != ref) {
      fault = verseName(expected_.ref) + " of " + kVerseTextName + " is missing from the concordance";
      return false;
    }
    if (compare_ == Compare::words) {
      const std::string wanted = tokenText(expected_.text);
      if (stored_ != wanted) {
        fault = verseName(ref) + " reads back as \"" + stored_ + "\" where " + kVerseTextName + " has \"" +
                wanted + "\"";
        return false;
      }
    }
    return readExpected(fault);
  }

  Concordance& data_;
  StepNotice& notice_;
  VerseText* input_;
  Compare compare_;
  InputVerse expected_;
  bool haveExpected_ = false;
  std::string stored_;
};

// Decodes every word's occurrence list and compares it with the verses the
// walk found the word in, and its frequency with the occurrences counted.
bool checkOccurrences(WordTable& words, const Tally& tally, std::string& fault) {
  for (std::uint32_t i = 0; i < words.count(); ++i) {
    WordRecord& word = *words.recordAt(i);
    std::string quoted(1, '"');
    quoted.append(word.view()).push_back('"');
    rewind(words, word);
    if (!word.loaded()) {
      fault = "too little memory for the occurrence list of " + quoted;
      return false;
    }
    const std::vector<VerseRef>& expected = tally.occurrences[i];
    std::size_t count = 0;
    while (nextOccurrence(words, word, kBeyondEveryVerse)) {
      const VerseRef& verse = word.cursor->verse;
      if (count >= expected.size() || verse != expected[count]) {
        fault = "the occurrence list of " + quoted + " names " + verseName(verse) + ", where the word is not";
        return false;
      }
      ++count;
    }
    const OccurrenceCursor& cursor = *word.cursor;
    if (cursor.readPosition != cursor.dataLength) {
      fault = "the occurrence list of " + quoted + " does not decode after byte " +
              std::to_string(cursor.readPosition) + " of " + std::to_string(cursor.dataLength);
      return false;
    }
    if (count < expected.size()) {
      fault = "the occurrence list of " + quoted + " lacks " + verseName(expected[count]);
      return false;
    }
    if (word.frequency != tally.frequencies[i]) {
      fault = quoted + " is counted " + std::to_string(word.frequency) + " times but occurs " +
              std::to_string(tally.frequencies[i]) + " times";
      return false;
    }
  }
  return true;
}

bool indexStep(const char* name, std::string& report, std::string& fault) {
  FileSystem& fs = fileSystem();
  const FileHandle handle = fs.open(kVerseTextName, kOpenRead);
  if (handle == kNoFile) {
    fault = std::string("cannot open ") + kVerseTextName + ": " + systemError();
    return false;
  }
  OpenFile input(handle);
  std::string message;
  const bool built = buildIndex(input.get(), ".", message);
  // Nothing is lost when closing what was only read fails, but it is said.
  if (!input.close()) std::fprintf(stderr, "%s: warning: cannot close %s\n", name, kVerseTextName);
  if (!built) {
    fault = std::string(kVerseTextName) + ": " + message;
    return false;
  }
  if (!message.empty()) std::fprintf(stderr, "%s: warning: %s\n", name, message.c_str());
  std::vector<std::string> books;
  if (!readBookFileList(books, fault)) return false;
  report = std::string("made the concordance (") + kConcordanceName + " and " + std::to_string(books.size()) +
           " book files) from " + kVerseTextName;
  return true;
}

bool checkStep(StepNotice& notice, std::string& report, std::string& fault) {
  Concordance data;
  if (!openConcordance(data, fault)) return false;
  std::optional<VerseText> input;
  if (fileExists(kVerseTextName) && !openVerseText(input, fault)) return false;
  Tally tally;
  VerseWalk walk(data, notice, input ? &*input : nullptr, Compare::words);
  if (!walk.run(tally, fault) || !checkOccurrences(data.words(), tally, fault)) return false;
  report = "checked " + std::to_string(tally.verses) + " verses and the occurrence lists of " +
           std::to_string(data.words().count()) + " words" +
           (input ? std::string(" against ") + kVerseTextName
                  : std::string(" (no ") + kVerseTextName + " to compare them with)");
  return true;
}

bool tidyStep(StepNotice& notice, std::string& report, std::string& fault) {
  const bool present = fileExists(kVerseTextName);
  const std::string kept = present ? std::string("kept ") + kVerseTextName + ": " : std::string();
  notice.setContext(kept);
  Concordance data;
  std::optional<VerseText> input;
  Tally tally;
  if (!openConcordance(data, fault) || (present && !openVerseText(input, fault)) ||
      !VerseWalk(data, notice, input ? &*input : nullptr, Compare::references).run(tally, fault)) {
    fault = kept + fault;
    return false;
  }
  const std::string verses = std::to_string(tally.verses) + " verses";
  if (!present) {
    report =
        std::string("nothing to remove (no ") + kVerseTextName + " here); the concordance holds " + verses;
    return true;
  }
  input.reset();
  if (!fileSystem().remove(kVerseTextName)) {
    fault = std::string("cannot remove ") + kVerseTextName + ": " + systemError();
    return false;
  }
  report = std::string("removed ") + kVerseTextName + ": the concordance holds all its " + verses;
  return true;
}

// "a, b and 3 more".
std::string listNames(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kMaxNamedMissing; ++i)
    text += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > kMaxNamedMissing)
    text += " and " + std::to_string(names.size() - kMaxNamedMissing) + " more";
  return text;
}

bool finishStep(std::string& report, std::string& fault) {
  FileSystem& fs = fileSystem();
  std::vector<std::string> missing;
  std::vector<std::string> faults;
  const int mode = fs.fileMode(kProgramFileName);
  if (mode < 0)
    missing.emplace_back(kProgramFileName);
  else if ((mode & kExecutableBits) == 0)
    faults.push_back(std::string(kProgramFileName) + " is not executable");
  for (const char* name :
       {kHelpFileName, kPaletteFileName, kMonoPaletteName, kMainQuickKeyFile, kConcordanceName})
    if (!fileExists(name)) missing.emplace_back(name);
  if (fileExists(kConcordanceName)) {
    std::vector<std::string> books;
    std::string listFault;
    if (!readBookFileList(books, listFault)) faults.push_back(listFault);
    for (const std::string& book : books)
      if (!fileExists(book.c_str())) missing.push_back(book);
  }
  std::error_code error;
  std::string folder = std::filesystem::current_path(error).string();
  if (error) folder = ".";
  if (missing.empty() && faults.empty()) {
    report = std::string("ready: start ./") + kProgramFileName + " in " + folder;
    return true;
  }
  fault = "not ready in " + folder + ":";
  if (!missing.empty()) fault += " missing " + listNames(missing) + (faults.empty() ? "" : ";");
  for (std::size_t i = 0; i < faults.size(); ++i) fault += (i == 0 ? " " : "; ") + faults[i];
  return false;
}

// The program's name as it was started, without its folder.
const char* shortName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

}  // namespace

const char* setupStepName(SetupStep step) { return infoOf(step).name; }

int runSetupStep(SetupStep step, int argc, char** argv) {
  const StepInfo& info = infoOf(step);
  const std::string usage =
      std::string("usage: ") + shortName(argv[0]) + "   (no arguments) " + info.purpose + "\n";
  if (const auto answered = answerFirstArgument(argc, argv, info.name, usage)) return *answered;
  if (argc > 1) {
    std::fputs(usage.c_str(), stderr);
    return kSetupUsage;
  }
  StepNotice notice(info.name);
  std::string report;
  std::string fault;
  bool done = false;
  switch (step) {
    case SetupStep::index:
      done = indexStep(info.name, report, fault);
      break;
    case SetupStep::check:
      done = checkStep(notice, report, fault);
      break;
    case SetupStep::tidy:
      done = tidyStep(notice, report, fault);
      break;
    case SetupStep::finish:
      done = finishStep(report, fault);
      break;
  }
  if (!done) {
    // A fault may quote bytes of a damaged file: they reach a terminal only
    // in a visible form.
    std::string shown;
    appendForTerminal(fault, shown);
    std::fprintf(stderr, "%s: %s\n", info.name, shown.c_str());
    return kSetupFailed;
  }
  const bool written = std::printf("%s: %s\n", info.name, report.c_str()) >= 0;
  const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (std::fclose(stdout) != 0 || !written || !flushed) {
    std::fprintf(stderr, "%s: cannot write the report\n", info.name);
    return kSetupFailed;
  }
  return kSetupDone;
}

}  // namespace tolvar
