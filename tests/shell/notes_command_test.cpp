// The Data command and the notes menu on the small data set: creating,
// editing, attaching, detaching and listing notes, the cached lists, the
// Data display, output from and into the open note, a database that cannot
// be had, and the open note stored however the program ends. After each
// scenario the four files pass the store's checker, both through the shell's
// open store and opened afresh once the shell has gone.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/notice.h"
#include "tests/fixtures/fixtures.h"
#include "tests/shell/shell_session.h"
#include "tests/userdb/database_files.h"

namespace tolvar::test {
namespace {

constexpr VerseRef kGen11{1, 1, 1};
constexpr VerseRef kGen12{1, 1, 2};
constexpr VerseRef kMat11{40, 1, 1};
// A pick list's selected entry on a colour display without a palette file.
constexpr std::uint8_t kSelectedAttribute = 0x4F;

// A note as the files hold it.
struct StoredNote {
  std::string text;
  std::vector<VerseRef> verses;
  bool operator==(const StoredNote&) const = default;
};
using StoredNotes = std::map<std::string, StoredNote>;

void PrintTo(const StoredNote& note, std::ostream* out) {
  *out << "{\"" << note.text << "\",";
  for (const VerseRef& v : note.verses) *out << " " << formatReference(v, ReferenceForm::full);
  *out << "}";
}

// The shell's open store passes the checker.
void expectSoundStore(ShellSession& s) {
  ASSERT_NE(s->userDatabase, nullptr);
  std::string file, problem;
  EXPECT_TRUE(s->userDatabase->store().checkFiles(file, problem)) << file << ": " << problem;
}

// Checks the open store, tears the shell down and opens the files afresh
// (which checks them again): what they hold.
StoredNotes closeAndRead(ShellSession& s) {
  if (s->userDatabase) expectSoundStore(s);
  EXPECT_TRUE(s.run("", [&] {
    s->tearDown();
    s.shell.reset();
  }));
  SilentNotice silent;
  ScopedNotice scoped(silent);
  NoteStore store;
  StoredNotes notes;
  EXPECT_TRUE(store.openStore(".", HeapAccess::readOnly)) << "the files were refused";
  std::string file, problem;
  EXPECT_TRUE(store.checkFiles(file, problem)) << file << ": " << problem;
  for (std::string subject : store.subjects()) {
    std::string text;
    EXPECT_TRUE(store.loadNote(subject, text));
    notes[subject] = StoredNote{text, store.versesOfNote(subject)};
  }
  return notes;
}

// The row of the screen on which a text first appears, or -1.
int rowOf(const ScreenImage& screen, std::string_view text) {
  for (int r = 0; r < kScreenRows; ++r) {
    if (screen.row(r).find(text) != std::string::npos) return r;
  }
  return -1;
}

// Where a pop-up list shows an entry: the text right after the left edge of
// a frame that does not stand at the screen's left border.
struct Cell {
  int row = -1;
  int column = -1;
};
Cell listEntry(const ScreenImage& screen, std::string_view text) {
  const int length = static_cast<int>(text.size());
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 2; c + length <= kScreenColumns; ++c) {
      if (screen.text(r, c, length) == text && screen.text(r, c - 1, 1) == "\u2551") return Cell{r, c};
    }
  }
  return Cell{};
}

TEST(NotesCommand, TheFirstDataShowsBrowseAndCreateOpensTheNoteInTheDataDisplay) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("D"));
  ASSERT_NE(s->userDatabase, nullptr);
  EXPECT_EQ(s->display.mode(), DisplayMode::browse);
  EXPECT_FALSE(s->display.lowerWindowShown());
  EXPECT_EQ(s.screen().row(24).substr(0, std::strlen(kNotesMenuLine)), kNotesMenuLine);

  EXPECT_FALSE(s.menu("DCGrace<Enter>Freely given<Esc>"));
  EXPECT_EQ(s->display.mode(), DisplayMode::data);
  EXPECT_TRUE(s->display.lowerWindowShown());
  const ScreenImage screen = s.screen();
  EXPECT_EQ(rowOf(screen, "Grace"), 13) << screen.dump();  // the title on the note's frame
  EXPECT_EQ(screen.text(14, 1, 12), "Freely given");
  EXPECT_EQ(screen.row(24).substr(0, 5), "<Esc>");
  // The verse window is the upper half.
  EXPECT_EQ(screen.text(5, 1, 16), "In the beginning");

  // Esc leaves the menu with the note still on the screen.
  EXPECT_FALSE(s.menu("D<Esc>"));
  EXPECT_EQ(s->display.mode(), DisplayMode::data);
  EXPECT_EQ(s.screen().text(14, 1, 12), "Freely given");
  EXPECT_EQ(s.screen().row(24).substr(0, 4), "Find");
  EXPECT_TRUE(s->userDatabase->listStale());

  EXPECT_EQ(closeAndRead(s), (StoredNotes{{"Grace", {"Freely given", {kGen11}}}}));
}

