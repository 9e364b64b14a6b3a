// Normalising the installer's paths and mapping them onto folders.
#include "installer/install_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ui/cp437.h"

namespace tolvar::installer {

namespace {

// Turns a path typed at a prompt into an absolute folder in UTF-8, and such a folder back into
// text that fits a screen line. The process environment is read first, into a DriveSettings that
// mapPath then works from. normalisePath has to run before mapPath, which looks up drive letters
// in upper case and cuts "~name" at the first "/". joined is the common step: it lets an absolute
// path replace its base, so callers strip leading slashes when the base must count.
constexpr char kDosSeparator = '\\';
constexpr char kDriveVariablePrefix[] = "TOLVAR_DRIVE_";
constexpr char kBuiltInSource[] = "a:\\";
// What shownFolder puts for what the screen cannot show, and before the end
// of a folder too long for its line.
constexpr char kUnshownCharacter = '?';
constexpr std::string_view kCutMark = "...";
constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kDeleteCharacter = 0x7F;

// Compares device and inode, so two names for one folder match; a name that cannot be looked up
// matches nothing.
bool sameFile(const char* a, const char* b) {
  struct stat sa;
  struct stat sb;
  return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The current folder by the name the user reached it by, when PWD holds it.
std::string currentFolder() {
  const char* pwd = std::getenv("PWD");
  // PWD is only inherited text and may be out of date, so it is believed only when it leads to the
  // same folder as ".".
  if (pwd != nullptr && pwd[0] == '/' && sameFile(pwd, ".")) return pwd;
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
  return ".";
}

std::string withoutFinalSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// `relative` taken from `base`; an absolute one as it is.
std::string joined(const std::string& base, std::string_view relative) {
  if (!relative.empty() && relative.front() == '/') return std::string(relative);
  std::string path = withoutFinalSlashes(base);
  // The root already ends in its slash; adding another would give "//apps".
  if (path != "/") path += '/';
  path += relative;
  return path;
}

// The folder with runs of "/" made one and a final "/".
std::string tidyFolder(std::string path) {
  std::string tidy;
  for (char c : path) {
    if (c == '/' && !tidy.empty() && tidy.back() == '/') continue;
    tidy += c;
  }
  // An empty path comes out as "/".
  if (tidy.empty() || tidy.back() != '/') tidy += '/';
  return tidy;
}

// Empty both for an unknown user and for an entry without a folder; mapPath reports either as no
// such user.
std::string homeOf(const char* user) {
  const passwd* entry = ::getpwnam(user);
  return entry != nullptr && entry->pw_dir != nullptr ? withoutFinalSlashes(entry->pw_dir) : std::string();
}

}  // namespace

DriveSettings driveSettingsFromEnvironment(const char* argv0) {
  DriveSettings settings;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    settings.home = withoutFinalSlashes(home);
  } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    settings.home = withoutFinalSlashes(entry->pw_dir);
  } else {
    settings.home.assign(1, '/');  // (a string literal here trips a false warning of GCC 12)
  }
  // Set before the program folder and the drives, since relative values of both are taken from it.
  settings.startFolder = currentFolder();
  std::string program = argv0 != nullptr ? argv0 : "";
  if (program.find('/') == std::string::npos) {
    // Found on PATH (or started without a name): the file the process runs.
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    // readlink writes no terminating zero, so the string is built from the returned length.
    program = length > 0 ? std::string(buffer.data(), static_cast<std::size_t>(length)) : std::string();
  }
  const std::size_t slash = program.rfind('/');
  // With the slash at 0 the part before it is empty, hence the explicit "/". Otherwise
  // "disk/install" started in /mnt gives /mnt/disk.
  settings.programFolder = slash == std::string::npos ? settings.startFolder
                           : slash == 0               ? std::string("/")
                                        : joined(settings.startFolder, program.substr(0, slash));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string name = kDriveVariablePrefix;
    name += letter;
    const char* value = std::getenv(name.c_str());
    // A variable set to nothing counts as not set, which leaves mapPath's own choice for A, B and
    // C in force.
    if (value != nullptr && value[0] != '\0') settings.drives[letter] = joined(settings.startFolder, value);
  }
  return settings;
}

bool isLinuxPath(std::string_view path) {
  return !path.empty() && (path.front() == '/' || path.front() == '~');
}

