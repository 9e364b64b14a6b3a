// check-library-links: compares the direct links of every static library of
// the build with the links column of the Layers table in
// docs/architecture.md, and looks for cycles among the libraries.
//
//   check-library-links LIBRARY_LINKS ARCHITECTURE_MD
//
// LIBRARY_LINKS is the list the build writes (tests/layering/CMakeLists.txt),
// one line per static library: its name, all its direct links (PUBLIC and
// PRIVATE) and the PUBLIC ones, each list separated by spaces:
//
//   tolvar_quickkeys|tolvar_ui tolvar_core|tolvar_ui
//
// Lines that start with # are comments.
//
// In the table, a library's row names the library in backticks in its second
// column and its folder in the first; its links column names the folders of
// the libraries it links in backticks, the PUBLIC ones first and the PRIVATE
// ones after "private:", outside libraries by their plain names (ncursesw,
// GTest, nlohmann_json), with remarks in parentheses and "-" for none:
//
//   | `quickkeys/` | `tolvar_quickkeys` | ... | `ui`; private: `core` (the key file) |
//
// The folders must be exactly the libraries of the project that the library
// links, each on its side of "private:". An outside library that the table
// names must be one that the library links, on that side (unless the build
// gives it by its path, whose side CMake does not record); the outside
// libraries that the table leaves out are not looked for. Rows that name no
// library of the build (programs, families of tests) are not read, but every
// library of the build must have a row.
//
// Exit status: 0 when the two agree and no library reaches itself through
// its links; 1 when they differ (each difference on standard error, with the
// file and line it concerns); 2 for a usage error or a file that cannot be
// read.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitDiffers = 1;
constexpr int kExitUsage = 2;
constexpr std::string_view kLayersHeading = "## Layers";
constexpr std::string_view kLinksHeader = "links";
constexpr std::string_view kPrivateMarker = "private:";
constexpr std::string_view kNoLinks = "-";
// The table's columns that name the folder and the library of a row.
constexpr std::size_t kFolderColumn = 0;
constexpr std::size_t kLibraryColumn = 1;
// The fields of a line of the build's list.
constexpr std::size_t kLinkFields = 3;

enum class Visibility { publicLink, privateLink };

const char* visibilityName(Visibility visibility) {
  return visibility == Visibility::publicLink ? "PUBLIC" : "PRIVATE";
}

// Writes each difference to standard error with the place it concerns, and
// counts them.
struct Report {
  int differences = 0;
  void add(const std::string& where, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", where.c_str(), text.c_str());
    ++differences;
  }
};

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> result;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto start = text.find_first_not_of(" \t\r", at);
    if (start == std::string_view::npos) break;
    auto end = text.find_first_of(" \t\r", start);
    if (end == std::string_view::npos) end = text.size();
    result.emplace_back(text.substr(start, end - start));
    at = end;
  }
  return result;
}

// Reads a whole file as lines; false (with errno's text in error) when it
// cannot be read.
bool readLines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  if (in.bad()) {
    error = "read error";
    return false;
  }
  return true;
}

// ---- The build's list ----

struct BuildLibrary {
  std::string name;
  std::vector<std::string> links;  // every direct link, in the build's order
  std::set<std::string> publicLinks;

  Visibility visibilityOf(const std::string& link) const {
    return publicLinks.count(link) != 0 ? Visibility::publicLink : Visibility::privateLink;
  }
};

struct BuildLinks {
  std::vector<BuildLibrary> libraries;
  std::map<std::string, std::size_t> byName;

  const BuildLibrary* find(const std::string& name) const {
    const auto found = byName.find(name);
    return found == byName.end() ? nullptr : &libraries[found->second];
  }
};

