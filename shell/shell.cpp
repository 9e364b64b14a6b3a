// The shell's owner object: creation of the long-lived objects, the entry
// routine's start-up and tear-down, and the hit-navigation commands.
#include "shell/shell.h"

#include "core/notice.h"
#include "ui/dialogs.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/status_line.h"

namespace tolvar {

namespace {

// The title line: one row across the top in the reversed background colour.
constexpr char kBanner[] = "             tolvar 1.0 - Bible concordance and study program";

}  // namespace

UiToolkitStep::~UiToolkitStep() { closeStatusLine(); }

Shell::Shell(std::string_view helpFile)
    : background(kColourBackground, Rect{0, 0, kScreenColumns, kScreenRows}, {.show = true}), help(helpFile) {
  // Help asked for in a prompt (F1) reads the topic list's keys through the
  // main quick-key reader, like every other menu.
  help.installHelpHandler(mainKeys);
}

// A shell destroyed without its tear-down (a test's) still takes its fatal
// clean-up step back; the members then go in reverse order, the notes
// database (the open note stored) and the file editor (written back when
// modified) first.
Shell::~Shell() { removeFatalCleanup(fatalCleanup); }

void Shell::startUp(const StartupSettings& settings) {
  this->settings = settings;
  titleWindow =
      std::make_unique<TextWindow>(kColourBackground | kColourReversed, Rect{0, 0, kScreenColumns, 1});
  titleWindow->paintWindow();
  titleWindow->writeString(kBanner);
  // Hidden for the whole run, except where a prompt shows it.
  pushCursor(true);
  concordance.startUp();
  currentWord = words().findNearest(kStartWord);
  display.setDisplayMode(DisplayMode::word);
  // The file editor: without memory for its buffer it says so and stays
  // unusable, and start-up goes on.
  fileEditor = std::make_unique<TextEditor>(settings.editorBufferKiB, editorKeys);
  fileEditor->setFileName("");
  fileEditor->setDefaultExtension(settings.editorExtension);
  fatalCleanup = addFatalCleanup([this] {
    fileEditor.reset();
    userDatabase.reset();
  });
}

void Shell::tearDown() {
  removeFatalCleanup(fatalCleanup);
  fatalCleanup = -1;
  fileEditor.reset();
  userDatabase.reset();
  titleWindow.reset();
}

KeySource& ShellNotesHost::menuKeys() { return shell_.mainKeys; }
KeySource& ShellNotesHost::editorKeys() { return shell_.editorKeys; }
VerseRef& ShellNotesHost::currentVerse() { return shell_.currentVerse; }
void ShellNotesHost::showCurrentVerse() { settle(shell_.currentVerse, shell_.text(), &shell_.display); }
void ShellNotesHost::showDataDisplay() { shell_.display.setDisplayMode(DisplayMode::data); }
bool ShellNotesHost::browseKey(std::uint8_t scan) { return shell_.display.browseKey(scan); }
void ShellNotesHost::askReference() { shell_.askReference(); }

int Shell::run(const StartupSettings& settings) {
  startUp(settings);
  mainMenu();
  tearDown();
  return 0;
}

SearchContext Shell::searchContext() { return SearchContext{words(), text(), frontMark, backMark}; }

HitNavigation Shell::navigation() {
  return HitNavigation{searchContext(), lists, wordHistory, searchHistory, output, currentVerse, display};
}

void Shell::firstOccurrence() {
  HitNavigation nav = navigation();
  tolvar::firstOccurrence(nav, *currentWord);
}

void Shell::nextWordHit() {
  HitNavigation nav = navigation();
  tolvar::nextWordHit(nav, *currentWord);
}

void Shell::previousWordHit() {
  HitNavigation nav = navigation();
  tolvar::previousWordHit(nav);
}

void Shell::reportMemory() { tolvar::reportMemory(words().account()); }

WriteResult Shell::writeVerse(const VerseRef& verse, OutputChannel& channel) {
  return showCurrentVerse(verse, channel, output, text(), highlightingFor(output, currentWord, lists));
}

}  // namespace tolvar
