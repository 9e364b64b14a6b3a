// Fuzzes bible.ofs, the companion of entry offsets that tolvar-index reads
// beside bible.ind (core/word_offsets.h): the input is the companion of a
// sound bible.ind (the small data set's, or that of a data set of one verse),
// and the data set is opened as the command-line search opens it
// (CommandDataSet). The input's first three bytes say which bible.ind it
// goes with, whether it is sealed to it first (its size, head checksum and
// own checksum written in, so that only the per-entry checks can see the
// damage), and in which order the table's records are first asked for. In
// that order records are made, looked up and their occurrence lists walked;
// then every record is made. From there on each must be the entry that a
// walk over bible.ind finds and each look-up must answer as the whole table
// does: a companion either proves true entry by entry or the table goes
// back to the walk. A run may end on "Damaged bible.ind" only when the
// companion passed the checks of matchWordOffsets with offsets that are not
// bible.ind's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_order.h"
#include "core/concordance.h"
#include "core/os_file.h"
#include "core/word_offsets.h"
#include "core/word_table.h"
#include "fuzz/fuzz_support.h"
#include "search/occurrences.h"
#include "tools/index/command_support.h"
#include "tools/index/indexer.h"

using namespace tolvar;

namespace {

// Bounds on the work of one run: lists walked (and their entries), verses read.
constexpr std::uint32_t kMaxListsWalked = 24;
constexpr int kMaxEntriesWalked = 16;
constexpr int kMaxVersesRead = 4;
constexpr VerseRef kEverything{255, 255, 255};
constexpr std::string_view kProbes[] = {"god", "", "a", "zzzzzz", "in", "the", "lord's", "~"};

// Options of the first byte.
constexpr std::uint8_t kTinyIndex = 0x01;  // the one-verse data set, not the small one
constexpr std::uint8_t kSealed = 0x02;     // seal the companion to bible.ind first

// A data set in memory with what the whole table (WordTable::load) makes of
// its bible.ind: the texts, frequencies and file offsets of the records, and
// the neighbour each probe finds.
struct SoundDataSet {
  fuzz::MemoryFileSystem files;
  std::vector<std::uint8_t> index;
  std::vector<std::uint32_t> offsets;  // where each entry starts, and where the last ends
  std::vector<std::string> texts;
  std::vector<std::uint16_t> frequencies;
  std::vector<std::int32_t> fileOffsets;
  std::vector<std::string> nearest;
};

void learn(SoundDataSet& set) {
  (void)set.files.fileBytes(kConcordanceName, set.index);
  VocabularyHead head;
  if (!readVocabularyHead(set.index.data(), set.index.size(), head))
    fuzz::reportFault("a sound head is refused");
  set.offsets.resize(std::size_t{head.wordCount} + 1);
  if (!walkVocabulary(set.index.data(), set.index.size(), head, set.offsets.data()))
    fuzz::reportFault("a sound vocabulary is refused");
  const ScopedFileSystem scoped(set.files);
  const fuzz::FatalTrap trap;
  Concordance concordance;
  concordance.startUp();
  WordTable& words = concordance.words();
  for (std::uint32_t i = 0; i < words.count(); ++i) {
    const WordRecord* record = words.recordAt(i);
    set.texts.emplace_back(record->view());
    set.frequencies.push_back(record->frequency);
    set.fileOffsets.push_back(record->fileOffset);
  }
  for (std::string_view probe : kProbes) set.nearest.emplace_back(words.findNearest(probe)->view());
}

const SoundDataSet& smallSet() {
  static SoundDataSet set;
  static const bool made = [] {
    set.files.copyFrom(fuzz::smallDataSet());
    learn(set);
    return true;
  }();
  (void)made;
  return set;
}

const SoundDataSet& tinySet() {
  static SoundDataSet set;
  static const bool made = [] {
    {
      const ScopedFileSystem scoped(set.files);
      std::string error;
      if (!buildIndexFromLines({"Gen 1:1 In God."}, ".", error))
        fuzz::reportFault("the builder refused one verse");
    }
    learn(set);
    return true;
  }();
  (void)made;
  return set;
}

// Whether the companion passes for the one of set's bible.ind with offsets
// that are not its own: then, and only then, may the table end on the damage.
bool forgedMatch(const std::vector<std::uint8_t>& companion, const SoundDataSet& set) {
  VocabularyHead head;
  (void)readVocabularyHead(set.index.data(), set.index.size(), head);
  if (!matchWordOffsets(companion.data(), companion.size(), set.index.data(), set.index.size(), head))
    return false;
  for (std::size_t k = 0; k < set.offsets.size(); ++k)
    if (loadU32(companion.data() + kWordOffsetsHeader + 4 * k) != set.offsets[k]) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::uint8_t options = input.byte();
  const std::uint8_t first = input.byte();
  const std::uint8_t stride = input.byte();
  const SoundDataSet& set = (options & kTinyIndex) != 0 ? tinySet() : smallSet();
  const std::string_view rest = input.rest();
  std::vector<std::uint8_t> companion(rest.begin(), rest.end());
  if ((options & kSealed) != 0) sealWordOffsets(companion, set.index.data(), set.index.size());

  fuzz::MemoryFileSystem files;
  files.copyFrom(set.files);
  files.addFile(kWordOffsetsName, companion);
  const ScopedFileSystem scoped(files);
  const fuzz::FatalTrap trap;
  try {
    CommandDataSet dataSet;
    if (!dataSet.open(".")) fuzz::reportFault("the data set does not open");
    WordTable& words = dataSet.words();
    const std::uint32_t count = words.count();
    if (count != set.texts.size()) fuzz::reportFault("the table counts other words than bible.ind has");
    // The input's order: what is asked for before every record is made may
    // come from offsets that only a later entry proves wrong.
    const std::uint32_t step = 1 + stride % count;
    int versesRead = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t i = (first + std::uint64_t{k} * step) % count;
      WordRecord* word = words.recordAt(i);
      if (word == nullptr || word->length < 1 || word->length > kMaxWordLength)
        fuzz::reportFault("a record has no text of the format's lengths");
      if (words.findNearest(word->view()) == nullptr) fuzz::reportFault("a word of the table finds nothing");
      if (k < kMaxListsWalked) {
        rewind(words, *word);
        for (int e = 0; e < kMaxEntriesWalked && nextOccurrence(words, *word, kEverything); ++e) {
          if (versesRead < kMaxVersesRead) {
            ++versesRead;
            fuzz::readVerseWords(dataSet.text(), word->cursor->verse, VerseCheck::trusted);
          }
        }
        words.endCommand();
      }
    }
    for (std::string_view probe : kProbes) (void)words.findNearest(probe);
    for (std::uint32_t i = 0; i < count; ++i) {
      const WordRecord* word = words.recordAt(i);
      if (word->view() != set.texts[i] || word->frequency != set.frequencies[i] ||
          word->fileOffset != set.fileOffsets[i])
        fuzz::reportFault("a record is not the entry a walk over bible.ind finds");
      if (words.indexOf(word) != i) fuzz::reportFault("a record's index is not its place");
    }
    for (std::size_t p = 0; p < std::size(kProbes); ++p)
      if (words.findNearest(kProbes[p])->view() != set.nearest[p])
        fuzz::reportFault("a look-up finds another neighbour than the whole table");
    words.purge();
  } catch (const fuzz::ProgramEnded&) {
    if (!forgedMatch(companion, set)) fuzz::reportFault("a sound bible.ind ends as damaged");
  }
  return 0;
}
