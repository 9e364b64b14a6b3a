// The notes command of tolvar-index:
//
//   tolvar-index notes [--json] DIR
//   tolvar-index notes --import FILE DIR
//
// DIR is the folder tolvar runs in: it holds the notes database (tolvar.dat,
// tolvar.idx, tolvar.sbx and tolvar.spx) and the data set (bible.ind and the
// book files). The database keeps its texts in the screen's code page with
// CR LF line ends; what this command prints and reads is UTF-8 with LF line
// ends (ui/cp437.h converts; a lone CR of a stored text is printed as it is,
// and an imported LF or lone CR becomes CR LF).
//
// Markdown, the default, gives each note in subject order as
//
//   ## Grace
//   John 3:16 For God so loved the world
//   Romans 3:24 Being justified freely by his grace
//   <empty line>
//   the text, without the line ends at its end
//   <empty line>
//
// so that exactly one empty line follows every text, whether it ended with
// a line end or not; a note whose text is empty has just the empty line after
// its verses. The verses come in canonical order, each as the search command
// prints it, with its text from the data set, which must be there. On a
// terminal, the control characters of subjects and texts other than tab and
// line feed are shown as `cat -v` shows them, so that a note cannot send
// escape sequences.
//
// --json prints one JSON array, indented by two spaces and ended by a line
// feed, of {"subject": ..., "verses": ["John 3:16", ...], "text": ...}
// objects, in subject order with the verses in canonical order; it needs no
// data set.
//
// --import reads such an array from FILE ("-" for standard input) and stores
// its notes into the database in DIR, created when there is none: a subject
// already there gets the new text, and the listed verses are attached (a
// verse attached already stays attached once). A reference is written as the
// JSON form writes it or as the reference dialog takes it ("Jn 3:16"). The
// whole file is checked before the database is opened, its verses against
// the data set in DIR; a file with any fault is refused with a line for each
// faulty note (the first fault of each), and nothing is changed. A success is
// reported in one line on standard error. A read or write of the database
// that fails while the notes are stored, or at the end when they are written
// through to the disk, is reported by the store's message and a line on
// where the import stopped, and nothing is imported; one that fails when the
// database is closed afterwards by the store's message and a line that the
// notes were stored. Both end with exit status 2.
//
// Export opens the database for reading (a shared lock) and import for
// writing (an exclusive one), so neither runs while another program, tolvar
// or an import, has the notes open for writing.
//
// Exit status: 0 on success, 2 for any error.
#include "tools/index/notes_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/os_file.h"
#include "core/scripture_text.h"
#include "core/verse_ref.h"
#include "tools/index/command_support.h"
#include "ui/cp437.h"
#include "userdb/note_store.h"

namespace tolvar {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

constexpr const char* kUsage =
    "usage: tolvar-index notes [--json] DIR\n"
    "       tolvar-index notes --import FILE DIR\n"
    "  prints the notes of the database in DIR (the folder tolvar runs in) as\n"
    "  Markdown, with the verse texts of the data set in DIR, or as JSON\n"
    "  (--json); --import stores the notes of such a JSON FILE (\"-\" for\n"
    "  standard input) into the database in DIR, creating it when missing,\n"
    "  after checking the whole file. Neither works while another program\n"
    "  (tolvar, an import) has the notes open for writing.\n";

// The largest notes file an import reads.
constexpr std::size_t kMaxImportFileSize = std::size_t{64} << 20;
// The faulty notes a refused import lists; the rest are only counted.
constexpr int kMaxListedFaults = 20;
// The bytes of a subject or reference a message shows before "...".
constexpr std::size_t kMaxShownLength = 60;
constexpr std::size_t kReadPiece = 1 << 16;

// The names of the fields of a note in the JSON form.
constexpr const char* kSubjectField = "subject";
constexpr const char* kVersesField = "verses";
constexpr const char* kTextField = "text";

// A note as the store keeps it: subject and text in the code page, the text
// with CR LF line ends, the verses in the order to attach them.
struct StoredNote {
  std::string subject;
  std::vector<VerseRef> verses;
  std::string text;
};

// A stored text in UTF-8 with LF line ends: each CR LF becomes LF.
std::string exportedText(std::string_view stored) {
  std::string lines;
  lines.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') continue;
    lines += stored[i];
  }
  std::string utf8;
  appendCp437TextAsUtf8(lines, utf8);
  return utf8;
}

// A text of the code page with CR LF line ends: each LF and each lone CR
// becomes CR LF.
std::string withCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

