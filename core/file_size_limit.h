// What every program of tolvar does about the file-size limit (ulimit -f,
// RLIMIT_FSIZE): a write that would take a file past it raises SIGXFSZ,
// whose default action ends the program where it stands, with its
// temporary files left behind and a terminal left raw. Every program
// ignores it, first thing in main, so that such a write fails with EFBIG
// ("File too large") and takes the program's normal failure path: the
// message, the files put back as they were, a non-zero exit status.
#pragma once

namespace tolvar {

// Ignores SIGXFSZ for the rest of the process's life. An ignored signal
// stays ignored across exec, so a program that starts another gives it the
// default action back (posix_spawnattr_setsigdefault with SIGXFSZ in the
// set), as a program normally finds it.
void ignoreFileSizeSignal();

}  // namespace tolvar
