// The checker of the notes database's files: walks a heap file block by block
// and along its free chain, and an index file page by page through its tree,
// and reports the first thing that breaks the files' invariants. The note
// store runs it over all four files when it opens them, so that a damaged
// database is refused before anything is written to it; the tests run it
// after every step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "userdb/file_heap.h"
#include "userdb/page_tree_file.h"

namespace tolvar {

// What a heap file holds: the data positions of its allocated records and of
// its free blocks, each ascending.
struct HeapMap {
  std::vector<std::int32_t> records;
  std::vector<std::int32_t> freeRecords;
  bool isRecord(std::int32_t position) const;
};

// Walks the heap: the head's size is 0, blocks follow one another from 8 to
// the end of the file without a gap, each wholly inside it, and the free
// chain visits only blocks, each at most once, ending with a next of 0.
// False with a description in problem when one of these fails.
bool checkHeap(FileHeap& heap, HeapMap& map, std::string& problem);

// Walks the index's tree from the root, reading through the file's buffer and
// writing nothing itself: what is still in the buffer (a file the index found
// empty and set up) stays there, so that a database refused as damaged keeps
// its bytes. The root's parent is 0; every page is an allocated record of the
// heap of at least 512 bytes, reached once, with the parent link of the page
// it hangs under and at most maxEntries entries, and only the root may be
// empty, and then it has no child; the entries, taken left subtree, page,
// right subtree, never descend in the index's order. visit is called for each
// entry in that order. False with a description in problem at the first fault.
bool checkTree(PageTreeFile& index, const HeapMap& map,
               const std::function<void(const std::uint8_t* entry)>& visit, std::string& problem);

}  // namespace tolvar