// A text of the notes (a subject, a reference) for a message: control
// characters made visible, and a long text cut at a character's start and
// ended with "...".
std::string shown(std::string_view text) {
  std::string out;
  std::size_t end = text.size();
  if (end > kMaxShownLength) {
    end = kMaxShownLength;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) --end;
  }
  appendForTerminal(text.substr(0, end), out, {.highBytes = true});
  if (end < text.size()) out += "...";
  return out;
}

// "U+20AC" for a code point.
std::string codePointName(char32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
  return name;
}

// What a conversion into the code page stopped at: "U+20AC", or "bytes
// that are not UTF-8".
std::string unconverted(const Cp437TextConversion& conversion) {
  return conversion.codePoint == 0 ? "bytes that are not UTF-8" : codePointName(conversion.codePoint);
}

// "1 note", "2 notes".
std::string counted(std::size_t count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// The 1-based line of a UTF-8 text that offset lies in.
std::size_t lineAt(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i)
    if (text[i] == '\n') ++line;
  return line;
}

// Opens the database in the current folder; when that fails, the store has
// said why, or (if it did not) a line naming dir does.
bool openNotes(NoteStore& store, HeapAccess access, const CommandNotice& messages, const std::string& dir) {
  const int before = messages.count();
  if (store.openStore(".", access)) return true;
  if (messages.count() == before) report("the notes database in " + dir + " cannot be opened");
  return false;
}

// Every note of the database in the current folder, opened for reading, in
// subject order with the verses in canonical order; false when the store
// cannot be opened or fails while it is read (it has said why).
bool readAllNotes(const CommandNotice& messages, const std::string& dir, std::vector<StoredNote>& notes) {
  NoteStore store;
  if (!openNotes(store, HeapAccess::readOnly, messages, dir)) return false;
  for (const std::string& subject : store.subjects()) {
    StoredNote note;
    note.subject = subject;
    std::string found = subject;
    // An empty subject is one a note may have (another program may have
    // written it): only loadNote tells a note that cannot be read.
    const bool read = store.loadNote(found, note.text);
    if (read) note.verses = store.versesOfNote(note.subject);
    if (!store.available()) return false;
    if (!read) {
      std::string name;
      appendCp437TextAsUtf8(subject, name);
      (void)fail("the notes database in " + dir + " is damaged: the note \"" + shown(name) +
                 "\" cannot be read");
      return false;
    }
    notes.push_back(std::move(note));
  }
  return store.available();
}

// Writes text to standard output and closes it; the exit status.
int writeResults(std::string_view text) {
  ResultOutput output(stdout);
  const bool added = output.add(text);
  const bool finished = output.finish();
  if (!closeStandardOutput() || !added || !finished) return fail(kWriteFailed);
  return 0;
}

int exportJson(const std::string& dir) {
  CommandNotice messages;
  std::vector<StoredNote> notes;
  if (!readAllNotes(messages, dir, notes)) return kExitError;
  OrderedJson all = OrderedJson::array();
  for (const StoredNote& note : notes) {
    std::string subject;
    appendCp437TextAsUtf8(note.subject, subject);
    OrderedJson verses = OrderedJson::array();
    for (const VerseRef& verse : note.verses) verses.push_back(verseName(verse));
    OrderedJson entry = OrderedJson::object();
    entry[kSubjectField] = subject;
    entry[kVersesField] = std::move(verses);
    entry[kTextField] = exportedText(note.text);
    all.push_back(std::move(entry));
  }
  // Every string is UTF-8 made from the code page; replace only keeps the
  // writer from throwing should that ever not hold.
  return writeResults(all.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n");
}

int exportMarkdown(const std::string& dir) {
  CommandNotice messages;
  CommandDataSet data;
  if (!data.open(dir)) return kExitError;
  std::vector<StoredNote> notes;
  if (!readAllNotes(messages, dir, notes)) return kExitError;
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  const int before = messages.count();
  // All of it is made before anything is written, so that a book file that
  // cannot be read leaves standard output empty.
  std::string out;
  for (const StoredNote& note : notes) {
    std::string subject;
    appendCp437TextAsUtf8(note.subject, subject);
    out += "## ";
    if (terminal)
      appendForTerminal(subject, out, {.highBytes = true});
    else
      out += subject;
    out += '\n';
    for (const VerseRef& verse : note.verses) appendVerseLine(verse, data.text(), terminal, out);
    out += '\n';
    std::string text = exportedText(note.text);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.empty()) continue;
    if (terminal)
      appendForTerminal(text, out, {.tabAndLineFeed = true, .highBytes = true});
    else
      out += text;
    out += "\n\n";
  }
  if (messages.count() != before) return fail("cannot read the verse texts of the data set in " + dir);
  return writeResults(out);
}

