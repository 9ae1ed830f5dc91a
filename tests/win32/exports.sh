#!/usr/bin/env bash
# Zarvo.dll is a DLL of the build's machine (PE32 for i386, PE32+ for
# x86-64) whose export table holds exactly the eighteen names of the API,
# undecorated.
#   exports.sh OBJDUMP Zarvo.dll [BITS]    BITS 32 (default) or 64
#                                          (env ZARVO_SOURCE_DIR)
set -euo pipefail
objdump=$1
dll=$2
bits=${3:-32}

case "$bits" in
  32) format=pei-i386 magic='010b[[:space:]]+\(PE32\)' ;;
  64) format=pei-x86-64 magic='020b[[:space:]]+\(PE32\+\)' ;;
  *) echo "BITS must be 32 or 64" >&2; exit 2 ;;
esac
status=0
headers=$("$objdump" -p "$dll")
grep -q "file format $format\$" <<<"$headers" || { echo "not a $format image"; status=1; }
grep -qE "^Magic[[:space:]]+$magic" <<<"$headers" || { echo "not $format's PE magic"; status=1; }
# The DLL flag of the COFF characteristics, listed after "Characteristics".
awk '/^Characteristics/ {on = 1; next} on && /^\t/ {print; next} on {exit}' <<<"$headers" |
  grep -qx $'\tDLL' || { echo "the image is not marked as a DLL"; status=1; }

expected=$(sed -n 's/^[ \t]\+\([A-Za-z_]\+\)[ \t]*$/\1/p' "$ZARVO_SOURCE_DIR/src/zarvo.def" | sort)
[ "$(wc -l <<<"$expected")" -eq 18 ] || { echo "src/zarvo.def must list 18 names"; exit 1; }
# The Linux version script lists the same names.
mapped=$(sed -n 's/^ *\([A-Za-z_]*\);$/\1/p' "$ZARVO_SOURCE_DIR/src/zarvo.map" | sort)
[ "$mapped" = "$expected" ] || { echo "src/zarvo.def and src/zarvo.map list different names"; exit 1; }
# The names of the export table: the lines after "[Ordinal/Name Pointer] Table".
actual=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
             on && /^\t\[ *[0-9]+\] / {print $3; next}
             on {exit}' <<<"$headers" | sort)
extra=$(comm -13 <(echo "$expected") <(echo "$actual"))
missing=$(comm -23 <(echo "$expected") <(echo "$actual"))
duplicated=$(uniq -d <<<"$actual")
if [ -n "$extra" ]; then echo "exported but not in the API:"; echo "$extra"; status=1; fi
if [ -n "$missing" ]; then echo "in the API but not exported:"; echo "$missing"; status=1; fi
if [ -n "$duplicated" ]; then echo "exported twice:"; echo "$duplicated"; status=1; fi
[ $status -eq 0 ] && echo "exports: the eighteen names of the API, undecorated, and nothing else"
exit $status
