#!/usr/bin/env bash
# `cmake --install` straight after scripts/demo's build.  The demo
# configures a preset and builds only the targets it runs; an install from
# that tree must still put the whole tree in place: the same files as an
# install from the complete build this test runs in, each of them checked
# by install_tree.sh.  The demo's own configure and build lines are read
# from the script and run in a build folder of their own.
set -euo pipefail
source="$ZARVO_SOURCE_DIR"
build="$ZARVO_BINARY_DIR"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

demo="$source/scripts/demo"
preset=$(sed -n 's/^cmake --preset \([A-Za-z0-9_-]*\).*/\1/p' "$demo")
targets=$(sed -n 's/^cmake --build --preset [A-Za-z0-9_-]* .*--target \(.*\)$/\1/p' "$demo")
[ -n "$preset" ] || fail "no 'cmake --preset' line in scripts/demo"
[ -n "$targets" ] || fail "no 'cmake --build --preset ... --target' line in scripts/demo"
echo "scripts/demo: preset $preset, targets $targets"

tree="$work/demo-build"
(cd "$source" && cmake --preset "$preset" -B "$tree" >"$work/configure.log") ||
  { cat "$work/configure.log"; fail "configure"; }
# shellcheck disable=SC2086 # the demo's targets, one word each
cmake --build "$tree" -j "${ZARVO_TEST_JOBS:-2}" --target $targets >"$work/build.log" ||
  { tail -n 30 "$work/build.log"; fail "build"; }

cmake --install "$tree" --prefix "$work/after-demo" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install after the demo's build"; }
cmake --install "$build" --prefix "$work/after-all" >/dev/null
listing() { (cd "$1" && find . \( -type f -o -type l \) | sort); }
missing=$(comm -13 <(listing "$work/after-demo") <(listing "$work/after-all"))
[ -z "$missing" ] || fail "installed from a complete build only:
$missing"
echo "the install after the demo's build has every file of a complete build's"

ZARVO_BINARY_DIR="$tree" bash "$source/tests/tools/install_tree.sh"