// Reads the whole file (standard input for "-") into bytes; false with a
// message when it cannot be read or is too large.
bool readNotesFile(const std::string& file, const std::string& shownName, std::string& bytes) {
  constexpr FileHandle kStandardInput = 0;
  FileSystem& fs = fileSystem();
  FileHandle handle = kStandardInput;
  if (file != "-") {
    handle = fs.open(file, kOpenRead);
    if (handle == kNoFile) {
      report("cannot open " + shownName + ": " + std::strerror(errno));
      return false;
    }
  }
  bool ok = true;
  std::string piece(kReadPiece, '\0');
  for (;;) {
    const long got = fs.read(handle, piece.data(), piece.size());
    if (got == 0) break;
    if (got < 0) {
      report("cannot read " + shownName + ": " + std::strerror(errno));
      ok = false;
      break;
    }
    bytes.append(piece, 0, static_cast<std::size_t>(got));
    if (bytes.size() > kMaxImportFileSize) {
      report(shownName + " is larger than " + std::to_string(kMaxImportFileSize >> 20) +
             " MiB: that is not a notes file");
      ok = false;
      break;
    }
  }
  if (handle != kStandardInput) (void)fs.close(handle);
  return ok;
}

// Whether two characters are the same but for the letter case of A to Z.
bool sameIgnoringCase(char a, char b) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return fold(a) == fold(b);
}

// The verse a reference of the notes file names: the JSON form's full book
// name ("Song of Solomon 2:1", any letter case), or whatever parseReference
// takes. Empty, or a fault.
std::string parseNoteReference(std::string_view text, VerseRef& verse) {
  std::string typed(text);
  std::size_t longest = 0;
  for (int book = 1; book <= kBookTableSize; ++book) {
    const std::string_view name = bookNames[book];
    if (name.size() <= longest || text.size() <= name.size() || text[name.size()] != ' ') continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = sameIgnoringCase(text[i], name[i]);
    if (!same) continue;
    longest = name.size();
    typed = std::string(bookAbbreviations[book - 1]) + std::string(text.substr(name.size()));
  }
  // Put together by appending: GCC 12 takes "..." + std::string&& for an
  // overlapping copy when it inlines it here (-Wrestrict).
  std::string message = "\"";
  message += shown(text);
  switch (parseReference(typed, verse)) {
    case ReferenceParse::ok:
      return "";
    case ReferenceParse::unknownBook:
      return message + "\" names no book of the Bible";
    case ReferenceParse::invalidFormat:
      break;
  }
  return message + "\" is not a verse reference";
}

// Whether the data set has the verse.
bool verseExists(ScriptureText& text, const VerseRef& verse) {
  VerseRef read = verse;
  return text.readVerse(read, VerseCheck::checked) != nullptr && read == verse;
}

