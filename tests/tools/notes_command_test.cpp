// Tests of `tolvar-index notes`: the Markdown and JSON exports, the import and
// the round trip through it, the files it refuses without changing anything,
// the database held by another program, and the import when the disk fails
// it. They run the real program (the command's code in the test's process
// where the file system is made to fail) on databases that the test fills
// through the note store.
#include "tools/index/notes_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/notice.h"
#include "core/verse_ref.h"
#include "tests/fixtures/fixtures.h"
#include "tests/userdb/database_files.h"
#include "tools/index/command_support.h"
#include "userdb/note_store.h"

namespace tolvar::testing {
namespace {

constexpr VerseRef genesis1_1{1, 1, 1};
constexpr VerseRef genesis1_2{1, 1, 2};
constexpr VerseRef song1_1{22, 1, 1};
constexpr VerseRef john1_1{43, 1, 1};
constexpr VerseRef john1_2{43, 1, 2};
constexpr VerseRef john1_3{43, 1, 3};
constexpr VerseRef firstJohn1_1{62, 1, 1};

const std::vector<std::string> kVerses = {
    "Gen 1:1 In the beginning God created the heaven and the earth.",
    "Gen 1:2 And the earth was without form, and void.",
    "Song 1:1 The song of songs, which is Solomon's.",
    "Jn 1:1 In the beginning was the Word.",
    "Jn 1:2 The same was in the beginning with God.",
    "Jn 1:3 All things were made by him.",
    "1Jn 1:1 That which was from the beginning.",
};

// A note to put into a database: verses in the order they are attached.
struct Note {
  std::string subject;
  std::string text;
  std::vector<VerseRef> verses;
  bool operator==(const Note&) const = default;
};

// 39 characters in the code page ("Ü" is 0x9A), 40 bytes in UTF-8.
const std::string kLongSubject =
    "\x9a"
    "ber den Anfang: das Wort war bei Gott.";

// Texts with CR LF line ends, one without a final line end, one empty, one
// ending in an empty line; subjects with 8-bit characters.
const std::vector<Note> kSample = {
    {"Gnade f\x81r alle", "Aus Gnade seid ihr\r\ngerettet\r\n", {john1_3, genesis1_1}},
    {kLongSubject, "No line end at the end", {firstJohn1_1, john1_1, song1_1}},
    {"Empty", "", {genesis1_2}},
    {"Tabs and lines", "a\tb\r\n\r\nc\r\n\r\n", {john1_2}},
};

const char* const kSampleJson = R"([
  {
    "subject": "Empty",
    "verses": [
      "Genesis 1:2"
    ],
    "text": ""
  },
  {
    "subject": "Gnade für alle",
    "verses": [
      "Genesis 1:1",
      "John 1:3"
    ],
    "text": "Aus Gnade seid ihr\ngerettet\n"
  },
  {
    "subject": "Tabs and lines",
    "verses": [
      "John 1:2"
    ],
    "text": "a\tb\n\nc\n\n"
  },
  {
    "subject": "Über den Anfang: das Wort war bei Gott.",
    "verses": [
      "Song of Solomon 1:1",
      "John 1:1",
      "1 John 1:1"
    ],
    "text": "No line end at the end"
  }
]
)";

const char* const kSampleMarkdown =
    "## Empty\n"
    "Genesis 1:2 And the earth was without form, and void.\n"
    "\n"
    "## Gnade für alle\n"
    "Genesis 1:1 In the beginning God created the heaven and the earth.\n"
    "John 1:3 All things were made by him.\n"
    "\n"
    "Aus Gnade seid ihr\n"
    "gerettet\n"
    "\n"
    "## Tabs and lines\n"
    "John 1:2 The same was in the beginning with God.\n"
    "\n"
    "a\tb\n"
    "\n"
    "c\n"
    "\n"
    "## Über den Anfang: das Wort war bei Gott.\n"
    "Song of Solomon 1:1 The song of songs, which is Solomon's.\n"
    "John 1:1 In the beginning was the Word.\n"
    "1 John 1:1 That which was from the beginning.\n"
    "\n"
    "No line end at the end\n"
    "\n";

// The four files of a database and their bytes, those that exist.
using DatabaseFiles = std::map<std::string, std::vector<std::uint8_t>>;

