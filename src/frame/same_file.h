// Whether a path names the file behind a stream that is already open.
//
// The file exports ask this before they open their destination for
// writing: opening it with "wb" would empty the source when both are the
// same file, whatever name reaches it (the same path, a symbolic or hard
// link, on Windows a name in other letter case or a short name).
#pragma once

#include <cstdio>

namespace zarvo {

// True when path exists and is the file open in `opened`: the same device
// and inode of a regular file (POSIX), the same volume serial number and
// file index (Windows, where only files on a volume have them).  A path
// that does not exist or cannot be examined, and a stream without a
// descriptor behind it, give false.
bool is_same_file(std::FILE* opened, const char* path) noexcept;

}  // namespace zarvo