TEST(NotesCommand, CreateCancelledStoresAndClosesThePreviousNote) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  // "two" is only in the editor when the next Create begins.
  EXPECT_FALSE(s.menu("DCGrace<Enter>one<Esc>E two<Esc>C<Esc>E"));
  EXPECT_TRUE(s.screen().contains("Nothing to edit : Press any key")) << s.screen().dump();
  EXPECT_EQ(s->noteEditor(), nullptr);
  EXPECT_TRUE(s->userDatabase->subject().empty());
  EXPECT_TRUE(s->userDatabase->hasTextBuffer());
  // Without a note the Data display gives Browse.
  EXPECT_FALSE(s.menu("MD"));
  EXPECT_EQ(s->display.mode(), DisplayMode::browse);
  EXPECT_FALSE(s->display.lowerWindowShown());
  EXPECT_EQ(closeAndRead(s), (StoredNotes{{"Grace", {"one two", {kGen11}}}}));
}

TEST(NotesCommand, CommandsThatNeedANoteOrAnEntrySaySo) {
  struct Case {
    const char* keys;
    const char* message;
  };
  const Case cases[] = {
      {"E", "Nothing to edit"},
      {"A", "No current note"},
      {"D", "No current note"},
      {"V", "No active note"},
      {"N", "There are no attached notes"},
      {"L", "There are no notes"},
  };
  for (const Case& c : cases) {
    ShellSession s;
    ASSERT_TRUE(s.start());
    EXPECT_FALSE(s.menu(std::string("D") + c.keys)) << c.keys;
    EXPECT_TRUE(s.screen().contains(std::string(c.message) + " : Press any key"))
        << c.keys << s.screen().dump();
    // The menu goes on after the message.
    EXPECT_FALSE(s.menu(std::string("D") + c.keys + "x"));
    EXPECT_EQ(s.screen().row(24).substr(0, 5), "<Esc>") << c.keys;
    EXPECT_TRUE(closeAndRead(s).empty()) << c.keys;
  }
}

TEST(NotesCommand, AnEmptyNoteIsStoredAndListedByNotes) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("DCEmpty<Enter><Esc>N"));
  EXPECT_TRUE(s.screen().contains("Empty")) << s.screen().dump();
  EXPECT_FALSE(s.menu("DN<Enter>"));
  EXPECT_EQ(s->userDatabase->subject(), "Empty");
  ASSERT_NE(s->noteEditor(), nullptr);
  EXPECT_EQ(s->noteEditor()->text(), "");
  EXPECT_EQ(closeAndRead(s), (StoredNotes{{"Empty", {"", {kGen11}}}}));
}

TEST(NotesCommand, VerseListsTheAttachedVersesInCanonicalOrderAndEnterMovesThere) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  // Created at Matthew 1:1, attached at Genesis 1:2 afterwards.
  EXPECT_FALSE(s.menu("DFMat 1:1<Enter>CGrace<Enter>text<Esc>FGen 1:2<Enter>AV"));
  const ScreenImage list = s.screen();
  const Cell genesis = listEntry(list, "Genesis 1:2");
  const Cell matthew = listEntry(list, "Matthew 1:1");
  ASSERT_GE(genesis.row, 0) << list.dump();
  EXPECT_EQ(matthew.row, genesis.row + 1) << list.dump();
  EXPECT_EQ(s->currentVerse, kGen12);
  expectSoundStore(s);

  EXPECT_FALSE(s.menu("DV<Down><Enter>"));
  EXPECT_EQ(s->currentVerse, kMat11);
  EXPECT_GE(rowOf(s.screen(), "The book of the generation"), 0) << s.screen().dump();
  EXPECT_EQ(listEntry(s.screen(), "Matthew 1:1").row, -1) << "the list is gone";
  EXPECT_EQ(closeAndRead(s), (StoredNotes{{"Grace", {"text", {kGen12, kMat11}}}}));
}

