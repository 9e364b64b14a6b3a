// The installation procedure: prompts, the free-space check, copying and
// joining the disks' files, running the programs of the set and the manual.
#include "installer/install_procedure.h"

#include <cstdio>
#include <utility>

#include "ui/display.h"
#include "ui/screen.h"

namespace tolvar::installer {

namespace {

constexpr std::uint8_t kMainColour = 0;
constexpr char kBanner[] = "tolvar installation program ";
constexpr char kHelpMessage[] = "My address is in gorlith.doc on Disk1 if you need help";
// Before the folder that the destination stands for.
constexpr char kInstallingInto[] = "Installing into ";
constexpr int kDiskNumberWidth = 2;

bool endsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Files that are programs get their run bit when copied: a copy made by
// creating a file has none.
bool isProgram(const std::string& name) { return endsWith(name, ".exe") || endsWith(name, ".com"); }

}  // namespace

InstallProcedure::InstallProcedure(InstallerSystem& system, DriveSettings drives, std::string programPath)
    : system_(system), drives_(std::move(drives)), programPath_(std::move(programPath)) {
  mainWindow_ = std::make_unique<TextWindow>(kMainColour, Rect{0, 0, kScreenColumns, kScreenRows},
                                             WindowOptions{.framed = true});
  // Clicks are asked for once there is a screen; a terminal without a
  // mouse leaves everything to the keyboard.
  enableMouseClicks(true);
}

InstallProcedure::~InstallProcedure() {
  enableMouseClicks(false);
  mainWindow_.reset();
}

void InstallProcedure::writeLine(const std::string& text) {
  mainWindow_->writeString(text);
  mainWindow_->lineFeed();
}

void InstallProcedure::lineBreak() { mainWindow_->lineFeed(); }

bool InstallProcedure::fatal(const std::string& message) {
  messageBox("Error : " + message);
  messageBox(kHelpMessage);
  failed_ = true;
  fatalMessage_ = message;
  return false;
}

int InstallProcedure::run() {
  copyBuffer_.resize(kCopyBlockSize);
  (void)mainWindow_->showWindow();  // the prompts work without the picture
  mainWindow_->writeString(std::string(kBanner) + kVersion);
  lineBreak();
  const bool done = askDestination() && checkFreeSpace() && enterDestination() && askSource() &&
                    copyFirstDisk() && joinBible() && runPrograms();
  return done && !failed_ ? 0 : kFatalExitCode;
}

bool InstallProcedure::askDestination() {
  std::string typed = kDefaultDestination;
  if (!textPrompt(promptKeys_, "Path to install to", kPathFieldLength, typed)) return fatal("User Aborted");
  const std::string normalised = normalisePath(typed);
  lineBreak();
  const MappedPath mapped = mapPath(normalised, drives_);
  if (!mapped.ok) return fatal(mapped.error);
  destinationFolder_ = mapped.folder;
  // What "C:\TOLVAR" stands for on this computer, named before anything
  // happens there: a line of the window, its end kept when it is too long.
  const std::size_t room = static_cast<std::size_t>(mainWindow_->width()) - (std::size(kInstallingInto) - 1);
  writeLine(kInstallingInto + shownFolder(destinationFolder_, room));
  return true;
}

bool InstallProcedure::checkFreeSpace() {
  const std::optional<std::uint64_t> free = system_.freeSpace(destinationFolder_);
  if (!free) return fatal("Unable to find the free disk space");
  if (*free < kMinimumFreeBytes) return fatal("Not Enough Hard Disk Space (Needs 3 Meg)");
  return true;
}

bool InstallProcedure::enterDestination() {
  // The folder may exist already; it is used as it is.
  std::string folder = destinationFolder_;
  if (folder.size() > 1) folder.pop_back();
  (void)system_.makeFolder(folder);
  // Copying into whatever folder happens to be current instead would put
  // the files where the user did not ask for them.
  if (!system_.changeFolder(folder)) return fatal("Unable to make the folder to install to");
  return true;
}

bool InstallProcedure::askSource() {
  std::string typed = sourceDefault(programPath_.c_str());
  if (!textPrompt(promptKeys_, "Path to install from", kPathFieldLength, typed)) return fatal("User Aborted");
  const MappedPath mapped = mapPath(normalisePath(typed), drives_);
  lineBreak();
  if (!mapped.ok) return fatal(mapped.error);
  sourceFolder_ = mapped.folder;
  return true;
}

bool InstallProcedure::copyInto(int from, int to) {
  for (;;) {
    const ssize_t got = system_.readFile(from, copyBuffer_.data(), copyBuffer_.size());
    if (got == 0) return true;
    // A read error is a faulty disk; taken for the end of the file, it
    // would leave a short copy behind as if all were well.
    if (got < 0) return fatal("This disk is faulty");
    if (system_.writeFile(to, copyBuffer_.data(), static_cast<std::size_t>(got)) != got) {
      return fatal("Unable to write file");
    }
  }
}

bool InstallProcedure::copyFirstDisk() {
  for (const char* name : kFirstDiskFiles) {
    writeLine(std::string("Copying file ") + name);
    // Installing into the folder installed from: creating the copy would
    // empty the very file it is to be copied from.
    if (system_.sameFile(sourceFolder_ + name, name)) continue;
    const int from = system_.openRead(sourceFolder_ + name);
    const int to = from == kNoFile ? kNoFile : system_.createFile(name);
    if (to == kNoFile) {
      if (from != kNoFile) (void)system_.closeFile(from);  // only read
      return fatal("This disk is faulty");
    }
    const bool copied = copyInto(from, to);
    (void)system_.closeFile(from);  // only read: nothing is lost
    // A close that fails may have lost what was written.
    const bool closed = system_.closeFile(to);
    if (!copied) return false;
    if (!closed) return fatal("Unable to write file");
    if (isProgram(name)) (void)system_.setRunBit(name);  // a later run names a failure
  }
  return true;
}

bool InstallProcedure::joinBible() {
  int program = kNoFile;
  for (std::size_t part = 0; part < std::size(kBibleParts); ++part) {
    const char* name = kBibleParts[part];
    if (!diskCheck(name)) break;
    writeLine(std::string("Copying ") + name);
    const int from = system_.openRead(sourceFolder_ + name);
    if (from == kNoFile) {
      fatal("This disk is faulty");
      break;
    }
    if (part == 0) program = system_.createFile(kBibleProgram);
    // Every write into a bible.exe that could not be created fails.
    const bool copied = program == kNoFile ? fatal("Unable to write file") : copyInto(from, program);
    (void)system_.closeFile(from);  // only read
    if (!copied) break;
  }
  if (program != kNoFile && !system_.closeFile(program) && !failed_) fatal("Unable to write file");
  return !failed_;
}

bool InstallProcedure::diskCheck(const char* name) {
  bool firstMiss = true;
  for (;;) {
    const int file = system_.openRead(sourceFolder_ + name);
    if (file != kNoFile) {
      (void)system_.closeFile(file);  // only looked at
      return true;
    }
    if (firstMiss) {
      ++expectedDisk_;
      firstMiss = false;
    } else {
      messageBox("Wrong Disk!");
    }
    char number[8];
    std::snprintf(number, sizeof number, "%*d", kDiskNumberWidth, expectedDisk_);
    writeLine(std::string("Please insert disk ") + number + " and then press any key (<Esc> to quit)");
    if (globalKeySource().readKey() == kKeyEsc) return fatal("User aborted");
  }
}

void InstallProcedure::reportNotStarted(const std::string& path, const RunResult& result) {
  if (result.started) return;
  const std::size_t slash = path.rfind('/');
  const std::string report =
      "Unable to start " + path.substr(slash == std::string::npos ? 0 : slash + 1) + ": " + result.error;
  writeLine(report);
  notStarted_.push_back(report);
}

void InstallProcedure::runOverBlankWindow(const std::string& path) {
  RunResult result;
  {
    // The blank window keeps the screen clear of the installer's picture
    // while the program starts, and puts that picture back when it closes.
    TextWindow blank(kMainColour, Rect{0, 0, kScreenColumns, kScreenRows}, WindowOptions{.show = true});
    (void)system_.setRunBit(path);
    const TerminalHandOver handOver;
    result = system_.runProgram(path, {});
  }
  reportNotStarted(path, result);
}

bool InstallProcedure::runPrograms() {
  writeLine("Creating the master index, a lengthy process");
  const std::string bible = destinationFolder_ + kBibleProgram;
  runOverBlankWindow(bible);
  (void)system_.removeFile(bible);  // gone already if the program removed itself
  runOverBlankWindow(sourceFolder_ + kIndexProgram);
  for (const char* name : kCheckedPrograms) {
    if (!diskCheck(name)) return false;
    runOverBlankWindow(sourceFolder_ + name);
  }
  // The manual is shown over the installer's screen, without a blank window.
  const std::string viewer = destinationFolder_ + kViewerProgram;
  (void)system_.setRunBit(viewer);
  RunResult result;
  {
    const TerminalHandOver handOver;
    result = system_.runProgram(viewer, {kManual});
  }
  reportNotStarted(viewer, result);
  return true;
}

}  // namespace tolvar::installer
