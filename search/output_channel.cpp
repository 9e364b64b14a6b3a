// File, printer and editor output channels.
#include "search/output_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "core/descriptor.h"
#include "core/notice.h"
#include "core/program_path.h"

extern char** environ;

namespace tolvar {

FileChannel::FileChannel(const std::string& path, std::size_t bufferSize)
    : diskFile_(true), bufferSize_(bufferSize) {
  buffer_.reserve(bufferSize_);
  handle_ = fileSystem().open(path, kOpenWrite | kOpenCreate | kOpenAppend);
  if (handle_ == kNoFile) fileError_ = errno != 0 ? errno : EIO;
}

FileChannel::FileChannel(Printer, StopPoll shouldStop, std::size_t bufferSize)
    : shouldStop_(std::move(shouldStop)), bufferSize_(bufferSize) {
  buffer_.reserve(bufferSize_);
  std::string program;
  for (const char* name : kPrintSpoolers) {
    program = findOnPath(name);
    spoolerName_ = name;
    if (!program.empty()) break;
  }
  if (program.empty()) {
    notice().message(kNoSpoolerMessage);
    return;
  }
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    notice().message(failureMessage("could not be started"));
    return;
  }
  // The spooler reads a stream socket as its standard input; writes to it
  // use MSG_NOSIGNAL, so a spooler that dies cannot kill this program with
  // SIGPIPE. It gets a process group of its own, so that a stop ends
  // whatever it started too, and the default action for the signals this
  // program may ignore.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  SpawnAttributes attributes(POSIX_SPAWN_SETPGROUP, {SIGPIPE});
  posix_spawnattr_setpgroup(attributes.get(), 0);
  char* argv[] = {program.data(), nullptr};
  pid_t child = -1;
  const int result = posix_spawn(&child, program.c_str(), &actions, attributes.get(), argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (result != 0) {
    close(ends[0]);
    notice().message(failureMessage("could not be started"));
    return;
  }
  spoolerSocket_ = ends[0];
  spooler_ = child;
}

FileChannel::~FileChannel() {
  // Reached without finish() (a return or exception past the caller's
  // finish): nothing is asked or reported any more, a spooler that takes
  // nothing more is not waited for, and one that has not ended within
  // kSpoolerTermGraceMs of the end of its input is ended.
  quiet_ = true;
  finish();
}

void FileChannel::finish() {
  // The buffer and the rest of the line go out if they can; a failure is
  // recorded for the report below and has nothing left to stop.
  buffer_.append(line_);
  line_.clear();
  (void)writeBuffer();
  // A close can be where the system reports a write it took earlier and
  // could not carry out (a full disk over the network, say).
  if (handle_ != kNoFile && !fileSystem().close(handle_) && fileError_ == 0)
    fileError_ = errno != 0 ? errno : EIO;
  handle_ = kNoFile;
  if (diskFile_ && fileError_ != 0 && !quiet_) {
    notice().message(kOutputFileFailedMessage + std::string(std::strerror(fileError_)));
  }
  diskFile_ = false;                               // reported once
  if (spoolerSocket_ >= 0) close(spoolerSocket_);  // the spooler sees the end of its input
  spoolerSocket_ = -1;
  if (spooler_ > 0) waitForSpooler();
  spooler_ = -1;
}

std::string FileChannel::failureMessage(std::string_view what) const {
  return "Printing failed: " + spoolerName_ + " " + std::string(what);
}

bool FileChannel::stopAsked() {
  if (!stopped_ && (quiet_ || (shouldStop_ && shouldStop_()))) stopped_ = true;
  return stopped_;
}

void FileChannel::waitForSpooler() {
  int status = 0;
  for (int waited = 0;; waited += kSpoolerPollMs) {
    if (quiet_ ? stopped_ || waited >= kSpoolerTermGraceMs : stopAsked()) {
      endSpooler(status);
      spooler_ = -1;
      return;  // stopped: nothing to report
    }
    const pid_t ended = waitpid(spooler_, &status, WNOHANG);
    if (ended == spooler_) break;
    if (ended < 0 && errno != EINTR) {
      spooler_ = -1;  // not our child any more: nothing to wait for
      return;
    }
    // A pause: whatever poll returns, the next waitpid tells.
    poll(nullptr, 0, kSpoolerPollMs);
  }
  spooler_ = -1;
  if (quiet_) return;
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    notice().message(failureMessage("exited with status " + std::to_string(WEXITSTATUS(status))));
  else if (WIFSIGNALED(status))
    notice().message(failureMessage("ended by signal " + std::to_string(WTERMSIG(status))));
}

void FileChannel::endSpooler(int& status) {
  // When the spooler has ended already its group is gone and kill fails;
  // the waitpid below then collects it.
  kill(-spooler_, SIGTERM);
  for (int waited = 0; waited < kSpoolerTermGraceMs; waited += kSpoolerPollMs) {
    const pid_t ended = waitpid(spooler_, &status, WNOHANG);
    if (ended == spooler_ || (ended < 0 && errno != EINTR)) return;
    poll(nullptr, 0, kSpoolerPollMs);
  }
  kill(-spooler_, SIGKILL);
  while (waitpid(spooler_, &status, 0) < 0 && errno == EINTR) {
  }
}

WriteResult FileChannel::writeBuffer() {
  if (buffer_.empty()) return writable() ? WriteResult::ok : WriteResult::failed;
  const WriteResult result = writeBytes(buffer_);
  buffer_.clear();
  return result;
}

WriteResult FileChannel::writeBytes(std::string_view bytes) {
  if (!writable()) return WriteResult::failed;
  const WriteResult result = handle_ != kNoFile ? writeFileBytes(bytes) : writeSpoolerBytes(bytes);
  if (result == WriteResult::failed) failed_ = true;
  return result;
}

WriteResult FileChannel::writeSpoolerBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    if (stopped_) return WriteResult::failed;
    const ssize_t written = send(spoolerSocket_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (stopAsked()) return WriteResult::failed;
      // Wait until the spooler takes more, or the pause is over;
      // either way the next send tells.
      pollfd ready{spoolerSocket_, POLLOUT, 0};
      poll(&ready, 1, kSpoolerPollMs);
      continue;
    }
    return WriteResult::failed;  // the spooler has gone
  }
  return WriteResult::ok;
}

