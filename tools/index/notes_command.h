// The notes command of tolvar-index: `tolvar-index notes ...` prints the notes
// database of a folder as Markdown or JSON, and imports notes from JSON.
#pragma once

#include <string>

namespace tolvar {

// Runs the notes command; argv[0] is "notes". Returns the exit status.
int runNotesCommand(int argc, char** argv);

// The import once the notes file is read: checks the JSON text `bytes`
// against the data set of the current folder and stores its notes into the
// database there, as `notes --import` does; shownName names the file and dir
// the folder in the messages on standard error. Returns the exit status.
int importNotesText(const std::string& bytes, const std::string& shownName, const std::string& dir);

}  // namespace tolvar
