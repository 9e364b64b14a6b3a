// The paths the installer is given, in either of two forms, and the folders
// they stand for.
//
// A DOS path has a drive letter ("C:\TOLVAR", "d:apps") or backslashes
// ("\APPS\BV"); anything that does not start with "/" or "~" is taken as
// one. It is normalised as the installer has always done it: letters upper
// case, trailing spaces removed, a final "\" added. Mapped onto the file
// system, a drive letter names a folder (C: the home folder, A: and B: the
// folder the installer was started from, each unless TOLVAR_DRIVE_<letter>
// names another; other letters only through that variable) and backslashes
// become slashes:
//
//   typed           normalised      folder (home /home/ann, no variables)
//   C:\TOLVAR       C:\TOLVAR\      /home/ann/TOLVAR/
//   d:\apps\bv␠     D:\APPS\BV\     $TOLVAR_DRIVE_D/APPS/BV/
//   \APPS\BV        \APPS\BV\       /APPS/BV/
//   tolvar          TOLVAR\         <start folder>/TOLVAR/
//
// A Linux path starts with "/" or "~" ("~" and "~/..." are the home folder,
// "~name/..." that user's): it keeps its letter case (the file system tells
// case apart); only trailing spaces are removed and a final "/" is added.
// A relative folder is taken from the folder the installer was started in,
// not from the folder it has changed to meanwhile. The prompts' texts are in
// the PC character set of the screen; the folders are named in UTF-8.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tolvar::installer {

// Where drive letters and "~" lead.
struct DriveSettings {
  std::string home;           // the home folder, without a final "/"
  std::string programFolder;  // the folder the installer was started from
  std::string startFolder;    // the current folder at start
  // Folders named by TOLVAR_DRIVE_<letter>, by upper-case letter.
  std::map<char, std::string> drives;
};

// The settings of this process: HOME (or the password file), the folder of
// `argv0` (made absolute against the current folder at start, whose name
// comes from PWD when that names it, so that a folder reached through a
// symbolic link keeps the link's name) and the TOLVAR_DRIVE_A ..
// TOLVAR_DRIVE_Z variables.
DriveSettings driveSettingsFromEnvironment(const char* argv0);

// True for a path in the Linux form ("/..." or "~...").
bool isLinuxPath(std::string_view path);

// The path normalised in its own form (see above).
std::string normalisePath(std::string_view typed);

// The drive number of a normalised path: 1 for A:, 2 for B:, ... when its
// second character is ":", else 0 (the current drive).
int driveNumber(std::string_view normalised);

// The initial text of the source prompt: "a:\", its "a" replaced by the
// first character of the program's path when that has ":" second.
std::string sourceDefault(const char* argv0);

// What a normalised path stands for.
struct MappedPath {
  bool ok = false;
  std::string folder;  // absolute, with a final "/", when ok
  std::string error;   // why not, when not ok
};

// The folder a normalised path names. Fails for a drive letter that names
// no folder and for "~name" of a user that does not exist.
MappedPath mapPath(std::string_view normalised, const DriveSettings& settings);

// A folder (in UTF-8, as mapPath gives it) as a screen line names it, in at
// most `width` cells: in the PC character set, a character that it lacks, a
// control character and a byte that is not UTF-8 each shown as "?"; without
// its final "/" (the root stays "/"). A longer one keeps its end, where the
// folder is told apart, after "...": from a "/" on when one is there, so
// that its folders show whole ("/home/ann/bible/TOLVAR/" in 16 cells is
// ".../bible/TOLVAR").
std::string shownFolder(std::string_view folder, std::size_t width);

}  // namespace tolvar::installer