TEST(NotesCommand, DeleteDetachesAndAsksBeforeTheLastAttachment) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("DCFaith<Enter>f<Esc>CGrace<Enter>g<Esc><Down>A<Down>D"));
  // Two verses: no question; Genesis 1:3 does not carry the note.
  EXPECT_TRUE(s.screen().contains("Not attached : Press any key")) << s.screen().dump();
  EXPECT_FALSE(s.menu("D<Up>D"));
  EXPECT_TRUE(s.screen().contains("Verse Detached : Press any key")) << s.screen().dump();
  expectSoundStore(s);
  // One verse left, and the current one is not it: asked all the same, and
  // Y loses nothing.
  EXPECT_FALSE(s.menu("DDy"));
  EXPECT_TRUE(s.screen().contains("Not attached : Press any key")) << s.screen().dump();
  EXPECT_EQ(s->userDatabase->store().countVersesOfNote("Grace"), 1);
  // The last verse: asked, No keeps it.
  EXPECT_FALSE(s.menu("D<Up>D"));
  EXPECT_TRUE(s.screen().contains("Last attachment, note will be lost. Proceed : (y/n)?"))
      << s.screen().dump();
  EXPECT_FALSE(s.menu("D<Up>Dn"));
  EXPECT_EQ(s->userDatabase->store().countVersesOfNote("Grace"), 1);
  // Yes at that verse detaches it and deletes the note: List shows only
  // the other one.
  EXPECT_FALSE(s.menu("D<Up>Dy"));
  EXPECT_TRUE(s.screen().contains("Verse Detached : Press any key")) << s.screen().dump();
  EXPECT_FALSE(s.menu("DL"));
  EXPECT_GE(listEntry(s.screen(), "Faith").row, 0) << s.screen().dump();
  EXPECT_EQ(listEntry(s.screen(), "Grace").row, -1) << s.screen().dump();
  expectSoundStore(s);
  // The note stays open; edited and stored again it is a note without verses.
  EXPECT_NE(s->noteEditor(), nullptr);
  EXPECT_FALSE(s.menu("DE!<Esc>"));
  // Delete of a note without verses neither asks nor says anything.
  EXPECT_FALSE(s.menu("DD"));
  for (const char* shown : {"(y/n)?", "Press any key"})
    EXPECT_FALSE(s.screen().contains(shown)) << s.screen().dump();
  EXPECT_EQ(s.screen().row(24).substr(0, 5), "<Esc>");
  EXPECT_EQ(closeAndRead(s), (StoredNotes{{"Faith", {"f", {kGen11}}}, {"Grace", {"g!", {}}}}));
}

TEST(NotesCommand, NotesKeepsItsListUntilTheVerseMovesAndRebuildsItThen) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("DCAlpha<Enter><Esc>CBeta<Enter><Esc>CGamma<Enter><Esc>N<Down><Esc>"));
  UserDatabase& db = *s->userDatabase;
  const PickList* first = db.cachedList();
  ASSERT_NE(first, nullptr);
  // Alpha, Beta, Gamma in text order; the values count from the note
  // attached last: Beta is 1.
  EXPECT_EQ(db.lastSelection(), 1);
  EXPECT_EQ(db.listKind(), AttachmentKind::notesOfVerse);
  // N again: the same list, Beta selected (the selected row has the
  // selection's colour).
  EXPECT_FALSE(s.menu("DN"));
  EXPECT_EQ(db.cachedList(), first);
  const ScreenImage again = s.screen();
  const Cell beta = listEntry(again, "Beta");
  const Cell alpha = listEntry(again, "Alpha");
  ASSERT_GE(beta.row, 0) << again.dump();
  EXPECT_EQ(again.attributeAt(beta.row, beta.column), kSelectedAttribute) << again.attributeRow(beta.row);
  EXPECT_NE(again.attributeAt(alpha.row, alpha.column), kSelectedAttribute);
  EXPECT_FALSE(s.menu("DN<Enter>"));
  EXPECT_EQ(db.subject(), "Beta");
  // Moving away and back rebuilds it, with the first entry selected.
  EXPECT_FALSE(s.menu("D<Down><Up>N"));
  EXPECT_EQ(db.lastSelection(), -1);
  EXPECT_EQ(db.listKind(), AttachmentKind::notesOfVerse);
  // At a verse without notes: the message, and no list.
  EXPECT_FALSE(s.menu("D<Down>N"));
  EXPECT_TRUE(s.screen().contains("There are no attached notes")) << s.screen().dump();
  EXPECT_EQ(db.cachedList(), nullptr);
  EXPECT_EQ(closeAndRead(s).size(), 3u);
}