bool readBuildLinks(const std::string& path, const std::vector<std::string>& lines, BuildLinks& build) {
  bool ok = true;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string line = trimmed(lines[index]);
    if (line.empty() || line[0] == '#') continue;
    std::string where = path;
    where.append(":").append(std::to_string(index + 1));
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1) {
      fields.push_back(line.substr(start, bar - start));
    }
    fields.push_back(line.substr(start));
    const std::vector<std::string> name = fields.empty() ? std::vector<std::string>{} : words(fields[0]);
    if (fields.size() != kLinkFields || name.size() != 1) {
      std::fprintf(stderr, "%s: expected library|its links|its PUBLIC links, not \"%s\"\n", where.c_str(),
                   line.c_str());
      ok = false;
      continue;
    }
    if (build.byName.count(name[0]) != 0) {
      std::fprintf(stderr, "%s: %s is listed twice\n", where.c_str(), name[0].c_str());
      ok = false;
      continue;
    }
    BuildLibrary library{.name = name[0], .links = words(fields[1]), .publicLinks = {}};
    for (const std::string& link : words(fields[2])) {
      library.publicLinks.insert(link);
      // A link that is only offered to those who link the library (INTERFACE)
      // is one of its links too.
      bool listed = false;
      for (const std::string& known : library.links) listed = listed || known == link;
      if (!listed) library.links.push_back(link);
    }
    build.byName[library.name] = build.libraries.size();
    build.libraries.push_back(std::move(library));
  }
  return ok;
}

// The names an outside library may go by in the table: GTest::gtest as
// GTest, gtest or the whole; /usr/lib/x86_64-linux-gnu/libncursesw.so.6 and
// -lncursesw as ncursesw.
std::vector<std::string> outsideNames(const std::string& item) {
  std::vector<std::string> names{item};
  const auto colons = item.find("::");
  if (colons != std::string::npos) {
    names.push_back(item.substr(0, colons));
    names.push_back(item.substr(colons + 2));
  }
  std::string base = item;
  if (base.rfind("-l", 0) == 0) {
    base.erase(0, 2);
  } else if (const auto slash = base.rfind('/'); slash != std::string::npos) {
    base.erase(0, slash + 1);
    if (base.rfind("lib", 0) == 0) base.erase(0, 3);
  }
  base = base.substr(0, base.find('.'));
  if (!base.empty()) names.push_back(base);
  return names;
}

// Reports every cycle among the libraries, each as the path that closes it.
void reportCycles(const std::string& path, const BuildLinks& build, Report& report) {
  enum class Mark { unseen, onPath, done };
  std::vector<Mark> marks(build.libraries.size(), Mark::unseen);
  std::vector<std::size_t> trail;
  auto visit = [&](auto&& self, std::size_t at) -> void {
    marks[at] = Mark::onPath;
    trail.push_back(at);
    for (const std::string& link : build.libraries[at].links) {
      const auto next = build.byName.find(link);
      if (next == build.byName.end()) continue;
      if (marks[next->second] == Mark::onPath) {
        std::string cycle;
        bool inCycle = false;
        for (const std::size_t step : trail) {
          inCycle = inCycle || step == next->second;
          if (inCycle) cycle.append(build.libraries[step].name).append(" -> ");
        }
        cycle.append(link);
        report.add(path, "a cycle among the libraries: " + cycle);
      } else if (marks[next->second] == Mark::unseen) {
        self(self, next->second);
      }
    }
    trail.pop_back();
    marks[at] = Mark::done;
  };
  for (std::size_t index = 0; index < build.libraries.size(); ++index) {
    if (marks[index] == Mark::unseen) visit(visit, index);
  }
}

// ---- The Layers table ----

// A table line's cells, split at the bars outside backticks and trimmed.
std::vector<std::string> tableCells(const std::string& line) {
  std::string text = trimmed(line);
  if (!text.empty() && text.front() == '|') text.erase(0, 1);
  if (!text.empty() && text.back() == '|') text.pop_back();
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (const char c : text) {
    if (c == '`') quoted = !quoted;
    if (c == '|' && !quoted) {
      cells.push_back(trimmed(cell));
      cell.clear();
    } else {
      cell.push_back(c);
    }
  }
  cells.push_back(trimmed(cell));
  return cells;
}

