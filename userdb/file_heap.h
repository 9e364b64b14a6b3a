// FileHeap: variable-sized records kept in one file like a heap on disk.
// Records are handed out and given back by position; given-back blocks form a
// chain of free blocks inside the file, and new space is taken at the end of
// the file. A new file gets a fixed reserve record at position 16, where the
// user of the heap keeps its own entry point (an index's root page).
//
// File format (little-endian; positions are byte offsets in the file):
//
//   offset  size  field
//   0       4     head size, signed, always 0 (the head of the free chain)
//   4       4     first free block, 0 when there is none
//   8       8+R   the reserve block, created with the file (R = reserve size)
//   16+R    ...   further blocks, each directly after the one before
//
// A block at position P:
//
//   P+0     4     data size, signed: the bytes of data the block holds
//   P+4     4     next free block, 0 in the last one (meaningful while free)
//   P+8     size  the record's data; the record is known by this position
//
// Worked example: a new file with a 4-byte reserve is 20 bytes,
//   00 00 00 00  00 00 00 00  04 00 00 00  00 00 00 00  00 00 00 00
// and allocate(6) then appends the block 06 00 00 00, 00 00 00 00 and six
// zero bytes at 20, returning 28. release(28) walks the chain from the head
// (next free 0 there) and writes 20 into the head's next-free field and 0
// into the block's own.
//
// The free chain is kept in the order the blocks were released (release adds
// at the end), allocation is first fit, and the last block of the chain is
// never handed out: a request that only the last free block could serve
// extends the file. Free blocks are never merged and the file never shrinks.
// These rules are part of the format that other readers of the files see.
//
// The heap never trusts the file: every walk of the chain is bounded by the
// file's size and checks that each block lies inside the file; a walk that
// finds otherwise marks the heap damaged and changes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "core/buffered_file.h"

namespace tolvar {

// How a heap file is opened: for reading and writing, created when missing,
// with an exclusive lock; or only for reading, never created, with a shared
// lock.
enum class HeapAccess { readWrite, readOnly };

enum class HeapOpen {
  opened,      // open (and initialised, when it was new)
  missing,     // readOnly: there is no such file, or it is empty
  notCreated,  // the file could not be opened or created (errno in openError())
  inUse,       // another open of the file holds a conflicting lock
  badReserve,  // a new file's reserve did not come at position 16
};

class FileHeap : public BufferedFile {
 public:
  static constexpr std::uint16_t kBufferSize = 1024;
  static constexpr std::int32_t kBlockHeaderSize = 8;
  static constexpr std::int32_t kReservePosition = 16;

  // Opens or creates the file. An existing file may be reached through a
  // symbolic link; a missing one is never created through one. A new
  // (empty) file gets its eight-byte head and a reserve of reserveSize
  // bytes, which must then sit at 16. Messages: "Not created: NAME is a link
  // to a missing file" when a readWrite open finds a link to nothing, "Fatal
  // error: workfile not created" when it fails otherwise, and "Internal
  // Error : FileHeap FixedReserve" for a misplaced reserve; the heap has no
  // open file after any result but opened (and badReserve).
  HeapOpen openHeap(const std::string& path, std::uint32_t reserveSize, HeapAccess access);
  // The file was empty when openHeap found it and was initialised.
  bool isNew() const { return isNew_; }
  // errno of a failed open.
  int openError() const { return openError_; }

  // A new record of at least size data bytes (size >= 1; 0 only for the
  // reserve of a new file); the position of its data. 0 when the walk of the
  // free chain found the file damaged (nothing is changed then).
  std::int32_t allocate(std::int32_t size);
  // Gives the record whose data starts at position back to the free chain, at
  // its end. False when the walk found the file damaged (nothing is changed).
  // The position must be a record handed out and not yet given back.
  bool release(std::int32_t position);
  // The logical position becomes the reserve's data, 16.
  void seekReserve() { seek(kReservePosition, 0); }
  // Writes back and closes the file (BufferedFile::close).
  void closeHeap() { close(); }
  // Forgets the buffer and what was found of the file, and reads it afresh
  // through the open handle (BufferedFile::discard): for a file whose bytes
  // were put back under it. False when the file could not be had.
  bool reload() {
    damaged_ = false;
    return discard();
  }

  // A walk of the free chain met a block outside the file, a loop, or a
  // block that does not fit the file.
  bool damaged() const { return damaged_; }

  // Reads the 8-byte header of the block at position: true when the block
  // lies wholly inside the file (dataSize >= 0, position + 8 + dataSize <=
  // the file's size).
  bool readBlockHeader(std::int32_t position, std::int32_t& dataSize, std::int32_t& nextFree);
  // The data size of the record at position (its block header's size), or -1
  // when no whole block of the file could start at position - 8.
  std::int32_t recordSize(std::int32_t position);

 private:
  // Opens the file at path for access, as openHeap describes; kNoFile with
  // errno on failure (ELOOP for a link to nothing).
  static FileHandle openFile(const std::string& path, HeapAccess access);
  bool isNew_ = false;
  bool damaged_ = false;
  int openError_ = 0;
};

}  // namespace tolvar
