// Finding a program in the folders of PATH, and the files installed with
// the running program.
#include "core/program_path.h"

#include <unistd.h>

#include <cstdlib>

#include "core/os_file.h"

#ifndef TOLVAR_SHARED_FROM_BIN
#error "the build defines TOLVAR_SHARED_FROM_BIN, the installed share folder as seen from the bin folder"
#endif

namespace tolvar {

std::string findOnPath(std::string_view name, std::string_view whenUnset) {
  const char* path = std::getenv("PATH");
  if (path == nullptr && whenUnset.empty()) return {};
  std::string_view rest = path != nullptr ? std::string_view(path) : whenUnset;
  for (;;) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    std::string candidate(folder.empty() ? std::string_view(".") : folder);
    candidate.append("/").append(name);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

namespace {

// The longest program path read from /proc/self/exe.
constexpr std::size_t kMaxProgramPath = 4096;
// The share folder as seen from the bin folder of the installation (relative,
// as "../share/tolvar", or absolute when the build was told so).
constexpr std::string_view kSharedFromBin = TOLVAR_SHARED_FROM_BIN;
// The build tree's share folder as seen from its bin folder.
constexpr std::string_view kBuildSharedFromBin = "../share";

bool exists(const std::string& path) { return fileSystem().fileMode(path) >= 0; }

std::string joined(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  return path.append(name);
}

}  // namespace

std::string runningProgramPath() {
  std::string buffer(kMaxProgramPath, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
  buffer.resize(static_cast<std::size_t>(length));
  return buffer;
}

std::vector<std::string> sharedFoldersOf(std::string_view programPath) {
  const std::size_t slash = programPath.rfind('/');
  if (slash == std::string_view::npos) return {};
  const std::string bin(programPath.substr(0, slash + 1));
  std::vector<std::string> folders;
  folders.push_back(kSharedFromBin.front() == '/' ? std::string(kSharedFromBin)
                                                  : bin + std::string(kSharedFromBin));
  if (exists(bin + "../" + std::string(kBuildTreeMarker)))
    folders.push_back(bin + std::string(kBuildSharedFromBin));
  return folders;
}

std::string findSharedFile(std::string_view name, std::string_view programPath) {
  for (const std::string& folder : sharedFoldersOf(programPath)) {
    std::string path = joined(folder, name);
    if (exists(path)) return path;
  }
  return {};
}

std::string findDataFile(std::string_view name, std::string_view programPath) {
  const std::string here(name);
  if (exists(here)) return here;
  std::string shared = findSharedFile(name, programPath);
  return shared.empty() ? here : shared;
}

}  // namespace tolvar
