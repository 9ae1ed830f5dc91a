# Cross build for Windows with Debian's MinGW-w64 toolchain (the
# POSIX-threads variant, which std::thread and std::mutex need).  Included
# by the toolchain file of each target, which sets ZARVO_MINGW_TRIPLET and
# CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${ZARVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZARVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZARVO_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${ZARVO_MINGW_TRIPLET}-objdump)

# Headers and libraries come from the MinGW sysroot (and the prefix of
# scripts/build-win32-deps, added by ZarvoDependencies); programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZARVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program and Zarvo.dll link libgcc, libstdc++ and libwinpthread
# statically: nothing of this build needs a MinGW runtime DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
