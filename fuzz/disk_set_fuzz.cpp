// Fuzzes what the installer reads from its disk set (installer/
// install_procedure.h): the whole installation is run over a system in
// memory whose drive holds one of up to four disks. The input says how many
// disks there are, on which of them each of the set's fourteen files lies
// (or on none, or on two) and how long it is, how reads, writes and closes
// behave (reads cut short, a read, write or close that fails, a program that
// cannot start), how much space is free, what is typed at the two path
// prompts, and then the keys pressed at the disk prompts: a digit puts that
// disk in the drive as it is pressed. However it ends, every file the
// installer opened must be closed and its message must say whether it
// failed; an installation that succeeded must have copied each file of the
// first disk as it was read, joined bible.exe from the three parts it read,
// in order, and run the set's programs in order, the viewer on the manual.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "installer/install_dialogs.h"
#include "installer/install_procedure.h"
#include "ui/screen.h"

using namespace tolvar;
using namespace tolvar::installer;

namespace {

constexpr char kDrive[] = "/drive";
constexpr char kHome[] = "/home/fuzz";
constexpr char kStart[] = "/start";
constexpr char kDriveD[] = "/disk-d";
constexpr char kDriveDApps[] = "/disk-d/APPS";
// The field holds C:\TOLVAR: as many Backspaces clear it.
constexpr int kDefaultLength = 9;
constexpr int kMaxTyped = kPathFieldLength - 1;

// The set's files, in the order the input describes them.
const char* const kSetFiles[] = {"tolvar.exe",   "gorlith.doc",  "marnoth.hlp",  "tolvar.qck",  "view.com",
                                 "colours.pal",  "mono.pal",     "bible.ex1",    "bible.ex2",   "bible.ex3",
                                 "tolvar41.exe", "tolvar51.exe", "tolvar61.exe", "tolvar71.exe"};
// The programs in the order an installation runs them.
const char* const kRunOrder[] = {"bible.exe",    "tolvar41.exe", "tolvar51.exe",
                                 "tolvar61.exe", "tolvar71.exe", "view.com"};

// The bytes of a file of the set: a pattern of its name, its disk and its length.
std::string contentOf(std::string_view name, int disk, std::size_t length) {
  std::uint32_t seed = 2166136261u ^ static_cast<std::uint32_t>(disk);
  for (char c : name) seed = (seed ^ static_cast<std::uint8_t>(c)) * 16777619u;
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(seed >> 24);
  }
  return bytes;
}

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a program run saw.
struct Run {
  std::string name;
  std::vector<std::string> arguments;
  std::string bytes;  // the program file as it was then
  bool found = false;
};

// The operating system of the installation, in memory. Paths under kDrive
// are the files of the disk in the drive; every other file and folder lives
// in one tree.
class MemorySystem : public InstallerSystem {
 public:
  std::vector<std::map<std::string, std::string>> disks;
  int drive = 0;
  std::map<std::string, std::string> files;
  std::set<std::string> folders = {"/", "/home", "/opt", kHome, kStart, kDrive, kDriveD, kDriveDApps};
  std::string current = kStart;
  std::optional<std::uint64_t> free = 100000000;
  std::size_t readLimit = 0;  // the most one read gives, 0 for no limit
  int failRead = 0, failWrite = 0, failClose = 0;
  std::string cannotStart;
  bool folderChangeFails = false;
  // The bytes of each file of the set as it was last opened from the drive.
  std::map<std::string, std::string> opened;
  std::vector<Run> runs;
  std::string fault;

