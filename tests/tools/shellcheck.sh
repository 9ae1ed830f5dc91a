#!/usr/bin/env bash
# Every shell script of the project passes shellcheck: the scripts/
# commands, CI's entry, the Wine runner's template, and the shell checks of
# tests/.  A script is anything under those folders whose first line names
# sh or bash, or any *.sh file there.  Without the shellcheck command this
# fails rather than skips: scripts/install-deps installs it (Debian package
# of the same name).
set -euo pipefail
src=${ZARVO_SOURCE_DIR:?}
if ! command -v shellcheck >/dev/null; then
  echo "FAIL: shellcheck is not installed (Debian: shellcheck; scripts/install-deps installs it)"
  exit 1
fi
scripts=()
while IFS= read -r -d '' file; do
  if [[ "$file" == *.sh ]] || head -n 1 "$file" | grep -qE '^#!.*[/ ](ba)?sh( |$)'; then
    scripts+=("$file")
  fi
done < <(find "$src/scripts" "$src/bench" "$src/tests" "$src/.ci" "$src/cmake" -type f -print0 | sort -z)
[ ${#scripts[@]} -gt 0 ] || { echo "FAIL: no shell scripts found under $src"; exit 1; }
# The scripts are bash throughout; the template's @...@ values are plain
# words, so it is read as the script it becomes.
shellcheck --shell=bash --external-sources "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts clean"
