#!/usr/bin/env bash
# Every C and C++ file git tracks matches .clang-format.  Written-out
# assembly and the header's table of codes carry clang-format off/on marks.
# Without the clang-format command this fails rather than skips:
# scripts/install-deps installs it (Debian package of the same name).
set -euo pipefail
src=${ZARVO_SOURCE_DIR:?}
if ! command -v clang-format >/dev/null; then
  echo "FAIL: clang-format is not installed (Debian: clang-format; scripts/install-deps installs it)"
  exit 1
fi
cd "$src"
files=()
while IFS= read -r -d '' file; do files+=("$file"); done \
  < <(git ls-files -z -- '*.c' '*.cpp' '*.h' '*.inc' 2>/dev/null || true)
if [ ${#files[@]} -eq 0 ]; then
  # Not a git checkout (a source archive): every such file below the tree.
  while IFS= read -r -d '' file; do files+=("$file"); done \
    < <(find include src tests bench tools bindings examples -type f \
          \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0 | sort -z)
fi
clang-format --dry-run -Werror "${files[@]}"
echo "clang-format: ${#files[@]} files formatted"
