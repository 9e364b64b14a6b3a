// What every program of tolvar answers to the two options of the GNU form,
// --help and --version: the usage text and the version line, written to
// standard output with every write checked.
#pragma once

#include <optional>
#include <string_view>

namespace tolvar {

// The name of the project that the version line names after the program.
constexpr std::string_view kProjectName = "tolvar";

// The exit status when the answer could not be written (a full disk,
// /dev/full, a closed pipe).
constexpr int kInfoWriteFailed = 2;

// The option of an argument that a program answers and then ends.
enum class InfoOption { none, help, version };

// The version of tolvar and of all its programs ("1.0.0"), set once in the
// build (project() in the top CMakeLists.txt).
std::string_view tolvarVersion();

// help for exactly "--help", version for exactly "--version", none for
// anything else (nullptr too).
InfoOption infoOptionOf(const char* argument);

// Writes the answer to standard output: for help the usage text as given
// (it names the program's commands and options) and the lines of --help and
// --version; for version "<program> (tolvar) <version>". Flushes standard
// output and checks every write and the flush. Returns 0, or after
// "<program>: cannot write to standard output: <reason>" on standard error
// kInfoWriteFailed. Nothing is written for none (returns 0).
int answerInfoOption(InfoOption option, std::string_view program, std::string_view usage);

// For the programs whose first argument says what to do: when argv[1] is
// --help or --version, answers it (answerInfoOption) and returns the exit
// status; nullopt otherwise, the arguments then being the program's own.
std::optional<int> answerFirstArgument(int argc, const char* const argv[], std::string_view program,
                                       std::string_view usage);

}  // namespace tolvar
