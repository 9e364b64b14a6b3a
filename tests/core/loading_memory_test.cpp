// The start-up load of the concordance under every limit of the memory
// account, from nothing to what the load needs: the book file list, the word
// records and the string pool each end the program with their own message
// when they do not fit, a load that fits holds the whole vocabulary, and
// nothing stays charged once the concordance has gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/concordance.h"
#include "core/memory.h"
#include "tests/fixtures/fixtures.h"

namespace tolvar {
namespace {

using testing::buildDataSet;
using testing::FatalTrap;
using testing::TempFolder;

// The vocabulary's texts in table order.
std::vector<std::string> vocabulary(const WordTable& table) {
  std::vector<std::string> texts;
  for (std::uint32_t i = 0; i < table.count(); ++i) texts.emplace_back(table.recordAt(i)->view());
  return texts;
}

TEST(LoadingMemory, EveryLimitLoadsTheWholeTableOrEndsWithItsMessage) {
  TempFolder folder;
  // Two words too long to share a block of the string pool: it needs two.
  const std::string longA(1500, 'a'), longB(1500, 'b');
  ASSERT_TRUE(buildDataSet({"Gen 1:1 In the beginning " + longA, "Gen 1:2 " + longB + " and more"}));
  FatalTrap trap;
  MemoryAccount account;
  std::vector<std::string> expected;
  std::size_t needed = 0;
  {
    Concordance whole(account);
    whole.startUp();
    needed = account.used();
    expected = vocabulary(whole.words());
    ASSERT_EQ(whole.words().bookCount(), 66);
  }
  ASSERT_EQ(account.used(), 0u);
  // The book list costs 8 bytes a book, the records one WordRecord a word,
  // and the pool whole blocks.
  const std::size_t books = 66 * 8;
  const std::size_t records = books + expected.size() * sizeof(WordRecord);
  ASSERT_EQ(needed, records + 2 * kStringPoolBlock);
  struct Stage {
    std::size_t below;    // the limits under this one fail here
    const char* message;  // the fatal message
  };
  const std::vector<Stage> stages = {
      {books, "Too Little Memory"},
      {records, "Too little memory"},
      {needed, "Too Little memory"},
  };
  for (std::size_t limit = 0; limit <= needed + 1; ++limit) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    std::string expectedMessage;
    for (const Stage& stage : stages) {
      if (limit < stage.below) {
        expectedMessage = stage.message;
        break;
      }
    }
    {
      Concordance c(account);
      ScopedMemoryLimit small(account, limit);
      EXPECT_EQ(trap.fatalMessage([&] { c.startUp(); }), expectedMessage);
      if (expectedMessage.empty()) {
        EXPECT_EQ(vocabulary(c.words()), expected);
        EXPECT_EQ(account.used(), needed);
      }
    }
    EXPECT_EQ(account.used(), 0u);
  }
}

}  // namespace
}  // namespace tolvar