// The names in backticks in a cell, in order.
std::vector<std::string> quotedNames(const std::string& cell) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (true) {
    const auto open = cell.find('`', at);
    if (open == std::string::npos) break;
    const auto close = cell.find('`', open + 1);
    if (close == std::string::npos) break;
    names.push_back(cell.substr(open + 1, close - open - 1));
    at = close + 1;
  }
  return names;
}

std::string withoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

struct TableRow {
  int line = 0;
  std::vector<std::string> cells;
};

struct LayersTable {
  std::size_t linksColumn = 0;
  std::vector<TableRow> rows;
};

bool isSeparatorRow(const std::vector<std::string>& cells) {
  for (const std::string& cell : cells) {
    if (cell.empty() || cell.find_first_not_of("-: ") != std::string::npos) return false;
  }
  return true;
}

// The table under the heading "## Layers": its header row must have a links
// column; false (reported) when there is no such table.
bool readLayersTable(const std::string& path, const std::vector<std::string>& lines, LayersTable& table,
                     Report& report) {
  std::size_t index = 0;
  while (index < lines.size() && trimmed(lines[index]) != kLayersHeading) ++index;
  if (index == lines.size()) {
    report.add(path, "no heading \"## Layers\"");
    return false;
  }
  ++index;
  while (index < lines.size() && trimmed(lines[index]).rfind('|', 0) != 0 &&
         trimmed(lines[index]).rfind("## ", 0) != 0) {
    ++index;
  }
  if (index == lines.size() || trimmed(lines[index]).rfind('|', 0) != 0) {
    report.add(path, "no table under \"## Layers\"");
    return false;
  }
  const std::vector<std::string> header = tableCells(lines[index]);
  std::size_t links = 0;
  while (links < header.size() && header[links] != kLinksHeader) ++links;
  std::string where = path;
  where.append(":").append(std::to_string(index + 1));
  if (links == header.size() || links <= kLibraryColumn) {
    report.add(where, "the Layers table has no \"links\" column after its folder and library columns");
    return false;
  }
  table.linksColumn = links;
  for (++index; index < lines.size() && trimmed(lines[index]).rfind('|', 0) == 0; ++index) {
    TableRow row{.line = static_cast<int>(index + 1), .cells = tableCells(lines[index])};
    if (isSeparatorRow(row.cells)) continue;
    table.rows.push_back(std::move(row));
  }
  return true;
}

// One entry of a links column: a folder in backticks, or an outside library.
struct TableLink {
  std::string name;
  bool folder = false;
  Visibility visibility = Visibility::publicLink;
};

// Reads a links column; false with the reason in error when it is not in the
// form above.
bool parseLinks(const std::string& cell, std::vector<TableLink>& links, std::string& error) {
  if (cell == kNoLinks) return true;
  // The remarks in parentheses are left out.
  std::string text;
  int depth = 0;
  for (const char c : cell) {
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth < 0) {
        error = "a \")\" without its \"(\"";
        return false;
      }
    } else if (depth == 0) {
      text.push_back(c);
    }
  }
  if (depth != 0) {
    error = "a \"(\" without its \")\"";
    return false;
  }
  auto isSeparator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';'; };
  Visibility visibility = Visibility::publicLink;
  bool afterMarker = false;
  std::size_t at = 0;
  while (at < text.size()) {
    if (isSeparator(text[at])) {
      ++at;
      continue;
    }
    if (text[at] == '`') {
      const auto close = text.find('`', at + 1);
      if (close == std::string::npos) {
        error = "a backtick without its closing one";
        return false;
      }
      links.push_back({.name = withoutTrailingSlash(text.substr(at + 1, close - at - 1)),
                       .folder = true,
                       .visibility = visibility});
      afterMarker = false;
      at = close + 1;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !isSeparator(text[end]) && text[end] != '`') ++end;
    const std::string word = text.substr(at, end - at);
    at = end;
    if (word == kPrivateMarker) {
      if (visibility == Visibility::privateLink) {
        error = "\"private:\" twice";
        return false;
      }
      visibility = Visibility::privateLink;
      afterMarker = true;
    } else if (word == kNoLinks) {
      error = "\"-\" stands alone, for a library that links nothing";
      return false;
    } else {
      links.push_back({.name = word, .folder = false, .visibility = visibility});
      afterMarker = false;
    }
  }
  if (afterMarker) {
    error = "nothing after \"private:\"";
    return false;
  }
  if (links.empty()) {
    error = "an empty links column (\"-\" says that a library links nothing)";
    return false;
  }
  return true;
}

