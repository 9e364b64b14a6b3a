// Finding a program the way a shell does, in the folders that PATH lists,
// and finding the files installed with the running program (the help file,
// the palettes) from where that program is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvar {

// The full path of the first executable file named name (no '/') in the
// folders of PATH, searched in order, an empty entry meaning the current
// folder ("."); "" when none has it. When PATH is not set, the folders of
// whenUnset are searched instead (the same colon-separated form), and none
// when it is empty.
std::string findOnPath(std::string_view name, std::string_view whenUnset = {});

// The marker of a CMake build folder: a program in <build>/bin is run from
// the build tree when <build> holds this file.
constexpr std::string_view kBuildTreeMarker = "CMakeCache.txt";

// The path of the running program's file (/proc/self/exe), "" when it cannot
// be read.
std::string runningProgramPath();

// The folders that hold the files installed with the program at
// programPath, in the order they are searched: the installed share folder
// (<prefix>/share/tolvar for <prefix>/bin/<program>, as the build's install
// directories place it), then <build>/share for a program in <build>/bin
// when <build> is a CMake build folder (kBuildTreeMarker). None for a path
// without a folder.
std::vector<std::string> sharedFoldersOf(std::string_view programPath);

// The path of name in the first of sharedFoldersOf(programPath) that has a
// file of that name; "" when none has.
std::string findSharedFile(std::string_view name, std::string_view programPath);

// Where a program reads the file name that it looks for in the current
// folder: name itself when the current folder has it (as it always came
// first), else findSharedFile(name, programPath), else name again, so that a
// message about the missing file names it as before.
std::string findDataFile(std::string_view name, std::string_view programPath);

}  // namespace tolvar
