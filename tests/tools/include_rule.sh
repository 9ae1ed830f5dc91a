#!/usr/bin/env bash
# The include rule: includes run one way, from the exports (src/digest,
# src/random, src/symmetric, src/publickey and any other folder of src/ that
# is not one of the layers below) to src/frame/, to the class interface at
# the top of src/cryptolib/, to its engines (any folder below src/cryptolib/),
# to src/base/.  A file breaks the rule when it reaches a header it may not
# see, directly or through the headers it includes:
#
#   engine-outside  no file of src/ outside src/cryptolib/ reaches an
#                   engine header;
#   gmp-nettle      no file outside src/cryptolib/ (tests/ and bench/ aside)
#                   includes a GMP or nettle header, itself or through
#                   headers outside src/cryptolib/ (the class layer's
#                   headers are the interface, and may carry those types);
#   frame-export    src/frame/ reaches no export folder;
#   class-frame     src/cryptolib/ and its engines reach neither src/frame/
#                   nor an export folder;
#   engine-top      an engine reaches no header at the top of src/cryptolib/
#                   (what engines share with the class layer lives in
#                   src/base/);
#   base-above      src/base/ reaches nothing of the project but src/base/
#                   and the public header.
#
# Reads the checkout in ZARVO_SOURCE_DIR (CTest sets it), else the one this
# script lies in.  The script then plants a breach of each rule in a copy
# of the sources and fails unless each one is caught, so that it cannot
# pass by reading nothing.
set -euo pipefail
root=${ZARVO_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}

# Prints one line per breach found in the checkout at $1; returns 1 if any
# (2 when the layout itself is missing).
breaches() {
  python3 - "$1" <<'PY'
import os
import re
import sys

root = sys.argv[1]
src = os.path.join(root, "src")

# Trees outside src/ whose files the GMP and nettle rule also covers.
kOtherTrees = ("tools", "examples", "bindings", "include")
kLayerFolders = {"base", "frame", "cryptolib"}
kSuffixes = (".h", ".hpp", ".inc", ".c", ".cc", ".cpp")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
THIRD_PARTY = re.compile(r"^(gmp\.h|gmpxx\.h|nettle/.*)$")

if not os.path.isdir(os.path.join(src, "cryptolib")):
    print(f"no src/cryptolib under {root}", file=sys.stderr)
    sys.exit(2)


def rel(path):
    return os.path.relpath(path, root).replace(os.sep, "/")


def layer(path):
    """The layer of a file as a path relative to the checkout."""
    parts = path.split("/")
    if parts[0] == "include":
        return "public"
    if parts[0] != "src" or len(parts) < 3:
        return "outside"
    if parts[1] == "cryptolib":
        return "top" if len(parts) == 3 else "engine"
    if parts[1] in kLayerFolders:
        return parts[1]
    return "export"


files = []
for tree in ("src",) + kOtherTrees:
    for folder, _, names in os.walk(os.path.join(root, tree)):
        files += [rel(os.path.join(folder, n)) for n in sorted(names) if n.endswith(kSuffixes)]

includes = {}  # file -> [(project header or None, third-party name or None)]
for f in files:
    found = []
    with open(os.path.join(root, f), encoding="utf-8", errors="replace") as text:
        for line in text:
            m = INCLUDE.match(line)
            if not m:
                continue
            name = m.group(2)
            if m.group(1) == "<":
                if THIRD_PARTY.match(name):
                    found.append((None, name))
                continue
            for base in (os.path.dirname(f), "src", "include"):
                candidate = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
                if os.path.isfile(os.path.join(root, candidate)):
                    found.append((candidate, None))
                    break
            else:
                if THIRD_PARTY.match(name):
                    found.append((None, name))
    includes[f] = found


def reached(start, descend=lambda header: True):
    """Every header start reaches, with the chain that leads to it."""
    chains = {}
    todo = [(start, [])]
    while todo:
        f, chain = todo.pop()
        for header, third in includes.get(f, []):
            key = header or "<" + third + ">"
            if key in chains:
                continue
            chains[key] = chain + [key]
            if header is not None and descend(header):
                todo.append((header, chain + [key]))
    return chains


def forbidden(f, h):
    """The rule f breaks by reaching h, or None."""
    lf, lh = layer(f), layer(h)
    if h.startswith("<"):
        return None
    if lh == "engine" and not f.startswith("src/cryptolib/"):
        return "engine-outside"
    if lf == "frame" and lh == "export":
        return "frame-export"
    if lf in ("top", "engine") and lh in ("frame", "export"):
        return "class-frame"
    if lf == "engine" and lh == "top":
        return "engine-top"
    if lf == "base" and lh not in ("base", "public"):
        return "base-above"
    return None


found = []
for f in files:
    if layer(f) in ("export", "frame", "top", "engine", "base"):
        for h, chain in sorted(reached(f).items()):
            rule = forbidden(f, h)
            if rule:
                found.append(f"{rule}: {f} reaches {h}" +
                             (f" (through {' -> '.join(chain[:-1])})" if len(chain) > 1 else ""))
    if not f.startswith("src/cryptolib/"):
        # Through the file's own side only: at src/cryptolib/ the interface begins.
        side = reached(f, descend=lambda header: not header.startswith("src/cryptolib/"))
        for h, chain in sorted(side.items()):
            if h.startswith("<"):
                found.append(f"gmp-nettle: {f} includes {h}" +
                             (f" (through {' -> '.join(chain[:-1])})" if len(chain) > 1 else ""))

for line in found:
    print(line)
sys.exit(1 if found else 0)
PY
}

