// Fuzzes the data builder's input (tools/index/indexer.h, data_folder.h):
// the input is the verse text that `tolvar-index build` reads, one verse a
// line. The builder either refuses it with a message or makes a data set; a
// data set it made must load as the program loads it, every word's
// occurrence list must be whole, and every verse it names must read back
// (a refusal of the builder's own files is a fault).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/concordance.h"
#include "core/os_file.h"
#include "core/scripture_text.h"
#include "fuzz/fuzz_support.h"
#include "search/occurrences.h"
#include "tools/index/indexer.h"

using namespace tolvar;

namespace {

constexpr char kInputName[] = "verses.txt";
constexpr VerseRef kEverything{255, 255, 255};
// Entries of each word's list that are read back.
constexpr int kMaxEntriesChecked = 16;

void checkDataSet() {
  Concordance concordance;
  concordance.startUp();
  WordTable& words = concordance.words();
  ScriptureText& text = concordance.text();
  for (std::uint32_t i = 0; i < words.count(); ++i) {
    WordRecord& word = *words.recordAt(i);
    rewind(words, word);
    if (!word.loaded()) fuzz::reportFault("a word's occurrence list does not load");
    if (!occurrenceDataIsWhole(word.cursor->data.data(), word.cursor->dataLength))
      fuzz::reportFault("a word's occurrence list is not whole");
    for (int step = 0; step < kMaxEntriesChecked && nextOccurrence(words, word, kEverything); ++step) {
      VerseRef verse = word.cursor->verse;
      if (text.readVerse(verse, VerseCheck::checked) == nullptr || !(verse == word.cursor->verse))
        fuzz::reportFault("a verse of an occurrence list is not in its book file");
    }
    words.endCommand();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryFileSystem files;
  files.addFile(kInputName, std::string_view(reinterpret_cast<const char*>(data), size));
  const ScopedFileSystem scoped(files);
  const fuzz::FatalTrap trap;
  const FileHandle input = files.open(kInputName, kOpenRead);
  std::string error;
  const bool built = buildIndex(input, ".", error);
  (void)files.close(input);
  if (!built) {
    if (error.empty()) fuzz::reportFault("the builder refused its input without saying why");
    return 0;
  }
  try {
    checkDataSet();
  } catch (const fuzz::ProgramEnded&) {
    fuzz::reportFault("the data set the builder made is refused: " + trap.lastMessage());
  }
  return 0;
}
