// The termination request: once a hang-up or a termination signal has asked
// the program to end, the keyboard answers Esc without waiting, queued keys
// stay unread, every dialog ends (a yes/no question with No), and a loop
// that ignores Esc reaches the termination fallback.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/screen_harness.h"
#include "ui/dialogs.h"
#include "ui/display.h"
#include "ui/keys.h"
#include "ui/pick_list.h"

namespace tolvar {
namespace {

using test::ScreenHarness;

// Installed in every test, so that a loop that does not end on the request
// fails the test instead of hanging it.
void failOnIgnoredRequest() {
  setTerminationFallback(
      [] { throw std::runtime_error("a key loop went on after the termination request"); });
}

bool exists(const char* name) {
  struct stat st;
  return stat(name, &st) == 0;
}

TEST(Termination, KeysAnswerEscAtOnceAndLeaveTheQueuedKeys) {
  ScreenHarness h;
  EXPECT_FALSE(terminationRequested());
  EXPECT_EQ(terminationSignal(), 0);
  h.type("ab");
  pushKey(kKeyEnter);
  failOnIgnoredRequest();
  requestTermination(SIGTERM);
  requestTermination(SIGHUP);  // a second signal changes nothing
  EXPECT_TRUE(terminationRequested());
  EXPECT_EQ(terminationSignal(), SIGTERM);
  std::vector<Key> got;
  ASSERT_TRUE(h.run([&] {
    got.push_back(getKey());
    got.push_back(peekKey());
    got.push_back(keyboard().nextKey());
    got.push_back(keyboard().keyWaiting());
  }));
  EXPECT_EQ(got, (std::vector<Key>{kKeyEsc, kKeyEsc, kKeyEsc, kKeyEsc}));
  EXPECT_EQ(queuedKeyCount(), 1) << "the queued Enter is not handed out";
  EXPECT_EQ(h.keysLeft(), 2) << "the display is not asked for keys";
  EXPECT_TRUE(h.display().frames().empty()) << "nothing waited for a key";

  // Forgotten again (tests only), the keys come as before.
  resetTermination();
  EXPECT_FALSE(terminationRequested());
  ASSERT_TRUE(h.run([&] { got = {getKey(), getKey()}; }));
  EXPECT_EQ(got, (std::vector<Key>{kKeyEnter, test::parseKeys("a")[0]}));
}

// A dialog run after the request, with keys typed that would answer it
// otherwise; true when it gave the answer of the way out.
struct DialogCase {
  const char* name;
  std::function<bool()> run;
};

TEST(Termination, EveryDialogEndsAndAYesNoQuestionIsAnsweredNo) {
  const std::vector<DialogCase> cases = {
      {"message box",
       [] {
         messageBox("Could not find bible.ind");
         return true;
       }},
      {"yes/no question", [] { return !askYesNo("Quit"); }},
      {"input line",
       [] {
         char text[20] = "gen";
         return !inputLine(keyboard(), "Word to find", text, sizeof text, "Find") &&
                std::string(text) == "gen";
       }},
      {"file name",
       [] {
         char name[kFileNameBufferSize] = "notes";
         return !askFileName(keyboard(), "Output file", ".out", name) && std::string(name) == "notes" &&
                !exists("notes.out");
       }},
      {"pick list",
       [] {
         PickList list(kPickListCentre, kPickListCentre, ItemOrder::sorted);
         list.addItem("Genesis");
         list.addItem("Exodus");
         Key last = kKeyNone;
         return list.runPickList(keyboard(), 0, last) == 0 && last == kKeyEsc;
       }},
      {"wait for a key or a click",
       [] {
         waitForKeyOrClick();
         return true;
       }},
  };
  for (const DialogCase& c : cases) {
    ScreenHarness h;
    h.type("y<Down><Enter>");
    failOnIgnoredRequest();
    requestTermination(SIGHUP);
    bool ended = false;
    ASSERT_TRUE(h.run([&] { ended = c.run(); })) << c.name;
    EXPECT_TRUE(ended) << c.name;
    EXPECT_EQ(h.keysLeft(), 3) << c.name << ": no typed key was read";
  }
}

// Hands out Enter, and a hang-up arrives with it; from then on it answers as
// every key source does after the request.
class HangUpAfterEnter : public KeySource {
 public:
  Key nextKey() override {
    if (terminationRequested()) return getKey();
    requestTermination(SIGHUP);
    return kKeyEnter;
  }
  Key keyWaiting() override { return terminationRequested() ? peekKey() : kKeyEnter; }
};

TEST(Termination, FileNameQuestionAfterTheRequestCreatesNothing) {
  ScreenHarness h;
  h.type("y");  // would answer "File does not exist, create" with Yes
  failOnIgnoredRequest();
  HangUpAfterEnter keys;
  char name[kFileNameBufferSize] = "notes";
  bool accepted = true;
  ASSERT_TRUE(h.run([&] { accepted = askFileName(keys, "Output file", ".out", name); }));
  EXPECT_FALSE(accepted);
  EXPECT_FALSE(exists("notes.out")) << "No is the answer on the way out";
  EXPECT_STREQ(name, "notes");
}

// One way of reading the keyboard in a loop that ignores what it reads.
struct ReaderCase {
  const char* name;
  std::function<Key()> read;
};

TEST(Termination, FallbackRunsAfterTheLimitInALoopThatIgnoresEsc) {
  const std::vector<ReaderCase> readers = {
      {"getKey", [] { return getKey(); }},
      {"peekKey", [] { return peekKey(); }},
      {"the keyboard source", [] { return keyboard().nextKey(); }},
  };
  for (const ReaderCase& reader : readers) {
    ScreenHarness h;
    h.type("abc");
    std::vector<int> callsAt;  // the answers handed out when the fallback ran
    int answers = 0;
    setTerminationFallback([&] { callsAt.push_back(answers); });
    requestTermination(SIGTERM);
    ASSERT_TRUE(h.run([&] {
      // Ignores Esc; only the bound keeps a broken fallback from hanging the test.
      while (callsAt.size() < 2 && answers < 3 * kMaxKeysAfterTermination) {
        ++answers;
        (void)reader.read();
      }
    })) << reader.name;
    // Called on the limit's answer, then again after as many more.
    EXPECT_EQ(callsAt, (std::vector<int>{kMaxKeysAfterTermination, 2 * kMaxKeysAfterTermination}))
        << reader.name;
    EXPECT_EQ(h.keysLeft(), 3) << reader.name;
  }
}

// The end by the signal after a termination request, in a child with core
// dumps allowed as far as they can be: the parent sees the child ended by
// that signal, and a signal whose default action dumps core (SIGQUIT) leaves
// no core, since the program had ended in order by then.
TEST(Termination, EndBySignalEndsByItWithoutACoreDump) {
  for (const int signal : {SIGQUIT, SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    ScreenHarness h;  // the temporary folder, where a core would be written
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit core;
      if (getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = core.rlim_max;
        setrlimit(RLIMIT_CORE, &core);
      }
      endBySignal(signal);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_FALSE(WCOREDUMP(status)) << "a core was dumped";
    for (const auto& entry : std::filesystem::directory_iterator(h.folder()))
      ADD_FAILURE() << "left in the folder: " << entry.path();
  }
}

}  // namespace
}  // namespace tolvar
