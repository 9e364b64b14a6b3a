// The page viewer: shows a text file (the manual, at the end of an
// installation) page by page on the whole screen until the user leaves it.
//
// The file is read whole. Lines end at LF, CR LF or a lone CR; tabs stop
// every kViewerTabWidth columns; bytes that are well-formed UTF-8 show as
// their PC character ('?' for a character the PC set lacks), every other
// byte as the PC character of its own code. A line wider than the screen
// goes on in the next rows, so no text is lost; the keys move by those
// screen rows.
//
// Rows 0..23 show the text, row 24 the status line: the file's name, the
// lines shown ("Line a-b of n") and the keys. PgDn or Space shows the next
// page, PgUp or b the one before, Down or Enter moves one row on, Up one
// back, Home or g goes to the top, End or G to the last page (the file's
// last row at the bottom, or the whole file when it fits on one page); the
// view never moves past those ends. Esc or q (either case) leaves, and so
// does a termination request (getKey then answers Esc).
#pragma once

#include <cstddef>
#include <string>

#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/status_line.h"

namespace tolvar {

// The largest file the viewer reads; a larger one is refused with a message.
constexpr std::size_t kViewerMaxFileBytes = 8 * 1024 * 1024;
// Rows of text on one page: every row above the status line.
constexpr int kViewerPageRows = kStatusRow;
// Columns from one tab stop to the next.
constexpr int kViewerTabWidth = 8;
// What viewFile returns after the user left it, and when the file could not
// be shown.
constexpr int kViewerLeft = 0;
constexpr int kViewerFailed = 1;

// Shows the file at `path` and reads keys from `keys` until the user leaves:
// kViewerLeft. A file that is missing, a folder or anything but a plain file,
// that cannot be read or is larger than kViewerMaxFileBytes gives a message
// box that names it ("Unable to open file gorlith.doc") and kViewerFailed.
// The screen under the viewer is put back when it returns.
int viewFile(const std::string& path, KeySource& keys);

}  // namespace tolvar
