// The file-system layer: every system call on files made by tolvar goes
// through the installed FileSystem, so that tests can count calls and inject
// failures. The default is a thin layer over POSIX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tolvar {

using FileHandle = int;
constexpr FileHandle kNoFile = -1;

// Flags for FileSystem::open; combine with |.
enum OpenFlags : unsigned {
  kOpenRead = 1,        // may read
  kOpenWrite = 2,       // may write
  kOpenCreate = 4,      // create when missing
  kOpenTruncate = 8,    // cut to length 0 on opening
  kOpenAppend = 16,     // every write goes to the end
  kOpenExclusive = 32,  // with kOpenCreate: fail (errno EEXIST) when the file exists
                        // (a symbolic link, even one to nothing, counts as there)
  kOpenNoFollow = 64,   // fail (errno ELOOP) when the last part of the path is a symbolic link
};

enum class SeekOrigin { begin, current, end };

// Advisory locks on a whole file (flock(2)): many holders of a shared lock,
// or one of an exclusive lock; unlock gives either back.
enum class LockKind { shared, exclusive, unlock };

// The bytes of a whole file held in memory for the object's lifetime: a
// read-only mapping of the file, or a copy read from it (copied()). The
// bytes stay valid after the file's handle is closed. A mapping shows the
// file as it is on the disk: a file that another program cuts short while it
// is mapped cannot be read past its new end (the system ends the process
// with SIGBUS), which tolvar's own writers never do to the files they map
// (a file is rewritten under another name and renamed over the old one).
class FileBytes {
 public:
  virtual ~FileBytes() = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  // True for a copy in the program's own memory (which whoever holds it
  // charges to its memory account), false for a mapping.
  virtual bool copied() const = 0;

 protected:
  FileBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens path with the given OpenFlags; kNoFile on failure. New files get
  // mode 0644 (less the umask).
  virtual FileHandle open(const std::string& path, unsigned flags) = 0;
  // Reads up to count bytes; the number read, 0 at the end of the file, -1 on error.
  virtual long read(FileHandle handle, void* destination, std::size_t count) = 0;
  // Writes up to count bytes; the number written, -1 on error.
  virtual long write(FileHandle handle, const void* source, std::size_t count) = 0;
  // Moves the file pointer; the new position from the start, or -1 on error
  // (a negative result position is an error and leaves the pointer alone).
  virtual std::int64_t seek(FileHandle handle, std::int64_t offset, SeekOrigin origin) = 0;
  // The file's length in bytes, or -1 on error. Leaves the file pointer alone.
  virtual std::int64_t size(FileHandle handle) = 0;
  // Cuts or extends the file to length bytes; false on error. Leaves the file
  // pointer alone.
  virtual bool truncate(FileHandle handle, std::int64_t length) = 0;
  // Closes the handle; false on error.
  virtual bool close(FileHandle handle) = 0;
  // Deletes a file; false on error.
  virtual bool remove(const std::string& path) = 0;
  // Renames a file, replacing the target; false on error.
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  // Writes the file's data (or a folder's entries, for a folder opened with
  // kOpenRead) through to the disk; false on error.
  virtual bool sync(FileHandle handle) = 0;
  // Takes or gives back an advisory lock on the open file, without waiting:
  // false (errno EWOULDBLOCK) when another open of the file holds a lock that
  // conflicts, or on error. A lock ends at the latest when the handle closes.
  virtual bool lock(FileHandle handle, LockKind kind) = 0;
  // Creates a folder (mode 0755 less the umask); false on error, with errno
  // EEXIST when something of that name is already there.
  virtual bool makeFolder(const std::string& path) = 0;
  // Deletes an empty folder; false on error.
  virtual bool removeFolder(const std::string& path) = 0;
  // The names in a folder, "." and ".." left out, in no particular order;
  // false on error (names is then empty).
  virtual bool listFolder(const std::string& path, std::vector<std::string>& names) = 0;
  // The permission bits (07777) of the file at path, following symbolic
  // links; -1 when there is no such file or on error.
  virtual int fileMode(const std::string& path) = 0;
  // Gives the open file the permission bits `mode`; false on error.
  virtual bool setFileMode(FileHandle handle, int mode) = 0;
  // Maps the whole open file read-only; nullptr when the file system cannot
  // map files (the default: file systems in memory) or the mapping fails
  // (an empty file, one that is not a regular file, errno set). Leaves the
  // file pointer alone.
  virtual std::unique_ptr<FileBytes> mapWhole(FileHandle handle);
};

