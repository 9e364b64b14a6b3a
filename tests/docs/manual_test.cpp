// The user manual (docs/manual.txt, gorlith.doc on the installation disks):
// plain ASCII text that the page viewer and any terminal show as it is, the
// address line that the installer's fatal message points to, and every
// command of the main menu's status line in the section on the main menu.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The main menu's status line as the program shows it (kMainMenuLine in
// shell/main_menu.cpp, which is private to that file). Each word's first
// letter is its key.
constexpr char kMainMenuLine[] = "Find Search Next Previous Combined Mode Help Bookmark Output Editor Data";
constexpr std::size_t kMaxColumns = 78;

std::string readManual() {
  std::ifstream in(TOLVAR_MANUAL, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// A section heading: a line underlined by as many dashes as it is long.
bool isHeading(const std::vector<std::string>& lines, std::size_t i) {
  return i + 1 < lines.size() && !lines[i].empty() && lines[i + 1].size() == lines[i].size() &&
         lines[i + 1].find_first_not_of('-') == std::string::npos;
}

// The lines of the section whose heading starts with `number` ("3. "), up to
// the next heading; empty when there is no such section.
std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& number) {
  std::vector<std::string> body;
  std::size_t i = 0;
  while (i < lines.size() && !(isHeading(lines, i) && startsWith(lines[i], number))) ++i;
  for (i += 2; i < lines.size() && !isHeading(lines, i); ++i) body.push_back(lines[i]);
  return body;
}

TEST(Manual, IsPrintableAsciiWithLineFeedsAndShortLines) {
  const std::string text = readManual();
  ASSERT_FALSE(text.empty()) << TOLVAR_MANUAL;
  EXPECT_EQ(text.back(), '\n');
  const std::vector<std::string> lines = linesOf(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    EXPECT_LE(line.size(), kMaxColumns) << "line " << n + 1 << " is too long";
    for (std::size_t column = 0; column < line.size(); ++column) {
      const unsigned char c = static_cast<unsigned char>(line[column]);
      EXPECT_TRUE(c >= 0x20 && c <= 0x7E)
          << "line " << n + 1 << ", column " << column + 1 << ": byte " << static_cast<int>(c);
    }
  }
}

TEST(Manual, HasTheAddressLine) {
  bool found = false;
  for (const std::string& line : linesOf(readManual())) found = found || startsWith(line, "My address:");
  EXPECT_TRUE(found) << "no line begins with \"My address:\"";
}

TEST(Manual, NamesEveryCommandOfTheMainMenuInItsSection) {
  const std::vector<std::string> menu = section(linesOf(readManual()), "3. ");
  ASSERT_FALSE(menu.empty()) << "no section \"3. ...\" underlined with dashes";
  bool quoted = false;
  for (const std::string& line : menu) quoted = quoted || line.find(kMainMenuLine) != std::string::npos;
  EXPECT_TRUE(quoted) << "the section does not show the status line";
  // Each command on a line of its own: its key, two spaces, its name ("F  Find").
  std::istringstream words(kMainMenuLine);
  for (std::string word; words >> word;) {
    const std::string entry = std::string(1, word[0]) + "  " + word;
    bool found = false;
    for (const std::string& line : menu) found = found || startsWith(line, entry);
    EXPECT_TRUE(found) << "no line \"" << entry << "\" in the main menu's section";
  }
}

}  // namespace
