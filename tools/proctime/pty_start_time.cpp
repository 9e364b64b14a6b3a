// proctime-pty: times how long full-screen programs take from their start to
// their first complete screen, each on a pseudo-terminal of its own, for the
// start-up benchmark (tools/bench-start.sh).
//
//   proctime-pty [-n RUNS] [-q QUIET_MS] [-r ROWS] [-c COLUMNS] COMMAND [:: COMMAND]...
//   COMMAND: [-m MARKER] [-k KEYS] [-o SAVE] PROGRAM [ARG]...
//
// A run opens a new pseudo-terminal of ROWS x COLUMNS (default 25 x 80),
// starts the program in a session of its own with the terminal as its
// controlling terminal and as its standard input, output and error (TERM as
// in the environment), and reads what it writes. The time is taken from just
// before the spawn (monotonic clock) to whichever comes first:
//   - the last byte before the output has been quiet for QUIET_MS
//     milliseconds (default 100), once MARKER has appeared in it (without
//     -m: once anything has): the first screen is complete and the program
//     waits for a key. KEYS (default Esc q, Alt-Q; the C escapes \e, \n, \r,
//     \t and a doubled backslash are understood) are then typed to end it;
//   - the moment the program ends (the time of a program that shows
//     nothing, such as proctime-empty); for a program given a MARKER that it
//     has not shown, this is an error.
// Then the run waits for the program's end (at most kEndLimitMs, else it is
// killed and the run counts as failed).
//
// Each command first runs once untimed (what it wrote before the quiet
// period is saved in SAVE when -o is given); then RUNS rounds follow, each
// running every command once in the order given, so that a drift of the
// machine touches all of them alike.
//
// Prints one line per command, in the order given:
//   median=<ms> min=<ms> max=<ms> runs=<n> bytes=<bytes of the untimed run's first screen>
// Exit status 0; 2 for a usage error or a run that failed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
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
constexpr int kDefaultQuietMs = 100;
constexpr int kDefaultRows = 25;
constexpr int kDefaultColumns = 80;
constexpr int kExitError = 2;
// The longest a run may take to show its screen or to end after its keys.
constexpr int kScreenLimitMs = 10000;
constexpr int kEndLimitMs = 5000;
constexpr std::size_t kReadChunk = 1 << 16;
constexpr std::size_t kPtyNameLength = 128;
constexpr const char* kSeparator = "::";
constexpr std::string_view kDefaultKeys = "\x1bq";

struct Command {
  std::string program;            // the resolved path
  std::vector<std::string> args;  // argv[0] first
  std::string marker;             // "" : any output counts
  std::string keys{kDefaultKeys};
  std::string save;  // "" : output not kept
  std::size_t screenBytes = 0;
  std::vector<double> times;
};

struct Settings {
  int runs = kDefaultRuns;
  int quietMs = kDefaultQuietMs;
  int rows = kDefaultRows;
  int columns = kDefaultColumns;
};

constexpr const char* kUsage =
    "usage: proctime-pty [-n RUNS] [-q QUIET_MS] [-r ROWS] [-c COLUMNS] COMMAND [:: COMMAND]...\n"
    "  COMMAND: [-m MARKER] [-k KEYS] [-o SAVE] PROGRAM [ARG]...\n"
    "  times each program on a pseudo-terminal from its start to the last byte before\n"
    "  QUIET_MS of quiet after MARKER (or to its end), and prints median=, min=, max=\n"
    "  (milliseconds), runs= and bytes= per command\n";

void usage() { std::fputs(kUsage, stderr); }

double millisecondsBetween(const timespec& from, const timespec& to) {
  return double(to.tv_sec - from.tv_sec) * 1e3 + double(to.tv_nsec - from.tv_nsec) / 1e6;
}

timespec now() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

// The keys with the C escapes \e, \n, \r, \t and \\ turned into their bytes.
std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[++i]) {
      case 'e':
        out += '\x1b';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      default:
        out += text[i];
        break;
    }
  }
  return out;
}

// The master side of a new pseudo-terminal of the given size, and the name
// of its other side; a negative descriptor when none could be had.
int openTerminal(const Settings& settings, std::string& slaveName) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return -1;
  char name[kPtyNameLength];
  winsize size{};
  size.ws_row = static_cast<unsigned short>(settings.rows);
  size.ws_col = static_cast<unsigned short>(settings.columns);
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0 ||
      ::ioctl(master, TIOCSWINSZ, &size) != 0) {
    ::close(master);
    return -1;
  }
  slaveName = name;
  return master;
}