DatabaseFiles databaseFiles(const std::string& dir) {
  DatabaseFiles files;
  for (const char* name : {kVerseIndexName, kNoteIndexName, kSubjectIndexName, kNoteDataName}) {
    const std::string path = dir + "/" + name;
    if (std::filesystem::exists(path)) files[name] = readFile(path);
  }
  return files;
}

// Every test: a fresh folder with two folders "a" and "b" that hold the same
// data set, and the store's messages recorded.
class NotesCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& dir : {a_, b_}) {
      ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
      ASSERT_TRUE(buildDataSet(kVerses, dir));
    }
  }

  // Runs tolvar-index notes with the arguments.
  ProgramRun notes(const std::vector<std::string>& args, const ProgramStreams& streams = {}) {
    std::vector<std::string> command = {TOLVAR_INDEX_PROGRAM, "notes"};
    command.insert(command.end(), args.begin(), args.end());
    return runProgram(command, folder_.path(), streams);
  }

  // Stores the notes into the database in dir, creating it.
  void fill(const std::string& dir, const std::vector<Note>& notes) {
    NoteStore store;
    ASSERT_TRUE(store.openStore(dir));
    for (const Note& note : notes) {
      ASSERT_EQ(store.storeNote(note.subject, note.text), StoreResult::stored) << note.subject;
      for (const VerseRef& verse : note.verses) ASSERT_TRUE(store.attachBySubject(verse, note.subject));
    }
  }

  // The notes of the database in dir, read through the store, in subject order.
  std::vector<Note> stored(const std::string& dir) {
    NoteStore store;
    EXPECT_TRUE(store.openStore(dir, HeapAccess::readOnly));
    std::string file, problem;
    EXPECT_TRUE(store.checkFiles(file, problem)) << file << ": " << problem;
    std::vector<Note> all;
    for (std::string subject : store.subjects()) {
      Note note{subject, "", store.versesOfNote(subject)};
      EXPECT_TRUE(store.loadNote(subject, note.text));
      all.push_back(note);
    }
    return all;
  }

  TempFolder folder_;
  RecordingNotice messages_;
  ScopedNotice scoped_{messages_};
  const std::string a_ = folder_.file("a");
  const std::string b_ = folder_.file("b");
};

TEST_F(NotesCommand, JsonExportImportsIntoAFreshDatabaseAndExportsTheSame) {
  fill(a_, kSample);
  const ProgramRun exported = notes({"--json", a_});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.err, "");
  EXPECT_EQ(exported.out, kSampleJson);
  ASSERT_EQ(kLongSubject.size(), kMaxSubjectLength);

  writeFile(folder_.file("notes.json"), exported.out);
  const ProgramRun imported = notes({"--import", "-", b_}, {.input = folder_.file("notes.json")});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "");
  EXPECT_EQ(imported.err, "tolvar-index: (stdin): 4 notes imported into " + b_ +
                              " (4 new, 0 replaced), 7 verses attached\n");
  const ProgramRun again = notes({"--json", b_});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, exported.out);
  EXPECT_EQ(stored(b_).size(), kSample.size());
}

// The notes menu's Delete of a note's last verse leaves the note stored
// without verses when it is saved again: its export imports like any other.
TEST_F(NotesCommand, ANoteWithoutVersesGoesThroughTheRoundTrip) {
  fill(a_, {{"Kept", "no verse left", {}}, {"With", "one", {john1_1}}});
  const ProgramRun exported = notes({"--json", a_});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find(R"("subject": "Kept",
    "verses": [],)"),
            std::string::npos)
      << exported.out;
  writeFile(folder_.file("notes.json"), exported.out);
  const ProgramRun imported = notes({"--import", "notes.json", b_});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err, "tolvar-index: notes.json: 2 notes imported into " + b_ +
                              " (2 new, 0 replaced), 1 verse attached\n");
  EXPECT_EQ(stored(b_), (std::vector<Note>{{"Kept", "no verse left", {}}, {"With", "one", {john1_1}}}));
  EXPECT_EQ(notes({"--json", b_}).out, exported.out);
  const ProgramRun markdown = notes({b_});
  EXPECT_EQ(markdown.status, 0) << markdown.err;
  EXPECT_EQ(markdown.out.substr(0, 23), "## Kept\n\nno verse left\n") << markdown.out;
}

