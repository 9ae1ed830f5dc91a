#!/usr/bin/env bash
# Only src/cryptolib/ itself may include a file from one of its engine
# folders (src/cryptolib/<engine>/): every other folder under src/ reaches
# the engines through the class interface at the top of src/cryptolib/.
# Run with the checkout in ZARVO_SOURCE_DIR (or as the first argument after
# the library path CTest passes); the script also proves that it catches a
# planted breach, so that it cannot pass by reading nothing.
set -euo pipefail
root=${ZARVO_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}

# Prints each offending "file:line: include" under $1/src; returns 1 if any.
breaches() {
  local src="$1/src" engines found=0
  engines=$(find "$src/cryptolib" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
  [ -n "$engines" ] || { echo "no engine folders under $src/cryptolib" >&2; return 2; }
  local pattern
  pattern="#[[:space:]]*include[[:space:]]*[\"<]cryptolib/($(echo "$engines" | paste -sd'|'))/"
  while IFS= read -r hit; do
    echo "$hit"
    found=1
  done < <(grep -rnE --include='*.h' --include='*.cpp' --include='*.c' "$pattern" "$src" |
           grep -v "^$src/cryptolib/" || true)
  return $found
}

if ! out=$(breaches "$root"); then
  echo "these files include an engine folder of src/cryptolib/ directly:"
  echo "$out"
  exit 1
fi

# The check must see a breach where there is one.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/src/cryptolib/engine" "$tmp/src/frame"
echo '#include "cryptolib/engine/inner.h"' > "$tmp/src/frame/planted.cpp"
if breaches "$tmp" >/dev/null; then
  echo "the check missed a planted breach"
  exit 1
fi

echo "include rule: no folder outside src/cryptolib/ includes its engine folders ($(
  find "$root/src/cryptolib" -mindepth 1 -maxdepth 1 -type d -printf '%f/ ' | sed 's/ $//'))"
