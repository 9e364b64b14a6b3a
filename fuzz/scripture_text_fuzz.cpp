// Fuzzes the reader of the book files (core/scripture_text.h): the input's
// first byte chooses a book of the small data set, the rest is that book's
// file. Its verses are read as the program reads them, checked and trusted,
// through the window and without one, turned back into words, and walked
// with the navigation steps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/concordance.h"
#include "core/navigation.h"
#include "core/os_file.h"
#include "core/scripture_text.h"
#include "fuzz/fuzz_support.h"
#include "tools/index/indexer.h"

using namespace tolvar;

namespace {

// Navigation steps taken through the book.
constexpr int kMaxSteps = 300;

void readWords(ScriptureText& text, VerseRef ref, VerseCheck check) {
  const std::uint8_t* tokens = text.readVerse(ref, check);
  if (tokens == nullptr) return;
  std::string separators;
  int caseCode = 0;
  std::string words;
  while (const WordRecord* word = text.nextWord(tokens, separators, caseCode))
    appendWordText(*word, caseCode, words);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const auto book = static_cast<std::uint8_t>(1 + input.byte() % kBookTableSize);
  fuzz::MemoryFileSystem files;
  files.copyFrom(fuzz::smallDataSet());
  files.addFile(bookFileNameFor(book), input.rest());
  const ScopedFileSystem scoped(files);
  const fuzz::FatalTrap trap;
  try {
    Concordance concordance;
    concordance.startUp();
    for (const std::size_t window : {kBookWindow, std::size_t{0}}) {
      ScriptureText text(concordance.words(), window);
      for (const std::uint8_t chapter : {0, 1, 2, 3, 255}) {
        for (const std::uint8_t verse : {0, 1, 2, 255}) {
          readWords(text, VerseRef{book, chapter, verse}, VerseCheck::checked);
          readWords(text, VerseRef{book, chapter, verse}, VerseCheck::trusted);
        }
      }
      VerseRef at{book, 1, 1};
      (void)settle(at, text, nullptr);
      for (int i = 0; i < kMaxSteps && at.book == book; ++i) {
        readWords(text, at, VerseCheck::trusted);
        (void)step(at, StepKind::nextVerse, text, nullptr);
      }
      at = VerseRef{book, 255, 255};
      (void)settle(at, text, nullptr);
      for (int i = 0; i < kMaxSteps && at.book == book; ++i)
        (void)step(at, i % 2 == 0 ? StepKind::previousVerse : StepKind::previousChapter, text, nullptr);
      text.close();
    }
  } catch (const fuzz::ProgramEnded&) {
  }
  return 0;
}