TEST(NotesCommand, ListOpensTheChosenNoteAndLeavingDataHidesIt) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("DCFaith<Enter>by hearing<Esc>CGrace<Enter>freely<Esc>L<Enter>"));
  EXPECT_EQ(s->userDatabase->subject(), "Faith");
  EXPECT_EQ(s.screen().text(14, 1, 10), "by hearing");
  EXPECT_EQ(rowOf(s.screen(), "Faith"), 13);
  // Browse hides the note; Data opens it afresh.
  EXPECT_FALSE(s.menu("MB"));
  EXPECT_FALSE(s->display.lowerWindowShown());
  EXPECT_FALSE(s->noteEditor()->windowShown());
  EXPECT_FALSE(s.screen().contains("by hearing"));
  EXPECT_FALSE(s.menu("MD"));
  EXPECT_EQ(s->display.mode(), DisplayMode::data);
  EXPECT_EQ(s.screen().text(14, 1, 10), "by hearing");
  EXPECT_EQ(closeAndRead(s).size(), 2u);
}

// The open note is stored before the chosen one opens. When that adds its
// subject to the store again (its last verse was detached, then it was
// edited), the note opened is still the one the list showed under the
// selection, not the one now standing at its place in subject order.
TEST(NotesCommand, ListOpensTheNoteShownEvenWhenStoringTheOpenOneAddsASubject) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("DCBeta<Enter>b<Esc>CGamma<Enter>g<Esc>CAlpha<Enter>a<Esc>Dy<Space>E!<Esc>"));
  EXPECT_EQ(s->userDatabase->store().subjects(), (std::vector<std::string>{"Beta", "Gamma"}));
  EXPECT_FALSE(s.menu("DL<Down><Enter>"));
  EXPECT_EQ(s->userDatabase->subject(), "Gamma");
  EXPECT_EQ(s.screen().text(14, 1, 1), "g") << s.screen().dump();
  EXPECT_EQ(closeAndRead(s),
            (StoredNotes{{"Alpha", {"a!", {}}}, {"Beta", {"b", {kGen11}}}, {"Gamma", {"g", {kGen11}}}}));
}

TEST(NotesCommand, CreateRefusesASubjectInUseOrOneTheStoreCannotKeep) {
  struct Case {
    const char* subject;
    const char* message;
  };
  const Case cases[] = {
      {"Grace", "There is already a note with this subject"},
      {"", "A subject cannot be empty or begin with a space"},
      {" Grace", "A subject cannot be empty or begin with a space"},
  };
  for (const Case& c : cases) {
    ShellSession s;
    ASSERT_TRUE(s.start());
    EXPECT_FALSE(s.menu(std::string("DCGrace<Enter>kept<Esc>C") + c.subject + "<Enter>"));
    EXPECT_TRUE(s.screen().contains(std::string(c.message) + " : Press any key")) << s.screen().dump();
    EXPECT_EQ(s->noteEditor(), nullptr);
    EXPECT_EQ(closeAndRead(s), (StoredNotes{{"Grace", {"kept", {kGen11}}}})) << c.subject;
  }
}

TEST(NotesCommand, OutputOfTheNoteAndIntoTheNote) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  // No note: the destination refuses, and the Note scope writes nothing.
  EXPECT_FALSE(s.menu("OON"));
  EXPECT_TRUE(s.screen().contains("Note unable to receive data : Press any key"));
  EXPECT_FALSE(s.menu("OND<Enter>y"));
  EXPECT_TRUE(tolvar::testing::readFile("tolvar.out").empty());
  std::filesystem::remove("tolvar.out");
  EXPECT_FALSE(s.menu("DCGrace<Enter>one<Esc>E two<Esc><Esc>"));
  // The Note scope cannot go into the note itself.
  EXPECT_FALSE(s.menu("ONN"));
  EXPECT_TRUE(s.screen().contains("Note unable to receive data : Press any key"));
  // The Note scope to a file: the pending edits are stored first.
  EXPECT_FALSE(s.menu("OND<Enter>y"));
  const std::vector<std::uint8_t> bytes = tolvar::testing::readFile("tolvar.out");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "one two\n");
  std::string subject = "Grace", text;
  EXPECT_TRUE(s->userDatabase->store().loadNote(subject, text));
  EXPECT_EQ(text, "one two");
  // One verse into the note at its cursor, shown at once.
  EXPECT_FALSE(s.menu("OON"));
  EXPECT_EQ(s->noteEditor()->text().substr(0, 18), "one twoGenesis 1:1") << s->noteEditor()->text();
  EXPECT_EQ(s.screen().text(14, 1, 18), "one twoGenesis 1:1") << s.screen().dump();
  const StoredNotes stored = closeAndRead(s);
  ASSERT_EQ(stored.count("Grace"), 1u);
  EXPECT_NE(stored.at("Grace").text.find("In the beginning"), std::string::npos);
}