  std::optional<std::uint64_t> freeSpace(const std::string&) override { return free; }
  bool makeFolder(const std::string& folder) override {
    const std::string path = resolve(folder);
    if (folders.count(path) != 0 || find(path) != nullptr || folders.count(parentOf(path)) == 0) return false;
    folders.insert(path);
    return true;
  }
  bool changeFolder(const std::string& folder) override {
    const std::string path = resolve(folder);
    if (folderChangeFails || folders.count(path) == 0) return false;
    current = path;
    return true;
  }
  int openRead(const std::string& path) override {
    const std::string resolved = resolve(path);
    const std::string* bytes = find(resolved);
    if (bytes == nullptr) return installer::kNoFile;
    if (underDrive(resolved)) opened[baseName(resolved)] = *bytes;
    return openHandle(resolved, false, *bytes);
  }
  int createFile(const std::string& path) override {
    const std::string resolved = resolve(path);
    if (folders.count(resolved) != 0 || folders.count(parentOf(resolved)) == 0) return installer::kNoFile;
    store(resolved) = std::string();
    return openHandle(resolved, true, {});
  }
  ssize_t readFile(int file, void* buffer, std::size_t size) override {
    Handle* handle = held(file);
    if (handle == nullptr || handle->write) return failWith(EBADF);
    if (++reads_ == failRead) return failWith(EIO);
    std::size_t n = std::min(size, handle->bytes.size() - handle->position);
    if (readLimit != 0) n = std::min(n, readLimit);
    std::copy_n(handle->bytes.data() + handle->position, n, static_cast<char*>(buffer));
    handle->position += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t writeFile(int file, const void* buffer, std::size_t size) override {
    Handle* handle = held(file);
    if (handle == nullptr || !handle->write) return failWith(EBADF);
    // A disk that fills up takes half the block.
    const std::size_t n = ++writes_ == failWrite ? size / 2 : size;
    std::string* bytes = find(handle->path);
    if (bytes != nullptr) bytes->append(static_cast<const char*>(buffer), n);
    return static_cast<ssize_t>(n);
  }
  bool closeFile(int file) override {
    if (handles_.erase(file) == 0) {
      fault = "a file is closed that is not open";
      return false;
    }
    return ++closes_ != failClose;
  }
  bool setRunBit(const std::string& path) override { return find(resolve(path)) != nullptr; }
  bool removeFile(const std::string& path) override {
    const std::string resolved = resolve(path);
    if (underDrive(resolved)) return disks[static_cast<std::size_t>(drive)].erase(baseName(resolved)) != 0;
    return files.erase(resolved) != 0;
  }
  bool sameFile(const std::string& a, const std::string& b) override {
    const std::string first = resolve(a);
    return first == resolve(b) && find(first) != nullptr;
  }
  RunResult runProgram(const std::string& path, const std::vector<std::string>& arguments) override {
    const std::string resolved = resolve(path);
    const std::string* bytes = find(resolved);
    runs.push_back(
        Run{baseName(resolved), arguments, bytes != nullptr ? *bytes : std::string(), bytes != nullptr});
    if (bytes == nullptr) return RunResult{false, "No such file or directory"};
    if (baseName(resolved) == cannotStart) return RunResult{false, "Exec format error"};
    return RunResult{true, ""};
  }

  bool allClosed() const { return handles_.empty(); }
  // The bytes at a path, or nullptr.
  std::string* find(const std::string& resolved) {
    if (underDrive(resolved)) {
      auto& disk = disks[static_cast<std::size_t>(drive)];
      const auto found = disk.find(resolved.substr(sizeof kDrive));
      return found == disk.end() ? nullptr : &found->second;
    }
    const auto found = files.find(resolved);
    return found == files.end() ? nullptr : &found->second;
  }
  // The path made absolute against the current folder, without doubled
  // slashes, "." parts or a final slash.
  std::string resolve(const std::string& path) const {
    const std::string whole = !path.empty() && path[0] == '/' ? path : current + "/" + path;
    std::string out;
    std::size_t start = 0;
    while (start <= whole.size()) {
      std::size_t end = whole.find('/', start);
      if (end == std::string::npos) end = whole.size();
      const std::string_view part(whole.data() + start, end - start);
      if (!part.empty() && part != ".") {
        out += '/';
        out += part;
      }
      start = end + 1;
    }
    return out.empty() ? "/" : out;
  }

 private:
  struct Handle {
    std::string path;
    bool write = false;
    std::string bytes;  // what a read gives: the file as it was opened
    std::size_t position = 0;
  };

  static bool underDrive(const std::string& resolved) {
    return resolved.size() > sizeof kDrive &&
           resolved.compare(0, sizeof kDrive, std::string(kDrive) + "/") == 0 &&
           resolved.find('/', sizeof kDrive) == std::string::npos;
  }
  static std::string parentOf(const std::string& resolved) {
    const std::size_t slash = resolved.rfind('/');
    return slash == 0 ? "/" : resolved.substr(0, slash);
  }
  std::string& store(const std::string& resolved) {
    if (underDrive(resolved)) return disks[static_cast<std::size_t>(drive)][baseName(resolved)];
    return files[resolved];
  }
  int openHandle(const std::string& path, bool write, std::string bytes) {
    const int file = nextHandle_++;
    handles_[file] = Handle{path, write, std::move(bytes), 0};
    return file;
  }
  Handle* held(int file) {
    const auto found = handles_.find(file);
    if (found == handles_.end()) fault = "a file is read or written that is not open";
    return found == handles_.end() ? nullptr : &found->second;
  }
  static ssize_t failWith(int error) {
    errno = error;
    return -1;
  }

  std::map<int, Handle> handles_;
  int nextHandle_ = 3;
  int reads_ = 0, writes_ = 0, closes_ = 0;
};

// The keys of the run: typed at the prompts, then at the disk prompts,
// where a digit puts a disk in the drive as it is handed out.
class DriveDisplay : public fuzz::KeyFeedDisplay {
 public:
  DriveDisplay(std::vector<Key> keys, std::size_t promptKeys, MemorySystem& system)
      : fuzz::KeyFeedDisplay(keys, {kKeyEsc}),
        keys_(std::move(keys)),
        promptKeys_(promptKeys),
        system_(system) {}
  void waitForInput(int timeoutMs) override {
    const std::size_t before = keysHandedOut();
    fuzz::KeyFeedDisplay::waitForInput(timeoutMs);
    if (keysHandedOut() == before || before < promptKeys_) return;
    const int disk = charCode(keys_[before]) - '1';
    if (disk >= 0 && disk < static_cast<int>(system_.disks.size())) system_.drive = disk;
  }