// ---- The comparison ----

struct LibraryRow {
  const TableRow* row = nullptr;
  std::string folder;
};

std::string rowPlace(const std::string& path, const TableRow& row) {
  std::string where = path;
  where.append(":").append(std::to_string(row.line));
  return where;
}

void compareRow(const std::string& where, const BuildLibrary& library, const std::string& cell,
                const std::map<std::string, std::string>& folderLibraries,
                const std::map<std::string, LibraryRow>& rows, const BuildLinks& build, Report& report) {
  std::vector<TableLink> links;
  std::string error;
  if (!parseLinks(cell, links, error)) {
    report.add(where,
               "the links column of " + library.name + " is not in the form this check reads: " + error);
    return;
  }
  // The libraries of the project the table names, with the folder it names each by.
  std::map<std::string, std::pair<Visibility, std::string>> named;
  for (const TableLink& link : links) {
    if (!link.folder) {
      bool found = false;
      for (const std::string& item : library.links) {
        if (build.find(item) != nullptr) continue;
        for (const std::string& name : outsideNames(item)) {
          if (name != link.name || found) continue;
          found = true;
          // CMake marks a PRIVATE link given by a path no differently from a
          // PUBLIC one, so the side of such a link is not known.
          const bool sideKnown = item.find('/') == std::string::npos;
          if (sideKnown && library.visibilityOf(item) != link.visibility) {
            report.add(where, library.name + " links " + item + " " +
                                  visibilityName(library.visibilityOf(item)) +
                                  ", but its links column names " + link.name + " among the " +
                                  visibilityName(link.visibility) + " links");
          }
        }
      }
      if (!found) {
        report.add(where, "the links column of " + library.name + " names \"" + link.name +
                              "\", which is neither a folder in backticks nor an outside library that " +
                              library.name + " links");
      }
      continue;
    }
    const auto target = folderLibraries.find(link.name);
    if (target == folderLibraries.end()) {
      report.add(where, "the links column of " + library.name + " names `" + link.name +
                            "`, which is not the folder of any library's row");
      continue;
    }
    if (!named.emplace(target->second, std::make_pair(link.visibility, link.name)).second) {
      report.add(where, "the links column of " + library.name + " names `" + link.name + "` twice");
    }
  }
  for (const std::string& item : library.links) {
    if (build.find(item) == nullptr) continue;
    const Visibility visibility = library.visibilityOf(item);
    const auto entry = named.find(item);
    if (entry == named.end()) {
      const auto row = rows.find(item);
      std::string folder = row == rows.end() ? std::string("its folder") : "`" + row->second.folder + "`";
      report.add(where,
                 library.name + " links " + item + " " + visibilityName(visibility) +
                     ", which its links column does not name (" + folder +
                     (visibility == Visibility::privateLink ? " after private:)" : " before private:)"));
    } else if (entry->second.first != visibility) {
      report.add(where, library.name + " links " + item + " " + visibilityName(visibility) +
                            ", but its links column names `" + entry->second.second + "` among the " +
                            visibilityName(entry->second.first) + " links");
    }
  }
  for (const auto& [linked, entry] : named) {
    bool linkedInBuild = false;
    for (const std::string& item : library.links) linkedInBuild = linkedInBuild || item == linked;
    if (!linkedInBuild) {
      report.add(where, "the links column of " + library.name + " names `" + entry.second + "` (" + linked +
                            "), which " + library.name + " does not link");
    }
  }
}

