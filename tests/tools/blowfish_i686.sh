#!/usr/bin/env bash
# The Blowfish core built for i686 (g++ -m32 -msse2, as the 32-bit DLL is)
# against the 32-bit OpenSSL: every core variant the processor can run,
# key schedule and CBC both ways.  The i686 build has code of its own (the
# decryption lanes are written out for its seven registers), which the
# native suite does not run.  Skipped (exit 0 with a note) where the 32-bit
# toolchain or OpenSSL is not installed (Debian: g++-multilib,
# libssl-dev:i386).  Built with the project's warnings
# (ZARVO_WARNING_FLAGS, from CMake).
set -euo pipefail
src=${ZARVO_SOURCE_DIR:?}
read -ra warnings <<<"${ZARVO_WARNING_FLAGS:?}"
lib=/usr/lib/i386-linux-gnu
if [ ! -e "$lib/libcrypto.so" ]; then
  echo "SKIP: no 32-bit OpenSSL ($lib/libcrypto.so)"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Built twice: as the DLL is, and with the frame pointer kept (as for
# profiling), which leaves the written-out code one register fewer.
for flags in "" "-fno-omit-frame-pointer"; do
  # shellcheck disable=SC2086 # flags is a list of words or none
  if ! g++ -m32 -msse2 -O2 $flags -std=c++20 "${warnings[@]}" -I"$src/src" -I"$src/include" \
      "$src/bench/m32/blowfish_m32.cpp" "$src/src/cryptolib/tblowfish.cpp" \
      "$src/src/cryptolib/blowfish/blowfish_portable.cpp" "$src/src/cryptolib/blowfish/blowfish_bmi.cpp" \
      "$src/src/base/cpu_features.cpp" "$src/src/cryptolib/blowfish/blowfish_tables.cpp" \
      "$src/src/base/secure_wipe.cpp" "$src/src/base/velm_exception.cpp" \
      -o "$work/blowfish_m32" -L"$lib" -lcrypto 2>"$work/build.log"; then
    if grep -q "bits/libc-header-start.h\|cannot find -lstdc++\|skipping incompatible" "$work/build.log"; then
      echo "SKIP: no 32-bit toolchain (g++-multilib)"
      exit 0
    fi
    echo "build failed (g++ -m32 -msse2 -O2 $flags ${warnings[*]}):"
    cat "$work/build.log"
    exit 1
  fi
  echo "g++ -m32 -msse2 -O2 $flags:"
  "$work/blowfish_m32" --check
done
