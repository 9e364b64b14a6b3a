// Fuzzes the import of notes (`tolvar-index notes --import`, through
// importNotesText in tools/index/notes_command.h): the input is the JSON
// file, checked against the small data set and stored into a new notes
// database, all in memory. An import that succeeded must leave a database
// that opens and passes its check, and must succeed again when repeated
// (a subject already there takes the text again).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/os_file.h"
#include "fuzz/fuzz_support.h"
#include "tools/index/notes_command.h"
#include "userdb/note_store.h"

using namespace tolvar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryFileSystem files;
  files.copyFrom(fuzz::smallDataSet());
  const ScopedFileSystem scoped(files);
  const fuzz::FatalTrap trap;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (importNotesText(bytes, "notes.json", ".") != 0) return 0;
  {
    NoteStore store;
    if (!store.openStore(".", HeapAccess::readOnly)) fuzz::reportFault("an imported database does not open");
    std::string file;
    std::string problem;
    if (!store.checkFiles(file, problem))
      fuzz::reportFault("an imported database is damaged: " + file + ": " + problem);
  }
  if (importNotesText(bytes, "notes.json", ".") != 0)
    fuzz::reportFault("the same import fails the second time");
  return 0;
}
