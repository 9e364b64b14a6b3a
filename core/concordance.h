// The concordance as the program holds it for the whole run: bible.ind open
// behind a 4,096-byte BufferedFile, the word table loaded from it, and the
// scripture text reader that uses the table.
#pragma once

#include <string>

#include "core/buffered_file.h"
#include "core/memory.h"
#include "core/scripture_text.h"
#include "core/word_table.h"

namespace tolvar {

constexpr const char* kConcordanceName = "bible.ind";
constexpr std::uint16_t kConcordanceBuffer = 4096;
// The buffer through which start-up reads the vocabulary.
constexpr std::uint16_t kConcordanceLoadBuffer = BufferedFile::kMaxCapacity;

class Concordance {
 public:
  explicit Concordance(MemoryAccount& account = programMemory());
  Concordance(const Concordance&) = delete;
  Concordance& operator=(const Concordance&) = delete;

  // Opens the file for reading and attaches it to the word table; false if
  // it cannot be opened. Nothing is loaded yet.
  bool open(const std::string& fileName = kConcordanceName);
  // Start-up: open, or fatal "Could not find bible.ind"; then the book file
  // list and the vocabulary (with the progress meter), read through a buffer
  // of kConcordanceLoadBuffer bytes; the file keeps kConcordanceBuffer after.
  void startUp(const std::string& fileName = kConcordanceName);

  BufferedFile& file() { return file_; }
  WordTable& words() { return words_; }
  ScriptureText& text() { return text_; }

 private:
  BufferedFile file_;
  WordTable words_;
  ScriptureText text_;
};

}  // namespace tolvar