// Writes all of bytes to fd; false when it cannot.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads what is there into out without waiting; false when nothing was.
bool readSome(int master, std::vector<char>& buffer, std::string& out) {
  for (;;) {
    ssize_t n = ::read(master, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out.append(buffer.data(), static_cast<std::size_t>(n));
    return true;
  }
}

// Waits for the program's end (its pidfd readable), draining the terminal
// meanwhile; kills it when it takes longer than kEndLimitMs. True when it
// ended by itself.
bool awaitEnd(pid_t pid, int process, int master, std::vector<char>& buffer) {
  const timespec start = now();
  std::string ignored;
  bool ended = false;
  while (!ended) {
    const int left = kEndLimitMs - static_cast<int>(millisecondsBetween(start, now()));
    if (left <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fds[2] = {{process, POLLIN, 0}, {master, POLLIN, 0}};
    if (::poll(fds, 2, left) < 0 && errno != EINTR) {
      ::kill(pid, SIGKILL);
      break;
    }
    ended = (fds[0].revents & POLLIN) != 0;
    if (fds[1].revents & POLLIN) {
      (void)readSome(master, buffer, ignored);  // what the program writes on its way out
      ignored.clear();
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ended;
}

// One run of the command. Returns its time in milliseconds, or a negative
// number when it failed (reported on stderr); the untimed run saves its first
// screen's bytes.
double runOnce(Command& c, const Settings& settings, char** environment, std::vector<char>& buffer,
               bool untimed) {
  std::string slaveName;
  const Descriptor master(openTerminal(settings, slaveName));
  if (master.get() < 0) {
    std::perror("proctime-pty: pseudo-terminal");
    return -1;
  }
  // Held open here as well, so that the terminal does not hang up before the
  // program has opened it or after it has closed it: the end of the program
  // is seen on its pidfd.
  const Descriptor slave(::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (slave.get() < 0 || ::fcntl(master.get(), F_SETFL, O_NONBLOCK) != 0) {
    std::perror("proctime-pty: pseudo-terminal");
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opened in the new session, the terminal becomes its controlling one.
  posix_spawn_file_actions_addopen(&actions, 0, slaveName.c_str(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  // A session of its own, and the default action for SIGXFSZ, which
  // proctime-pty ignores.
  SpawnAttributes attributes(POSIX_SPAWN_SETSID);
  std::vector<char*> argv;
  for (std::string& a : c.args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string output;
  const timespec start = now();
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, c.program.c_str(), &actions, attributes.get(), argv.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "proctime-pty: cannot start %s: %s\n", c.program.c_str(), std::strerror(spawned));
    return -1;
  }
  const Descriptor process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (process.get() < 0) {
    std::perror("proctime-pty: pidfd_open");
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  timespec lastByte = start;
  bool seen = false;  // the marker (or, without one, any output)
  double elapsed = -1;
  bool ended = false;
  for (;;) {
    if (millisecondsBetween(start, now()) > kScreenLimitMs) {
      std::fprintf(stderr, "proctime-pty: %s showed no complete screen within %d ms\n", c.program.c_str(),
                   kScreenLimitMs);
      break;
    }
    int wait =
        seen ? settings.quietMs - static_cast<int>(millisecondsBetween(lastByte, now())) : kDefaultQuietMs;
    if (wait < 0) wait = 0;
    pollfd fds[2] = {{master.get(), POLLIN, 0}, {process.get(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      std::perror("proctime-pty: poll");
      break;
    }
    if (ready == 0) {
      if (seen) {
        elapsed = millisecondsBetween(start, lastByte);
        break;
      }
      continue;
    }
    if (fds[0].revents & POLLIN) {
      const std::size_t before = output.size();
      while (readSome(master.get(), buffer, output)) {
      }
      lastByte = now();
      if (!seen) {
        // The marker may straddle two reads: look from a little before this one.
        const std::size_t from = before >= c.marker.size() ? before - c.marker.size() : 0;
        seen = c.marker.empty() || output.find(c.marker, from) != std::string::npos;
      }
      continue;  // what the program wrote before it ended is read first
    }
    if (fds[1].revents & POLLIN) {
      ended = true;
      if (!c.marker.empty()) {
        std::fprintf(stderr, "proctime-pty: %s ended without showing \"%s\"\n", c.program.c_str(),
                     c.marker.c_str());
      } else {
        elapsed = millisecondsBetween(start, now());
      }
      break;
    }
  }
  if (untimed) c.screenBytes = output.size();
  if (untimed && !c.save.empty()) {
    std::FILE* f = std::fopen(c.save.c_str(), "wb");
    int error = f == nullptr ? errno : 0;
    if (f != nullptr && std::fwrite(output.data(), 1, output.size(), f) != output.size()) error = errno;
    if (f != nullptr && std::fclose(f) != 0 && error == 0) error = errno;
    if (error != 0) {
      std::fprintf(stderr, "proctime-pty: cannot write %s: %s\n", c.save.c_str(), std::strerror(error));
      elapsed = -1;
    }
  }
  if (!ended && !writeAll(master.get(), c.keys)) elapsed = -1;
  if (!awaitEnd(pid, process.get(), master.get(), buffer)) {
    std::fprintf(stderr, "proctime-pty: %s did not end after its keys\n", c.program.c_str());
    elapsed = -1;
  }
  return elapsed;
}

// Reads a number option; false when it is not a positive number.
bool positive(const char* text, int& value) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < 1 || n > 1000000) return false;
  value = static_cast<int>(n);
  return true;
}

// Splits the command line into settings and commands; false on a usage error.
bool parse(int argc, char** argv, Settings& settings, std::vector<Command>& commands) {
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-' && std::strlen(argv[i]) == 2 && std::strchr("nqrc", argv[i][1]);
       i += 2) {
    int& target = argv[i][1] == 'n'   ? settings.runs
                  : argv[i][1] == 'q' ? settings.quietMs
                  : argv[i][1] == 'r' ? settings.rows
                                      : settings.columns;
    if (!positive(argv[i + 1], target)) return false;
  }
  while (i < argc) {
    Command c;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
      if (std::strcmp(argv[i], "-m") == 0) {
        c.marker = argv[i + 1];
      } else if (std::strcmp(argv[i], "-k") == 0) {
        c.keys = unescape(argv[i + 1]);
      } else if (std::strcmp(argv[i], "-o") == 0) {
        c.save = argv[i + 1];
      } else {
        return false;
      }
    }
    for (; i < argc && std::strcmp(argv[i], kSeparator) != 0; ++i) c.args.emplace_back(argv[i]);
    if (i < argc) ++i;  // the separator
    if (c.args.empty()) return false;
    c.program = timer::resolveProgram(c.args[0], "proctime-pty");
    if (c.program.empty()) return false;
    commands.push_back(std::move(c));
  }
  return !commands.empty();
}

}  // namespace

int runPtyTime(int argc, char** argv) {
  if (const auto answered = answerFirstArgument(argc, argv, "proctime-pty", kUsage)) return *answered;
  Settings settings;
  std::vector<Command> commands;
  if (!parse(argc, argv, settings, commands)) {
    usage();
    return kExitError;
  }
  // The programs see the terminal's size through the terminal alone.
  std::vector<char*> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "LINES=", 6) != 0 && std::strncmp(*e, "COLUMNS=", 8) != 0) environment.push_back(*e);
  }
  environment.push_back(nullptr);
  std::vector<char> buffer(kReadChunk);
  // The untimed run: caches warm, the first screen saved.
  for (Command& c : commands) {
    if (runOnce(c, settings, environment.data(), buffer, true) < 0) return kExitError;
    c.times.reserve(static_cast<std::size_t>(settings.runs));
  }
  for (int round = 0; round < settings.runs; ++round) {
    for (Command& c : commands) {
      const double t = runOnce(c, settings, environment.data(), buffer, false);
      if (t < 0) return kExitError;
      c.times.push_back(t);
    }
  }
  for (const Command& c : commands) {
    std::printf("median=%.4f min=%.4f max=%.4f runs=%zu bytes=%zu\n", timer::median(c.times),
                *std::min_element(c.times.begin(), c.times.end()),
                *std::max_element(c.times.begin(), c.times.end()), c.times.size(), c.screenBytes);
  }
  return 0;
}

}  // namespace tolvar

int main(int argc, char** argv) {
  tolvar::ignoreFileSizeSignal();
  return tolvar::runPtyTime(argc, argv);
}