// Verses sent into the open note in the Data display are filled as the note
// is shown: on the screen and in the store every line fits the window.
TEST(NotesCommand, VersesIntoTheNoteAreFilledToTheWindow) {
  ShellSession s(longVerses());
  ASSERT_TRUE(s.start());
  s.menu(kMarkJohn316To318);
  EXPECT_FALSE(s.menu("DCGrace<Enter><Esc><Esc>"));
  ASSERT_EQ(s->display.mode(), DisplayMode::data);
  EXPECT_FALSE(s.menu("OCN"));
  const ScreenImage screen = s.screen();
  EXPECT_TRUE(screen.contains("For God so loved the world")) << screen.dump();
  // The note window's text rows.
  for (int r = 14; r <= 21; ++r) EXPECT_NE(screen.text(r, 78, 1), "+") << screen.dump();
  EXPECT_LE(longestLine(s->noteEditor()->text()), 78u) << s->noteEditor()->text();
  const StoredNotes stored = closeAndRead(s);
  ASSERT_EQ(stored.count("Grace"), 1u);
  const std::string& text = stored.at("Grace").text;
  EXPECT_NE(text.find("begotten Son of God."), std::string::npos) << text;
  EXPECT_LE(longestLine(text), 78u) << text;
}

TEST(NotesCommand, ADatabaseThatCannotBeHadIsReportedAndTheProgramGoesOn) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.harness.writeFile(kNoteDataName, "not a notes database");
  EXPECT_FALSE(s.menu("D"));
  EXPECT_TRUE(s.screen().contains("The notes database is damaged")) << s.screen().dump();
  // The message comes while the files are being opened.
  EXPECT_EQ(s.screen().row(24).substr(0, 15), "Please Wait ...");
  // One message, then the main menu: the next key is the main menu's.
  EXPECT_FALSE(s.menu("D<Space>MB"));
  EXPECT_EQ(s->userDatabase, nullptr);
  EXPECT_EQ(s->display.mode(), DisplayMode::browse);
  EXPECT_EQ(s.screen().row(24).substr(0, 4), "Find");
  const std::vector<std::uint8_t> bytes = tolvar::testing::readFile(kNoteDataName);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "not a notes database");
}

TEST(NotesCommand, NotesInUseByAnotherHolderAreReportedAndALaterDataTriesAgain) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  auto other = std::make_unique<NoteStore>();
  {
    SilentNotice silent;
    ScopedNotice scoped(silent);
    ASSERT_TRUE(other->openStore("."));
  }
  EXPECT_FALSE(s.menu("D"));
  EXPECT_TRUE(s.screen().contains("The notes are in use by another program")) << s.screen().dump();
  EXPECT_FALSE(s.menu("D<Space>"));
  EXPECT_EQ(s->userDatabase, nullptr);
  other.reset();
  EXPECT_FALSE(s.menu("D<Space>D"));
  ASSERT_NE(s->userDatabase, nullptr);
  EXPECT_EQ(s.screen().row(24).substr(0, 5), "<Esc>");
}

// However the program ends, the open note's pending edits reach the files.
TEST(NotesCommand, TheOpenNoteIsStoredWheneverTheProgramEnds) {
  enum class End { escYes, altQ, hangUpInEdit, hangUpInCreate, fatal, destroyed };
  struct Case {
    const char* name;
    End end;
    const char* keys;
    const char* text;
  };
  const Case cases[] = {
      {"Esc Y", End::escYes, "DCGrace<Enter>one<Esc>E two<Esc><Esc><Esc>y", "one two"},
      {"Alt-Q", End::altQ, "DCGrace<Enter>one<Esc>E two<Esc><Esc><Alt-Q>", "one two"},
      {"a hang-up while editing", End::hangUpInEdit, "DCGrace<Enter>one<Esc>E two<Hangup>", "one two"},
      {"a hang-up in Create", End::hangUpInCreate, "DCGrace<Enter>one<Hangup>", "one"},
      {"the fatal path", End::fatal, "DCGrace<Enter>one<Esc>E two<Esc><Esc>", "one two"},
      {"a shell gone without its tear-down", End::destroyed, "DCGrace<Enter>one<Esc>E two<Esc><Esc>",
       "one two"},
  };
  for (const Case& c : cases) {
    ShellSession s;
    ASSERT_TRUE(s.start());
    const bool returned = s.menu(c.keys);
    EXPECT_EQ(returned, c.end != End::fatal && c.end != End::destroyed) << c.name;
    if (c.end == End::fatal) {
      tolvar::testing::FatalTrap trap;
      EXPECT_EQ(trap.fatalMessage([] { fatalError("Internal error"); }), "Internal error");
      EXPECT_EQ(s->userDatabase, nullptr) << c.name;
    } else if (c.end == End::destroyed) {
      EXPECT_TRUE(s.run("", [&] { s.shell.reset(); }));
    }
    if (c.end == End::fatal || c.end == End::destroyed) {
      SilentNotice silent;
      ScopedNotice scoped(silent);
      NoteStore store;
      ASSERT_TRUE(store.openStore(".", HeapAccess::readOnly)) << c.name;
      std::string subject = "Grace", text;
      EXPECT_TRUE(store.loadNote(subject, text)) << c.name;
      EXPECT_EQ(text, c.text) << c.name;
      continue;
    }
    EXPECT_EQ(closeAndRead(s), (StoredNotes{{"Grace", {c.text, {kGen11}}}})) << c.name;
  }
}

