// The POSIX file system and the slot that holds the installed one.
#include "core/os_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tolvar {

namespace {

// Carries out file operations with POSIX calls and keeps one replaceable pointer to the file
// system in use. The free helpers fetch that pointer through fileSystem() whenever they run, so a
// substitute sees their calls as well. Single calls may transfer less than asked; writeFully and
// readFully loop over them, and loadWholeFile builds on readFully when no mapping can be had.
// Failures come back as return values, so errno has to be read before another call changes it.
PosixFileSystem posixFileSystem;
// Never null: setFileSystem turns a null pointer into the POSIX object, so fileSystem() can
// dereference it unchecked.
FileSystem* installed = &posixFileSystem;

// A file's bytes mapped with mmap, unmapped when the object ends.
class MappedFileBytes final : public FileBytes {
 public:
  MappedFileBytes(void* address, std::size_t size)
      : FileBytes(static_cast<const std::uint8_t*>(address), size), address_(address) {}
  ~MappedFileBytes() override { ::munmap(address_, size()); }
  bool copied() const override { return false; }

 private:
  void* address_;
};

// A file's bytes read into memory.
class CopiedFileBytes final : public FileBytes {
 public:
  // The base class is initialised before bytes_, so bytes.get() is taken while the parameter still
  // owns the block; the move afterwards leaves the address unchanged.
  explicit CopiedFileBytes(std::unique_ptr<std::uint8_t[]> bytes, std::size_t size)
      : FileBytes(bytes.get(), size), bytes_(std::move(bytes)) {}
  bool copied() const override { return true; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
};

}  // namespace

std::unique_ptr<FileBytes> FileSystem::mapWhole(FileHandle) { return nullptr; }

std::unique_ptr<FileBytes> PosixFileSystem::mapWhole(FileHandle handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return nullptr;
  // mmap rejects a length of 0, so an empty file is turned away here and loadWholeFile reads it as
  // a copy of size 0. errno is set by hand because fstat succeeded.
  if (!S_ISREG(st.st_mode) || st.st_size <= 0) {
    errno = EINVAL;
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, handle, 0);
  if (address == MAP_FAILED) return nullptr;
  return std::make_unique<MappedFileBytes>(address, size);
}

std::unique_ptr<FileBytes> loadWholeFile(FileHandle handle, std::size_t maxBytes) {
  FileSystem& fs = fileSystem();
  const std::int64_t size = fs.size(handle);
  if (size < 0) return nullptr;
  // Checked before anything is mapped or allocated. With maxBytes 100, a file of 100 bytes passes
  // and one of 101 fails with EFBIG.
  if (static_cast<std::uint64_t>(size) > maxBytes) {
    errno = EFBIG;
    return nullptr;
  }
  // A null mapping is not a failure here, whatever its cause: control falls through to the plain
  // reads below.
  if (std::unique_ptr<FileBytes> mapped = fs.mapWhole(handle)) {
    // The size again: the mapping is of the file as it is now.
    if (mapped->size() <= maxBytes) return mapped;
    errno = EFBIG;
    return nullptr;
  }
  if (fs.seek(handle, 0, SeekOrigin::begin) != 0) return nullptr;
  const auto wanted = static_cast<std::size_t>(size);
  auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(wanted == 0 ? 1 : wanted);
  bool failed = false;
  // A file that got shorter since its size was taken is taken as it is now.
  const std::size_t got = readFully(handle, bytes.get(), wanted, failed);
  if (failed) return nullptr;
  // The size is what was read, not what was wanted: a file cut from 100 to 60 bytes gives 60, and
  // bytes added beyond the first 100 are left out.
  return std::make_unique<CopiedFileBytes>(std::move(bytes), got);
}

FileHandle PosixFileSystem::open(const std::string& path, unsigned flags) {
  int mode = 0;
  bool reads = flags & kOpenRead;
  // Appending counts as writing even without kOpenWrite. For example, kOpenWrite | kOpenCreate |
  // kOpenExclusive (38) becomes O_WRONLY | O_CREAT | O_EXCL.
  bool writes = flags & (kOpenWrite | kOpenAppend);
  if (reads && writes) {
    mode = O_RDWR;
  } else if (writes) {
    mode = O_WRONLY;
  } else {
    mode = O_RDONLY;
  }
  if (flags & kOpenCreate) mode |= O_CREAT;
  if (flags & kOpenTruncate) mode |= O_TRUNC;
  if (flags & kOpenAppend) mode |= O_APPEND;
  if (flags & kOpenExclusive) mode |= O_EXCL;
  if (flags & kOpenNoFollow) mode |= O_NOFOLLOW;
  // Keeps the descriptor from staying open in a program started with exec.
  mode |= O_CLOEXEC;
  int fd;
  do {
    fd = ::open(path.c_str(), mode, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? kNoFile : fd;
}

long PosixFileSystem::read(FileHandle handle, void* destination, std::size_t count) {
  ssize_t n;
  do {
    // EINTR means the signal came before any byte was read, so repeating the call loses nothing.
    n = ::read(handle, destination, count);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

long PosixFileSystem::write(FileHandle handle, const void* source, std::size_t count) {
  ssize_t n;
  do {
    n = ::write(handle, source, count);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

std::int64_t PosixFileSystem::seek(FileHandle handle, std::int64_t offset, SeekOrigin origin) {
  int whence = origin == SeekOrigin::begin ? SEEK_SET : origin == SeekOrigin::current ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(handle, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<std::int64_t>(r);
}

std::int64_t PosixFileSystem::size(FileHandle handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool PosixFileSystem::lock(FileHandle handle, LockKind kind) {
  int operation = kind == LockKind::shared ? LOCK_SH : kind == LockKind::exclusive ? LOCK_EX : LOCK_UN;
  int r;
  do {
    // LOCK_NB makes a conflicting lock fail at once with EWOULDBLOCK, which ends the loop; only
    // EINTR repeats it.
    r = ::flock(handle, operation | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

bool PosixFileSystem::truncate(FileHandle handle, std::int64_t length) {
  if (length < 0) return false;
  int r;
  do {
    r = ::ftruncate(handle, static_cast<off_t>(length));
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

// Not repeated on EINTR, unlike the calls above: the descriptor may already be released, and its
// number reused by another open.
bool PosixFileSystem::close(FileHandle handle) { return ::close(handle) == 0; }

bool PosixFileSystem::remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool PosixFileSystem::rename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixFileSystem::sync(FileHandle handle) {
  int r;
  do {
    r = ::fsync(handle);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

int PosixFileSystem::fileMode(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  // The mask drops the file-type bits: 0100644 becomes 0644.
  return static_cast<int>(st.st_mode & 07777);
}

bool PosixFileSystem::setFileMode(FileHandle handle, int mode) {
  return ::fchmod(handle, static_cast<mode_t>(mode)) == 0;
}

bool PosixFileSystem::makeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

bool PosixFileSystem::removeFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool PosixFileSystem::listFolder(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return false;
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // is cleared before every call.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
    errno = 0;
  }
  // Saved before closedir, which may change errno.
  const int readError = errno;
  ::closedir(dir);
  if (readError != 0) {
    names.clear();
    errno = readError;
    return false;
  }
  return true;
}

FileSystem& fileSystem() { return *installed; }

std::size_t writeFully(FileHandle handle, const void* bytes, std::size_t size) {
  const auto* from = static_cast<const unsigned char*>(bytes);
  std::size_t done = 0;
  while (done < size) {
    const long n = fileSystem().write(handle, from + done, size - done);
    if (n <= 0) {
      // A write that takes nothing would otherwise repeat forever; it ends the loop as a full
      // disk.
      if (n == 0) errno = ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t readFully(FileHandle handle, void* bytes, std::size_t size, bool& failed) {
  auto* to = static_cast<unsigned char*>(bytes);
  std::size_t done = 0;
  failed = false;
  while (done < size) {
    const long n = fileSystem().read(handle, to + done, size - done);
    if (n <= 0) {
      // A short count with failed false means the file ended.
      failed = n < 0;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

FolderSyncResult syncFolder(const std::string& path) {
  FileSystem& fs = fileSystem();
  // The errno of the step that failed, left in errno for the caller.
  auto failure = [](FolderSyncStep step) {
    const int error = errno != 0 ? errno : EIO;
    errno = error;
    return FolderSyncResult::failure(step, error);
  };
  // Cleared before each step so that an old errno is not blamed on it; if the step sets none,
  // failure() reports EIO.
  errno = 0;
  const FileHandle handle = fs.open(path, kOpenRead);
  if (handle == kNoFile) return failure(FolderSyncStep::open);
  errno = 0;
  if (!fs.sync(handle)) {
    const FolderSyncResult failed = failure(FolderSyncStep::sync);
    (void)fs.close(handle);  // the sync's failure is the one reported
    // The close may have overwritten errno, so the sync's error is put back.
    errno = failed.error();
    return failed;
  }
  errno = 0;
  if (!fs.close(handle)) return failure(FolderSyncStep::close);
  return FolderSyncResult::success();
}

void setFileSystem(FileSystem* fs) { installed = fs ? fs : &posixFileSystem; }

// previous_ is saved before installed changes, so nested objects restore correctly when destroyed
// in reverse order.
ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(installed) { installed = &fs; }

ScopedFileSystem::~ScopedFileSystem() { installed = previous_; }

}  // namespace tolvar
