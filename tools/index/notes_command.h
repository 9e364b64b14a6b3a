// The notes command of tolvar-index: `tolvar-index notes ...` prints the notes
// database of a folder as Markdown or JSON, and imports notes from JSON.
#pragma once

namespace tolvar {

// Runs the notes command; argv[0] is "notes". Returns the exit status.
int runNotesCommand(int argc, char** argv);

}  // namespace tolvar
