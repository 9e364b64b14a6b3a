// proctime: times whole processes with as little overhead of its own as it
// can, for comparing command-line programs whose runs take a few
// milliseconds.
//
//   proctime [-n RUNS] COMMAND [:: COMMAND]...
//   COMMAND: [-i INPUT] [-o SAVE] PROGRAM [ARG]...
//
// Each command first runs once untimed (its standard output is saved in SAVE
// when -o is given, so that a caller can read its results); then RUNS rounds
// follow, and each round runs every command once, in the order given, so
// that a slow drift of the machine touches all of them alike. A run is
// posix_spawn (a vfork-style clone in glibc) of the program, standard input
// from INPUT (else /dev/null), standard output into a pipe that proctime
// drains, standard error to /dev/null, then the wait for the exit; the time
// is taken from just before the spawn to just after the wait (monotonic
// clock). A PROGRAM without a slash is looked up in PATH before the timing.
//
// Prints one line per command, in the order given:
//   median=<ms> min=<ms> max=<ms> runs=<n> status=<exit status of the untimed run>
// Exit status 0; 2 for a usage error, a program that could not be started
// or was killed by a signal, or a SAVE that could not be written.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/descriptor.h"
#include "core/file_size_limit.h"
#include "core/program_info.h"
#include "tools/proctime/timer_support.h"

extern char** environ;

namespace tolvar {

namespace {

constexpr int kDefaultRuns = 100;
constexpr int kExitError = 2;
constexpr std::size_t kDrainBuffer = 1 << 16;
constexpr const char* kSeparator = "::";

struct Command {
  std::string program;            // the resolved path
  std::vector<std::string> args;  // argv[0] first
  std::string input;              // "" : /dev/null
  std::string save;               // "" : output not kept
  int inputFd = -1;
  int status = 0;
  std::vector<double> times;
};

constexpr const char* kUsage =
    "usage: proctime [-n RUNS] COMMAND [:: COMMAND]...\n"
    "  COMMAND: [-i INPUT] [-o SAVE] PROGRAM [ARG]...\n"
    "  runs every command once untimed, then RUNS rounds of one timed run each,\n"
    "  and prints median=, min=, max= (milliseconds), runs= and status= per command\n";

void usage() { std::fputs(kUsage, stderr); }

double millisecondsSince(const timespec& start) {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec - start.tv_sec) * 1e3 + double(now.tv_nsec - start.tv_nsec) / 1e6;
}

// One run of the command; its output goes to saveFd when that is open
// (saveError gets the error of a write that failed, after which the rest is
// only drained). Returns the time in milliseconds, or a negative number if
// the program could not be started; status gets the wait status.
double runOnce(Command& c, int nullFd, int saveFd, std::vector<char>& drain, int& status, int& saveError) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  int inputFd = c.inputFd >= 0 ? c.inputFd : nullFd;
  if (c.inputFd >= 0) ::lseek(c.inputFd, 0, SEEK_SET);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, nullFd, 2);
  // The program starts with the default action for SIGXFSZ, which proctime
  // ignores.
  SpawnAttributes attributes;
  std::vector<char*> argv;
  for (std::string& a : c.args) argv.push_back(a.data());
  argv.push_back(nullptr);

  timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, c.program.c_str(), &actions, attributes.get(), argv.data(), environ);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  for (;;) {
    ssize_t n = ::read(pipeFds[0], drain.data(), drain.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t done = 0; saveFd >= 0 && done < n;) {
      const ssize_t w = ::write(saveFd, drain.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        saveError = w < 0 ? errno : EIO;
        saveFd = -1;
        break;
      }
      done += w;
    }
  }
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  double elapsed = millisecondsSince(start);
  ::close(pipeFds[0]);
  posix_spawn_file_actions_destroy(&actions);
  return elapsed;
}

// Splits the command line into commands; false on a usage error.
bool parse(int argc, char** argv, int& runs, std::vector<Command>& commands) {
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "-n") == 0) {
    runs = std::atoi(argv[i + 1]);
    if (runs < 1) return false;
    i += 2;
  }
  while (i < argc) {
    Command c;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
      if (std::strcmp(argv[i], "-i") == 0) {
        c.input = argv[i + 1];
      } else if (std::strcmp(argv[i], "-o") == 0) {
        c.save = argv[i + 1];
      } else {
        return false;
      }
    }
    for (; i < argc && std::strcmp(argv[i], kSeparator) != 0; ++i) c.args.emplace_back(argv[i]);
    if (i < argc) ++i;  // the separator
    if (c.args.empty()) return false;
    c.program = timer::resolveProgram(c.args[0], "proctime");
    if (c.program.empty()) return false;
    commands.push_back(std::move(c));
  }
  return !commands.empty();
}

}  // namespace

int runProctime(int argc, char** argv) {
  // Only as the first argument: a command's own arguments are its own.
  if (const auto answered = answerFirstArgument(argc, argv, "proctime", kUsage)) return *answered;
  int runs = kDefaultRuns;
  std::vector<Command> commands;
  if (!parse(argc, argv, runs, commands)) {
    usage();
    return kExitError;
  }
  int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nullFd < 0) {
    std::perror("proctime: /dev/null");
    return kExitError;
  }
  for (Command& c : commands) {
    if (c.input.empty()) continue;
    c.inputFd = ::open(c.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (c.inputFd < 0) {
      std::fprintf(stderr, "proctime: cannot open %s: %s\n", c.input.c_str(), std::strerror(errno));
      return kExitError;
    }
  }
  std::vector<char> drain(kDrainBuffer);
  // The untimed run: caches warm, output saved, exit status kept.
  for (Command& c : commands) {
    int saveFd = -1;
    if (!c.save.empty()) {
      saveFd = ::open(c.save.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (saveFd < 0) {
        std::fprintf(stderr, "proctime: cannot write %s: %s\n", c.save.c_str(), std::strerror(errno));
        return kExitError;
      }
    }
    int status = 0;
    int saveError = 0;
    double t = runOnce(c, nullFd, saveFd, drain, status, saveError);
    if (saveFd >= 0 && ::close(saveFd) != 0 && saveError == 0) saveError = errno;
    if (t < 0 || !WIFEXITED(status)) {
      std::fprintf(stderr, "proctime: %s could not be started or was killed\n", c.program.c_str());
      return kExitError;
    }
    if (saveError != 0) {
      std::fprintf(stderr, "proctime: cannot write %s: %s\n", c.save.c_str(), std::strerror(saveError));
      return kExitError;
    }
    c.status = WEXITSTATUS(status);
    c.times.reserve(static_cast<std::size_t>(runs));
  }
  for (int round = 0; round < runs; ++round) {
    for (Command& c : commands) {
      int status = 0;
      int saveError = 0;
      double t = runOnce(c, nullFd, -1, drain, status, saveError);
      if (t < 0 || !WIFEXITED(status)) {
        std::fprintf(stderr, "proctime: %s could not be started or was killed\n", c.program.c_str());
        return kExitError;
      }
      c.times.push_back(t);
    }
  }
  for (const Command& c : commands) {
    std::printf("median=%.4f min=%.4f max=%.4f runs=%zu status=%d\n", timer::median(c.times),
                *std::min_element(c.times.begin(), c.times.end()),
                *std::max_element(c.times.begin(), c.times.end()), c.times.size(), c.status);
  }
  return 0;
}

}  // namespace tolvar

int main(int argc, char** argv) {
  tolvar::ignoreFileSizeSignal();
  return tolvar::runProctime(argc, argv);
}
