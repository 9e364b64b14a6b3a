// The King James command of tolvar-index: `tolvar-index kjv DIR` makes the
// data set (bible.ind and the book files) and the help file in DIR in one
// step from the text of Debian's bible-kjv, which its program `bible` prints,
// so that an installed tolvar can be read without its source tree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolvar {

// The program that prints the text, and the Debian package that has it.
constexpr const char* kBibleProgram = "bible";
constexpr const char* kBiblePackage = "bible-kjv";
// The most bytes of its output that are read (the whole text is about
// 4.5 MB); a program that prints more is taken to have failed.
constexpr std::size_t kMaxBibleOutput = std::size_t{64} << 20;
// The largest help file that is copied into DIR.
constexpr std::size_t kMaxCopiedHelpFile = std::size_t{4} << 20;
// The exit status of a command that failed.
constexpr int kKjvFailed = 1;

// Turns the text that `bible -l0 ge1:1-re22:21` prints into verse lines of
// the builder's input, "<book> <chapter>:<verse> <text>", as
// tools/kjv-verses.sh does it:
// - a chapter heading is a line that begins with a character other than a
//   space or tab and ends (before any spaces and tabs) in a space and a
//   number, "Genesis 1": the number is the chapter, the rest the book's
//   name; books are counted in the order in which their names change, so
//   the names themselves do not matter, and the n-th is given the n-th
//   abbreviation of the book table (Gen, Ex, ..., Rev);
// - a verse is a line of spaces or tabs, a number and a space, then the
//   text, "  1 In the beginning ...": the number is the verse, the text is
//   what follows that space, without the spaces, tabs and carriage returns
//   at its end;
// - every other line is skipped.
// Lines end in line feeds (the last one may lack it). False, with error
// naming the line, for a verse before the first heading or after the 66th
// book; lines then holds the verses before it.
bool convertBibleText(std::string_view text, std::vector<std::string>& lines, std::string& error);

// Runs `bible -l0 ge1:1-re22:21` (found on PATH, no shell; standard input
// /dev/null, its error output the command's own), converts what it prints
// and builds the data set in dir (made when missing) from it; then copies
// the help file installed with the program (core/program_path.h,
// findSharedFile) into dir, unless dir has one already, which is kept.
// Refuses a dir that already holds a data set (bible.ind), before anything
// is run or written: its files, notes among them, are never touched. Every
// message goes to standard error as "tolvar-index: ...", naming the package
// bible-kjv when the program is missing or fails. A help file that is not
// found is a warning: the data set is made all the same. Returns 0, or
// kKjvFailed when no data set was made or the help file could not be
// written.
int runKjvCommand(const std::string& dir);

}  // namespace tolvar