// Checks one note of the file and converts it for the store; empty, or its
// first fault.
std::string checkNote(const Json& item, ScriptureText& scripture, StoredNote& note) {
  if (!item.is_object()) return R"(not an object {"subject": ..., "verses": [...], "text": ...})";
  for (const auto& field : item.items()) {
    if (field.key() != kSubjectField && field.key() != kVersesField && field.key() != kTextField)
      return "unknown field \"" + shown(field.key()) + "\"";
  }
  for (const char* name : {kSubjectField, kVersesField, kTextField})
    if (!item.contains(name)) return std::string("no \"") + name + "\"";
  const Json& subject = item[kSubjectField];
  const Json& verses = item[kVersesField];
  const Json& text = item[kTextField];
  if (!subject.is_string()) return "\"subject\" is not a string";
  if (!verses.is_array()) return "\"verses\" is not an array of verse references";
  for (std::size_t i = 0; i < verses.size(); ++i)
    if (!verses[i].is_string()) return "verse " + std::to_string(i + 1) + " of \"verses\" is not a string";
  if (!text.is_string()) return "\"text\" is not a string";

  const std::string& subjectUtf8 = subject.get_ref<const std::string&>();
  Cp437TextConversion converted = appendUtf8AsCp437Text(subjectUtf8, note.subject);
  if (!converted.ok)
    return "the subject has a character the notes cannot hold (" + unconverted(converted) + ")";
  if (note.subject.empty()) return "the subject is empty";
  for (const char c : note.subject) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7F)
      return "the subject has a control character (" + codePointName(code) + ")";
  }
  if (note.subject.size() > kMaxSubjectLength)
    return "the subject is longer than " + std::to_string(kMaxSubjectLength) + " characters (" +
           std::to_string(note.subject.size()) + ")";
  if (!acceptableSubject(note.subject)) return "the subject begins with a space";

  const std::string& textUtf8 = text.get_ref<const std::string&>();
  std::string codePage;
  converted = appendUtf8AsCp437Text(textUtf8, codePage);
  if (!converted.ok)
    return "the text has a character the notes cannot hold (" + unconverted(converted) + ", line " +
           std::to_string(lineAt(textUtf8, converted.offset)) + ")";
  const std::size_t zero = codePage.find('\0');
  if (zero != std::string::npos)
    return "the text has a zero character (U+0000, line " + std::to_string(lineAt(codePage, zero)) + ")";
  note.text = withCrLf(codePage);
  if (note.text.size() > kMaxNoteTextLength)
    return "the text is longer than " + std::to_string(kMaxNoteTextLength) +
           " characters with CR LF line ends (" + std::to_string(note.text.size()) + ")";

  // A note may have no verse: the notes menu's Delete can take its last one
  // and leave it stored.
  for (const Json& reference : verses) {
    const std::string& written = reference.get_ref<const std::string&>();
    VerseRef verse;
    std::string fault = parseNoteReference(written, verse);
    if (!fault.empty()) return fault;
    if (!verseExists(scripture, verse)) {
      const std::string named = verseName(verse);
      return "\"" + shown(written) + "\" is not a verse of the data set" +
             (named == written ? "" : " (" + named + ")");
    }
    note.verses.push_back(verse);
  }
  return "";
}

// Parses and checks the whole notes file; the notes to store, or false after
// a line on standard error for each fault (at most kMaxListedFaults of them)
// and one that nothing was imported.
bool checkNotesFile(const std::string& bytes, const std::string& shownName, ScriptureText& scripture,
                    std::vector<StoredNote>& notes) {
  Json all;
  // The parser keeps the last of two values under one key without a word;
  // its callback sees every key, so that a note with a field twice is
  // refused like any other faulty note: the first such field of each
  // element of the outer array, by the element's number.
  std::map<std::size_t, std::string> twice;
  struct Level {
    bool object;
    std::set<std::string> keys;
  };
  std::vector<Level> levels;
  std::size_t element = 0;  // the outer array's element being read, from 1
  const Json::parser_callback_t watchKeys = [&](int, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    const bool starts = event == Event::object_start || event == Event::array_start;
    if (levels.size() == 1 && (starts || event == Event::value)) ++element;
    if (starts) levels.push_back(Level{event == Event::object_start, {}});
    if (event == Event::object_end || event == Event::array_end) levels.pop_back();
    if (event == Event::key && !levels.empty() && levels.back().object && parsed.is_string()) {
      const std::string& key = parsed.get_ref<const std::string&>();
      if (!levels.back().keys.insert(key).second && element > 0) twice.emplace(element, key);
    }
    return true;
  };
  // The parser reports where a file is not JSON only with an exception: it
  // is caught here and becomes the message. Besides its parse errors it
  // throws out_of_range for a number too large for a double (1E400).
  try {
    all = Json::parse(bytes, watchKeys);
  } catch (const Json::exception& e) {
    std::string reason = e.what();
    const std::size_t tag = reason.find("] ");
    if (tag != std::string::npos) reason.erase(0, tag + 2);
    report(shownName + " is not JSON: " + reason);
    return false;
  }
  if (!all.is_array()) {
    report(shownName + R"( is not a JSON array of notes [{"subject": ..., "verses": [...], "text": ...}])");
    return false;
  }
  int faulty = 0;
  std::map<std::string, std::size_t> seen;  // subject (code page), note number
  auto listFault = [&](std::size_t number, const Json& item, const std::string& fault) {
    if (++faulty > kMaxListedFaults) return;
    std::string label = shownName + ": note " + std::to_string(number);
    if (item.is_object() && item.contains(kSubjectField) && item[kSubjectField].is_string())
      label += " (\"" + shown(item[kSubjectField].get_ref<const std::string&>()) + "\")";
    report(label + ": " + fault);
  };
  for (std::size_t i = 0; i < all.size(); ++i) {
    StoredNote note;
    const auto doubled = twice.find(i + 1);
    std::string fault = doubled != twice.end() ? "the field \"" + shown(doubled->second) + "\" is given twice"
                                               : checkNote(all[i], scripture, note);
    if (fault.empty()) {
      const auto earlier = seen.find(note.subject);
      if (earlier != seen.end()) fault = "the same subject as note " + std::to_string(earlier->second);
    }
    if (!fault.empty()) {
      listFault(i + 1, all[i], fault);
      continue;
    }
    seen.emplace(note.subject, i + 1);
    notes.push_back(std::move(note));
  }
  if (faulty == 0) return true;
  if (faulty > kMaxListedFaults)
    report(shownName + ": " + std::to_string(faulty - kMaxListedFaults) + " more faulty notes not listed");
  report(shownName + ": " + std::to_string(faulty) + " of " + std::to_string(all.size()) +
         " notes are faulty; nothing was imported");
  return false;
}

