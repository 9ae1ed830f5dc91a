#!/usr/bin/env bash
# scripts/install-deps as a user other than root: with sudo it installs
# through sudo; without sudo it prints the one line to run as root and
# stops, instead of failing on apt-get's lock file.  Run as root, the checks
# run as the user nobody (runuser); run as another user, as that user.
# The missing packages are names no system has, and sudo is a stub that
# records its arguments, so nothing is installed.
set -euo pipefail
source="$ZARVO_SOURCE_DIR"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

fail() { echo "FAIL: $*"; exit 1; }

if [ "$(id -u)" -eq 0 ]; then
  if ! id nobody >/dev/null 2>&1 || ! command -v runuser >/dev/null; then
    echo "no user nobody or no runuser to check the non-root path with: skipped"
    exit 77
  fi
  as_user() { runuser -u nobody -- "$@"; }
else
  as_user() { "$@"; }
fi

# A PATH with only what the script needs, so that the system's own sudo
# (present or not) plays no part.
bin="$work/bin"
mkdir "$bin"
for tool in bash sh env id dpkg dpkg-query grep tr dirname cat; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done
cp -r "$source/scripts" "$work/scripts"
chmod -R a+rX "$work"
record="$work/record"
mkdir "$record"
chmod 777 "$record"

run() {  # run PATH package... -> output in $out, status in $status
  local path=$1
  shift
  status=0
  out=$(as_user env -i PATH="$path" HOME="$work" bash "$work/scripts/install-deps" "$@" 2>&1) ||
    status=$?
}

absent=zarvo-test-absent-package
foreign=zarvo-test-absent-foreign:s390x
if dpkg --print-foreign-architectures | grep -qx s390x; then foreign=; fi

# Without sudo: the line to run as root, and status 1.
run "$bin" "$absent" $foreign
[ "$status" -eq 1 ] || fail "without sudo: status $status, output: $out"
line=$(grep -E '^  .*apt-get install' <<<"$out") || fail "without sudo, no apt-get line: $out"
[[ "$line" == *" $absent"* ]] || fail "the printed line lacks $absent: $line"
[[ "$out" == *"needs root"* ]] || fail "without sudo, no word of root: $out"
if [ -n "$foreign" ]; then
  [[ "$line" == "  dpkg --add-architecture s390x && apt-get update"* ]] ||
    fail "the foreign architecture is not added first: $line"
fi
[[ "$out" != *"lock"* ]] || fail "apt-get itself was run: $out"
echo "without sudo: printed '${line#  }'"

# With sudo: the same line through sudo, with the package front end quiet.
cat >"$bin/sudo" <<STUB
#!/bin/sh
printf '%s\n' "\$@" >"$record/sudo"
STUB
chmod 755 "$bin/sudo"
run "$bin" "$absent"
[ "$status" -eq 0 ] || fail "with sudo: status $status, output: $out"
[ -f "$record/sudo" ] || fail "sudo was not called: $out"
mapfile -t arguments <"$record/sudo"
if [ "${arguments[0]}" != env ] || [ "${arguments[1]}" != DEBIAN_FRONTEND=noninteractive ] ||
  [ "${arguments[2]}" != sh ] || [ "${arguments[3]}" != -c ]; then
  fail "sudo called with: ${arguments[*]}"
fi
[[ "${arguments[4]}" == "apt-get update -qq && apt-get install -y "*" $absent" ]] ||
  fail "sudo ran: ${arguments[4]}"
echo "with sudo: sudo ${arguments[*]}"