// A database another program wrote may hold subjects tolvar does not give
// a note: the export has every one of them.
TEST_F(NotesCommand, TheExportHasSubjectsTolvarDoesNotMake) {
  writeForeignSubjects(a_);
  const ProgramRun exported = notes({"--json", a_});
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::vector<std::string> subjects;
  for (std::size_t at = 0; (at = exported.out.find("\"subject\": ", at)) != std::string::npos; ++at)
    subjects.push_back(exported.out.substr(at + 11, exported.out.find(',', at) - at - 11));
  EXPECT_EQ(subjects, (std::vector<std::string>{R"("")", R"("\u0001a")", R"(" b")", R"("Grace")"}))
      << exported.out;
  const ProgramRun markdown = notes({a_});
  EXPECT_EQ(markdown.status, 0) << markdown.err;
  EXPECT_NE(markdown.out.find("##  b\nGenesis 1:2 "), std::string::npos) << markdown.out;
}

TEST_F(NotesCommand, MarkdownGivesEachNoteWithItsVersesAndText) {
  fill(a_, kSample);
  const ProgramRun r = notes({a_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kSampleMarkdown);
}

// Piped, the bytes of a note are written as they are; on a terminal its
// control characters other than tab and line feed are made visible.
TEST_F(NotesCommand, ATerminalGetsNoControlCharactersFromANote) {
  fill(a_, {{"Esc\x1b[31m", "tab\there\r\n\x1b[2J\x07 \x81\r\n", {genesis1_1}}});
  const std::string verse = "Genesis 1:1 In the beginning God created the heaven and the earth.\n";
  const ProgramRun piped = notes({a_});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, "## Esc\x1b[31m\n" + verse + "\ntab\there\n\x1b[2J\x07 ü\n\n");
  const ProgramRun shown = notes({a_}, {.terminal = true});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, "## Esc^[[31m\n" + verse + "\ntab\there\n^[[2J^G ü\n\n");
  const ProgramRun json = notes({"--json", a_}, {.terminal = true});
  EXPECT_NE(json.out.find(R"("subject": "Esc\u001b[31m")"), std::string::npos) << json.out;
}

TEST_F(NotesCommand, ImportReplacesTheTextAndAddsTheVerses) {
  fill(a_, {{"Grace", "old\r\n", {john1_1}}, {"Other", "kept\r\n", {genesis1_1}}});
  writeFile(folder_.file("notes.json"),
            R"([{"subject": "Grace", "verses": ["John 1:1", "Genesis 1:1", "Jn 1:1"],
                 "text": "new\rlines\r\nend\n"}])");
  const ProgramRun r = notes({"--import", folder_.file("notes.json"), a_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tolvar-index: " + folder_.file("notes.json") + ": 1 note imported into " + a_ +
                       " (0 new, 1 replaced), 1 verse attached\n");
  const std::vector<Note> after = stored(a_);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].subject, "Grace");
  EXPECT_EQ(after[0].text, "new\r\nlines\r\nend\r\n");
  EXPECT_EQ(after[0].verses, (std::vector<VerseRef>{genesis1_1, john1_1}));
  EXPECT_EQ(after[1].text, "kept\r\n");
  EXPECT_EQ(after[1].verses, std::vector<VerseRef>{genesis1_1});
  NoteStore store;
  ASSERT_TRUE(store.openStore(a_, HeapAccess::readOnly));
  EXPECT_EQ(store.countNotesAtVerse(john1_1), 1);
  EXPECT_EQ(store.countNotesAtVerse(genesis1_1), 2);
}

