// What every fuzz target shares: a file system kept wholly in memory (so a
// run touches no disk and starts from the files it was given), the trap that
// turns the program's fatal end into a return to the target, the reader of
// the fuzzer's bytes, a display that hands the program keys from the input
// and then ends whatever waits for more, the small data set the targets read
// against, and the folder of the process for the readers that go straight to
// the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/notice.h"
#include "core/os_file.h"
#include "core/scripture_text.h"
#include "ui/display.h"
#include "ui/keys.h"

namespace tolvar::fuzz {

// --- The file system in memory ----------------------------------------------

// One file or folder of a MemoryFileSystem.
struct MemoryNode {
  bool folder = false;
  std::vector<std::uint8_t> bytes;
  int mode = 0644;
  int sharedLocks = 0;
  FileHandle exclusiveHolder = kNoFile;
};

// The most bytes a MemoryFileSystem holds: a write past it fails as on a
// full disk, so that a run cannot take all the memory.
constexpr std::size_t kMemoryDiskBytes = std::size_t{32} << 20;

// A FileSystem whose files live in this object. Paths are taken apart at
// '/': empty and "." parts are dropped, so "./a", "a" and ".//a" are the
// same file, and the folder "" (also ".") always exists. ".." is just a name
// (nothing outside the object can be reached). Locks behave as flock(2)
// between the handles of this object. Install it with ScopedFileSystem.
class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem() = default;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // Forgets every file and handle, then takes a copy of other's files.
  void copyFrom(const MemoryFileSystem& other);
  // Puts a file in place (replacing one of that name); its folder must exist.
  void addFile(const std::string& path, std::string_view bytes);
  void addFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
  // The bytes of a file; false when there is no such file.
  bool fileBytes(const std::string& path, std::vector<std::uint8_t>& bytes) const;
  // The names of all files (not folders), in order.
  std::vector<std::string> fileNames() const;

  FileHandle open(const std::string& path, unsigned flags) override;
  long read(FileHandle handle, void* destination, std::size_t count) override;
  long write(FileHandle handle, const void* source, std::size_t count) override;
  std::int64_t seek(FileHandle handle, std::int64_t offset, SeekOrigin origin) override;
  std::int64_t size(FileHandle handle) override;
  bool truncate(FileHandle handle, std::int64_t length) override;
  bool close(FileHandle handle) override;
  bool remove(const std::string& path) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool sync(FileHandle handle) override;
  bool lock(FileHandle handle, LockKind kind) override;
  bool makeFolder(const std::string& path) override;
  bool removeFolder(const std::string& path) override;
  bool listFolder(const std::string& path, std::vector<std::string>& names) override;
  int fileMode(const std::string& path) override;
  bool setFileMode(FileHandle handle, int mode) override;

 private:
  struct OpenEntry {
    std::shared_ptr<MemoryNode> node;
    unsigned flags = 0;
    std::int64_t position = 0;
    LockKind held = LockKind::unlock;
  };

  static std::string normalise(const std::string& path);
  static std::string parentOf(const std::string& key);
  bool folderExists(const std::string& key) const;
  OpenEntry* entry(FileHandle handle);
  void unlock(FileHandle handle, OpenEntry& open);
  std::size_t storedBytes() const;

  std::map<std::string, std::shared_ptr<MemoryNode>> nodes_;
  std::map<FileHandle, OpenEntry> handles_;
  FileHandle nextHandle_ = 1000;
};

// --- The fatal end ------------------------------------------------------------

// Thrown by the exit handler that FatalTrap installs: the program wanted to
// end (a fatal error, or the end after a termination request).
struct ProgramEnded {
  int code = 0;
};

// For its lifetime: messages go nowhere and are counted, the meter is
// ignored, and fatalError and the termination fallback throw ProgramEnded
// instead of ending the process. Restores what was installed before.
class FatalTrap : public Notice {
 public:
  FatalTrap();
  ~FatalTrap() override;
  FatalTrap(const FatalTrap&) = delete;
  FatalTrap& operator=(const FatalTrap&) = delete;
  void message(std::string_view text) override;
  int messages() const { return messages_; }
  const std::string& lastMessage() const { return last_; }

 private:
  ScopedNotice scoped_;
  int messages_ = 0;
  std::string last_;
};

// --- The fuzzer's bytes -------------------------------------------------------

// Takes the fuzzer's input apart from the front; past its end every value is 0.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return position_ >= size_; }
  std::size_t remaining() const { return size_ - position_; }
  std::uint8_t byte();
  std::uint16_t u16();
  // Up to count bytes (fewer at the end).
  std::string_view bytes(std::size_t count);
  // Everything not taken yet.
  std::string_view rest();

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// --- Keys for the program -------------------------------------------------------

// The most keys a run hands out after the input's own have run out, before
// it asks the program to end (ui/keys.h's termination request).
constexpr int kMaxClosingKeys = 300;

// A display that shows nothing and hands the program keys: first the given
// ones, at every wait and every look for a waiting key; then, at waits only,
// the closing keys over and over, which leave dialogs, menus and the
// program; after kMaxClosingKeys of them it requests termination, which
// every key loop obeys (and whose fallback FatalTrap turns into
// ProgramEnded).
class KeyFeedDisplay : public Display {
 public:
  KeyFeedDisplay(std::vector<Key> keys, std::vector<Key> closing);
  bool monochrome() const override { return monochrome_; }
  void setMonochrome(bool mono) { monochrome_ = mono; }
  void present(const Cell*, const CursorState&) override {}
  void waitForInput(int timeoutMs) override;
  void delay(int) override {}
  // Keys of the input handed out so far, and closing keys.
  std::size_t keysHandedOut() const { return next_; }
  int closingKeysHandedOut() const { return closingHandedOut_; }

 private:
  std::vector<Key> keys_;
  std::size_t next_ = 0;
  std::vector<Key> closing_;
  int closingHandedOut_ = 0;
  int idleLooks_ = 0;
  bool monochrome_ = false;
};

// For its lifetime: the toolkit starts from a clean state and draws into
// `display`; at its end the toolkit is reset again and the built-in display
// is back.
class ToolkitScope {
 public:
  explicit ToolkitScope(Display& display);
  ~ToolkitScope();
  ToolkitScope(const ToolkitScope&) = delete;
  ToolkitScope& operator=(const ToolkitScope&) = delete;
};

// --- Data ---------------------------------------------------------------------

// A few verses of Genesis, Exodus, Psalms, John and Revelation.
const std::vector<std::string>& smallVerseLines();

// The data set built from smallVerseLines by the builder, in memory (bible.ind
// and the book files in the folder ""), made once per process. Fatal (the
// process ends) if the builder refuses the lines.
const MemoryFileSystem& smallDataSet();

// Reads the verse as the program shows it (checked or trusted) and turns its
// tokens back into words; nothing when the verse cannot be read.
void readVerseWords(ScriptureText& text, VerseRef ref, VerseCheck check);

// The process's own temporary folder, made and entered on first use and
// removed when the process ends; for the readers that use the system
// directly (the palette, the file-name prompt, the page viewer).
const std::string& processFolder();

// Writes a file of the process folder (or any path) through the system.
void writeRealFile(const std::string& path, std::string_view bytes);

// Reports a fault the target found in the program's own behaviour (not a
// crash): prints it and aborts, so that the fuzzer keeps the input.
[[noreturn]] void reportFault(std::string_view what);

}  // namespace tolvar::fuzz
