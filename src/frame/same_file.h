// Whether two names, or two open descriptors, are one file.
//
// The file exports ask both before they write: a destination that is the
// source under any name (the same path, a symbolic or hard link, a bind
// mount, on Windows a name in other letter case or a short name) would
// be emptied before it is read, and one FIFO as both ends would wait for
// itself forever.
#pragma once

namespace zarvo {

// True when the two open CRT descriptors are one file: the same device
// and inode (POSIX), the same volume serial number and file index
// (Windows, where only files on a volume have them).  A character device
// (a terminal, /dev/null, NUL) is never "the same file": what is read from
// it and what is written to it are separate streams, so it may be both
// ends.  Descriptors that cannot be examined give false.
bool is_same_open_file(int a, int b) noexcept;

#if !defined(_WIN32)
// POSIX: the same question asked of two names, with stat, so that asking
// never waits: opening a FIFO for reading waits for a writer, and for
// writing waits for a reader.  Names that do not exist or cannot be
// examined give false.  Windows needs no such question: opening a file
// there never waits (Wine opens a FIFO without waiting for its other end),
// and an extra open of a name could take a connection of a named pipe.
bool is_same_named_file(const char* a, const char* b) noexcept;
#endif

}  // namespace zarvo
