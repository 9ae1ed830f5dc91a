// The source and the destination of a file-to-file call, opened so that
// the destination can never be the source.
//
// Writing to the source itself would empty it before it is read (or, for
// one FIFO as both ends, wait forever), so every step guards against it:
//
//  1. POSIX: the two names are compared before either is opened
//     (frame/same_file.h); nothing is opened for a match, and a FIFO is
//     looked at without waiting for its other end.
//  2. The source is opened for reading.  On Windows it is opened denying
//     write access to every other open of the file, so that the
//     destination's own write open fails if it reaches the same file by
//     any name, even one whose volume serial number differs (under Wine
//     the serial comes from the drive the name is on, so one file reached
//     through two drives shows two).  A source that another program holds
//     open for writing cannot be opened that way; it is opened sharing
//     reads and writes, as fopen does, and the destination is then opened
//     denying writers instead: that fails on any file someone is writing,
//     the source among them.
//  3. The destination is opened for writing without truncation, created
//     if missing, and compared with the source by descriptor (on Windows
//     this is where one FIFO as both ends is found: under Wine it opens
//     without waiting, and share modes do not apply to it).
//  4. Only a destination that passed is emptied.
//
// Any refusal or failure raises code 2; a refused destination is left
// exactly as it was.
#pragma once

#include "frame/file_holder.h"

namespace zarvo {

// Opens sourcePath into source ("rb") and destinationPath into destination
// ("wb", emptied), or raises code 2.
void open_file_pair(const char* sourcePath, const char* destinationPath, FileHolder& source,
                    FileHolder& destination);

}  // namespace zarvo
