// Tests of `tolvar-index search`: output, counting, messages and exit codes,
// run as the real program, and of the output helpers it shares with the notes
// command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "core/word_offsets.h"
#include "search/phrase.h"
#include "tests/search/search_fixture.h"
#include "tools/index/command_support.h"

namespace tolvar::testing {
namespace {

using Result = ProgramRun;

// Runs tolvar-index with the arguments, its output going to files in folder
// (standard output to stdoutPath instead, when one is given).
Result runIndex(const std::string& folder, const std::vector<std::string>& args,
                const std::string& stdoutPath = "") {
  std::vector<std::string> command = {TOLVAR_INDEX_PROGRAM};
  command.insert(command.end(), args.begin(), args.end());
  return runProgram(command, folder, {.output = stdoutPath});
}

// Runs tolvar-index with its standard output on a pseudo-terminal in raw
// mode (no line-end translation); out is what the terminal received.
Result runIndexOnTerminal(const std::string& folder, const std::vector<std::string>& args) {
  std::vector<std::string> command = {TOLVAR_INDEX_PROGRAM};
  command.insert(command.end(), args.begin(), args.end());
  return runProgram(command, folder, {.terminal = true});
}

class SearchCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = std::make_unique<DataSet>(std::vector<std::string>{
        "Gen 1:1 In the beginning God created the heaven and the earth.",
        "Gen 1:2 And the earth was without form, and void.",
        "Jn 1:1 In the beginning was the Word (and the Word was with God).",
    });
    ASSERT_TRUE(data_->ok());
    dir_ = data_->folder().path();
  }
  Result run(const std::vector<std::string>& args) { return runIndex(data_->folder().path(), args); }

  std::unique_ptr<DataSet> data_;
  std::string dir_;
};