// The POSIX file system (open(2), read(2), ...). Not final: test fakes derive
// from it and override the calls they want to disturb.
class PosixFileSystem : public FileSystem {
 public:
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
  std::unique_ptr<FileBytes> mapWhole(FileHandle handle) override;
};

// The installed file system (the POSIX one unless a test installed another).
FileSystem& fileSystem();

// Writes all size bytes to handle through the installed file system, going
// on after short writes. Returns the number of bytes written: size when all
// were, fewer when a write failed (errno tells why; ENOSPC for a write that
// took nothing).
std::size_t writeFully(FileHandle handle, const void* bytes, std::size_t size);

// Reads up to size bytes from handle through the installed file system,
// going on after short reads, until size bytes are read, the file ends or a
// read fails. Returns the number of bytes read; `failed` tells whether a read
// failed (the bytes read before it are kept).
std::size_t readFully(FileHandle handle, void* bytes, std::size_t size, bool& failed);

// The whole of the open file through the installed file system: its
// mapping when the file system can map it (mapWhole), else a copy read with
// plain reads from its start (seek to 0, then reads until the end). nullptr
// when the file is longer than maxBytes or a call fails (errno tells why).
// The file pointer is left anywhere.
std::unique_ptr<FileBytes> loadWholeFile(FileHandle handle, std::size_t maxBytes);

// The step of syncFolder that failed.
enum class FolderSyncStep {
  none,   // nothing failed
  open,   // the folder could not be opened for reading
  sync,   // its entries could not be written through to the disk
  close,  // it could not be closed after its sync
};

// What syncFolder came to: true when every step succeeded; otherwise the
// step that failed and its errno.
class [[nodiscard]] FolderSyncResult {
 public:
  static FolderSyncResult success() { return FolderSyncResult(FolderSyncStep::none, 0); }
  static FolderSyncResult failure(FolderSyncStep step, int error) { return FolderSyncResult(step, error); }
  explicit operator bool() const { return step_ == FolderSyncStep::none; }
  FolderSyncStep step() const { return step_; }
  // The errno of the failed step (EIO when the system gave none); 0 after
  // success.
  int error() const { return error_; }

 private:
  FolderSyncResult(FolderSyncStep step, int error) : step_(step), error_(error) {}
  FolderSyncStep step_;
  int error_;
};

// Has the system write the entries of the folder at path (the names made,
// renamed or deleted in it) through to the disk, so that a file created or
// renamed there is found under its name after a power cut: opens the folder
// for reading, syncs and closes it, each through the installed file system.
// On failure the result names the step and its errno, which is also left in
// errno (EIO when the system gave none); the folder is closed whatever
// failed after its open.
FolderSyncResult syncFolder(const std::string& path);

// An open handle of the installed file system, closed when it goes out of
// scope unless close() was called first (whose result is the close's).
class OpenFile {
 public:
  explicit OpenFile(FileHandle handle) : handle_(handle) {}
  ~OpenFile() {
    if (handle_ != kNoFile) (void)fileSystem().close(handle_);  // whoever needs the result calls close()
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  FileHandle get() const { return handle_; }
  bool close() {
    const FileHandle handle = handle_;
    handle_ = kNoFile;
    return fileSystem().close(handle);
  }

 private:
  FileHandle handle_;
};

// Installs fs (not owned; it must outlive its use); nullptr restores POSIX.
void setFileSystem(FileSystem* fs);

// Installs a file system for the lifetime of the object, then restores the
// one that was installed before.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& fs);
  ~ScopedFileSystem();
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

}  // namespace tolvar
