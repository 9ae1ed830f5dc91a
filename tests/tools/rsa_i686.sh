#!/usr/bin/env bash
# The RSA private operation built for i686 (g++ -m32: the CRT code over the
# engine's GMP path with 32-bit limbs, the code the 32-bit DLL runs) against
# the 32-bit OpenSSL: roots of keys whose halves fill their limbs, leave the
# top limb part-filled or differ in limb count, over inputs at both ends of
# the range and random ones.  Skipped (status 77, with a note) where the 32-bit
# toolchain, GMP or OpenSSL is not installed (Debian: g++-multilib,
# libgmp-dev:i386, libssl-dev:i386).  Built with the project's warnings
# (ZARVO_WARNING_FLAGS, from CMake).
set -euo pipefail
src=${ZARVO_SOURCE_DIR:?}
read -ra warnings <<<"${ZARVO_WARNING_FLAGS:?}"
lib=/usr/lib/i386-linux-gnu
for need in libcrypto.so:libssl-dev:i386 libgmp.so:libgmp-dev:i386; do
  if [ ! -e "$lib/${need%%:*}" ]; then
    echo "SKIP: no 32-bit ${need%%:*} (Debian: ${need#*:})"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sources=()
while read -r file _; do
  sources+=("$src/$file")
done < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$src/bench/m32/rsa_private_m32.sources")
if ! g++ -m32 -O2 -std=c++20 "${warnings[@]}" -I"$src/src" -I"$src/include" "${sources[@]}" \
    -o "$work/rsa_private_m32" -L"$lib" -lcrypto -lgmp 2>"$work/build.log"; then
  if grep -q "bits/libc-header-start.h\|cannot find -lstdc++\|skipping incompatible" "$work/build.log"; then
    echo "SKIP: no 32-bit toolchain (g++-multilib)"
    exit 77
  fi
  echo "build failed (g++ -m32 -O2 ${warnings[*]}):"
  cat "$work/build.log"
  exit 1
fi
"$work/rsa_private_m32" --check