// Each fault refuses the whole file: status 2, a line that names the note and
// the fault, and the database as it was (no files where there were none).
TEST_F(NotesCommand, AFaultyFileChangesNothing) {
  fill(b_, {{"Grace", "old\r\n", {john1_1}}});
  const DatabaseFiles before = databaseFiles(b_);
  const std::string good = R"({"subject": "Good", "verses": ["John 1:1"], "text": "fine"})";
  auto note = [](const std::string& subject, const std::string& verses, const std::string& text) {
    return R"({"subject": )" + subject + R"(, "verses": )" + verses + R"(, "text": )" + text + "}";
  };
  std::string lineEnds;  // 8192 line ends: 16384 bytes with CR LF
  for (int i = 0; i < 8192; ++i) lineEnds += "\\n";
  // A note that follows a good one, or (starting with '!') the whole file.
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {"!not json", "notes.json is not JSON: parse error at line 1, column 2"},
      {"![" + good + ",", "notes.json is not JSON: parse error"},
      {"!" + good, "notes.json is not a JSON array of notes"},
      {"\"Grace\"", "notes.json: note 2: not an object"},
      {R"({"verses": ["John 1:1"], "text": ""})", "note 2: no \"subject\""},
      {note("7", R"(["John 1:1"])", R"("")"), "note 2: \"subject\" is not a string"},
      {R"({"subject": "A", "text": ""})", "note 2 (\"A\"): no \"verses\""},
      {note(R"("A")", R"("John 1:1")", R"("")"), "note 2 (\"A\"): \"verses\" is not an array"},
      {note(R"("A")", R"(["John 1:1", 11])", R"("")"),
       "note 2 (\"A\"): verse 2 of \"verses\" is not a string"},
      {R"({"subject": "A", "verses": ["John 1:1"]})", "note 2 (\"A\"): no \"text\""},
      {note(R"("A")", R"(["John 1:1"])", "null"), "note 2 (\"A\"): \"text\" is not a string"},
      {R"({"subject": "A", "verse": ["John 1:1"], "text": ""})", "note 2 (\"A\"): unknown field \"verse\""},
      {R"({"subject": "A", "subject": "B", "verses": ["John 1:1"], "text": ""})",
       "notes.json: note 2 (\"B\"): the field \"subject\" is given twice"},
      {R"({"subject": "A", "verses": ["John 1:1"], "text": "", "verses": []})",
       "note 2 (\"A\"): the field \"verses\" is given twice"},
      {R"({"text": "one", "subject": "A", "verses": ["John 1:1"], "text": "two"})",
       "note 2 (\"A\"): the field \"text\" is given twice"},
      {note(R"("")", R"(["John 1:1"])", R"("")"), "note 2 (\"\"): the subject is empty"},
      {note(R"("Über den Anfang: das Wort war bei Gott!!")", R"(["John 1:1"])", R"("")"),
       "the subject is longer than 39 characters (40)"},
      {note(R"(" Grace")", R"(["John 1:1"])", R"("")"),
       "note 2 (\" Grace\"): the subject begins with a space"},
      {note(R"("A\u001b[2J")", R"(["John 1:1"])", R"("")"),
       "note 2 (\"A^[[2J\"): the subject has a control character (U+001B)"},
      {note(R"("5 €")", R"(["John 1:1"])", R"("")"),
       "note 2 (\"5 €\"): the subject has a character the notes cannot hold (U+20AC)"},
      {note(R"("A")", R"(["John 1:1"])", R"("ok\n\u263a")"),
       "note 2 (\"A\"): the text has a character the notes cannot hold (U+263A, line 2)"},
      {note(R"("A")", R"(["John 1:1"])", R"("a\u0000b")"), "the text has a zero character"},
      {note(R"("A")", R"(["John 1:1"])", "\"" + lineEnds + "\""),
       "note 2 (\"A\"): the text is longer than 16383 characters with CR LF line ends (16384)"},
      {note(R"("A")", R"(["John 1:9"])", R"("")"),
       "note 2 (\"A\"): \"John 1:9\" is not a verse of the data set"},
      {note(R"("A")", R"(["Jn 2:1"])", R"("")"), "\"Jn 2:1\" is not a verse of the data set (John 2:1)"},
      {note(R"("A")", R"(["Exodus 1:1"])", R"("")"), "\"Exodus 1:1\" is not a verse of the data set"},
      {note(R"("A")", R"(["Jhon 1:1"])", R"("")"), "note 2 (\"A\"): \"Jhon 1:1\" names no book of the Bible"},
      {note(R"("A")", R"(["John"])", R"("")"), "note 2 (\"A\"): \"John\" is not a verse reference"},
      {note(R"("Good")", R"(["John 1:2"])", R"("")"), "note 2 (\"Good\"): the same subject as note 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 80));
    writeFile("notes.json", c.file[0] == '!' ? c.file.substr(1) : "[" + good + ", " + c.file + "]");
    for (const std::string& dir : {a_, b_}) {
      const ProgramRun r = notes({"--import", "notes.json", dir});
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      if (c.file[0] != '!') {
        EXPECT_NE(r.err.find("notes.json: 1 of 2 notes are faulty; nothing was imported\n"),
                  std::string::npos)
            << r.err;
      }
    }
    EXPECT_EQ(databaseFiles(a_), DatabaseFiles{});
    EXPECT_EQ(databaseFiles(b_), before);
  }
}

// A key given twice is found in whichever note holds it, whatever comes
// before: arrays, objects within arrays, plain values.
TEST_F(NotesCommand, AFieldGivenTwiceNamesItsNote) {
  writeFile(folder_.file("notes.json"),
            R"([[1, {"a": 1, "a": 2}], "x", {"subject": "A", "subject": "B", "verses": [], "text": ""},
                {"subject": "C", "verses": [], "text": ""}])");
  const ProgramRun refused = notes({"--import", "notes.json", a_});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(
      refused.err,
      "tolvar-index: notes.json: note 1: the field \"a\" is given twice\n"
      "tolvar-index: notes.json: note 2: not an object {\"subject\": ..., \"verses\": [...], \"text\": ...}\n"
      "tolvar-index: notes.json: note 3 (\"B\"): the field \"subject\" is given twice\n"
      "tolvar-index: notes.json: 3 of 4 notes are faulty; nothing was imported\n");
  EXPECT_EQ(databaseFiles(a_), DatabaseFiles{});
}