std::string normalisePath(std::string_view typed) {
  std::string path(typed);
  // Decided before anything is trimmed, so a leading space makes " /apps" a DOS path.
  const bool linuxForm = isLinuxPath(path);
  if (!linuxForm) {
    for (char& c : path) {
      // Only a to z change; accented letters of the PC character set keep their bytes.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  while (!path.empty() && path.back() == ' ') path.pop_back();
  const char separator = linuxForm ? '/' : kDosSeparator;
  // Empty input becomes a lone "\", which mapPath turns into the root folder.
  if (path.empty() || path.back() != separator) path += separator;
  return path;
}

int driveNumber(std::string_view normalised) {
  if (normalised.size() < 2 || normalised[1] != ':') return 0;
  // "C:\" gives 67 - 65 + 1 = 3. The character is not checked to be a letter: "1:" gives -15,
  // still not 0, so mapPath refuses it as a drive without a folder.
  return static_cast<unsigned char>(normalised[0]) - 'A' + 1;
}

std::string sourceDefault(const char* argv0) {
  std::string source = kBuiltInSource;
  // The test for an empty string comes first, so the second character is read only when there is a
  // first.
  if (argv0 != nullptr && argv0[0] != '\0' && argv0[1] == ':') source[0] = argv0[0];
  return source;
}

MappedPath mapPath(std::string_view normalised, const DriveSettings& settings) {
  MappedPath mapped;
  // Typed on the PC screen, named in UTF-8 on the file system.
  std::string path;
  appendCp437TextAsUtf8(normalised, path);
  if (isLinuxPath(path)) {
    if (path.front() == '~') {
      const std::size_t slash = path.find('/');
      // In "~ann/x" the slash is at 4, so 3 characters from position 1 give "ann".
      const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
      const std::string home = user.empty() ? settings.home : homeOf(user.c_str());
      if (home.empty()) {
        mapped.error = "There is no user " + user;
        return mapped;
      }
      path = home + (slash == std::string::npos ? std::string("/") : path.substr(slash));
    }
    mapped.ok = true;
    mapped.folder = tidyFolder(joined(settings.startFolder, path));
    return mapped;
  }
  for (char& c : path) {
    if (c == kDosSeparator) c = '/';
  }
  // Counts only for paths without a leading backslash: "\APPS\" becomes "/APPS/", which joined
  // returns without the base.
  std::string base = settings.startFolder;
  if (const int drive = driveNumber(normalised); drive != 0) {
    const char letter = normalised[0];
    const auto named = settings.drives.find(letter);
    // The variables are looked up first, so they override the built-in folders of A, B and C.
    if (named != settings.drives.end()) {
      base = named->second;
    } else if (letter == 'C') {
      base = settings.home;
    } else if (letter == 'A' || letter == 'B') {
      base = settings.programFolder;
    } else {
      mapped.error = std::string("Drive ") + letter + ": has no folder (set TOLVAR_DRIVE_" + letter + ")";
      return mapped;
    }
    // A path after the drive is taken from the drive's folder, whether it
    // starts at its root ("C:\TOLVAR") or not ("C:TOLVAR").
    path.erase(0, 2);
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
  }
  mapped.ok = true;
  // For "C:\TOLVAR\" the path is "TOLVAR/" by now; had it kept its leading slash, joined would
  // have dropped the drive's folder.
  mapped.folder = tidyFolder(joined(base, path));
  return mapped;
}

std::string shownFolder(std::string_view folder, std::size_t width) {
  if (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  std::string shown;
  for (std::size_t at = 0; at < folder.size();) {
    const DecodedCharacter character = decodeUtf8At(folder, at);
    const bool printable = character.length != 0 && character.codePoint >= kFirstPrintable &&
                           character.codePoint != kDeleteCharacter;
    const int code = printable ? unicodeToCp437Text(character.codePoint) : -1;
    shown += code < 0 ? kUnshownCharacter : static_cast<char>(code);
    // A length of 0 marks a byte that does not decode; stepping over one byte keeps the loop
    // moving and gives each such byte its own "?".
    at += character.length == 0 ? 1 : character.length;
  }
  if (shown.size() <= width) return shown;
  // No room for the mark and any text, so the bare last characters are returned.
  if (width <= kCutMark.size()) return shown.substr(shown.size() - width);
  // "/home/ann/bible/TOLVAR" in 15 cells leaves 12 for the end, "bible/TOLVAR"; cutting to its
  // first slash gives ".../TOLVAR". Without a slash the end stays as it is, starting inside a
  // name.
  std::string_view end = std::string_view(shown).substr(shown.size() - (width - kCutMark.size()));
  if (const std::size_t slash = end.find('/'); slash != std::string_view::npos) end.remove_prefix(slash);
  return std::string(kCutMark) + std::string(end);
}

}  // namespace tolvar::installer
