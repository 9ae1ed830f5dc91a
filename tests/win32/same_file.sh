#!/usr/bin/env bash
# Zarvo.dll under Wine, given one file as both source and destination under
# two names that Windows sees as different files: each call must give code
# 2 and leave the file byte for byte as it was.
#
#   same_file.sh drives|mounts WINE PREFIX DRIVER DLL
#
# WINE runs a Windows program in PREFIX (build/win32/zarvo-wine); DRIVER is
# zarvo_file_driver.exe, DLL the Windows path of Zarvo.dll.
#
# Wine gives a file the volume serial number of the drive whose root is
# nearest to the Linux path it was reached by, so a file reached through a
# mapped drive and through a hard link or a bind mount elsewhere shows one
# file index under two serial numbers.  The drive letters are links made in
# PREFIX's dosdevices folder for this run and removed after it.
#
#   drives  a drive letter or C: against a hard link reached through Z: or
#           another drive, two drives on one folder, one FIFO as both ends,
#           and a source that another process holds open for writing
#           (still encrypted, still never its own destination);
#   mounts  a file and a folder bind-mounted elsewhere (root with mount
#           permitted; skipped with status 77 otherwise).
set -euo pipefail
part=$1
wine=$2
prefix=$3
driver=$4
dll=$5

failures=0
work=$(mktemp -d /tmp/zarvo-same-file.XXXXXX)
cdir=
letters=()
mounts=()
cleanup() {
  local m
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; done
  for m in "${letters[@]}"; do rm -f "$prefix/dosdevices/$m:"; done
  rm -rf "$work"
  [ -z "$cdir" ] || rm -rf "$cdir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# The Windows name of a Linux path, through Z: (the Linux root).
z() { printf 'Z:%s' "${1//\//\\}"; }

# map_drive VARIABLE FOLDER: claims a free drive letter for FOLDER and sets
# VARIABLE to it.  ln -n refuses a name that exists, so a letter in use (or
# claimed by another test at the same time) is passed over.
map_drive() {
  local letter
  for letter in m n o p q r s t u v w x y; do
    if ln -sn "$2" "$prefix/dosdevices/$letter:" 2>/dev/null; then
      letters+=("$letter")
      printf -v "$1" '%s' "${letter^^}"
      return 0
    fi
  done
  echo "no free drive letter in $prefix/dosdevices" >&2
  exit 1
}

# Runs the driver under Wine; a call that does not return in 120 s fails.
call() {
  local status=0
  timeout 120 "$wine" "$driver" "$dll" "$@" </dev/null || status=$?
  echo "$status"
}

plain=$work/plain
head -c 10007 /dev/urandom >"$plain"
sealed=$work/sealed
status=$(call encrypt "$(z "$plain")" "$(z "$sealed")")
[ "$status" = 0 ] || { echo "FAIL: encrypting a file to another one gave $status"; exit 1; }

# expect_refused NAME VICTIM SOURCE DESTINATION: both directions in both
# orders of the two names.  VICTIM is the Linux path of the one file; it
# holds the plaintext for encrypt and an encrypted file for decrypt, so a
# call that wrongly went ahead would report 0.
expect_refused() {
  local name=$1 victim=$2 first=$3 second=$4 op from to status content
  for op in encrypt decrypt; do
    content=$plain
    [ "$op" = decrypt ] && content=$sealed
    for order in 1 2; do
      from=$first to=$second
      [ "$order" = 2 ] && from=$second to=$first
      cp "$content" "$victim"
      status=$(call "$op" "$from" "$to")
      if [ "$status" != 2 ] || ! cmp -s "$content" "$victim"; then
        echo "FAIL $name: $op $from -> $to gave $status, file $(cmp -s "$content" "$victim" &&
          echo intact || echo "changed ($(stat -c %s "$victim") bytes)")"
        failures=$((failures + 1))
      else
        echo "ok   $name: $op $from -> $to gave 2, file intact"
      fi
    done
  done
}

