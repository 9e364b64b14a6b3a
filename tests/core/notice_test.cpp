// The notice interface and its stderr and silent notices, fatal errors and
// the memory account.
#include "core/notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "tests/fixtures/fixtures.h"

namespace tolvar {
namespace {

using testing::FatalExit;
using testing::FatalTrap;

// The trap turns the end of the process into a FatalExit exception, so the test can go on and look
// at the exit code. Registered are "terminal", "userdb" and "editor" in that order; with "userdb"
// taken off, the newest-first run gives "editor", then "terminal".
TEST(FatalError, ShowsTheMessageRunsTheCleanUpNewestFirstAndExitsWith6) {
  FatalTrap trap;
  std::vector<std::string> ran;
  int c = addFatalCleanup([&] { ran.push_back("terminal"); });
  int b = addFatalCleanup([&] { ran.push_back("userdb"); });
  int a = addFatalCleanup([&] { ran.push_back("editor"); });
  removeFatalCleanup(b);
  int code = 0;
  try {
    fatalError("Could not find bible.ind");
  } catch (const FatalExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, kFatalExitCode);
  EXPECT_EQ(trap.notice().messages, std::vector<std::string>{"Could not find bible.ind"});
  EXPECT_EQ(ran, (std::vector<std::string>{"editor", "terminal"}));
  // The steps hold ran by reference, so they must be off the list before it goes out of scope.
  removeFatalCleanup(a);
  removeFatalCleanup(c);
}

// The message "again" is never shown, and "second", the older step, is not reached. The exit still
// arrives as a FatalExit.
TEST(FatalError, AFatalErrorDuringTheCleanUpSkipsTheRest) {
  FatalTrap trap;
  std::vector<std::string> ran;
  int b = addFatalCleanup([&] { ran.push_back("second"); });
  int a = addFatalCleanup([&] {
    ran.push_back("first");
    fatalError("again");
  });
  EXPECT_THROW(fatalError("first failure"), FatalExit);
  EXPECT_EQ(ran, std::vector<std::string>{"first"});
  EXPECT_EQ(trap.notice().messages, std::vector<std::string>{"first failure"});
  removeFatalCleanup(a);
  removeFatalCleanup(b);
  // The next fatal error runs normally again.
  EXPECT_EQ(trap.fatalMessage([] { fatalError("later"); }), "later");
}

TEST(FatalError, ExitAfterCleanUpRunsTheStepsWithoutAMessage) {
  FatalTrap trap;
  std::vector<std::string> ran;
  int a = addFatalCleanup([&] { ran.push_back("terminal"); });
  int code = 0;
  try {
    // One above the fatal code, to show that the caller's code is passed through and not replaced
    // by the usual one.
    exitAfterCleanup(kFatalExitCode + 1);
  } catch (const FatalExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, kFatalExitCode + 1);
  EXPECT_TRUE(trap.notice().messages.empty());
  EXPECT_EQ(ran, std::vector<std::string>{"terminal"});
  removeFatalCleanup(a);
}

TEST(FatalError, EndsTheProcessWithCode6) {
  // No trap here: the statement runs in a child process that really exits, and the pattern is
  // matched against what the child wrote to stderr.
  EXPECT_EXIT(fatalError("Internal error : Book Accounting"), ::testing::ExitedWithCode(6),
              "Internal error : Book Accounting");
}

// What the installed notice makes of a message and the progress meter: the
// default one writes the message to stderr, the silent one nothing at all.
TEST(Notice, StderrWritesMessagesAndSilentNothing) {
  StderrNotice toStderr;
  SilentNotice silent;
  // The expected text holds the message and its newline only, so the three progress calls must
  // write nothing with either notice.
  const struct {
    Notice& installed;
    const char* written;
  } cases[] = {{toStderr, "Damaged bible.ind\n"}, {silent, ""}};
  for (const auto& c : cases) {
    ScopedNotice scoped(c.installed);
    ::testing::internal::CaptureStderr();
    notice().progressOpen("Loading data files");
    notice().progressSet(50);
    notice().progressClose();
    notice().message("Damaged bible.ind");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.written);
  }
}

// With a limit of 100, a block of 60 leaves 40: 41 is refused, while a charge of 40 fits and fills
// the account.
TEST(MemoryAccount, ChargesAndBlocksCountAgainstTheLimit) {
  MemoryAccount account(100);
  {
    MemoryBlock a = account.allocate(60);
    ASSERT_TRUE(a);
    EXPECT_NE(a.data(), nullptr);
    EXPECT_EQ(a.size(), 60u);
    EXPECT_EQ(account.available(), 40u);
    EXPECT_FALSE(account.allocate(41));
    MemoryCharge c = account.charge(40);
    EXPECT_TRUE(c);
    EXPECT_EQ(account.available(), 0u);
    EXPECT_FALSE(account.charge(1));
    // A request for nothing succeeds even when the account is full.
    MemoryBlock zero = account.allocate(0);
    EXPECT_TRUE(zero);
    // The move hands the charge over without counting it twice or giving it back: 100 stay used
    // until moved releases its 40.
    MemoryCharge moved = std::move(c);
    EXPECT_FALSE(c);
    EXPECT_EQ(account.used(), 100u);
    moved.release();
    EXPECT_EQ(account.used(), 60u);
    {
      // The limit is now below the 60 in use; available must read 0 and not wrap round as 10 - 60
      // would in an unsigned type.
      ScopedMemoryLimit limit(account, 10);
      EXPECT_EQ(account.available(), 0u);
    }
    EXPECT_EQ(account.limit(), 100u);
  }
  EXPECT_EQ(account.used(), 0u);
  EXPECT_GT(programMemory().limit(), 0u);
  EXPECT_EQ(programMemory().limit(), physicalMemory());
}

}  // namespace
}  // namespace tolvar
