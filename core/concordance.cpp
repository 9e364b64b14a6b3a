// The concordance: bible.ind, the word table and the scripture text reader.
#include "core/concordance.h"

#include "core/notice.h"

namespace tolvar {

Concordance::Concordance(MemoryAccount& account) : words_(account), text_(words_) {}

bool Concordance::open(const std::string& fileName) {
  FileHandle handle = fileSystem().open(fileName, kOpenRead);
  if (handle == kNoFile) return false;
  file_.open(handle, kConcordanceBuffer);
  words_.attach(&file_);
  return true;
}

void Concordance::startUp(const std::string& fileName) {
  if (!open(fileName)) fatalError("Could not find bible.ind");
  // The book list and the vocabulary are read from the start of the file to
  // its end (the occurrence data between the words passed over): through the
  // largest buffer that takes an eighth of the system reads of the usual
  // one, which then serves the short reads of the occurrence lists.
  file_.setCapacity(kConcordanceLoadBuffer);
  words_.loadBookFiles();
  words_.load();
  file_.setCapacity(kConcordanceBuffer);
}

}  // namespace tolvar
