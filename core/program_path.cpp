// Finding a program in the folders of PATH.
#include "core/program_path.h"

#include <unistd.h>

#include <cstdlib>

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

}  // namespace tolvar