TEST_F(NotesCommand, ARefusalListsEveryFaultyNoteAndTheLongestTextIsTaken) {
  std::string lineEnds;
  for (int i = 0; i < 8191; ++i) lineEnds += "\\n";
  writeFile(folder_.file("notes.json"), R"([{"subject": "A", "verses": ["John 1:9"], "text": ""},
    {"subject": "B", "verses": ["John 1:1"], "text": ")" +
                                            lineEnds + R"(x"},
    {"subject": "C", "verses": ["Rev 1:1"], "text": ""}])");
  const ProgramRun refused = notes({"--import", "notes.json", a_});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            "tolvar-index: notes.json: note 1 (\"A\"): \"John 1:9\" is not a verse of the data set\n"
            "tolvar-index: notes.json: note 3 (\"C\"): \"Rev 1:1\" is not a verse of the data set "
            "(Revelation 1:1)\n"
            "tolvar-index: notes.json: 2 of 3 notes are faulty; nothing was imported\n");
  writeFile(folder_.file("notes.json"),
            R"([{"subject": "B", "verses": ["John 1:1"], "text": ")" + lineEnds + R"(x"}])");
  const ProgramRun taken = notes({"--import", "notes.json", a_});
  EXPECT_EQ(taken.status, 0) << taken.err;
  ASSERT_EQ(stored(a_).size(), 1u);
  EXPECT_EQ(stored(a_)[0].text.size(), kMaxNoteTextLength);
}

TEST_F(NotesCommand, AFolderWithoutNotesExportsNone) {
  const ProgramRun markdown = notes({a_});
  EXPECT_EQ(markdown.status, 0) << markdown.err;
  EXPECT_EQ(markdown.out, "");
  const ProgramRun json = notes({"--json", a_});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, "[]\n");
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(databaseFiles(a_), DatabaseFiles{});
}

// Markdown needs the verse texts; JSON does not.
TEST_F(NotesCommand, MarkdownNeedsTheDataSet) {
  fill(a_, {{"Grace", "Favour\r\n", {john1_1}}});
  std::vector<std::uint8_t> index = readFile(a_ + "/bible.ind");
  index.resize(index.size() / 2);
  writeFile(b_ + "/bible.ind", index);
  fill(b_, {{"Grace", "Favour\r\n", {john1_1}}});
  std::filesystem::remove(a_ + "/bible.ind");
  const struct {
    std::string dir;
    std::string message;
  } cases[] = {
      {a_, "tolvar-index: no data in " + a_ + " (bible.ind is missing)\n"},
      {b_, "tolvar-index: Damaged bible.ind\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun markdown = notes({c.dir});
    EXPECT_EQ(markdown.status, 2);
    EXPECT_EQ(markdown.out, "");
    EXPECT_EQ(markdown.err, c.message);
    const ProgramRun json = notes({"--json", c.dir});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"Grace\""), std::string::npos) << json.out;
  }
  writeFile(folder_.file("notes.json"), R"([{"subject": "A", "verses": ["John 1:1"], "text": ""}])");
  const ProgramRun imported = notes({"--import", "notes.json", a_});
  EXPECT_EQ(imported.status, 2);
  EXPECT_EQ(imported.err, "tolvar-index: no data in " + a_ + " (bible.ind is missing)\n");
}

