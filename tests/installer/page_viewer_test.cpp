// The page viewer, headless: what the first page and the status line show,
// where the keys move the page (never past either end), how lines are laid
// out (wrapped, tabs, the three line ends, UTF-8 and other bytes), the empty
// file, files that cannot be shown, and the ways out.
#include "installer/page_viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/screen_harness.h"

namespace tolvar {
namespace {

using test::ScreenHarness;
using test::ScreenImage;

constexpr std::string_view kKeyLine = "PgDn/Space next  PgUp/b back  Home End  Esc/q quit";

// "line 1\n" .. "line n\n".
std::string numberedLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// A text padded with spaces to the screen's width.
std::string padded(std::string text) {
  text.resize(kScreenColumns, ' ');
  return text;
}

// The status line with this text left of the keys.
std::string statusRow(const std::string& info) {
  std::string row = info;
  row.resize(kScreenColumns - kKeyLine.size(), ' ');
  return row + std::string(kKeyLine);
}

// A row's text without the spaces that pad it.
std::string trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// attributeRow of a row whose every cell has `attribute`.
std::string uniformAttributes(std::uint8_t attribute) {
  char pair[3];
  std::snprintf(pair, sizeof pair, "%02X", attribute);
  std::string row;
  for (int column = 0; column < kScreenColumns; ++column) row += pair;
  return row;
}

// Runs the viewer on `name` with the keys of `script`, which leave it
// waiting for more: the screen is then the page that the keys left.
ScreenImage pageAfter(ScreenHarness& h, const std::string& name, const std::string& script) {
  h.type(script);
  EXPECT_FALSE(h.run([&] { (void)viewFile(name, keyboard()); })) << script;
  return h.screen();
}

TEST(PageViewer, FirstPageShowsTheTextAndTheStatusLineApart) {
  for (const bool monochrome : {false, true}) {
    ScreenHarness h({.monochrome = monochrome});
    h.writeFile("manual.doc", numberedLines(60));
    const ScreenImage screen = pageAfter(h, "manual.doc", "");
    for (int row = 0; row < kViewerPageRows; ++row)
      EXPECT_EQ(screen.row(row), padded("line " + std::to_string(row + 1))) << row;
    EXPECT_EQ(screen.row(kStatusRow), statusRow("manual.doc Line 1-24 of 60"));
    EXPECT_EQ(screen.attributeRow(kStatusRow), uniformAttributes(screen.attributeAt(kStatusRow, 0)));
    EXPECT_EQ(screen.attributeRow(0), uniformAttributes(screen.attributeAt(0, 0)));
    EXPECT_NE(screen.attributeAt(kStatusRow, 0), screen.attributeAt(0, 0));
    EXPECT_FALSE(screen.cursorVisible());
  }
}

TEST(PageViewer, KeysMoveThePageBetweenItsEnds) {
  // 60 lines: the last page starts at line 37 and ends with line 60.
  struct Case {
    const char* keys;
    int firstLine;
  };
  const Case cases[] = {
      {"<PgDn>", 25},
      {"<Space>", 25},
      {"<PgDn><PgDn>", 37},
      {"<PgDn><PgDn><PgDn><Down><Enter>", 37},
      {"<End>", 37},
      {"G", 37},
      {"<End><PgUp>", 13},
      {"<End>b", 13},
      {"<PgDn><PgUp><PgUp><Up>", 1},
      {"<Down><Down><Enter>", 4},
      {"<Down><Down><Up>", 2},
      {"<End><Home>", 1},
      {"<End>g", 1},
      {"<Down>x<F1><Left><Alt-Q>Z", 2},
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    h.writeFile("t.txt", numberedLines(60));
    const ScreenImage screen = pageAfter(h, "t.txt", c.keys);
    const int last = c.firstLine + kViewerPageRows - 1;
    EXPECT_EQ(screen.row(0), padded("line " + std::to_string(c.firstLine))) << c.keys;
    EXPECT_EQ(screen.row(kViewerPageRows - 1), padded("line " + std::to_string(last))) << c.keys;
    EXPECT_EQ(screen.row(kStatusRow),
              statusRow("t.txt Line " + std::to_string(c.firstLine) + "-" + std::to_string(last) + " of 60"))
        << c.keys;
  }
}

TEST(PageViewer, FileThatFitsOnOnePageStaysThere) {
  ScreenHarness h;
  h.writeFile("t.txt", numberedLines(3));
  const ScreenImage screen = pageAfter(h, "t.txt", "<PgDn><End><Down>");
  EXPECT_EQ(screen.row(0), padded("line 1"));
  EXPECT_EQ(screen.row(3), padded(""));
  EXPECT_EQ(screen.row(kStatusRow), statusRow("t.txt Line 1-3 of 3"));
}

TEST(PageViewer, LinesAreLaidOutInScreenRows) {
  const std::string digits = "0123456789";
  std::string hundred;
  for (int i = 0; i < 10; ++i) hundred += digits;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;  // rows 0.. as UTF-8 without their padding; the next row is empty
    int lines;
  };
  const Case cases[] = {
      {"a long line goes on in the next row",
       hundred + "\nend\n",
       {hundred.substr(0, 80), hundred.substr(80), "end"},
       2},
      {"a line of exactly 80 columns takes one row",
       hundred.substr(0, 80) + "\nnext",
       {hundred.substr(0, 80), "next"},
       2},
      {"tabs stop every 8 columns", "a\tb\tc\n12345678\tx", {"a       b       c", "12345678        x"}, 2},
      {"a tab at the row's end fills it", std::string(78, '-') + "\ty", {std::string(78, '-'), "y"}, 1},
      {"LF, CR LF and a lone CR end lines",
       "one\r\ntwo\rthree\n\nfive",
       {"one", "two", "three", "", "five"},
       5},
      {"UTF-8 shows as PC characters", "caf\xC3\xA9 \xE2\x94\x80 \xE2\x82\xAC", {"café ─ ?"}, 1},
      {"other bytes show as their PC character", "caf\xE9 a\x80z \xC3", {"cafΘ aÇz ├"}, 1},
      {"a byte order mark is left out", "\xEF\xBB\xBFhi", {"hi"}, 1},
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    h.writeFile("t.txt", c.bytes);
    const ScreenImage screen = pageAfter(h, "t.txt", "");
    const int rows = static_cast<int>(c.rows.size());
    for (int row = 0; row < rows; ++row) {
      EXPECT_EQ(trimmed(screen.row(row)), c.rows[static_cast<std::size_t>(row)]) << c.name << " row " << row;
    }
    EXPECT_EQ(screen.row(rows), padded("")) << c.name;
    EXPECT_EQ(screen.row(kStatusRow),
              statusRow("t.txt Line 1-" + std::to_string(c.lines) + " of " + std::to_string(c.lines)))
        << c.name;
  }
}

TEST(PageViewer, EmptyFileShowsAnEmptyPage) {
  ScreenHarness h;
  h.writeFile("empty.txt", "");
  const ScreenImage screen = pageAfter(h, "empty.txt", "<PgDn><End>");
  for (int row = 0; row < kViewerPageRows; ++row) EXPECT_EQ(screen.row(row), padded("")) << row;
  EXPECT_EQ(screen.row(kStatusRow), statusRow("empty.txt empty"));
}

// The name on the status line is the file's own, and gives way to the lines.
TEST(PageViewer, StatusLineNamesTheFile) {
  struct Case {
    const char* path;
    const char* info;
  };
  const Case cases[] = {
      {"docs/t.txt", "t.txt Line 1-24 of 60"},
      {"docs/a-rather-long-name-for-the-status.txt", "...status.txt Line 1-24 of 60"},
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    std::filesystem::create_directory("docs");
    h.writeFile(c.path, numberedLines(60));
    EXPECT_EQ(pageAfter(h, c.path, "").row(kStatusRow), statusRow(c.info)) << c.path;
  }
}

TEST(PageViewer, FileThatCannotBeShownGivesAMessage) {
  struct Case {
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"missing.doc", "Unable to open file missing.doc : Press any key"},
      {"docs", "Unable to open file docs : Press any key"},
      {"docs/", "Unable to open file docs : Press any key"},
      {"big.txt", "File larger than 8 MiB: big.txt : Press any key"},
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    std::filesystem::create_directory("docs");
    h.writeFile("big.txt", "");
    std::filesystem::resize_file("big.txt", kViewerMaxFileBytes + 1);
    h.type("<Space>");
    int result = kViewerLeft;
    ASSERT_TRUE(h.run([&] { result = viewFile(c.path, keyboard()); })) << c.path;
    EXPECT_EQ(result, kViewerFailed) << c.path;
    ASSERT_FALSE(h.display().frames().empty()) << c.path;
    EXPECT_TRUE(h.display().frames().back().contains(c.message)) << c.path << "\n"
                                                                 << h.display().frames().back().dump();
  }
}

TEST(PageViewer, FileOfTheLimitIsShown) {
  ScreenHarness h;
  h.writeFile("t.txt", "");
  std::filesystem::resize_file("t.txt", kViewerMaxFileBytes);
  // Zero bytes: one line that fills every row.
  EXPECT_EQ(pageAfter(h, "t.txt", "").row(kStatusRow), statusRow("t.txt Line 1-1 of 1"));
}

// Esc and q in either case leave at once, as does a hang-up; the screen is
// put back as it was.
TEST(PageViewer, EscAndQLeave) {
  for (const char* keys : {"<Esc>", "q", "Q", "<PgDn><Hangup>"}) {
    ScreenHarness h;
    h.writeFile("t.txt", numberedLines(60));
    h.type(keys);
    h.type("<PgDn>");
    int result = kViewerFailed;
    ASSERT_TRUE(h.run([&] { result = viewFile("t.txt", keyboard()); })) << keys;
    EXPECT_EQ(result, kViewerLeft) << keys;
    EXPECT_EQ(h.keysLeft(), 1) << keys;
    EXPECT_FALSE(h.screen().contains("line 1")) << keys;
    EXPECT_TRUE(h.screen().cursorVisible()) << keys;
  }
}

}  // namespace
}  // namespace tolvar
