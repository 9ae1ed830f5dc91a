#!/usr/bin/env bash
# The shared library exports exactly the eighteen names of zarvo.h.
set -euo pipefail
lib="$1"
expected=$(sed -n 's/^ *\([A-Za-z_]*\);$/\1/p' "$ZARVO_SOURCE_DIR/src/zarvo.map" | sort)
[ "$(echo "$expected" | wc -l)" -eq 18 ] || { echo "the version script must list 18 names"; exit 1; }
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtWwDdBbRrVvi]$/ {print $3}' | sed 's/@.*//' | sort -u)
extra=$(comm -13 <(echo "$expected") <(echo "$actual"))
missing=$(comm -23 <(echo "$expected") <(echo "$actual"))
status=0
if [ -n "$extra" ]; then echo "exported but not in the API:"; echo "$extra"; status=1; fi
if [ -n "$missing" ]; then echo "in the API but not exported:"; echo "$missing"; status=1; fi
soname=$(objdump -p "$lib" | awk '$1 == "SONAME" {print $2}')
[ "$soname" = "libzarvo.so.1" ] || { echo "SONAME is '$soname', expected libzarvo.so.1"; status=1; }
[ $status -eq 0 ] && echo "exports: the eighteen names of the API and nothing else; SONAME $soname"
exit $status