// The store open for writing in this process holds the files exclusively.
TEST_F(NotesCommand, NotesInUseAreNeitherReadNorWritten) {
  fill(a_, {{"Grace", "Favour\r\n", {john1_1}}});
  const DatabaseFiles before = databaseFiles(a_);
  writeFile(folder_.file("notes.json"), R"([{"subject": "A", "verses": ["John 1:1"], "text": ""}])");
  NoteStore writer;
  ASSERT_TRUE(writer.openStore(a_));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--import", "notes.json", a_}, {a_}, {"--json", a_}}) {
    SCOPED_TRACE(args.front());
    const ProgramRun r = notes(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tolvar-index: The notes are in use by another program\n");
  }
  writer.closeStore();
  EXPECT_EQ(databaseFiles(a_), before);
}

// The import run in this process, so that the file system can fail it:
// its exit status and what it wrote to standard error.
struct ImportRun {
  int status = -1;
  std::string err;
};

ImportRun importInProcess(const std::string& file, const std::string& dir) {
  std::vector<std::string> args = {"notes", "--import", file, dir};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  const std::string back = std::filesystem::current_path().string();
  ImportRun run;
  {
    CapturedStandardError err;
    run.status = runNotesCommand(static_cast<int>(argv.size()), argv.data());
    run.err = err.text();
  }
  std::filesystem::current_path(back);  // the command enters dir
  return run;
}

// A file system that takes a step of the test's in the middle of the first
// write made through it, once: an import then holds the notes.
class StepAtFirstWrite : public PosixFileSystem {
 public:
  explicit StepAtFirstWrite(std::function<void()> step) : step_(std::move(step)) {}
  long write(FileHandle handle, const void* source, std::size_t count) override {
    if (step_) {
      const std::function<void()> step = std::exchange(step_, nullptr);
      step();
    }
    return PosixFileSystem::write(handle, source, count);
  }

 private:
  std::function<void()> step_;
};

// While an import writes, the notes are its own: a tolvar's D (the store
// opened for writing, as the notes menu opens it) and the exports run as the
// real program meanwhile are refused with the message that names no program
// in particular; the import then finishes as if alone.
TEST_F(NotesCommand, AnImportKeepsTolvarAndTheExportsOutWhileItWrites) {
  fill(a_, {{"Grace", "Favour\r\n", {john1_1}}});
  const std::string file = folder_.file("notes.json");
  writeFile(file, R"([{"subject": "Hope", "verses": ["John 1:2"], "text": "h"}])");
  const std::vector<std::string> inUse = {"The notes are in use by another program"};
  int steps = 0;
  StepAtFirstWrite fs([&] {
    ++steps;
    RecordingNotice shown;
    {
      ScopedNotice scoped(shown);
      NoteStore tolvar;
      EXPECT_FALSE(tolvar.openStore(a_));
      EXPECT_EQ(tolvar.state(), StoreState::inUse);
    }
    EXPECT_EQ(shown.messages, inUse);
    for (const std::vector<std::string>& args : {std::vector<std::string>{a_}, {"--json", a_}}) {
      SCOPED_TRACE(args.front());
      const ProgramRun r = notes(args);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "tolvar-index: " + inUse.front() + "\n");
    }
  });
  ImportRun run;
  {
    ScopedFileSystem scoped(fs);
    run = importInProcess(file, a_);
  }
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(stored(a_), (std::vector<Note>{{"Grace", "Favour\r\n", {john1_1}}, {"Hope", "h", {john1_2}}}));
  EXPECT_TRUE(messages_.messages.empty());
}

