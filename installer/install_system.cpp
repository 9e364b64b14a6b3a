// The installer's operating-system calls on POSIX.
#include "installer/install_system.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tolvar::installer {

namespace {

constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kNewFolderMode = 0755;

// The folder above `path` ("/a/b/" -> "/a", "a" -> ".").
std::string parentOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// While it lives, Ctrl-C and Ctrl-\ typed at the terminal go to the program
// that runs in the foreground, not to the installer waiting for it (as
// system(3) does it).
class IgnoredInterrupts {
 public:
  IgnoredInterrupts() {
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInterrupt_);
    sigaction(SIGQUIT, &ignore, &oldQuit_);
  }
  ~IgnoredInterrupts() {
    sigaction(SIGINT, &oldInterrupt_, nullptr);
    sigaction(SIGQUIT, &oldQuit_, nullptr);
  }
  IgnoredInterrupts(const IgnoredInterrupts&) = delete;
  IgnoredInterrupts& operator=(const IgnoredInterrupts&) = delete;

 private:
  struct sigaction oldInterrupt_;
  struct sigaction oldQuit_;
};

}  // namespace

std::optional<std::uint64_t> InstallerSystem::freeSpace(const std::string& folder) {
  std::string path = folder.empty() ? std::string(".") : folder;
  for (;;) {
    struct statvfs info;
    if (::statvfs(path.c_str(), &info) == 0) {
      // 64 bits: today's file systems have more than 4 GiB free.
      return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
    }
    if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
    const std::string parent = parentOf(path);
    if (parent == path) return std::nullopt;
    path = parent;
  }
}

bool InstallerSystem::makeFolder(const std::string& folder) {
  return ::mkdir(folder.c_str(), kNewFolderMode) == 0;
}

bool InstallerSystem::changeFolder(const std::string& folder) { return ::chdir(folder.c_str()) == 0; }

int InstallerSystem::openRead(const std::string& path) {
  int file;
  do {
    file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (file < 0 && errno == EINTR);
  if (file < 0) return kNoFile;
  // A folder opens for reading but cannot be read as a file.
  struct stat info;
  if (::fstat(file, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(file);
    return kNoFile;
  }
  return file;
}

int InstallerSystem::createFile(const std::string& path) {
  int file;
  do {
    file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
  } while (file < 0 && errno == EINTR);
  return file < 0 ? kNoFile : file;
}

ssize_t InstallerSystem::readFile(int file, void* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(file, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t InstallerSystem::writeFile(int file, const void* buffer, std::size_t size) {
  // The whole block or an error: a write cut short by a signal goes on.
  const char* bytes = static_cast<const char*>(buffer);
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(file, bytes + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return written > 0 ? static_cast<ssize_t>(written) : -1;
    written += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(written);
}

bool InstallerSystem::closeFile(int file) { return ::close(file) == 0; }

bool InstallerSystem::setRunBit(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  const mode_t mode = info.st_mode & 07777;
  // Run bits where there are read bits: u+x, and g+x / o+x where readable.
  const mode_t run = ((mode & S_IRUSR) ? S_IXUSR : 0) | ((mode & S_IRGRP) ? S_IXGRP : 0) |
                     ((mode & S_IROTH) ? S_IXOTH : 0) | S_IXUSR;
  if ((mode & run) == run) return true;
  return ::chmod(path.c_str(), mode | run) == 0;
}

bool InstallerSystem::removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool InstallerSystem::sameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

RunResult InstallerSystem::runProgram(const std::string& path, const std::vector<std::string>& arguments) {
  RunResult result;
  std::vector<std::string> words;
  words.push_back(path);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The program starts with the signals as a program normally finds them:
  // none held back, and the default action for those the installer ignores.
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    result.error = "out of memory";
    return result;
  }
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGWINCH})
    sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  const IgnoredInterrupts ignored;
  pid_t child = 0;
  const int error = posix_spawn(&child, path.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    result.error = std::strerror(error);
    return result;
  }
  result.started = true;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return result;
}

}  // namespace tolvar::installer
