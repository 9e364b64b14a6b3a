// Finding a program the way a shell does: in the folders that PATH lists.
#pragma once

#include <string>
#include <string_view>

namespace tolvar {

// The full path of the first executable file named name (no '/') in the
// folders of PATH, searched in order, an empty entry meaning the current
// folder ("."); "" when none has it. When PATH is not set, the folders of
// whenUnset are searched instead (the same colon-separated form), and none
// when it is empty.
std::string findOnPath(std::string_view name, std::string_view whenUnset = {});

}  // namespace tolvar