// The import with each write, sync, rename and close of the database's
// files (and its journal) failing in turn, the files only read left alone:
// the command fails with the store's message and its own line on where it
// stopped, never with a success; the database opens, passes its check and
// holds the notes as before the import (after it when only closing failed),
// and the import run again stores every note. Reading the notes file failing
// is reported before anything changes.
TEST_F(NotesCommand, EveryFailingCallOfAnImportIsReported) {
  const std::vector<Note> before = {{"Grace", "old\r\n", {john1_1}}, {"Other", "kept\r\n", {genesis1_1}}};
  fill(a_, before);
  const DatabaseFiles base = databaseFiles(a_);
  const std::vector<Note> old = stored(a_);
  const std::string file = folder_.file("notes.json");
  writeFile(file, R"([
    {"subject": "Grace", "verses": ["John 1:1", "Genesis 1:1"], "text": "new\nlines\n"},
    {"subject": "Hope", "verses": ["John 1:2", "John 1:3", "Genesis 1:2"], "text": ")" +
                      std::string(3000, 'h') + R"("},
    {"subject": "Faith", "verses": ["1 John 1:1"], "text": "by hearing"}])");
  fill(b_, before);
  ASSERT_EQ(importInProcess(file, b_).status, 0);
  const std::vector<Note> after = stored(b_);
  ASSERT_EQ(after.size(), 4u);
  auto restore = [&] {
    for (const auto& [name, bytes] : base) writeFile(a_ + "/" + name, bytes);
  };
  const std::string imported = "tolvar-index: " + file + ": 3 notes imported into " + a_;
  // What a failed import writes: the store's message, then one of these.
  std::vector<std::string> failedImport = {
      "the import of " + file + " failed after its last note, as the notes were written to the disk; " +
          "nothing was imported",
      "closing the notes database failed after the notes of " + file + " were stored"};
  for (int note = 1; note <= 3; ++note)
    failedImport.push_back("the import stopped at note " + std::to_string(note) + " of " + file +
                           "; nothing was imported");
  auto failedAsExpected = [&](const std::string& err) {
    return std::any_of(failedImport.begin(), failedImport.end(), [&](const std::string& line) {
      return err ==
             "tolvar-index: The notes could not be saved: Input/output error\ntolvar-index: " + line + "\n";
    });
  };
  for (const FileCall kind : kSaveCalls) {
    const int failures = failEachCallInTurn(
        kind,
        [&](FaultyFileSystem& fs, int) {
          restore();
          ImportRun run;
          {
            ScopedFileSystem scoped(fs);
            run = importInProcess(file, a_);
          }
          if (!fs.nthFailed()) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err.rfind(imported, 0), 0u) << run.err;
            EXPECT_EQ(stored(a_), after);
            return;
          }
          // The store's message, then the command's own line on where the
          // import failed.
          EXPECT_EQ(run.status, kExitError);
          EXPECT_TRUE(failedAsExpected(run.err)) << run.err;
          // The notes as before the import, or after it when only closing
          // failed, never a mix, and no journal left once the database was
          // opened again.
          const bool closing = run.err.find("closing the notes database") != std::string::npos;
          EXPECT_EQ(stored(a_), closing ? after : old) << run.err;
          EXPECT_FALSE(std::filesystem::exists(a_ + "/" + kJournalName));
          const ImportRun again = importInProcess(file, a_);
          EXPECT_EQ(again.status, 0) << again.err;
          EXPECT_EQ(stored(a_), after);
        },
        CountedFiles::written);
    // The store renames nothing.
    EXPECT_EQ(failures > 0, kind != FileCall::rename) << fileCallName(kind) << " " << failures;
  }
  // The notes file cannot be read: nothing is opened in the folder.
  restore();
  FaultyFileSystem fs;
  fs.failNth(FileCall::read, 1);
  ImportRun run;
  {
    ScopedFileSystem scoped(fs);
    run = importInProcess(file, a_);
  }
  EXPECT_EQ(run.status, kExitError);
  EXPECT_EQ(run.err, "tolvar-index: cannot read " + file + ": Input/output error\n");
  EXPECT_EQ(databaseFiles(a_), base);
}

TEST_F(NotesCommand, UsageAndFailedWrites) {
  fill(a_, {{"Grace", "Favour\r\n", {john1_1}}});
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"--json"},
                                               {"--import", "x.json"},
                                               {"--json", "--import", "x.json", a_},
                                               {a_, a_}}) {
    const ProgramRun r = notes(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("usage: tolvar-index notes [--json] DIR\n", 0), 0u) << r.err;
  }
  const ProgramRun help = notes({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--import FILE DIR"), std::string::npos) << help.out;
  const ProgramRun missing = notes({folder_.file("missing")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "tolvar-index: cannot enter " + folder_.file("missing") + ": No such file or directory\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{a_}, {"--json", a_}, {"--help"}}) {
    const ProgramRun r = notes(args, {.output = "/dev/full"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tolvar-index: cannot write the results\n");
  }
}

}  // namespace
}  // namespace tolvar::testing
