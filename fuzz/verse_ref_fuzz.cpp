// Fuzzes the reader of typed verse references (core/verse_ref.h): the input
// is what a user types into the reference dialog or what a notes file gives
// as a verse. A reference it takes must name the same verse again when it is
// written with its book's table abbreviation, and is settled and read in the
// small data set; the bytes also go through the book lookups and, as a
// raw reference, through the formatting of every form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/concordance.h"
#include "core/navigation.h"
#include "core/verse_ref.h"
#include "fuzz/fuzz_support.h"

using namespace tolvar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view typed(reinterpret_cast<const char*>(data), size);
  (void)bookByAbbreviation(typed);
  (void)bookByCommonAbbreviation(typed);
  if (size >= 3) {
    const VerseRef raw{data[0], data[1], data[2]};
    for (ReferenceForm form : {ReferenceForm::verseOnly, ReferenceForm::chapterAndVerse, ReferenceForm::full})
      (void)formatReference(raw, form);
    (void)bookName(raw.book);
  }

  VerseRef ref{};
  if (parseReference(typed, ref) != ReferenceParse::ok) return 0;
  if (ref.book < 1 || ref.book > kBookTableSize || ref.chapter < 1 || ref.verse < 1)
    fuzz::reportFault("parseReference took a reference outside the tables");
  const std::string again = std::string(bookAbbreviations[ref.book - 1]) + " " + std::to_string(ref.chapter) +
                            ":" + std::to_string(ref.verse);
  VerseRef reread{};
  if (parseReference(again, reread) != ReferenceParse::ok || !(reread == ref))
    fuzz::reportFault("a reference written back does not name the same verse: " + again);

  fuzz::MemoryFileSystem files;
  files.copyFrom(fuzz::smallDataSet());
  const ScopedFileSystem scoped(files);
  const fuzz::FatalTrap trap;
  Concordance concordance;
  concordance.startUp();
  VerseRef settled = ref;
  (void)settle(settled, concordance.text(), nullptr);
  // The small data set lacks most verses: settle's step to the next book
  // trusts that book to begin with 1:1, so the verse may be empty.
  (void)concordance.text().readVerse(settled, VerseCheck::trusted);
  return 0;
}