// N lists the notes of the current verse and V the verses of the open note,
// whatever list L left behind, and Enter opens the note chosen.
TEST(NotesCommand, NotesAndVerseListWhatTheyNameAfterList) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  // Grace at Genesis 1:1, Hope at 1:2; the list of all notes, then a
  // cancelled Create.
  EXPECT_FALSE(s.menu("DCGrace<Enter>g<Esc><Down>CHope<Enter>h<Esc>L<Esc>C<Esc>N"));
  const ScreenImage notes = s.screen();
  EXPECT_GE(listEntry(notes, "Hope").row, 0) << notes.dump();
  EXPECT_EQ(listEntry(notes, "Grace").row, -1) << notes.dump();
  EXPECT_FALSE(s.menu("DN<Enter>"));
  EXPECT_EQ(s->userDatabase->subject(), "Hope");
  ASSERT_NE(s->noteEditor(), nullptr);
  EXPECT_EQ(s->noteEditor()->text(), "h");
  EXPECT_FALSE(s.menu("DL<Esc>V"));
  EXPECT_GE(listEntry(s.screen(), "Genesis 1:2").row, 0) << s.screen().dump();
  EXPECT_EQ(listEntry(s.screen(), "Genesis 1:1").row, -1) << s.screen().dump();
  EXPECT_EQ(closeAndRead(s), (StoredNotes{{"Grace", {"g", {kGen11}}}, {"Hope", {"h", {kGen12}}}}));

  // The list of an empty database is no list of the verse's notes either.
  ShellSession empty;
  ASSERT_TRUE(empty.start());
  EXPECT_FALSE(empty.menu("DL<Space>C<Esc>N"));
  EXPECT_TRUE(empty.screen().contains("There are no attached notes : Press any key"))
      << empty.screen().dump();
}

// A database written by another program may hold subjects tolvar does not
// give a note: List shows them, Enter opens them, their texts are stored
// again, and Delete takes their verses.
TEST(NotesCommand, SubjectsTolvarDoesNotMakeAreListedOpenedAndDeleted) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  tolvar::testing::writeForeignSubjects();
  EXPECT_FALSE(s.menu("DL"));
  const ScreenImage list = s.screen();
  EXPECT_GE(listEntry(list, " b").row, 0) << list.dump();
  EXPECT_GE(listEntry(list, "Grace").row, 0) << list.dump();
  EXPECT_GE(rowOf(list,
                  "\u263a"
                  "a"),
            0)
      << list.dump();  // the control character shows its glyph
  // The first in order is the empty subject.
  EXPECT_FALSE(s.menu("DL<Enter>"));
  EXPECT_EQ(s->userDatabase->subject(), "");
  ASSERT_NE(s->noteEditor(), nullptr);
  EXPECT_EQ(s->noteEditor()->text(), "E");
  EXPECT_FALSE(s.menu("DE<End>!<Esc>L<Down><Down><Enter>"));
  EXPECT_EQ(s->userDatabase->subject(), " b");
  EXPECT_EQ(s->noteEditor()->text(), "Bc");
  EXPECT_FALSE(s.menu("DL<Enter>Dy"));
  EXPECT_TRUE(s.screen().contains("Verse Detached : Press any key")) << s.screen().dump();
  const std::string control =
      "\x01"
      "a";
  EXPECT_EQ(closeAndRead(s),
            (StoredNotes{
                {control, {"Ab", {kGen11, kGen12}}}, {" b", {"Bc", {kGen12}}}, {"Grace", {"Gr", {kGen11}}}}));
}