if ! out=$(breaches "$root"); then
  echo "these files break the include rule:"
  echo "$out"
  exit 1
fi

# The check must see a breach of each rule where there is one: each case
# plants one in a copy of the sources, most of them through a header of
# the breaking file's own folder, and must be reported under its rule.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
engine=$(find "$root/src/cryptolib" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort | head -n 1)
[ -n "$engine" ] || { echo "no engine folders under src/cryptolib"; exit 1; }
engine_header=$(find "$root/src/cryptolib/$engine" -name '*.h' | sort | head -n 1)
engine_header=${engine_header#"$root/src/"}

# plant RULE FILE LINE [HEADER]: FILE (a path in the checkout) gets LINE;
# with a HEADER, FILE includes HEADER (made in FILE's folder), which gets
# LINE, and FILE itself must be reported: the breach is seen through it.
plant() {
  local rule=$1 file=$2 line=$3 header=${4:-} case="$tmp/$1.$5"
  mkdir -p "$case"
  cp -a "$root/src" "$root/include" "$case/"
  mkdir -p "$(dirname "$case/$file")"
  if [ -n "$header" ]; then
    printf '%s\n' "$line" > "$(dirname "$case/$file")/$header"
    line="#include \"$header\""
  fi
  printf '%s\n' "$line" >> "$case/$file"
  local seen
  seen=$(breaches "$case" || true)
  if ! grep -q "^$rule: $file " <<<"$seen"; then
    echo "the check missed a planted breach of $rule ($file: $line${header:+, through $header})"
    echo "${seen:-(nothing reported)}"
    exit 1
  fi
}

plant engine-outside src/frame/planted.cpp "#include \"$engine_header\"" planted_inner.h 1
plant gmp-nettle src/digest/planted.cpp '#include <gmp.h>' planted_numbers.h 1
plant gmp-nettle tools/zarvo/planted.cpp '#include <nettle/sha1.h>' '' 2
plant frame-export src/frame/planted.cpp '#include "digest/digest_text.h"' planted_inner.h 1
plant class-frame src/cryptolib/planted.cpp '#include "frame/boundary.h"' planted_inner.h 1
plant class-frame "src/cryptolib/$engine/planted.cpp" '#include "random/random_key.h"' '' 2
plant engine-top "src/cryptolib/$engine/planted.cpp" '#include "cryptolib/tyarrow.h"' \
  planted_inner.h 1
plant engine-top "src/cryptolib/$engine/planted.cpp" '#include "cryptolib/tmeganum.h"' '' 2
plant base-above src/base/planted.cpp '#include "cryptolib/tyarrow.h"' planted_inner.h 1

echo "include rule: exports -> src/frame -> src/cryptolib -> its engines ($(
  find "$root/src/cryptolib" -mindepth 1 -maxdepth 1 -type d -printf '%f/\n' | sort | paste -sd' ')) ->" \
  "src/base; GMP and nettle only in src/cryptolib; each rule caught when planted"
