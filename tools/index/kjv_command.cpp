// The King James command of tolvar-index (kjv_command.h): the run of Debian's
// `bible`, the conversion of its text into verse lines, the build and the
// copy of the help file.
#include "tools/index/kjv_command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/descriptor.h"
#include "core/file_rewrite.h"
#include "core/os_file.h"
#include "core/program_path.h"
#include "help/help_format.h"
#include "tools/index/indexer.h"

extern char** environ;

namespace tolvar {

namespace {

// The books in the order of the text, as the builder's input names them.
constexpr std::array<std::string_view, 66> kBookAbbreviations = {
    "Gen", "Ex",   "Lev", "Num", "Deu", "Jos",  "Jud", "Ru",   "1Sam", "2Sam", "1Ki", "2Ki", "1Chr", "2Chr",
    "Ezr", "Neh",  "Est", "Job", "Psa", "Prov", "Ecc", "Song", "Isa",  "Jer",  "Lam", "Eze", "Dan",  "Hos",
    "Joe", "Amos", "Oba", "Jon", "Mic", "Nah",  "Hab", "Zep",  "Hag",  "Zec",  "Mal", "Mat", "Mar",  "Lu",
    "Jn",  "Acts", "Rom", "1Co", "2Co", "Gal",  "Eph", "Php",  "Col",  "1Th",  "2Th", "1Ti", "2Ti",  "Tit",
    "Phl", "Heb",  "Jam", "1Pe", "2Pe", "1Jn",  "2Jn", "3Jn",  "Jude", "Rev"};

// The fixed command line: every verse from Genesis 1:1 to Revelation 22:21,
// without the line folding of its screen output (-l0).
constexpr std::array<const char*, 3> kBibleArguments = {kBibleProgram, "-l0", "ge1:1-re22:21"};

// The bytes asked for by each read of the program's output.
constexpr std::size_t kReadPiece = 1 << 16;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view withoutTrailing(std::string_view s, std::string_view characters) {
  const std::size_t end = s.find_last_not_of(characters);
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// A chapter heading: "<name> <number>" with spaces or tabs after it, the
// name starting with a character other than a space or tab. False for any
// other line; else name and chapter are its parts.
bool parseHeading(std::string_view line, std::string_view& name, std::string_view& chapter) {
  if (line.empty() || isBlank(line.front())) return false;
  const std::string_view trimmed = withoutTrailing(line, " \t");
  std::size_t digits = trimmed.size();
  while (digits > 0 && isDigit(trimmed[digits - 1])) --digits;
  // At least one digit, a space before them, and that space not the line's
  // first character.
  if (digits == trimmed.size() || digits < 2 || trimmed[digits - 1] != ' ') return false;
  name = trimmed.substr(0, digits - 1);
  chapter = trimmed.substr(digits);
  return true;
}

// A verse: spaces or tabs, a number and a space, then the text. False for
// any other line; else number and text are its parts (the text without the
// spaces, tabs and carriage returns at its end).
bool parseVerse(std::string_view line, std::string_view& number, std::string_view& text) {
  std::size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  if (i == 0) return false;
  const std::size_t start = i;
  while (i < line.size() && isDigit(line[i])) ++i;
  if (i == start || i == line.size() || line[i] != ' ') return false;
  number = line.substr(start, i - start);
  text = withoutTrailing(line.substr(i + 1), " \t\r");
  return true;
}

std::string systemError(int error) { return std::strerror(error); }

void report(const std::string& text) { std::fprintf(stderr, "tolvar-index: %s\n", text.c_str()); }

// The file actions of a spawn, destroyed when they go.
class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Runs the bible program and gathers what it prints into output. False with
// a message in error when it cannot be started, fails, or prints too much.
bool runBible(std::string& output, std::string& error) {
  const std::string package = std::string(" (Debian package ") + kBiblePackage + ")";
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    error = "cannot make a pipe: " + systemError(errno);
    return false;
  }
  Descriptor readEnd(pipeFds[0]);
  Descriptor writeEnd(pipeFds[1]);
  SpawnActions actions;
  if (::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0 ||
      ::posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), STDOUT_FILENO) != 0) {
    error = "cannot prepare the run of " + std::string(kBibleProgram);
    return false;
  }
  std::array<char*, kBibleArguments.size() + 1> argv{};
  std::array<std::string, kBibleArguments.size()> arguments;
  for (std::size_t i = 0; i < kBibleArguments.size(); ++i) {
    arguments[i] = kBibleArguments[i];
    argv[i] = arguments[i].data();
  }
  const SpawnAttributes attributes;
  pid_t pid = 0;
  const int spawned =
      ::posix_spawnp(&pid, kBibleProgram, actions.get(), attributes.get(), argv.data(), environ);
  writeEnd.reset();
  if (spawned != 0) {
    error = spawned == ENOENT
                ? std::string("cannot find the program ") + kBibleProgram + ": install the package " +
                      kBiblePackage + " (apt-get install " + kBiblePackage + ")"
                : std::string("cannot run ") + kBibleProgram + package + ": " + systemError(spawned);
    return false;
  }
  std::string piece(kReadPiece, '\0');
  bool tooMuch = false;
  int readError = 0;
  for (;;) {
    const ssize_t n = ::read(readEnd.get(), piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readError = errno;
    if (n <= 0) break;
    if (output.size() + static_cast<std::size_t>(n) > kMaxBibleOutput) {
      tooMuch = true;
      break;
    }
    output.append(piece.data(), static_cast<std::size_t>(n));
  }
  // Closed before the wait: a program still writing then ends on SIGPIPE.
  readEnd.reset();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = "cannot wait for " + std::string(kBibleProgram) + ": " + systemError(errno);
      return false;
    }
  }
  if (tooMuch) {
    error = std::string(kBibleProgram) + package + " printed more than " + std::to_string(kMaxBibleOutput) +
            " bytes";
    return false;
  }
  if (readError != 0) {
    error = "cannot read what " + std::string(kBibleProgram) + " prints: " + systemError(readError);
    return false;
  }
  if (WIFSIGNALED(status)) {
    error = std::string(kBibleProgram) + package + " was ended by signal " + std::to_string(WTERMSIG(status));
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = std::string(kBibleProgram) + package + " failed with exit status " +
            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return false;
  }
  return true;
}

