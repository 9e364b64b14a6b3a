// The running shell for screen tests.
#include "tests/shell/shell_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/concordance.h"
#include "core/word_table.h"
#include "help/help_format.h"
#include "tests/fixtures/fixtures.h"
#include "ui/status_line.h"

namespace tolvar::test {

namespace {

// A help file with one topic, so that the help system opens without a message.
const std::vector<std::uint8_t> kHelpFile = {0x01, 0x01, 0x14, 0x39, 0x14, 0x02, 0x48, 0x69,
                                             0x06, 0x00, 0x61, 0x62, 0xFF, 0x05, 0x63, 0x64};

void writeHelpFile() { tolvar::testing::writeFile(kHelpFileName, kHelpFile); }

}  // namespace

// Nine verses in Bible order, built on the first call and shared after that, so the returned
// reference stays valid between tests. The output tests compare these texts byte for byte and
// count on Revelation 1:1 being the last verse: changing a line here means changing what they
// expect.
const std::vector<std::string>& smallBible() {
  static const std::vector<std::string> lines = {
      "Gen 1:1 In the beginning God created the heaven and the earth.",
      "Gen 1:2 And the earth was without form, and void.",
      "Gen 1:3 And God said, Let there be light: and there was light.",
      "Gen 2:1 Thus the heavens and the earth were finished.",
      "Gen 2:2 And on the seventh day God ended his work.",
      "Ex 1:1 Now these are the names of the children of Israel.",
      "Mat 1:1 The book of the generation of Jesus Christ.",
      "Mat 1:2 Abraham begat Isaac.",
      "Rev 1:1 The grace of our Lord Jesus Christ be with you all. Amen.",
  };
  return lines;
}

const std::vector<std::string>& longVerses() {
  static const std::vector<std::string> lines = [] {
    // A book starts at 1:1 and a chapter at its verse 1: short verses lead
    // up to John 3:16.
    std::vector<std::string> v = {"Gen 1:1 In the beginning God created the heaven and the earth.",
                                  "Jn 1:1 In the beginning was the Word.", "Jn 2:1 And the third day."};
    // Fifteen one-word verses, 3:1 to 3:15, so that chapter 3 has no gap before verse 16.
    for (int verse = 1; verse <= 15; ++verse) v.push_back("Jn 3:" + std::to_string(verse) + " Verily.");
    v.push_back(
        "Jn 3:16 For God so loved the world, that he gave his only begotten Son, that whosoever believeth "
        "in him should not perish, but have everlasting life.");
    v.push_back(
        "Jn 3:17 For God sent not his Son into the world to condemn the world; but that the world through "
        "him might be saved.");
    v.push_back(
        "Jn 3:18 He that believeth on him is not condemned: but he that believeth not is condemned "
        "already, because he hath not believed in the name of the only begotten Son of God.");
    v.push_back("Rev 1:1 Amen.");
    return v;
  }();
  return lines;
}

// Counts bytes without the line end; a last line with no newline counts too, and empty text gives
// 0. For "ab\r\nabc" the first pass measures 2, the second 3, and 3 is returned.
std::size_t longestLine(std::string_view text) {
  std::size_t longest = 0;
  while (!text.empty()) {
    std::size_t end = std::min(text.find('\n'), text.size());
    // Taken before a '\r' shortens end, so that it still points past the '\n'.
    const std::size_t next = end + 1;
    if (end > 0 && text[end - 1] == '\r') --end;
    longest = std::max(longest, end);
    // On a last line without a newline, next is one more than the size, and remove_prefix must not
    // be given more than the size.
    text.remove_prefix(std::min(next, text.size()));
  }
  return longest;
}

ShellSession::ShellSession(const std::vector<std::string>& lines) {
  scopedNotice = std::make_unique<ScopedNotice>(notice);
  // EXPECT, not ASSERT: an ASSERT returns from its function and does not compile in a constructor.
  // A failed build is recorded and the constructor goes on.
  EXPECT_TRUE(tolvar::testing::buildDataSet(lines));
  writeHelpFile();
}

// Links the files into the current folder instead of copying them, so a test that writes in place
// through a link changes the shared set.
ShellSession::ShellSession(Kjv) {
  scopedNotice = std::make_unique<ScopedNotice>(notice);
  namespace fs = std::filesystem;
  const fs::path data = tolvar::testing::kjvDataDir();
  for (const auto& entry : fs::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    // bible.ind and the book files, whichever set of names they have.
    if (name == kConcordanceName || name.size() <= kMaxBookFileName) fs::create_symlink(entry.path(), name);
  }
  writeHelpFile();
}

// The shell goes first, while the notice is still in place, whatever order the members are
// declared in.
ShellSession::~ShellSession() {
  shell.reset();
  scopedNotice.reset();
}

bool ShellSession::start(const StartupSettings& settings) {
  return harness.run([this, &settings] {
    shell = std::make_unique<Shell>();
    shell->startUp(settings);
  });
}

// Needs start() first, since shell is null until then. Tests expect false when the keys run out
// inside the menu, as with "OOD", and true when <Alt-Q> leaves it.
bool ShellSession::menu(std::string_view keys) {
  // A run that ran out of keys left the main menu's line on the status
  // stack: start each run with an empty one, as the program's only main
  // menu does.
  closeStatusLine();
  harness.type(keys);
  return harness.run([this] { shell->mainMenu(); });
}

// Unlike menu(), leaves the status stack as the last run left it.
bool ShellSession::run(std::string_view keys, const std::function<void()>& body) {
  harness.type(keys);
  return harness.run(body);
}

// Blank rows stay as empty strings, so element i is always screen row i + 4, 18 in all.
std::vector<std::string> verseRows(const ScreenImage& screen, int left, int width) {
  std::vector<std::string> rows;
  for (int r = 4; r <= 21; ++r) {
    std::string text = screen.text(r, left, width);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(text);
  }
  return rows;
}

// The text ends in a space, as in "Genesis 1:1 ", which comparisons must include.
std::string referenceText(const VerseRef& ref) { return formatReference(ref, ReferenceForm::full); }

}  // namespace tolvar::test
