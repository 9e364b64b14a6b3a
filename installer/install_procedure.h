// The installation: one fixed sequence from the banner to the manual.
//
//  1. The main window (the whole screen, framed) and the banner.
//  2. "Path to install to" (default C:\TOLVAR), normalised and mapped onto a
//     folder (install_paths.h), which the main window names: "Installing
//     into /home/ann/TOLVAR".
//  3. At least kMinimumFreeBytes free on the file system that holds it.
//  4. The folder is made (one level) and made the current folder.
//  5. "Path to install from" (default a:\, the folder the installer was
//     started from).
//  6. The seven files of the first disk are copied (kFirstDiskFiles).
//  7. bible.ex1, bible.ex2 and bible.ex3 are joined into bible.exe, each
//     after a disk check.
//  8. bible.exe is run (it writes the verse text) and removed; then
//     tolvar41.exe from the source, and tolvar51.exe, tolvar61.exe and
//     tolvar71.exe each after a disk check: they make and check the index.
//  9. view.com shows gorlith.doc, the manual.
//
// A disk check looks for the next file in the source folder; while it is
// not there the user is asked to insert the next disk (the expected number
// goes up by one for each file first missed) and to press a key, Esc to
// quit; a key with the disk still wrong shows "Wrong Disk!". A fatal error
// shows "Error : <message>", then where to find help, and the installation
// ends with kFatalExitCode; what is already copied stays.
//
// Each program runs with the terminal handed to it: a blank window covers
// the installer's screen, the display is suspended while the program runs
// and afterwards the installer's screen is drawn again as it was. A program
// that cannot be started is named in the main window; the exit statuses
// are not looked at.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "installer/install_dialogs.h"
#include "installer/install_paths.h"
#include "installer/install_system.h"
#include "ui/text_window.h"

namespace tolvar::installer {

constexpr char kVersion[] = "V1.08";
constexpr char kDefaultDestination[] = "C:\\TOLVAR";
// Field length of both path prompts: at most 29 characters.
constexpr int kPathFieldLength = 30;
// The free space needed. The message says 3 Meg; the check is 4,000,000.
constexpr std::uint64_t kMinimumFreeBytes = 4000000;
// Bytes copied at a time.
constexpr std::size_t kCopyBlockSize = 30000;
constexpr int kFatalExitCode = 1;

// The files copied from the first disk, in order, without a disk check.
inline constexpr const char* kFirstDiskFiles[] = {"tolvar.exe", "gorlith.doc", "marnoth.hlp", "tolvar.qck",
                                                  "view.com",   "colours.pal", "mono.pal"};
// The three parts of bible.exe, in order.
inline constexpr const char* kBibleParts[] = {"bible.ex1", "bible.ex2", "bible.ex3"};
constexpr char kBibleProgram[] = "bible.exe";
constexpr char kIndexProgram[] = "tolvar41.exe";
// The programs run after tolvar41.exe, each after a disk check.
inline constexpr const char* kCheckedPrograms[] = {"tolvar51.exe", "tolvar61.exe", "tolvar71.exe"};
constexpr char kViewerProgram[] = "view.com";
constexpr char kManual[] = "gorlith.doc";

class InstallProcedure {
 public:
  // `programPath` is the installer's own path (argv[0]); the source
  // default follows its drive letter, if it has one.
  InstallProcedure(InstallerSystem& system, DriveSettings drives, std::string programPath);
  ~InstallProcedure();
  InstallProcedure(const InstallProcedure&) = delete;
  InstallProcedure& operator=(const InstallProcedure&) = delete;

  // Runs the whole installation once: 0 when it is done, kFatalExitCode
  // after a fatal error.
  int run();

  // The folder installed into (valid once its prompt has been answered).
  const std::string& destinationFolder() const { return destinationFolder_; }
  // The disk the user was last asked for.
  int expectedDisk() const { return expectedDisk_; }
  // What the window said of programs that could not be started, and the
  // message of a fatal error (empty without one): the screen is gone once
  // the installer ends, so its caller repeats them on the terminal.
  const std::vector<std::string>& notStarted() const { return notStarted_; }
  const std::string& fatalMessage() const { return fatalMessage_; }

 private:
  bool askDestination();
  bool checkFreeSpace();
  bool enterDestination();
  bool askSource();
  bool copyFirstDisk();
  bool joinBible();
  bool runPrograms();
  // Copies `from` into the open file `to`; false after a fatal error.
  bool copyInto(int from, int to);
  bool diskCheck(const char* name);
  // Runs a program over a blank window and names it when it cannot start.
  void runOverBlankWindow(const std::string& path);
  // Names a program that could not be started in the main window.
  void reportNotStarted(const std::string& path, const RunResult& result);
  void writeLine(const std::string& text);
  void lineBreak();
  // Shows the error and the help message; returns false for the caller.
  bool fatal(const std::string& message);

  InstallerSystem& system_;
  DriveSettings drives_;
  std::string programPath_;
  std::unique_ptr<TextWindow> mainWindow_;
  KeySource promptKeys_;  // the path prompts read here
  std::string destinationFolder_;
  std::string sourceFolder_;
  std::uint8_t expectedDisk_ = 1;  // grows by one per file first missed
  std::vector<char> copyBuffer_;
  bool failed_ = false;
  std::string fatalMessage_;
  std::vector<std::string> notStarted_;
};

}  // namespace tolvar::installer