// Reads the whole file at path (at most limit bytes) through the file-system
// layer. False with a message in error.
bool readWholeFile(const std::string& path, std::size_t limit, std::string& bytes, std::string& error) {
  FileSystem& fs = fileSystem();
  const FileHandle handle = fs.open(path, kOpenRead);
  if (handle == kNoFile) {
    error = "cannot open " + path + ": " + systemError(errno);
    return false;
  }
  std::string piece(kReadPiece, '\0');
  bool ok = true;
  for (;;) {
    const long n = fs.read(handle, piece.data(), piece.size());
    if (n < 0) {
      error = "cannot read " + path + ": " + systemError(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > limit) {
      error = path + " is larger than " + std::to_string(limit) + " bytes";
      ok = false;
      break;
    }
    bytes.append(piece.data(), static_cast<std::size_t>(n));
  }
  // Only read: a failed close loses nothing.
  (void)fs.close(handle);
  return ok;
}

std::string inFolder(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (!path.empty() && path.back() != '/') path += '/';
  return path.append(name);
}

bool exists(const std::string& path) { return fileSystem().fileMode(path) >= 0; }

// Copies the installed help file into dir unless dir has one. False only
// when it was found and could not be written.
bool copyHelpFile(const std::string& dir) {
  const std::string target = inFolder(dir, kHelpFileName);
  if (exists(target)) {
    report("kept the help file that " + dir + " has, " + target);
    return true;
  }
  const std::string source = findSharedFile(kHelpFileName, runningProgramPath());
  if (source.empty()) {
    report(std::string("warning: no help file: ") + kHelpFileName +
           " is not installed beside this tolvar-index (share/tolvar), so tolvar shows no help in " + dir +
           " until one is copied there");
    return true;
  }
  std::string bytes;
  std::string error;
  if (!readWholeFile(source, kMaxCopiedHelpFile, bytes, error)) {
    report("warning: no help file: " + error);
    return true;
  }
  if (const RewriteResult written = rewriteFile(target, bytes.data(), bytes.size()); !written) {
    report("cannot write " + target + ": " + systemError(written.error()) + " (the data set is made)");
    return false;
  }
  return true;
}

}  // namespace

bool convertBibleText(std::string_view text, std::vector<std::string>& lines, std::string& error) {
  std::size_t book = 0;
  std::string_view lastName;
  bool named = false;
  std::string_view chapter;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    std::string_view name;
    std::string_view chapterNumber;
    if (parseHeading(line, name, chapterNumber)) {
      chapter = chapterNumber;
      if (!named || name != lastName) {
        ++book;
        lastName = name;
        named = true;
      }
      continue;
    }
    std::string_view verse;
    std::string_view verseText;
    if (!parseVerse(line, verse, verseText)) continue;
    if (book < 1 || book > kBookAbbreviations.size()) {
      error = "line " + std::to_string(lineNumber) + ": a verse outside a book (" +
              (book < 1 ? std::string("before the first chapter heading")
                        : "after the " + std::to_string(kBookAbbreviations.size()) + "th book") +
              ")";
      return false;
    }
    std::string out(kBookAbbreviations[book - 1]);
    out.append(" ").append(chapter).append(":").append(verse).append(" ").append(verseText);
    lines.push_back(std::move(out));
  }
  return true;
}

int runKjvCommand(const std::string& dir) {
  if (exists(inFolder(dir, "bible.ind"))) {
    report(dir + " already holds a data set (bible.ind): tolvar-index kjv makes one only in a new folder " +
           "or one without a data set, and leaves this one alone (tolvar-index build replaces it)");
    return kKjvFailed;
  }
  std::string output;
  std::string error;
  if (!runBible(output, error)) {
    report(error);
    return kKjvFailed;
  }
  std::vector<std::string> lines;
  if (!convertBibleText(output, lines, error)) {
    report(std::string(kBibleProgram) + " (" + kBiblePackage + "): " + error);
    return kKjvFailed;
  }
  output = std::string();
  if (lines.empty()) {
    report(std::string(kBibleProgram) + " (" + kBiblePackage + ") printed no verses");
    return kKjvFailed;
  }
  if (!buildIndexFromLines(lines, dir, error)) {
    report(error);
    return kKjvFailed;
  }
  if (!error.empty()) report("warning: " + error);
  if (!copyHelpFile(dir)) return kKjvFailed;
  report("made the King James data set in " + dir + " (" + std::to_string(lines.size()) +
         " verses): start tolvar there");
  return 0;
}

}  // namespace tolvar
