#!/usr/bin/env bash
# The install tree serves a Windows C program: Zarvo.dll, zarvo.h and an
# import library naming Zarvo.dll with every export of the DLL.  A program
# built from the installed files alone runs under the emulator (if any).
#   install.sh BINARY_DIR C_COMPILER OBJDUMP [EMULATOR]
set -euo pipefail
binary_dir=$1
cc=$2
objdump=$3
emulator=${4:-}

prefix=$(mktemp -d "$binary_dir/install-check.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$binary_dir" --prefix "$prefix" >/dev/null

status=0
for f in bin/Zarvo.dll include/zarvo.h lib/libzarvo.dll.a; do
  [ -f "$prefix/$f" ] || { echo "missing from the install tree: $f"; status=1; }
done
[ $status -eq 0 ] || exit 1

named=$("${objdump%objdump}dlltool" --identify "$prefix/lib/libzarvo.dll.a")
[ "$named" = "Zarvo.dll" ] || { echo "the import library names '$named', not Zarvo.dll"; status=1; }
headers=$("$objdump" -p "$prefix/bin/Zarvo.dll")
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
               on && /^\t\[ *[0-9]+\] / {print $3; next}
               on {exit}' <<<"$headers")
# The import symbols are __imp_ and the C name: with i386's leading
# underscore, none on x86-64.
imp=__imp_
grep -q 'file format pei-i386$' <<<"$headers" && imp=__imp__
imports=$("${objdump%objdump}nm" "$prefix/lib/libzarvo.dll.a" | sed -n "s/^.* I $imp//p")
for name in $exports; do
  grep -qx "$name" <<<"$imports" || { echo "the import library lacks $name"; status=1; }
done

# A caller built from the installed header and import library only.
cat >"$prefix/caller.c" <<'C'
#include <stdio.h>
#include "zarvo.h"
int main(void) {
  int32_t v = Zarvo_GetVersion();
  printf("Zarvo_GetVersion: %ld\n", (long)v);
  return v == 65537 ? 0 : 1;
}
C
"$cc" -static -I"$prefix/include" "$prefix/caller.c" "$prefix/lib/libzarvo.dll.a" \
  -o "$prefix/bin/caller.exe"
if [ -n "$emulator" ]; then
  (cd "$prefix/bin" && "$emulator" ./caller.exe) || { echo "the installed caller failed"; status=1; }
fi
[ $status -eq 0 ] && echo "install tree: DLL, header and import library of $(wc -w <<<"$exports") exports"
exit $status
