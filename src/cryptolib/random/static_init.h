// Process-wide state that must exist before any call can run.
//
// On POSIX the generators are constant-initialised: no constructor runs,
// so no first-use guard exists that a fork() could leave half-taken in the
// child.  MinGW's std::mutex has no constant initialiser, and Windows has no
// fork(), so there an ordinary static initialiser is used instead.
#pragma once

#if defined(_WIN32)
#define ZARVO_CONSTINIT
#define ZARVO_CONSTEXPR_INIT
#else
#define ZARVO_CONSTINIT constinit
#define ZARVO_CONSTEXPR_INIT constexpr
#endif
