// The library reports every file failure as one code ("a file cannot be
// opened, read, written or closed") and says neither which file nor why.
// This finds both, so that a message reads as the system would put it:
// "report.zarvo: No space left on device".
#pragma once

#include <string>

#include "files.h"
#include "library.h"

namespace zarvo_cli {

// The message for a file failure (code 2) of a library call that read
// source (named shown in the message) and, when out is given, wrote into
// it.  The source is read again
// near where the call stopped and the output is written one byte further,
// so that the failure shows itself; failing that, the errno the call left
// names the reason.
std::string file_failure_message(const std::string& source, const std::string& shown, Output* out,
                                 const LibraryError& e);

}  // namespace zarvo_cli
