// The shell: the one object that owns the program's long-lived state, the
// entry routine's start-up and tear-down, the main menu and the commands it
// runs. The members are declared in the order in which they must be created,
// so that they are destroyed in the reverse order by the language itself:
// the background window first and last, the search lists, the status line
// and the editor's key reader newest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/concordance.h"
#include "core/startup.h"
#include "core/verse_ref.h"
#include "core/word_table.h"
#include "editor/text_editor.h"
#include "help/help_file.h"
#include "notes/user_database.h"
#include "quickkeys/quick_key_reader.h"
#include "search/history.h"
#include "search/output_channel.h"
#include "search/run_output.h"
#include "search/search_lists.h"
#include "search/verse_output.h"
#include "shell/browsing_display.h"
#include "ui/text_window.h"

namespace tolvar {

// Where the bookmark starts: Matthew 1:1.
constexpr VerseRef kInitialBookmark{40, 1, 1};
// The word made current after loading.
constexpr char kStartWord[] = "jesus";

// The help system, bound to its file when it is created.
class ShellHelp : public HelpFile {
 public:
  explicit ShellHelp(std::string_view fileName) { openHelp(fileName); }
};

// The toolkit's own step: nothing to set up (the status line is made on
// first use); at the end the status-line window is removed.
class UiToolkitStep {
 public:
  UiToolkitStep() = default;
  ~UiToolkitStep();
  UiToolkitStep(const UiToolkitStep&) = delete;
  UiToolkitStep& operator=(const UiToolkitStep&) = delete;
};

// Verse output's way into an editor: insertion at the editor's cursor. It
// fails while there is no editor, and the editor itself refuses text until a
// file has been opened in it once.
class EditorInput : public TextInserter {
 public:
  explicit EditorInput(TextEditor* editor) : editor_(editor) {}
  bool insertText(std::string_view text) override {
    return editor_ != nullptr && editor_->insertText(text) == InsertResult::inserted;
  }

 private:
  TextEditor* editor_;
};

class Shell;

// The notes commands' view of the shell: its key readers, the current verse
// and the browsing display.
class ShellNotesHost : public NotesHost {
 public:
  explicit ShellNotesHost(Shell& shell) : shell_(shell) {}
  KeySource& menuKeys() override;
  KeySource& editorKeys() override;
  VerseRef& currentVerse() override;
  void showCurrentVerse() override;
  void showDataDisplay() override;
  bool browseKey(std::uint8_t scan) override;
  void askReference() override;

 private:
  Shell& shell_;
};

class Shell {
 public:
  // Creates the long-lived objects in declaration order. Reads tolvar.qck
  // and quarnide.qck from the current folder and the help file from
  // helpFile (marnoth.hlp in the current folder unless the program's entry
  // found it elsewhere; the help system reports a missing help file in a
  // message box).
  explicit Shell(std::string_view helpFile = kHelpFileName);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // The entry routine's start-up: the settings kept, title window with the
  // banner and the hidden cursor, bible.ind (fatal "Could not find bible.ind"
  // when it does not open), the book file list and the vocabulary with the
  // progress meter, "jesus" as the current word, the Word display.
  void startUp(const StartupSettings& settings);
  // The entry routine's tear-down: the file editor is destroyed (a modified
  // file is written back without a question), then the notes database (the
  // open note is stored), then the title window closed.
  void tearDown();
  // Start-up, main menu and tear-down; the program's exit code (0).
  int run(const StartupSettings& settings);

  // The command loop; returns when the user quits (Esc and Y, or Alt-Q) and
  // once termination is requested (a hang-up or a termination signal).
  void mainMenu();

  // --- commands of the main menu ----------------------------------------
  // "Word to find": the current word becomes the nearest word of the input.
  void findWord();
  // "Book Chapter:Verse": the current verse becomes the verse typed.
  void askReference();
  // Search, Next and Previous on the current word.
  void firstOccurrence();
  void nextWordHit();
  void previousWordHit();
  // The Bookmark menu: one key.
  void bookmarkMenu();
  // The Output menu: a scope or the Format sub-menu, then a destination.
  void outputMenu();
  // Alt-S: the free memory in a message box.
  void reportMemory();
  // C: the combined-search dialog.
  void combinedSearch();
  // E: the file editor, in the mode that removes its window when it is left.
  void runEditor();
  // D: the notes menu. The first D opens the notes database in the current
  // folder ("Please Wait ..."); when it cannot be had, the store has said
  // why and the program goes on without it (a later D tries again).
  void dataMenu();
  // The open note's editor, or null while no note is open.
  TextEditor* noteEditor() const { return userDatabase ? userDatabase->noteEditor() : nullptr; }

  // --- verse output --------------------------------------------------------
  // Writes the verse to the channel in the current output format with the
  // current highlighting.
  WriteResult writeVerse(const VerseRef& verse, OutputChannel& channel);
  // Shows the current verse once with showCurrent (after the delay when
  // the run is timed) and handles the keys typed meanwhile through the main
  // quick-key reader: Esc or Q stop (false), F faster, S slower, C
  // "Waiting", others are ignored. False also when the output failed.
  bool showTimed(Pacing pacing, const std::function<WriteResult()>& showCurrent);
  // Sends the verses of the output scope through the channel, paced as
  // asked, with "Cease Slower Faster Quit" on the status line.
  void runOutput(OutputChannel& channel, Pacing pacing);

  // The hit navigation's view of the shell.
  HitNavigation navigation();
  SearchContext searchContext();

  WordTable& words() { return concordance.words(); }
  ScriptureText& text() { return concordance.text(); }

  // ---- the long-lived objects, in creation order ------------------------
  TextWindow background;
  Concordance concordance;  // the word table, with its file and text reader
  WordRecord* currentWord = nullptr;
  VerseRef currentVerse = firstVerse;
  VerseRef frontMark = firstVerse;
  VerseRef backMark = lastVerse;
  VerseRef bookmark = kInitialBookmark;
  History wordHistory;
  History searchHistory;
  ShellHelp help;
  QuickKeyReader mainKeys{kMainQuickKeyFile};
  OutputSettings output;
  TimedDelay delay;  // before each verse of a run on the screen
  BrowsingDisplay display{*this};
  SearchLists lists;
  UiToolkitStep uiStep;
  QuickKeyReader editorKeys{kEditorQuickKeyFile};

  // Set by the entry routine for its run: the settings it started with (the
  // command line's), the default extension and the buffer size of the file
  // editor.
  StartupSettings settings;
  // Created by the entry routine for its run, in this order (the notes
  // database by the first Data command); the fatal path destroys the file
  // editor and the notes database too, so that the edited file is written
  // back and the open note stored.
  std::unique_ptr<TextWindow> titleWindow;
  std::unique_ptr<TextEditor> fileEditor;
  ShellNotesHost notesHost{*this};
  std::unique_ptr<UserDatabase> userDatabase;
  int fatalCleanup = -1;  // the fatal clean-up step that destroys them
};

}  // namespace tolvar