case "$part" in
  drives)
    mkdir -p "$work/d" "$work/e" "$work/out"
    touch "$work/d/victim"
    ln "$work/d/victim" "$work/out/link"
    ln "$work/d/victim" "$work/e/link"
    d='' e='' both=''  # map_drive sets them
    map_drive d "$work/d"
    map_drive e "$work/e"
    map_drive both "$work/d"
    expect_refused "drive letter, hard link through Z:" "$work/d/victim" \
      "$d:\\victim" "$(z "$work/out/link")"
    expect_refused "drive letter, hard link through another drive" "$work/d/victim" \
      "$d:\\victim" "$e:\\link"
    expect_refused "two drive letters on one folder" "$work/d/victim" "$d:\\victim" "$both:\\victim"
    expect_refused "drive letter, the same path through Z:" "$work/d/victim" \
      "$d:\\victim" "$(z "$work/d/victim")"

    cdir=$(mktemp -d "$prefix/drive_c/zarvo-same-file.XXXXXX")
    touch "$cdir/victim"
    ln "$cdir/victim" "$work/out/clink"
    expect_refused "C:, hard link through Z:" "$cdir/victim" \
      "C:\\${cdir##*/}\\victim" "$(z "$work/out/clink")"

    # One FIFO as both ends: under Wine it opens without waiting, and only
    # the comparison of the two open files finds it.
    mkfifo "$work/fifo"
    for op in encrypt decrypt; do
      status=$(call "$op" "$(z "$work/fifo")" "$(z "$work/fifo")")
      if [ "$status" = 2 ]; then
        echo "ok   one FIFO: $op gave 2"
      else
        echo "FAIL one FIFO: $op gave $status (124: it hung)"
        failures=$((failures + 1))
      fi
    done

    # A source another process holds open for writing cannot be opened
    # denying writers: it is still read and encrypted, and it is still
    # refused as its own destination.
    cp "$plain" "$work/d/victim"
    coproc holder { "$wine" "$driver" hold "$d:\\victim"; }
    holder_in=${holder[1]}
    read -r -t 60 line <&"${holder[0]}" || line=
    if [[ "$line" != held* ]]; then
      echo "FAIL: the holding process did not open the file"
      exit 1
    fi
    status=$(call encrypt "$d:\\victim" "$(z "$work/out/held.sealed")")
    status_back=$(call decrypt "$(z "$work/out/held.sealed")" "$(z "$work/out/held.plain")")
    if [ "$status" = 0 ] && [ "$status_back" = 0 ] && cmp -s "$plain" "$work/out/held.plain"; then
      echo "ok   source held open for writing: encrypted (0), decrypts back (0)"
    else
      echo "FAIL source held open for writing: encrypt gave $status, decrypt $status_back"
      failures=$((failures + 1))
    fi
    for alias in "$(z "$work/out/link")" "$e:\\link"; do
      cp "$plain" "$work/d/victim"
      status=$(call encrypt "$d:\\victim" "$alias")
      if [ "$status" = 2 ] && cmp -s "$plain" "$work/d/victim"; then
        echo "ok   source held open for writing: encrypt onto $alias gave 2, file intact"
      else
        echo "FAIL source held open for writing: encrypt onto $alias gave $status"
        failures=$((failures + 1))
      fi
    done
    exec {holder_in}>&-
    # shellcheck disable=SC2154 # coproc holder sets holder_PID
    wait "$holder_PID" || { echo "FAIL: the holding process failed"; failures=$((failures + 1)); }
    ;;
  mounts)
    mkdir -p "$work/d" "$work/out/folder"
    touch "$work/d/victim" "$work/out/file"
    if ! error=$(mount --bind "$work/d/victim" "$work/out/file" 2>&1); then
      echo "skipped: bind mounts need mount --bind, which is not permitted here ($error)"
      exit 77
    fi
    mounts+=("$work/out/file")
    mount --bind "$work/d" "$work/out/folder"
    mounts+=("$work/out/folder")
    d=''  # map_drive sets it
    map_drive d "$work/d"
    expect_refused "drive letter, bind-mounted file through Z:" "$work/d/victim" \
      "$d:\\victim" "$(z "$work/out/file")"
    expect_refused "drive letter, bind-mounted folder through Z:" "$work/d/victim" \
      "$d:\\victim" "$(z "$work/out/folder/victim")"
    expect_refused "file and its bind mount, both through Z:" "$work/d/victim" \
      "$(z "$work/d/victim")" "$(z "$work/out/file")"
    ;;
  *)
    echo "unknown part: $part" >&2
    exit 2
    ;;
esac

[ "$failures" = 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