 private:
  std::vector<Key> keys_;
  std::size_t promptKeys_;
  MemorySystem& system_;
};

// Typed at a prompt: the field cleared (or not) and up to kMaxTyped bytes.
void typePath(fuzz::FuzzInput& input, bool clear, std::vector<Key>& keys) {
  if (clear)
    for (int i = 0; i < kDefaultLength; ++i) keys.push_back(kKeyBackspace);
  for (int n = input.byte() % (kMaxTyped + 1); n > 0; --n) keys.push_back(keyFromCharacter(input.byte()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::uint8_t options = input.byte();
  MemorySystem system;
  const int disks = 1 + (options & 3);  // one to four
  system.disks.resize(static_cast<std::size_t>(disks));
  const bool typeDestination = (options & 0x04) != 0;
  const bool typeSource = (options & 0x08) != 0;
  switch ((options >> 4) & 3) {
    case 1:
      system.free = kMinimumFreeBytes - 1;
      break;
    case 2:
      system.free = std::nullopt;
      break;
    case 3:
      system.free = kMinimumFreeBytes;
      break;
    default:
      break;
  }
  system.folderChangeFails = (options & 0x40) != 0;
  system.readLimit = std::size_t{input.byte()} * 128;
  system.failRead = input.byte();
  system.failWrite = input.byte();
  system.failClose = input.byte();
  const std::uint8_t notStarting = input.byte();
  if (notStarting < std::size(kRunOrder)) system.cannotStart = kRunOrder[notStarting];
  for (const char* name : kSetFiles) {
    const std::uint8_t place = input.byte();
    const std::size_t length = input.u16();
    const int disk = place % (disks + 1);
    if (disk == disks) continue;  // on no disk
    system.disks[static_cast<std::size_t>(disk)][name] = contentOf(name, disk, length);
    const int second = (disk + 1) % disks;
    if ((place & 0x80) != 0 && second != disk)
      system.disks[static_cast<std::size_t>(second)][name] = contentOf(name, second, length);
  }
  std::vector<Key> keys;
  if (typeDestination) typePath(input, true, keys);
  keys.push_back(kKeyEnter);
  if (typeSource) typePath(input, true, keys);
  keys.push_back(kKeyEnter);
  const std::size_t promptKeys = keys.size();
  for (const char c : input.rest())
    keys.push_back(c == 0x1B ? kKeyEsc : keyFromCharacter(static_cast<std::uint8_t>(c)));

  DriveDisplay display(keys, promptKeys, system);
  const fuzz::ToolkitScope toolkit(display);
  const fuzz::FatalTrap trap;
  resetInstallerDialogs();
  initScreen();
  const DriveSettings drives{kHome, kDrive, kStart, {{'D', kDriveD}}};
  int code = 0;
  std::string destination;
  std::string message;
  int expectedDisk = 0;
  try {
    InstallProcedure procedure(system, drives, std::string(kDrive) + "/tolvar-install");
    code = procedure.run();
    destination = procedure.destinationFolder();
    message = procedure.fatalMessage();
    expectedDisk = procedure.expectedDisk();
  } catch (const fuzz::ProgramEnded&) {
    // The closing keys ran out at a prompt that does not take Esc.
    fuzz::reportFault("the installation does not end on Esc");
  }
  resetInstallerDialogs();
  if (!system.fault.empty()) fuzz::reportFault(system.fault);
  if (!system.allClosed()) fuzz::reportFault("a file is left open");
  if (code != 0 && code != installer::kFatalExitCode)
    fuzz::reportFault("the installation ends with another code");
  if ((code == 0) != message.empty())
    fuzz::reportFault("the message does not say how the installation ended");
  if (expectedDisk < 1 || expectedDisk > 7) fuzz::reportFault("the disk asked for is not one of the set");
  if (code != 0) return 0;

  // What a finished installation did: the programs, in order.
  if (system.runs.size() != std::size(kRunOrder)) fuzz::reportFault("the set's programs are not all run");
  for (std::size_t i = 0; i < std::size(kRunOrder); ++i)
    if (system.runs[i].name != kRunOrder[i]) fuzz::reportFault("the set's programs run out of order");
  if (system.runs.back().arguments != std::vector<std::string>{kManual})
    fuzz::reportFault("the viewer is not run on the manual");
  // The files written, unless the drive is where they went (another disk
  // may be in it now).
  const std::string folder = system.resolve(destination);
  if (folder == kDrive || folder.compare(0, sizeof kDrive, std::string(kDrive) + "/") == 0) return 0;
  const Run& bible = system.runs.front();
  const std::string joined =
      system.opened["bible.ex1"] + system.opened["bible.ex2"] + system.opened["bible.ex3"];
  if (!bible.found || bible.bytes != joined) fuzz::reportFault("bible.exe is not its three parts joined");
  for (std::size_t i = 0; i < std::size(kFirstDiskFiles); ++i) {
    const std::string* copy = system.find(system.resolve(destination + kFirstDiskFiles[i]));
    if (copy == nullptr || *copy != system.opened[kFirstDiskFiles[i]])
      fuzz::reportFault("a file of the first disk is not copied as it was read");
  }
  return 0;
}
