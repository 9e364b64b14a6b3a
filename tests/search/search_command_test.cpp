// Tests of `tolvar-index search`: output, counting, messages and exit codes,
// run as the real program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/search/search_fixture.h"

extern char** environ;

namespace tolvar::testing {
namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs tolvar-index with the arguments, its output going to files in folder.
Result runIndex(const std::string& folder, const std::vector<std::string>& args) {
    std::vector<std::string> all = {TOLVAR_INDEX_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = folder + "/stdout.txt", err = folder + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    Result result;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = slurp(out);
    result.err = slurp(err);
    return result;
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
    EXPECT_NE(r.err.find("\"beginnings\" is not in the vocabulary; searching for \""),
              std::string::npos)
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

}  // namespace
}  // namespace tolvar::testing
