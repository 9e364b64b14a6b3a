// The start-up settings of the main program, read from its command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/program_info.h"

namespace tolvar {

constexpr std::uint16_t kEditorBufferKiB = 60;
constexpr std::uint16_t kSmallEditorBufferKiB = 10;
constexpr std::size_t kMaxExtensionCharacters = 3;

struct StartupSettings {
  std::string editorExtension{".DOC"};  // default extension of the file editor
  std::uint16_t editorBufferKiB = kEditorBufferKiB;
  // --help or --version: the program answers it and ends without starting.
  InfoOption info = InfoOption::none;
  std::size_t editorBufferBytes() const { return std::size_t{editorBufferKiB} * 1024; }
};

// Reads the arguments after argv[0]: "-E" or "-e" followed by up to three
// characters sets the extension to a dot and those characters (a later one
// wins); "-s" selects the 10 KiB editor buffer; the first "--help" or
// "--version" sets info. Everything else is ignored.
StartupSettings parseCommandLine(int argc, const char* const argv[]);

// The usage text that tolvar --help prints.
extern const char* const kTolvarUsage;

}  // namespace tolvar
