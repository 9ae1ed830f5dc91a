# Zarvo.dll for 64-bit Windows (PE32+, x86-64).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZARVO_MINGW_TRIPLET x86_64-w64-mingw32)

# GCC keeps 32- and 64-byte vector spills on the stack with aligned moves,
# but the Windows x64 ABI aligns the stack to 16 bytes only and GCC does
# not realign it for them there: the assembler turns every aligned vector
# move into an unaligned one (as fast on aligned data), so the AVX2 and
# AVX-512 paths cannot fault on a spill.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

include("${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64.cmake")
