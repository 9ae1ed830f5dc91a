#!/usr/bin/env bash
# SHA-1 and MD5 built for i686 (g++ -m32 -msse2, as the 32-bit DLL is)
# against the 32-bit OpenSSL: every path of both engines that the processor
# runs, forced in turn, at every length from 0 to 4096 in pieces.  The
# i686 build has only eight vector and seven general registers, so the
# SHA-NI and SSSE3 kernels and MD5's steps compile differently from the
# x86-64 code the native suite runs.  Skipped (status 77, with a note)
# where the 32-bit toolchain or OpenSSL is not installed (Debian:
# g++-multilib, libssl-dev:i386).  Built with the project's warnings
# (ZARVO_WARNING_FLAGS, from CMake).
set -euo pipefail
src=${ZARVO_SOURCE_DIR:?}
read -ra warnings <<<"${ZARVO_WARNING_FLAGS:?}"
lib=/usr/lib/i386-linux-gnu
if [ ! -e "$lib/libcrypto.so" ]; then
  echo "SKIP: no 32-bit OpenSSL ($lib/libcrypto.so; Debian: libssl-dev:i386)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sources=()
while read -r file _; do
  sources+=("$src/$file")
done < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$src/bench/m32/digest_m32.sources")
if ! g++ -m32 -msse2 -O2 -std=c++20 "${warnings[@]}" -I"$src/src" -I"$src/include" \
    "${sources[@]}" -o "$work/digest_m32" -L"$lib" -lcrypto 2>"$work/build.log"; then
  if grep -q "bits/libc-header-start.h\|cannot find -lstdc++\|skipping incompatible" "$work/build.log"; then
    echo "SKIP: no 32-bit toolchain (g++-multilib)"
    exit 77
  fi
  echo "build failed (g++ -m32 -msse2 -O2 ${warnings[*]}):"
  cat "$work/build.log"
  exit 1
fi
"$work/digest_m32" --check