TEST_F(SearchCommand, PrintsEachMatchingVerseOnALine) {
  Result r = run({"search", dir_, "the beginning"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Genesis 1:1 In the beginning God created the heaven and the earth.\n"
            "John 1:1 In the beginning was the Word (and the Word was with God).\n");
  EXPECT_EQ(r.err, "");
  r = run({"search", dir_, "#earth", "and"});  // several arguments make one pattern
  EXPECT_EQ(r.status, 1);
  r = run({"search", dir_, "#and", "the", "earth"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Genesis 1:1 In the beginning God created the heaven and the earth.\n"
            "Genesis 1:2 And the earth was without form, and void.\n");
  r = run({"search", "--count", dir_, "@3 god created the"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1\n");
  r = run({"search", "--count", dir_, "@2 god the"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "0\n");
  r = run({"search", "--count", dir_, "the"});
  EXPECT_EQ(r.out, "3\n");
  r = run({"search", "--count", dir_, "void word"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "0\n");
}

TEST_F(SearchCommand, ReportsWordsTheVocabularyLacks) {
  Result r = run({"search", "--count", dir_, "beginnings"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("\"beginnings\" is not in the vocabulary; searching for \""), std::string::npos)
      << r.err;
}

TEST_F(SearchCommand, ErrorsExitWithTwo) {
  std::string twentyOne;
  for (int i = 0; i < 21; ++i) twentyOne += "the ";
  twentyOne.pop_back();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  mkdir(data_->folder().file("empty").c_str(), 0755);
  const std::vector<Case> cases = {
      {{"search"}, "usage"},
      {{"search", dir_}, "usage"},
      {{"search", data_->folder().file("empty"), "god"}, "no data in"},
      {{"search", data_->folder().file("missing"), "god"}, "no data in"},
      {{"search", dir_, ""}, "empty pattern"},
      {{"search", dir_, "#"}, "empty pattern"},
      {{"search", dir_, "@3"}, "empty pattern"},
      {{"search", dir_, twentyOne}, "too many words"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Result r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  Result r = run({"search", "--count", dir_, twentyOne.substr(4)});  // twenty words are fine
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "3\n");
}

TEST_F(SearchCommand, DamagedDataIsAnError) {
  const std::string damaged = data_->folder().file("damaged");
  mkdir(damaged.c_str(), 0755);
  std::vector<std::uint8_t> index = readFile(dir_ + "/bible.ind");
  index.resize(index.size() / 2);
  writeFile(damaged + "/bible.ind", index);
  Result r = run({"search", damaged, "god"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("amaged"), std::string::npos) << r.err;
}

TEST_F(SearchCommand, ReadsADataSetWithTheSecondSetOfBookFileNames) {
  const Result first = run({"search", dir_, "the beginning"});
  // A second build into the same folder names the book files c01..c66.
  ASSERT_TRUE(buildDataSet(completeLines({
                               "Gen 1:1 In the beginning God created the heaven and the earth.",
                               "Gen 1:2 And the earth was without form, and void.",
                               "Jn 1:1 In the beginning was the Word (and the Word was with God).",
                           }),
                           dir_));
  ASSERT_TRUE(std::filesystem::exists(dir_ + "/c43"));
  ASSERT_FALSE(std::filesystem::exists(dir_ + "/b43"));
  const Result second = run({"search", dir_, "the beginning"});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, first.out);
  EXPECT_NE(second.out.find("John 1:1 In the beginning"), std::string::npos) << second.out;
}

// What tolvar-index search prints for pattern, found in the test's process
// through the whole word table (as the program found it before its table
// was filled lazily): the verse lines, or with countOnly the count.
std::string answerOfTheWholeTable(WordTable& words, ScriptureText& text, const std::string& pattern,
                                  bool countOnly) {
  SearchLists lists;
  EXPECT_TRUE(applyPhrase(lists, words, pattern)) << pattern;
  const SearchContext context{words, text, firstVerse, lastVerse};
  startSearch(lists, context);
  VerseRef verse = firstVerse;
  std::string out;
  long count = 0;
  while (findNextMatch(lists, context, verse)) {
    ++count;
    if (!countOnly) appendVerseLine(verse, text, false, out);
  }
  words.endCommand();
  return countOnly ? std::to_string(count) + "\n" : out;
}

// The data folder at dir copied to copy, without its companion bible.ofs.
void copyWithoutCompanion(const std::string& dir, const std::string& copy) {
  std::filesystem::create_directory(copy);
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename() != kWordOffsetsName)
      std::filesystem::copy_file(e.path(), copy + "/" + e.path().filename().string());
}

// The answers, the messages and the status of a search are the same with a
// matching companion, without one, and with one that does not match (of
// another data set, cut short, a bit flipped, not a companion at all), for
// one pattern at a time and in a batch; and the verses are those that the
// whole word table finds, for words the vocabulary has and for words it
// lacks, which sort before its first word, between two, after its last.
TEST_F(SearchCommand, TheCompanionChangesNoAnswer) {
  const std::vector<std::string> patterns = {
      "the beginning", "#and the earth", "@3 god created the", "god", "void word", "beginnings", "a", "zzzz",
      "heavens earth", "WORD",
  };
  const std::vector<std::uint8_t> good = readFile(dir_ + "/bible.ofs");
  ASSERT_FALSE(good.empty());
  const std::string otherDir = data_->folder().file("other");
  ASSERT_TRUE(buildDataSet({"Gen 1:1 Other words entirely."}, otherDir));
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> variants = {
      {"matching", good},
      {"missing", {}},
      {"of another data set", readFile(otherDir + "/bible.ofs")},
      {"cut short", {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)}},
      {"not a companion", std::vector<std::uint8_t>(good.size(), 'x')},
  };
  for (std::size_t at : {std::size_t{0}, std::size_t{9}, good.size() / 2, good.size() - 1}) {
    std::vector<std::uint8_t> flipped = good;
    flipped[at] ^= 0x10;
    variants.emplace_back("a bit flipped at " + std::to_string(at), flipped);
  }
  std::string batchInput;
  for (const std::string& p : patterns) batchInput += p + "\n";
  writeFile(data_->folder().file("patterns"), batchInput);
  std::vector<Result> expected;
  for (const auto& [what, bytes] : variants) {
    SCOPED_TRACE(what);
    if (what == "missing")
      std::filesystem::remove(dir_ + "/bible.ofs");
    else
      writeFile(dir_ + "/bible.ofs", bytes);
    std::vector<Result> results;
    for (const std::string& p : patterns) {
      for (bool countOnly : {false, true}) {
        std::vector<std::string> args = {"search"};
        if (countOnly) args.emplace_back("--count");
        args.push_back(dir_);
        args.push_back(p);
        results.push_back(run(args));
        if (what == "matching") {
          EXPECT_EQ(results.back().out, answerOfTheWholeTable(data_->words(), data_->text(), p, countOnly))
              << p;
        }
      }
    }
    results.push_back(runProgram({TOLVAR_INDEX_PROGRAM, "search", dir_, "-"}, data_->folder().path(),
                                 {.input = data_->folder().file("patterns")}));
    if (expected.empty()) {
      expected = results;
      continue;
    }
    ASSERT_EQ(results.size(), expected.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
      EXPECT_EQ(results[i].status, expected[i].status) << i;
      EXPECT_EQ(results[i].out, expected[i].out) << i;
      EXPECT_EQ(results[i].err, expected[i].err) << i;
    }
  }
}

// Over the King James text: the same verses as the whole word table finds,
// with the companion and without it, for rare words, several words, a
// phrase, a radius, and words the vocabulary lacks.
TEST(SearchCommandKjv, AnswersAsTheWholeTableWithAndWithoutTheCompanion) {
  TOLVAR_REQUIRE_KJV();
  const std::string dir = kjvDataDir();
  ASSERT_TRUE(std::filesystem::exists(dir + "/bible.ofs"));
  TempFolder folder;
  const std::string bare = folder.file("bare");
  copyWithoutCompanion(dir, bare);
  const std::vector<std::string> patterns = {
      "jehoshaphat",
      "mahershalalhashbaz",
      "the lord thy god",
      "faith hope charity",
      "#in the beginning",
      "@2 jesus wept",
      "aaron's",
      "aaaa",
      "zzzz",
      "jehoshaphatt",
      "lordx",
      "Selah",
  };
  std::vector<std::string> expected;
  {
    const std::string back = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    Concordance whole;
    whole.startUp();
    for (const std::string& p : patterns)
      expected.push_back(answerOfTheWholeTable(whole.words(), whole.text(), p, false));
    ASSERT_EQ(chdir(back.c_str()), 0);
  }
  for (const std::string& data : {dir, bare}) {
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      const Result r = runIndex(folder.path(), {"search", data, patterns[i]});
      EXPECT_EQ(r.out, expected[i]) << data << ": " << patterns[i];
      EXPECT_EQ(r.status, expected[i].empty() ? 1 : 0) << data << ": " << patterns[i];
    }
  }
}

// /dev/full fails every write: whether the output fits in one buffer or
// spans many, the search ends with the message and status 2.
TEST(SearchCommandOutput, AnyFailedWriteIsAnError) {
  std::vector<std::string> lines;
  const std::string verse =
      " Now the serpent was more subtil than any beast of the field which the LORD God had "
      "made, and he said unto the woman, Yea, hath God said, Ye shall not eat of every tree?";
  for (int c = 1; c <= 10; ++c)
    for (int v = 1; v <= 250; ++v)
      lines.push_back("Gen " + std::to_string(c) + ":" + std::to_string(v) + verse);
  lines.push_back("Gen 11:1 Amen.");
  DataSet data(lines);
  ASSERT_TRUE(data.ok());
  const std::string dir = data.folder().path();
  const Result whole = runIndex(dir, {"search", dir, "serpent"});
  ASSERT_EQ(whole.status, 0);
  ASSERT_GT(whole.out.size(), 6 * kResultChunk);  // several pieces
  const std::vector<std::vector<std::string>> cases = {
      {"search", dir, "serpent"},   // many pieces
      {"search", dir, "#gen 1:1"},  // nothing matches: no text at all
      {"search", dir, "amen"},      // one line
      {"search", "--count", dir, "serpent"},
      {"search", "--help"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.back());
    const Result r = runIndex(dir, args, "/dev/full");
    if (args.back() == "#gen 1:1") {
      EXPECT_EQ(r.status, 1) << r.err;  // nothing to write
      continue;
    }
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write the results"), std::string::npos) << r.err;
  }
}

// A stream whose write number failAt (0 = the first) fails; the others
// succeed. The failure writes nothing and returns 0: glibc's own streams
// report a failed write that way (a -1 from a cookie's write is taken for a
// byte count there).
struct FailingStream {
  int writes = 0;
  int failAt = -1;
  std::string written;
  static ssize_t write(void* cookie, const char* data, size_t size) {
    auto* s = static_cast<FailingStream*>(cookie);
    if (s->writes++ == s->failAt) {
      errno = ENOSPC;
      return 0;
    }
    s->written.append(data, size);
    return static_cast<ssize_t>(size);
  }
};

TEST(SearchCommandOutput, AFailureOfAnyOneWriteIsKept) {
  const std::string piece(1000, 'x');
  const int pieces = static_cast<int>(5 * kResultChunk / piece.size());
  for (int failAt = -1; failAt < 8; ++failAt) {
    SCOPED_TRACE(failAt);
    FailingStream target;
    target.failAt = failAt;
    cookie_io_functions_t functions{};
    functions.write = &FailingStream::write;
    std::FILE* stream = fopencookie(&target, "w", functions);
    ASSERT_NE(stream, nullptr);
    bool added = true;
    {
      ResultOutput output(stream);
      for (int i = 0; i < pieces && added; ++i) added = output.add(piece);
      const bool finished = output.finish();
      if (target.writes <= failAt) {
        // The stream made fewer writes than that: nothing failed.
        EXPECT_TRUE(finished);
      } else if (failAt < 0) {
        EXPECT_TRUE(added);
        EXPECT_TRUE(finished);
      } else {
        // A write the stream made failed: the output says so, now or
        // at the latest when it finishes.
        EXPECT_FALSE(finished) << target.writes << " writes";
        EXPECT_FALSE(output.add(piece));
      }
    }
    std::fclose(stream);
    if (failAt < 0) {
      EXPECT_EQ(target.written.size(), pieces * piece.size());
    }
  }
}

TEST(SearchCommandOutput, ControlBytesAreMadeVisibleForATerminal) {
  const struct {
    std::string in;
    std::string shown;
  } cases[] = {
      {"In God.", "In God."},
      {std::string("\x1b[2J", 4), "^[[2J"},
      {std::string("a\0b", 3), "a^@b"},
      {"\a\b\t\n\r\x1f", "^G^H^I^J^M^_"},
      {"\x7f", "^?"},
      {"\x9b"
       "1m\xc3\xa9\xff",
       "M-^[1mM-CM-)M-^?"},
      {" !?@AZaz~", " !?@AZaz~"},
  };
  for (const auto& c : cases) {
    std::string out = "keep ";
    appendForTerminal(c.in, out);
    EXPECT_EQ(out, "keep " + c.shown) << c.in;
  }
}

// A data set damaged so that its verse holds an escape character among its
// separators and its word "god" control bytes: piped, the output keeps
// every byte; on a terminal they are shown as ^[ and the like.
TEST(SearchCommandOutput, ATerminalGetsNoControlBytesFromTheData) {
  DataSet data({"Gen 1:1 In God."});
  ASSERT_TRUE(data.ok());
  const std::string dir = data.folder().path();
  std::vector<std::uint8_t> book = readFile(dir + "/b01");
  ASSERT_EQ(book.back(), '.');
  book.back() = 0x1B;
  writeFile(dir + "/b01", book);
  std::vector<std::uint8_t> index = readFile(dir + "/bible.ind");
  const std::string god = "god";
  auto at = std::search(index.begin(), index.end(), god.begin(), god.end());
  ASSERT_NE(at, index.end());
  at[1] = 0x7F;
  at[2] = 0x9B;
  writeFile(dir + "/bible.ind", index);

  const Result piped = runIndex(dir, {"search", dir, "in"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, "Genesis 1:1 In G\x7f\x9b\x1b\n");
  const Result shown = runIndexOnTerminal(dir, {"search", dir, "in"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, "Genesis 1:1 In G^?M-^[^[\n");
}

}  // namespace
}  // namespace tolvar::testing
