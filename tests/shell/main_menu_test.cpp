// The main menu: quitting, letters in any case, the prompts of Find, the
// memory report, start-up without bible.ind, and the start-up settings that
// the shell keeps.
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/notice.h"
#include "core/startup.h"
#include "tests/fixtures/fixtures.h"
#include "tests/shell/shell_session.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/text_window.h"

namespace tolvar::test {
namespace {

constexpr char kMenuLine[] = "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data";

TEST(MainMenu, EscAsksBeforeQuitting) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("<Esc>"));
  EXPECT_TRUE(s.screen().contains("Quit : (y/n)?")) << s.screen().dump();
  // N goes on with the menu line as it was; Y returns.
  EXPECT_FALSE(s.menu("<Esc>n"));
  EXPECT_EQ(s.screen().row(24).substr(0, 72), kMenuLine);
  EXPECT_FALSE(s.screen().contains("Quit"));
  EXPECT_TRUE(s.menu("<Esc>Y"));
  // Keys other than Y and N do not answer.
  EXPECT_TRUE(s.menu("<Esc><Enter><Esc>y"));
}

TEST(MainMenu, AltQQuitsAtOnce) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_TRUE(s.menu("<Alt-Q>"));
  EXPECT_EQ(s.harness.keysLeft(), 0);
  // Q and Ctrl-Q are no commands.
  EXPECT_FALSE(s.menu("q<Ctrl-Q>"));
}

TEST(MainMenu, LettersInAnyCaseSelectTheSameCommand) {
  for (const char* key : {"f", "F", "<Ctrl-F>"}) {
    ShellSession s;
    ASSERT_TRUE(s.start());
    EXPECT_FALSE(s.menu(key));
    EXPECT_TRUE(s.screen().contains("Word to find")) << key << s.screen().dump();
  }
  for (const char* key : {"m", "M", "<Ctrl-M>"}) {
    ShellSession s;
    ASSERT_TRUE(s.start());
    EXPECT_FALSE(s.menu(key));
    EXPECT_EQ(s.screen().row(24).substr(0, 21), "Word Text Browse Data") << key;
  }
}

TEST(MainMenu, AltSReportsMemoryWhileSSearches) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(s.menu("<Alt-S>"));
  EXPECT_TRUE(s.screen().contains("Memory available : ")) << s.screen().dump();
  for (const char* key : {"s", "S", "<Ctrl-S>"}) {
    ShellSession t;
    ASSERT_TRUE(t.start());
    t.menu(key);
    EXPECT_EQ(referenceText(t->currentVerse), "Matthew 1:1 ") << key;
  }
}

TEST(MainMenu, HelpKeysShowTheHelpWindow) {
  for (const char* key : {"H", "h", "<F1>"}) {
    ShellSession s;
    ASSERT_TRUE(s.start());
    s.menu("");
    const std::string before = s.screen().dump();
    // The session's help file has the one topic "Hi" with the text "ab   cd".
    EXPECT_FALSE(s.menu(key));
    EXPECT_TRUE(s.screen().contains("ab     cd")) << key << s.screen().dump();
    EXPECT_FALSE(s.menu(std::string(key) + "<Esc>"));
    EXPECT_FALSE(s.screen().contains("ab     cd")) << key;
    EXPECT_TRUE(s.screen().dump() == before) << key << s.screen().dump();
  }
}

TEST(MainMenu, EveryMenuAsksForItsHelpTopic) {
  struct Case {
    const char* keys;
    const char* topic;
  };
  const Case cases[] = {
      {"H", "General"},
      {"BH", "Bookmarks"},
      {"B<F1>", "Bookmarks"},
      {"OH", "Output of verses"},
      {"O<F1>", "Output of verses"},
      {"MTF<F1>", "Book Names"},  // the reference prompt
      {"F<F1>", "(none)"},        // the word prompt has no topic of its own
      {"<Alt-=><F1>", "Macros"},  // the quick-key list
      {"DH", "Data Mode"},
      {"D<F1>", "Data Mode"},
  };
  for (const Case& c : cases) {
    ShellSession s;
    ASSERT_TRUE(s.start());
    std::vector<std::string> topics;
    setHelpHandler(
        [&topics](const char* topic, KeySource&) { topics.emplace_back(topic ? topic : "(none)"); },
        keyboard());
    s.menu(c.keys);
    setHelpHandler(nullptr);
    EXPECT_EQ(topics, std::vector<std::string>{c.topic}) << c.keys;
  }
}

