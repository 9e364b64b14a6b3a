// The POSIX file system and the slot that holds the installed one.
#include "core/os_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tolvar {

namespace {

PosixFileSystem posixFileSystem;
FileSystem* installed = &posixFileSystem;

}  // namespace

FileHandle PosixFileSystem::open(const std::string& path, unsigned flags) {
  int mode = 0;
  bool reads = flags & kOpenRead;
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
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
    errno = 0;
  }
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
      failed = n < 0;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void setFileSystem(FileSystem* fs) { installed = fs ? fs : &posixFileSystem; }

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(installed) { installed = &fs; }

ScopedFileSystem::~ScopedFileSystem() { installed = previous_; }

}  // namespace tolvar
