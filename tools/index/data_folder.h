// Puts a newly built data set into its folder as one switch, so that a
// reader always finds one whole set, and a failure leaves the folder as it
// was.
//
// The folder is also where the user works and may hold anything else (the
// notes database, quick keys, the help file, output files): only the files
// named below are ever created or removed. The steps:
//
//   1. The new book files are written under names that the present bible.ind
//      does not list and that nothing in the folder has: a set of names is a
//      letter and the book number in two digits, "b01".."b66" first, then
//      "c01".."c66", and so on (kBookFileSets), so that builds in the same
//      folder take turns between "b" and "c". Each file is created (never an
//      existing one opened), written, synced and closed.
//   2. The new bible.ind, which lists these names, is written the same way
//      under a name of its own, "bible.ind.tmp" and random letters and
//      digits ("bible.ind.tmpq3ZxT0aLmB7e"), and its companion bible.ofs, the
//      offsets of its vocabulary entries (core/word_offsets.h has the
//      format), as "bible.ofs.tmp" and random letters and digits.
//   3. The folder is synced, then the temporary bible.ind is renamed to
//      bible.ind: the single switch from the old set to the new one.
//   4. The temporary bible.ofs is renamed to bible.ofs, the folder is synced
//      again, then the book files that the old bible.ind listed are removed
//      (none when it was damaged).
//
// A failure in steps 1 to 3 removes what this build created (and the folder,
// if it made the folder), so the folder is as before. After the switch the
// new set is in place: failures of step 4 are warnings. bible.ofs is a help
// for the command-line search, never a need: a folder without it, or with
// the companion of an older bible.ind (a build killed or failing between
// the two renames), is read as well, only without the help.
//
// So a data folder holds, besides the user's own files:
//
//   bible.ind          the book file list and the vocabulary (core/word_table.h)
//   b01 .. b66         the scripture text of each book (core/scripture_text.h),
//                      or c01 .. c66, ... (the set that bible.ind lists)
//   bible.ofs          the companion of bible.ind (core/word_offsets.h); optional A build that is
// killed before the switch can leave some of the new, unlisted files behind;
// they are never removed later, since they cannot be told from the user's own
// files, and the next build takes another set of names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvar {

// The first letters of the sets of book file names, in the order tried.
constexpr std::string_view kBookFileSets = "bcdefghijklmnopqrstuvwxyz";
// The names bible.ind is written under before the switch and bible.ofs
// before it is renamed into place begin with these, followed by
// kRewriteRandomLength random letters and digits (core/file_rewrite.h), so
// that no one can guess them; a name that something in the folder has is
// drawn again, at most kMaxIndexTempNames times.
constexpr const char* kIndexTempName = "bible.ind.tmp";
constexpr const char* kWordOffsetsTempName = "bible.ofs.tmp";
constexpr int kMaxIndexTempNames = 100;

// A data set as the builder makes it, before its book file names are chosen.
struct NewDataSet {
  std::vector<std::vector<std::uint8_t>> books;  // the files of book 1, 2, ... (at most 99)
  std::vector<std::uint8_t> vocabulary;          // bible.ind after its book file list
};

// The name of book's file in the set that starts with letter: "c07".
std::string bookFileName(char letter, int book);

// Installs data into the folder dir (created if missing) by the steps above,
// through the installed file system. False with error set when dir is left
// as it was; true when the new set is in place, with warning set (else
// empty) when a step after the switch failed.
bool installDataSet(const std::string& dir, const NewDataSet& data, std::string& error, std::string& warning);

}  // namespace tolvar