void compare(const std::string& tablePath, const LayersTable& table, const BuildLinks& build,
             Report& report) {
  // Each library of the build to its row, each row's folder to its library.
  std::map<std::string, LibraryRow> rows;
  std::map<std::string, std::string> folderLibraries;
  for (const TableRow& row : table.rows) {
    const std::string where = rowPlace(tablePath, row);
    if (row.cells.size() <= table.linksColumn) {
      report.add(where, "a row with fewer cells than the table's header");
      continue;
    }
    std::vector<std::string> libraries;
    for (const std::string& name : quotedNames(row.cells[kLibraryColumn])) {
      if (build.find(name) != nullptr) libraries.push_back(name);
    }
    if (libraries.empty()) continue;  // a row of programs
    if (libraries.size() > 1) {
      report.add(where, "the row names more than one library of the build (" + libraries[0] + ", " +
                            libraries[1] + "): each library has a row of its own");
      continue;
    }
    const std::vector<std::string> folders = quotedNames(row.cells[kFolderColumn]);
    if (folders.size() != 1) {
      report.add(where, "the row of " + libraries[0] + " names no folder in backticks in its first column");
      continue;
    }
    const std::string folder = withoutTrailingSlash(folders[0]);
    if (const auto other = rows.find(libraries[0]); other != rows.end()) {
      report.add(where, libraries[0] + " has a second row (the first is on line " +
                            std::to_string(other->second.row->line) + ")");
      continue;
    }
    if (!folderLibraries.emplace(folder, libraries[0]).second) {
      report.add(where, "the folder `" + folder + "` is also the folder of " + folderLibraries[folder] +
                            "'s row: a folder names one library in the links columns");
      continue;
    }
    rows[libraries[0]] = {.row = &row, .folder = folder};
  }
  for (const BuildLibrary& library : build.libraries) {
    const auto row = rows.find(library.name);
    if (row == rows.end()) {
      report.add(tablePath, library.name +
                                ", a static library of the build, has no row in the Layers table (its folder "
                                "in the first column, the library in the second, its links in the last)");
      continue;
    }
    compareRow(rowPlace(tablePath, *row->second.row), library, row->second.row->cells[table.linksColumn],
               folderLibraries, rows, build, report);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: check-library-links LIBRARY_LINKS ARCHITECTURE_MD\n"
                 "  compares the build's list of library links with the Layers table\n");
    return kExitUsage;
  }
  const std::string linksPath = argv[1];
  const std::string tablePath = argv[2];
  std::vector<std::string> linkLines;
  std::vector<std::string> tableLines;
  std::string error;
  for (const auto& [path, lines] :
       {std::make_pair(&linksPath, &linkLines), std::make_pair(&tablePath, &tableLines)}) {
    if (!readLines(*path, *lines, error)) {
      std::fprintf(stderr, "check-library-links: cannot read %s: %s\n", path->c_str(), error.c_str());
      return kExitUsage;
    }
  }
  BuildLinks build;
  if (!readBuildLinks(linksPath, linkLines, build)) return kExitUsage;
  Report report;
  reportCycles(linksPath, build, report);
  LayersTable table;
  if (readLayersTable(tablePath, tableLines, table, report)) compare(tablePath, table, build, report);
  if (report.differences != 0) {
    std::fprintf(stderr, "%d difference%s between the build's library links and the Layers table of %s\n",
                 report.differences, report.differences == 1 ? "" : "s", tablePath.c_str());
    return kExitDiffers;
  }
  std::printf("Links: %zu libraries as the Layers table of %s says, and no cycle among them\n",
              build.libraries.size(), tablePath.c_str());
  return 0;
}