// A file system whose writes to the notes database fail as on a full disk,
// while other files can still be written: the disk has room for a small file.
struct FullDatabaseDisk : tolvar::testing::FaultyFileSystem {
  FileHandle open(const std::string& path, unsigned flags) override {
    const FileHandle handle = FaultyFileSystem::open(path, flags);
    const std::string name = path.substr(path.rfind('/') + 1);
    if (handle != kNoFile && name.rfind("tolvar.", 0) == 0 && name != "tolvar.qck") full.push_back(handle);
    return handle;
  }
  long write(FileHandle handle, const void* source, std::size_t count) override {
    if (databaseFull && std::find(full.begin(), full.end(), handle) != full.end()) {
      errno = ENOSPC;
      return -1;
    }
    return FaultyFileSystem::write(handle, source, count);
  }
  bool close(FileHandle handle) override {
    full.erase(std::remove(full.begin(), full.end(), handle), full.end());
    return FaultyFileSystem::close(handle);
  }
  std::vector<FileHandle> full;
  bool databaseFull = true;
};

const std::string kNotSaved = std::string("The notes could not be saved: ") + std::strerror(ENOSPC);

// How many times a text was on the screen at the waits for a key since the
// frame numbered from.
int timesShown(ShellSession& s, std::size_t from, std::string_view text) {
  const std::vector<ScreenImage>& frames = s.harness.display().frames();
  int times = 0;
  for (std::size_t i = from; i < frames.size(); ++i) times += frames[i].contains(text);
  return times;
}

// A note the disk cannot take stays open, says so in its title, and is
// stored, with its verse, once there is room again.
TEST(NotesCommand, ANoteTheDiskCannotTakeStaysOpenAndIsStoredOnceThereIsRoom) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("D"));
  FullDatabaseDisk disk;
  ScopedFileSystem installed(disk);
  std::size_t from = s.harness.display().frames().size();
  EXPECT_FALSE(s.menu("DCFull disk note<Enter>some text<Esc><Space>"));
  EXPECT_EQ(timesShown(s, from, kNotSaved + " : Press any key"), 1);
  EXPECT_EQ(rowOf(s.screen(), "Full disk note - not stored"), 13) << s.screen().dump();
  EXPECT_TRUE(s->userDatabase->notePending());
  // Edited while the disk is full: told again when leaving the editor; a new
  // note waits until this one is stored.
  from = s.harness.display().frames().size();
  EXPECT_FALSE(s.menu("DE<End> more<Esc><Space>C<Space>"));
  EXPECT_EQ(timesShown(s, from, kNotSaved + " : Press any key"), 2);
  EXPECT_EQ(timesShown(s, from, "Subject of note"), 0);
  EXPECT_EQ(s->userDatabase->subject(), "Full disk note");
  EXPECT_EQ(s->noteEditor()->text(), "some text more");
  EXPECT_EQ(rowOf(s.screen(), "Full disk note - not stored"), 13) << s.screen().dump();
  // Room again: the next List stores the note first and lists it.
  disk.databaseFull = false;
  EXPECT_FALSE(s.menu("DL"));
  EXPECT_GE(listEntry(s.screen(), "Full disk note").row, 0) << s.screen().dump();
  EXPECT_FALSE(s->userDatabase->notePending());
  EXPECT_FALSE(s.menu("D<Esc>"));
  EXPECT_EQ(rowOf(s.screen(), "Full disk note - not stored"), -1) << s.screen().dump();
  EXPECT_EQ(rowOf(s.screen(), "Full disk note"), 13) << s.screen().dump();
  EXPECT_EQ(closeAndRead(s), (StoredNotes{{"Full disk note", {"some text more", {kGen11}}}}));
}

