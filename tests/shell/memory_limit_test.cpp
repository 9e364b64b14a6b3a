// The whole program under the memory account's limit, on the small data
// set: the start-up just below and at the limit where each of its loads is
// refused, the word search and the combined search with their messages on
// the screen, and the notes' lists and note editor. After each refusal the
// program goes on, with the limit raised the same keys do their work, and
// nothing stays charged once the shell has gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/notice.h"
#include "search/occurrences.h"
#include "tests/fixtures/fixtures.h"
#include "tests/shell/shell_session.h"

namespace tolvar::test {
namespace {

using tolvar::testing::FatalExit;

constexpr std::string_view kPressAnyKey = " : Press any key";
constexpr char kShortage[] = "Search pattern too big for memory : Press any key";
constexpr char kNoMore[] = "No more occurences";

// The screens shown at waits for a key from frame `from` on that have the text.
int framesWith(ShellSession& s, std::string_view text, std::size_t from = 0) {
  int n = 0;
  const std::vector<ScreenImage>& frames = s.harness.display().frames();
  for (std::size_t i = from; i < frames.size(); ++i) n += frames[i].contains(text);
  return n;
}

// What a list costs the account: its cursor and its data.
std::size_t listCost(WordTable& words, WordRecord& word) {
  const std::size_t before = programMemory().used();
  EXPECT_TRUE(loadOccurrences(words, word));
  const std::size_t cost = programMemory().used() - before;
  words.endCommand();
  words.purge();
  words.endCommand();
  return cost;
}

// What the start-up charges, measured on a start with room.
struct StartUpCosts {
  std::size_t bookList = 0;     // the book file list
  std::size_t records = 0;      // and the word records
  std::size_t concordance = 0;  // and the string pool: the whole word table
  std::size_t all = 0;          // and the file editor's buffer and screen image
};

StartUpCosts startUpCosts() {
  const std::size_t base = programMemory().used();
  ShellSession s;
  EXPECT_TRUE(s.start());
  StartUpCosts costs;
  costs.bookList = static_cast<std::size_t>(s->words().bookCount()) * 8;
  costs.records = costs.bookList + s->words().count() * sizeof(WordRecord);
  costs.all = programMemory().used() - base;
  const TextEditor& editor = *s->fileEditor;
  costs.concordance =
      costs.all - editor.bufferSize() -
      static_cast<std::size_t>(editor.textRows()) * static_cast<std::size_t>(editor.textColumns());
  EXPECT_EQ(costs.concordance - costs.records, kStringPoolBlock) << "one block of the pool";
  return costs;
}

TEST(MemoryLimit, StartUpJustBelowAndAtEachLoad) {
  const StartUpCosts costs = startUpCosts();
  struct Case {
    std::size_t limit;
    const char* message;  // the message box, if any
    bool fatal;
  };
  const std::vector<Case> cases = {
      {0, "Too Little Memory", true},
      {costs.bookList - 1, "Too Little Memory", true},
      {costs.bookList, "Too little memory", true},
      {costs.records - 1, "Too little memory", true},
      {costs.records, "Too Little memory", true},
      {costs.concordance - 1, "Too Little memory", true},
      {costs.concordance, "Not enough memory for editor", false},
      {costs.all - 1, "Not enough memory for editor", false},
      {costs.all, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    const std::size_t base = programMemory().used();
    {
      ShellSession s;
      {
        ScopedMemoryLimit small(programMemory(), base + c.limit);
        setExitHandler([](int code) { throw FatalExit(code, ""); });
        s.harness.type(" ");  // for the message
        bool fatal = false;
        try {
          EXPECT_TRUE(s.start());
        } catch (const FatalExit& e) {
          fatal = true;
          EXPECT_EQ(e.code, kFatalExitCode);
        }
        setExitHandler({});
        EXPECT_EQ(fatal, c.fatal);
        if (c.message != nullptr) {
          EXPECT_EQ(framesWith(s, std::string(c.message) + std::string(kPressAnyKey)), 1);
        } else {
          EXPECT_EQ(framesWith(s, kPressAnyKey), 0);
        }
        if (!fatal) {
          // The program goes on without the editor.
          EXPECT_FALSE(s.menu("<Alt-S>"));
          EXPECT_TRUE(s.screen().contains("Memory available : "));
        }
      }
      if (!c.fatal) {
        // With the limit raised the editor is had at its first E.
        EXPECT_FALSE(s.menu("Enotes<Enter>ywritten<Esc>"));
        EXPECT_TRUE(s->fileEditor->usable());
        EXPECT_EQ(s->fileEditor->text(), "written");
      }
    }
    EXPECT_EQ(programMemory().used(), base);
  }
}

// Search and Next on the current word without room for its list: each says
// so once, neither says there are no more occurrences, and Next with the
// limit raised shows the first hit.
TEST(MemoryLimit, WordSearchReportsTheShortageAndGoesOnWithRoom) {
  const std::size_t start = programMemory().used();
  {
    ShellSession s;
    ASSERT_TRUE(s.start());
    WordTable& words = s->words();
    WordRecord& word = *s->currentWord;
    const std::size_t cost = listCost(words, word);
    ASSERT_TRUE(loadOccurrences(words, word));
    ASSERT_TRUE(nextOccurrence(words, word, lastVerse));
    const VerseRef first = word.cursor->verse;
    word.cursor.reset();
    const std::size_t base = programMemory().used();
    for (std::size_t limit : {std::size_t{0}, cost - 1}) {
      SCOPED_TRACE("limit " + std::to_string(limit));
      const std::size_t from = s.harness.display().frames().size();
      {
        ScopedMemoryLimit small(programMemory(), base + limit);
        EXPECT_FALSE(s.menu("S N "));
      }
      EXPECT_EQ(framesWith(s, kShortage, from), 2) << s.screen().dump();
      EXPECT_EQ(framesWith(s, kNoMore, from), 0);
      EXPECT_EQ(framesWith(s, kPressAnyKey, from), 2);
      EXPECT_EQ(s->currentVerse, firstVerse);
      EXPECT_EQ(programMemory().used(), base);
    }
    EXPECT_FALSE(s.menu("N"));
    EXPECT_EQ(s->currentVerse, first);
  }
  EXPECT_EQ(programMemory().used(), start);
}

// The combined search where the generator fits with either restricter but
// not with both: a verse's check releases lists and loads them again, so
// each key of the dialog may purge once. Next goes on key by key to the last
// match, a shortage on the way is never taken for the end, and a count that
// cannot be made is not shown.
TEST(MemoryLimit, CombinedSearchGoesOnKeyByKey) {
  const std::size_t start = programMemory().used();
  {
    ShellSession s;
    ASSERT_TRUE(s.start());
    WordTable& words = s->words();
    auto word = [&](const char* text) -> WordRecord& { return *words.findNearest(text); };
    ASSERT_TRUE(addToList(s->lists.generators, word("god"), words));
    ASSERT_TRUE(addToList(s->lists.restricters, word("the"), words));
    ASSERT_TRUE(addToList(s->lists.restricters, word("and"), words));
    const std::vector<VerseRef> expected = {{1, 1, 1}, {1, 2, 2}};
    const std::size_t god = listCost(words, word("god"));
    const std::size_t restricter = std::max(listCost(words, word("the")), listCost(words, word("and")));
    const std::size_t base = programMemory().used();
    {
      ScopedMemoryLimit small(programMemory(), base + god + restricter);
      EXPECT_FALSE(s.menu("CS N N N N N N N N N N "));
    }
    EXPECT_EQ(s->searchHistory.verses(), expected) << s.screen().dump();
    // Every key after the last match says there are no more.
    const std::vector<ScreenImage>& frames = s.harness.display().frames();
    bool ended = false;
    for (const ScreenImage& frame : frames) {
      if (frame.contains(kNoMore)) ended = true;
      if (ended) {
        EXPECT_FALSE(frame.contains(kShortage));
      }
    }
    EXPECT_TRUE(ended);
    // The count needs every list at once: with no room for them it is
    // reported and not shown, with room it is.
    {
      ScopedMemoryLimit small(programMemory(), base + god + restricter);
      EXPECT_FALSE(s.menu("CO "));
      EXPECT_EQ(s->lists.matchCount, -1);
    }
    EXPECT_FALSE(s.menu("CO"));
    EXPECT_EQ(s->lists.matchCount, 2);
  }
  EXPECT_EQ(programMemory().used(), start);
}

// Three notes at Genesis 1:1, the last, Gamma, also at Genesis 1:2 and
// Matthew 1:1 and open; the notes menu left.
void makeNotes(ShellSession& s) {
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(
      s.menu("DCAlpha<Enter>a<Esc>CBeta<Enter>b<Esc>CGamma<Enter>g<Esc>"
             "FGen 1:2<Enter>AFMat 1:1<Enter>AFGen 1:1<Enter><Esc>"));
  ASSERT_NE(s->noteEditor(), nullptr);
  ASSERT_EQ(s->userDatabase->subject(), "Gamma");
}

// The notes of a verse, the verses of a note and all notes: a list the
// account cannot hold is "Out of memory" and not shown; one byte more and it
// is shown, charged while it is kept.
TEST(MemoryLimit, NoteListsJustBelowAndAtTheirCharge) {
  const std::size_t start = programMemory().used();
  struct Case {
    const char* key;
    std::size_t entryBytes;
  };
  const std::vector<Case> cases = {
      {"N", kSubjectListEntryBytes},
      {"V", kVerseListEntryBytes},
      {"L", kSubjectListEntryBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    {
      ShellSession s;
      makeNotes(s);
      const UserDatabase& notes = *s->userDatabase;
      const std::size_t base = programMemory().used();
      const std::size_t charge = 3 * c.entryBytes;
      {
        ScopedMemoryLimit small(programMemory(), base + charge - 1);
        const std::size_t from = s.harness.display().frames().size();
        EXPECT_FALSE(s.menu(std::string("D") + c.key + " "));
        EXPECT_EQ(framesWith(s, "Out of memory : Press any key", from), 1) << s.screen().dump();
        EXPECT_EQ(notes.cachedList(), nullptr);
        EXPECT_EQ(programMemory().used(), base);
      }
      {
        ScopedMemoryLimit small(programMemory(), base + charge);
        EXPECT_FALSE(s.menu(std::string("D") + c.key));
        ASSERT_NE(notes.cachedList(), nullptr);
        EXPECT_TRUE(s.screen().contains(c.entryBytes == kVerseListEntryBytes ? "Matthew 1:1" : "Beta"));
        EXPECT_EQ(programMemory().used(), base + charge);
      }
    }
    EXPECT_EQ(programMemory().used(), start);
  }
}

// A note chosen from the list without room for its editor's screen image:
// "Not enough memory for editor", the note kept whole; with the limit raised
// E edits it.
TEST(MemoryLimit, NoteEditorWithoutRoomKeepsTheNoteAndEditsItWithRoom) {
  const std::size_t start = programMemory().used();
  {
    ShellSession s;
    makeNotes(s);
    // No note open: the editor that goes with one gives its room back.
    s->userDatabase->closeNote();
    const std::size_t base = programMemory().used();
    const std::size_t list = 3 * kSubjectListEntryBytes;
    const std::size_t image = (kNoteEditorRect.width - 2) * (kNoteEditorRect.height - 2);
    {
      ScopedMemoryLimit small(programMemory(), base + list + image - 1);
      EXPECT_FALSE(s.menu("DL<Enter> "));
      EXPECT_EQ(framesWith(s, "Not enough memory for editor : Press any key"), 1) << s.screen().dump();
      EXPECT_EQ(s->userDatabase->subject(), "Alpha");
      ASSERT_NE(s->noteEditor(), nullptr);
      EXPECT_FALSE(s->noteEditor()->usable());
      EXPECT_EQ(programMemory().used(), base + list);
      EXPECT_STREQ(s->userDatabase->noteText(), "a");
      // Still short: E says so again.
      EXPECT_FALSE(s.menu("DE"));
      EXPECT_TRUE(s.screen().contains("Not enough memory for editor : Press any key"));
    }
    EXPECT_FALSE(s.menu("DE<End>!<Esc>"));
    EXPECT_TRUE(s->noteEditor()->usable());
    EXPECT_EQ(programMemory().used(), base + list + image);
    EXPECT_STREQ(s->userDatabase->noteText(), "a!");
    std::string subject = "Alpha", text;
    EXPECT_TRUE(s->userDatabase->store().loadNote(subject, text));
    EXPECT_EQ(text, "a!");

    // A note created without room for its editor: said once, and the note
    // is there, empty, to be edited with E later.
    s->userDatabase->closeNote();
    const std::size_t closed = programMemory().used();
    {
      ScopedMemoryLimit small(programMemory(), closed + image - 1);
      const std::size_t from = s.harness.display().frames().size();
      EXPECT_FALSE(s.menu("DCDelta<Enter> "));
      EXPECT_EQ(framesWith(s, kPressAnyKey, from), 1) << s.screen().dump();
      EXPECT_EQ(framesWith(s, "Not enough memory for editor", from), 1);
    }
    subject = "Delta";
    EXPECT_TRUE(s->userDatabase->store().loadNote(subject, text));
    EXPECT_EQ(text, "");
  }
  EXPECT_EQ(programMemory().used(), start);
}

}  // namespace
}  // namespace tolvar::test