WriteResult FileChannel::writeFileBytes(std::string_view bytes) {
  const std::size_t done = writeFully(handle_, bytes.data(), bytes.size());
  if (done == bytes.size()) return WriteResult::ok;
  if (fileError_ == 0) fileError_ = errno != 0 ? errno : EIO;
  // A write that stopped part way (a full disk, a file-size limit) keeps
  // the whole lines it wrote and cuts the rest off again, so the file ends
  // on the last whole line written. If that fails too there is nothing left
  // to try: the write has failed either way.
  const std::size_t lineEnd = bytes.substr(0, done).rfind('\n');
  const std::size_t cut = lineEnd == std::string_view::npos ? done : done - lineEnd - 1;
  FileSystem& fs = fileSystem();
  const std::int64_t length = cut > 0 ? fs.size(handle_) : -1;
  if (length >= static_cast<std::int64_t>(cut)) fs.truncate(handle_, length - static_cast<std::int64_t>(cut));
  return WriteResult::failed;
}

WriteResult FileChannel::writeText(std::string_view text) {
  if (static_cast<long>(column_) + static_cast<long>(text.size()) > kFileLineWidth) {
    if (newLine() == WriteResult::failed) return WriteResult::failed;
  }
  column_ += static_cast<int>(text.size());
  if (!writable()) return WriteResult::failed;
  line_.append(text);
  return WriteResult::ok;
}

WriteResult FileChannel::newLine() {
  column_ = 0;
  if (!writable()) return WriteResult::failed;
  line_.push_back('\n');
  // The buffer goes first when the line would make it overflow, and at
  // once when the line fills it (or is longer than it all by itself).
  if (!buffer_.empty() && buffer_.size() + line_.size() > bufferSize_ &&
      writeBuffer() == WriteResult::failed) {
    line_.clear();
    return WriteResult::failed;
  }
  buffer_.append(line_);
  line_.clear();
  return buffer_.size() >= bufferSize_ ? writeBuffer() : WriteResult::ok;
}

WriteResult FileChannel::flush() { return writeBuffer(); }

namespace {

WriteResult insertResult(bool inserted) { return inserted ? WriteResult::ok : WriteResult::failed; }

}  // namespace

WriteResult EditorChannel::writeText(std::string_view text) { return insertResult(editor_.insertText(text)); }

WriteResult EditorChannel::newLine() { return insertResult(editor_.insertText(kEditorParagraphEnd)); }

}  // namespace tolvar
