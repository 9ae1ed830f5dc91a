#!/usr/bin/env bash
# `cmake --install` into a temporary prefix puts the header, the library
# with its SONAME links, the CMake package, zarvo.pc, the tool with its man
# page and completion scripts, and the Python package in place; a program outside the tree then builds against that
# install both through find_package(Zarvo) and through pkg-config, and runs.
set -euo pipefail
build="$ZARVO_BINARY_DIR"
source="$ZARVO_SOURCE_DIR"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
cc=$(cache CMAKE_C_COMPILER)
cflags=$(cache CMAKE_C_FLAGS)        # the sanitizer flags, in those builds
ldflags=$(cache CMAKE_EXE_LINKER_FLAGS)
libdir=$(cache CMAKE_INSTALL_LIBDIR)
tools=$(cache ZARVO_BUILD_TOOLS)

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

fail() { echo "FAIL: $*"; exit 1; }
check_file() { [ -e "$prefix/$1" ] || fail "not installed: $1"; }

check_file include/zarvo.h
check_file "$libdir/cmake/Zarvo/ZarvoConfig.cmake"
check_file "$libdir/cmake/Zarvo/ZarvoConfigVersion.cmake"
check_file "$libdir/cmake/Zarvo/ZarvoTargets.cmake"
check_file "$libdir/pkgconfig/zarvo.pc"

# libzarvo.so -> libzarvo.so.1 -> libzarvo.so.1.x.y, the real file.
lib="$prefix/$libdir"
[ "$(readlink "$lib/libzarvo.so")" = libzarvo.so.1 ] || fail "libzarvo.so does not point at libzarvo.so.1"
real=$(readlink "$lib/libzarvo.so.1")
[[ "$real" =~ ^libzarvo\.so\.1\.[0-9]+\.[0-9]+$ ]] || fail "libzarvo.so.1 points at '$real'"
{ [ -f "$lib/$real" ] && [ ! -L "$lib/$real" ]; } || fail "$real is not a file"

if [ "$tools" = ON ]; then
  check_file share/man/man1/zarvo.1
  "$prefix/bin/zarvo" --version | grep -q '^zarvo ' || fail "the installed tool does not run"
  if command -v groff >/dev/null; then
    warnings=$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/zarvo.1" 2>&1)
    [ -z "$warnings" ] || fail "man page: $warnings"
  fi
  check_file share/bash-completion/completions/zarvo
  check_file share/zsh/site-functions/_zarvo
  check_file share/fish/vendor_completions.d/zarvo.fish
  grep -q 'complete .*zarvo' "$prefix/share/bash-completion/completions/zarvo" ||
    fail "the bash completion script registers nothing for zarvo"
fi

# The Python package, with the file that tells it where the library is.
if [ -n "$(cache _Python3_EXECUTABLE)" ]; then
  package=$(find "$prefix/lib" -path '*-packages/zarvo' -type d)
  [ -n "$package" ] || fail "no Python package installed"
  for f in __init__.py _location.py py.typed; do
    [ -f "$package/$f" ] || fail "not installed: ${package#"$prefix/"}/$f"
  done
fi

expected="version 00010001
base64 YWJj
sha1 qZk+NkcGgWq6PiVxeFDCbJzQ2J0= (code 0)"

# Through the CMake package.
cmake -S "$source/tests/package" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  >"$work/configure.log" || { cat "$work/configure.log"; fail "find_package(Zarvo) failed"; }
cmake --build "$work/cmake-build" >"$work/build.log" || { cat "$work/build.log"; fail "CMake build"; }
out=$("$work/cmake-build/consumer") || fail "the CMake-built program failed: $out"
[ "$out" = "$expected" ] || fail "CMake-built program printed: $out"
echo "find_package(Zarvo): built and ran"

# A version of another major number is refused.
if cmake -S "$source/tests/package" -B "$work/cmake-v2" -DCMAKE_PREFIX_PATH="$prefix" \
  -DZARVO_WANTED_VERSION=2.0 >/dev/null 2>&1; then
  fail "find_package(Zarvo 2.0) accepted version 1"
fi

# Through pkg-config.
export PKG_CONFIG_PATH="$lib/pkgconfig"
pkg-config --exists zarvo || fail "pkg-config cannot find zarvo"
[ "$(pkg-config --modversion zarvo)" = "$(cache CMAKE_PROJECT_VERSION)" ] || fail "zarvo.pc version"
# shellcheck disable=SC2046,SC2086
"$cc" $cflags -o "$work/pc-consumer" "$source/tests/package/consumer.c" \
  $(pkg-config --cflags --libs zarvo) $ldflags
out=$(LD_LIBRARY_PATH="$lib" "$work/pc-consumer") || fail "the pkg-config program failed: $out"
[ "$out" = "$expected" ] || fail "pkg-config program printed: $out"
echo "pkg-config zarvo: built and ran"
echo "install tree complete"