// A note that still cannot be stored when the program ends is written to a
// file of its own beside the database, never through a link or over a file,
// and the closing words name it, also on the fatal path; with no room for
// that either, they hold the text itself.
TEST(NotesCommand, ANoteThatCannotBeStoredByTheEndIsKeptInAFileOfItsOwn) {
  struct Case {
    const char* name;
    bool diskFull;  // else only the database's files are full
    bool fatal;     // the program ends by a fatal error, else by its tear-down
  };
  const Case cases[] = {{"no room in the database", false, false},
                        {"no room at all", true, false},
                        {"no room in the database, a fatal end", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool diskFull = c.diskFull;
    ShellSession s;
    ASSERT_TRUE(s.start());
    EXPECT_FALSE(s.menu("D"));
    tolvar::testing::writeFile("victim.txt", "keep me");
    std::filesystem::create_symlink("victim.txt", "note-Full_disk_note.txt");
    FullDatabaseDisk disk;
    if (diskFull) {
      disk.failWritesAfter = disk.writes;
      disk.writeError = ENOSPC;
    }
    ScopedFileSystem installed(disk);
    EXPECT_FALSE(s.menu("DCFull disk note<Enter>line one<Enter>line two<Esc><Space>"));
    holdClosingWords(true);
    if (c.fatal) {
      tolvar::testing::FatalTrap trap;
      (void)trap.fatalMessage([] { fatalError("Internal error"); });
      // The clean-up tries the note once more, and says so.
      EXPECT_EQ(trap.notice().messages, (std::vector<std::string>{"Internal error", kNotSaved}));
      EXPECT_EQ(s->userDatabase, nullptr);
    } else {
      EXPECT_TRUE(s.run("<Space><Space><Space><Space>", [&] {
        s->tearDown();
        s.shell.reset();
      }));
    }
    const std::vector<std::string> words = takeClosingWords();
    holdClosingWords(false);
    const std::vector<std::uint8_t> victim = tolvar::testing::readFile("victim.txt");
    EXPECT_EQ(std::string(victim.begin(), victim.end()), "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink("note-Full_disk_note.txt"));
    const std::string head = "The note \"Full disk note\" (for Genesis 1:1) could not be stored";
    if (diskFull) {
      EXPECT_FALSE(std::filesystem::exists("note-Full_disk_note-2.txt"));
      EXPECT_EQ(words, (std::vector<std::string>{head + ", nor written to a file; its text follows:",
                                                 "line one\r\n\r\nline two"}));
    } else {
      EXPECT_EQ(words, std::vector<std::string>{head + "; its text is in ./note-Full_disk_note-2.txt"});
      const std::vector<std::uint8_t> kept = tolvar::testing::readFile("note-Full_disk_note-2.txt");
      EXPECT_EQ(std::string(kept.begin(), kept.end()), "line one\r\n\r\nline two");
    }
    // The database holds no half of the note.
    SilentNotice silent;
    ScopedNotice scoped(silent);
    PosixFileSystem sound;
    ScopedFileSystem soundInstalled(sound);
    NoteStore store;
    ASSERT_TRUE(store.openStore("."));
    EXPECT_TRUE(store.subjects().empty());
  }
}

// The name of a rescue file is one plain name in the folder, whatever the
// subject holds.
TEST(NotesCommand, TheRescueFileNameIsOnePlainName) {
  EXPECT_EQ(rescueFileName("Grace", 1), "note-Grace.txt");
  EXPECT_EQ(rescueFileName("../../etc/passwd", 1), "note-______etc_passwd.txt");
  EXPECT_EQ(rescueFileName("a\x01\x1b[2J\x9a", 3), "note-a___2J_-3.txt");
  EXPECT_EQ(rescueFileName("", 1), "note-.txt");
}

// Create stores the note and attaches it to its verse as one change: killed
// at any call of it, the database holds the note with its verse or no note.
TEST(NotesCommand, ACreateCutOffAnywhereLeavesTheNoteWithItsVerseOrNone) {
  const std::string spaces = "<Space><Space><Space><Space><Space><Space>";
  int callsOfCreate = 0;
  {
    ShellSession s;
    ASSERT_TRUE(s.start());
    EXPECT_FALSE(s.menu("D"));
    tolvar::testing::CutOffFileSystem counting;
    counting.cutAt = 1 << 30;
    ScopedFileSystem installed(counting);
    EXPECT_FALSE(s.menu("DCGrace<Enter>g<Esc>"));
    callsOfCreate = counting.changes;
    EXPECT_EQ(closeAndRead(s), (StoredNotes{{"Grace", {"g", {kGen11}}}}));
  }
  ASSERT_GT(callsOfCreate, 2);
  int none = 0, whole = 0;
  for (int k = 0; k <= callsOfCreate; ++k) {
    SCOPED_TRACE("cut off at call " + std::to_string(k));
    ShellSession s;
    ASSERT_TRUE(s.start());
    EXPECT_FALSE(s.menu("D"));
    {
      tolvar::testing::CutOffFileSystem killing;
      killing.cutAt = k;
      ScopedFileSystem installed(killing);
      (void)s.menu("DCGrace<Enter>g<Esc>" + spaces);
      holdClosingWords(true);
      EXPECT_TRUE(s.run(spaces + spaces, [&] { s.shell.reset(); }));
      (void)takeClosingWords();
      holdClosingWords(false);
    }
    SilentNotice silent;
    ScopedNotice scoped(silent);
    NoteStore store;
    ASSERT_TRUE(store.openStore("."));
    const std::vector<std::string> subjects = store.subjects();
    if (subjects.empty()) {
      ++none;
    } else {
      EXPECT_EQ(subjects, std::vector<std::string>{"Grace"});
      EXPECT_EQ(store.versesOfNote("Grace"), std::vector<VerseRef>{kGen11});
      ++whole;
    }
  }
  EXPECT_GT(none, 0);
  EXPECT_EQ(whole, 1);
}

}  // namespace
}  // namespace tolvar::test