TEST(MainMenu, ReturnsOnceTerminationIsRequestedAndTheShellTearsDown) {
  struct Case {
    const char* name;
    const char* keys;  // typed, none of them read after the request
    int keysUnread;
    bool before;  // requested before the menu, else by the help of the keys
  };
  const Case cases[] = {
      {"before the menu", "<Alt-S>", 1, true},
      {"in the word prompt", "F<F1>gen<Enter>", 4, false},
      {"in the Output menu", "OHxy", 2, false},
      {"in the quick-key list", "<Alt-=><F1>s<Esc>", 2, false},
  };
  for (const Case& c : cases) {
    ShellSession s;
    ASSERT_TRUE(s.start());
    setTerminationFallback(
        [] { throw std::runtime_error("a key loop went on after the termination request"); });
    // A hang-up while the help shows; the help handler stands in for the signal.
    setHelpHandler([](const char*, KeySource&) { requestTermination(SIGHUP); }, keyboard());
    if (c.before) requestTermination(SIGTERM);
    const WordRecord* word = s->currentWord;
    EXPECT_TRUE(s.menu(c.keys)) << c.name << ": the main menu returns by itself";
    EXPECT_EQ(s.harness.keysLeft(), c.keysUnread) << c.name;
    EXPECT_EQ(s->currentWord, word) << c.name;
    EXPECT_FALSE(s.screen().contains("Memory available")) << c.name;
    EXPECT_TRUE(s.run("", [&] {
      s->tearDown();
      s.shell.reset();
    })) << c.name;
    EXPECT_EQ(windowCount(), 0) << c.name << ": every window was closed";
  }
}

TEST(MainMenu, NextWithoutAWord) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s->currentWord = nullptr;
  EXPECT_FALSE(s.menu("N"));
  EXPECT_TRUE(s.screen().contains("No word is selected : Press any key"));
  // Search without a word does nothing.
  EXPECT_FALSE(s.menu(" S"));
  EXPECT_FALSE(s.screen().contains("Press any key"));
}

TEST(MainMenu, FindAsksForAReferenceOutsideTheWordDisplay) {
  ShellSession s;
  ASSERT_TRUE(s.start());
  s.menu("MT");
  EXPECT_FALSE(s.menu("F"));
  EXPECT_TRUE(s.screen().contains("Book Chapter:Verse")) << s.screen().dump();
  EXPECT_TRUE(s.screen().contains("F1=Help"));
  struct Case {
    const char* typed;
    const char* message;  // "" when accepted
    VerseRef verse;
  };
  const Case cases[] = {
      {"Mat 1:2", "", {40, 1, 2}},
      {"gen 1 3", "", {1, 1, 3}},
      {"  Ex 1v1", "", {2, 1, 1}},
      {"Gen 2:255", "", {1, 2, 2}},  // the chapter's last verse
      {"Genesis 1:1", "Book name not recognised", {2, 1, 1}},
      {"Gen 1", "", {1, 1, 1}},  // a chapter alone: its first verse
      {"Gen 256:1", "Invalid format for verse description", {2, 1, 1}},
      {"Gen  3:16", "Invalid format for verse description", {2, 1, 1}},
  };
  for (const Case& c : cases) {
    s->currentVerse = {2, 1, 1};
    EXPECT_FALSE(s.menu(std::string("F") + c.typed + "<Enter>"));
    EXPECT_EQ(s.screen().contains("Press any key"), *c.message != 0) << c.typed;
    if (*c.message) {
      EXPECT_TRUE(s.screen().contains(std::string(c.message) + " : Press any key")) << c.typed;
    }
    EXPECT_EQ(referenceText(s->currentVerse), referenceText(c.verse)) << c.typed;
  }
}

// The shell keeps the settings of the command line it started with, for
// the built-in editor.
TEST(MainMenu, StartUpKeepsTheCommandLineSettings) {
  struct Case {
    std::vector<const char*> args;
    std::string extension;
    std::uint16_t bufferKiB;
  };
  const Case cases[] = {
      {{"tolvar"}, ".DOC", kEditorBufferKiB},
      {{"tolvar", "-Etxt", "-s"}, ".txt", kSmallEditorBufferKiB},
  };
  for (const Case& c : cases) {
    ShellSession s;
    ASSERT_TRUE(s.start(parseCommandLine(static_cast<int>(c.args.size()), c.args.data())));
    EXPECT_EQ(s->settings.editorExtension, c.extension);
    EXPECT_EQ(s->settings.editorBufferKiB, c.bufferKiB);
  }
}

TEST(MainMenu, WithoutBibleIndStartUpIsFatal) {
  ScreenHarness harness;
  UiNotice notice;
  ScopedNotice scoped(notice);
  int code = -1;
  setExitHandler([&](int c) {
    code = c;
    throw tolvar::testing::FatalExit(c, "");
  });
  // One key for the missing help file, one for the fatal message.
  harness.type("  ");
  std::unique_ptr<Shell> shell;
  bool fatal = false;
  harness.run([&] {
    shell = std::make_unique<Shell>();
    try {
      shell->startUp(StartupSettings{});
    } catch (const tolvar::testing::FatalExit&) {
      fatal = true;
    }
  });
  setExitHandler({});
  EXPECT_TRUE(fatal);
  EXPECT_EQ(code, kFatalExitCode);
  ASSERT_FALSE(harness.display().frames().empty());
  EXPECT_TRUE(harness.display().frames().back().contains("Could not find bible.ind : Press any key"));
}

}  // namespace
}  // namespace tolvar::test