int importNotes(const std::string& file, const std::string& dir) {
  const std::string shownName = file == "-" ? "(stdin)" : file;
  // The file is read before the command enters DIR, where a relative name
  // would no longer find it.
  std::string bytes;
  if (!readNotesFile(file, shownName, bytes)) return kExitError;
  if (chdir(dir.c_str()) != 0) return fail("cannot enter " + dir + ": " + std::strerror(errno));
  return importNotesText(bytes, shownName, dir);
}

// Writes the usage to standard output (asked for) or standard error.
int usage(bool asked) {
  if (!asked) {
    std::fputs(kUsage, stderr);
    return kExitError;
  }
  const bool written = std::fputs(kUsage, stdout) >= 0;
  if (!closeStandardOutput() || !written) return fail(kWriteFailed);
  return 0;
}

}  // namespace

int importNotesText(const std::string& bytes, const std::string& shownName, const std::string& dir) {
  CommandNotice messages;
  CommandDataSet data;
  if (!data.open(dir)) return kExitError;
  std::vector<StoredNote> notes;
  if (!checkNotesFile(bytes, shownName, data.text(), notes)) return kExitError;

  NoteStore store;
  if (!openNotes(store, HeapAccess::readWrite, messages, dir)) return kExitError;
  int added = 0;
  int replaced = 0;
  int attached = 0;
  std::size_t done = 0;
  {
    NoteStore::SyncBatch batch(store);
    for (; done < notes.size(); ++done) {
      const StoredNote& note = notes[done];
      const bool existed = store.findSubject(note.subject) != 0;
      if (!store.available()) break;
      if (store.storeNote(note.subject, note.text) != StoreResult::stored) break;
      ++(existed ? replaced : added);
      for (const VerseRef& verse : note.verses)
        if (store.attachBySubject(verse, note.subject)) ++attached;
      if (!store.available()) break;
    }
  }
  if (!store.available()) {
    // The store has said why. The import was one change, and the store undid
    // all of it (or the next open does, if undoing failed too). When every
    // note had gone into the files, writing them through to the disk at the
    // end of the change failed.
    if (done == notes.size())
      return fail("the import of " + shownName +
                  " failed after its last note, as the notes were written to the disk; nothing was imported");
    return fail("the import stopped at note " + std::to_string(done + 1) + " of " + shownName +
                "; nothing was imported");
  }
  if (done < notes.size()) {
    // A refusal cannot happen after the checks, but is reported all the same.
    report("the notes database refused note " + std::to_string(done + 1) + " of " + shownName);
    return fail("the import stopped at note " + std::to_string(done + 1) + " of " + shownName + "; the " +
                std::to_string(done) + " before it are stored");
  }
  // The change is on the disk now. Closing writes the indexes back once more:
  // a failure there is reported too, though the notes are stored.
  const int beforeClose = messages.count();
  store.closeStore();
  if (messages.count() != beforeClose)
    return fail("closing the notes database failed after the notes of " + shownName + " were stored");
  report(shownName + ": " + counted(notes.size(), "note") + " imported into " + dir + " (" +
         std::to_string(added) + " new, " + std::to_string(replaced) + " replaced), " +
         counted(static_cast<std::size_t>(attached), "verse") + " attached");
  return 0;
}

int runNotesCommand(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) return usage(true);
  if (args.size() == 3 && args[0] == "--import")
    return importNotes(std::string(args[1]), std::string(args[2]));
  const bool json = !args.empty() && args[0] == "--json";
  if (args.size() != (json ? 2u : 1u) || args.back().empty() || args.back()[0] == '-') return usage(false);
  const std::string dir(args.back());
  if (chdir(dir.c_str()) != 0) return fail("cannot enter " + dir + ": " + std::strerror(errno));
  return json ? exportJson(dir) : exportMarkdown(dir);
}

}  // namespace tolvar
