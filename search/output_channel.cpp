// File, printer and editor output channels.
#include "search/output_channel.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tolvar {

namespace {

// The full path of an executable named `name` in a folder of PATH, or "".
std::string findOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    std::string_view rest(path);
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        std::string candidate(folder.empty() ? std::string_view(".") : folder);
        candidate.append("/").append(name);
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

FileChannel::FileChannel(const std::string& path) {
    handle_ = fileSystem().open(path, kOpenWrite | kOpenCreate | kOpenAppend);
}

FileChannel::FileChannel(Printer) {
    std::string program;
    for (const char* name : kPrintSpoolers) {
        program = findOnPath(name);
        if (!program.empty()) break;
    }
    if (program.empty()) return;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    // The spooler reads a stream socket as its standard input; writes to it
    // use MSG_NOSIGNAL, so a spooler that dies cannot kill this program with SIGPIPE.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {program.data(), nullptr};
    pid_t child = -1;
    const int result = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (result != 0) {
        close(ends[0]);
        return;
    }
    spoolerSocket_ = ends[0];
    spooler_ = child;
}

FileChannel::~FileChannel() {
    if (!line_.empty()) writeBytes(line_);
    if (handle_ != kNoFile) fileSystem().close(handle_);
    if (spoolerSocket_ >= 0) close(spoolerSocket_);
    if (spooler_ > 0) {
        int status = 0;
        while (waitpid(spooler_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

WriteFailed FileChannel::writeBytes(std::string_view bytes) {
    if (handle_ != kNoFile) return writeFileBytes(bytes);
    while (!bytes.empty()) {
        long written = -1;
        if (spoolerSocket_ >= 0) {
            written = send(spoolerSocket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (written < 0 && errno == EINTR) continue;
        }
        if (written <= 0) return true;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return false;
}

WriteFailed FileChannel::writeFileBytes(std::string_view bytes) {
    FileSystem& fs = fileSystem();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long written = fs.write(handle_, bytes.data() + done, bytes.size() - done);
        if (written <= 0) {
            // A write that stopped part way (a full disk, a file-size limit)
            // is cut off again, so the file ends on the last whole line. If
            // that fails too there is nothing left to try: the write has
            // failed either way.
            const std::int64_t length = done > 0 ? fs.size(handle_) : -1;
            if (length >= static_cast<std::int64_t>(done))
                fs.truncate(handle_, length - static_cast<std::int64_t>(done));
            return true;
        }
        done += static_cast<std::size_t>(written);
    }
    return false;
}

WriteFailed FileChannel::writeText(std::string_view text) {
    if (static_cast<long>(column_) + static_cast<long>(text.size()) > kFileLineWidth) {
        if (newLine()) return true;
    }
    column_ += static_cast<int>(text.size());
    if (!hasHandle()) return true;
    line_.append(text);
    return false;
}

WriteFailed FileChannel::newLine() {
    column_ = 0;
    if (!hasHandle()) return true;
    line_.push_back('\n');
    const WriteFailed failed = writeBytes(line_);
    line_.clear();
    return failed;
}

WriteFailed EditorChannel::writeText(std::string_view text) { return !editor_.insertText(text); }

WriteFailed EditorChannel::newLine() { return !editor_.insertText(kEditorParagraphEnd); }

}  // namespace tolvar
