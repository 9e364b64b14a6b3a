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
  words_.loadBookFiles();
  words_.load();
}

}  // namespace tolvar
