#!/usr/bin/env bash
# Zarvo.dll imports system DLLs only: GMP, nettle and the MinGW runtime
# (libgcc, libstdc++, libwinpthread) are linked into it.
#   imports.sh OBJDUMP Zarvo.dll
set -euo pipefail
objdump=$1
dll=$2

# DLLs that every Windows installation has.
system='^(kernel32|msvcrt|bcrypt|advapi32|ntdll|user32|ws2_32|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
imports=$("$objdump" -p "$dll" | sed -n 's/^\tDLL Name: //p')
[ -n "$imports" ] || { echo "no import table found"; exit 1; }
echo "imports: $(tr '\n' ' ' <<<"$imports")"
foreign=$(tr '[:upper:]' '[:lower:]' <<<"$imports" | grep -vE "$system" || true)
if [ -n "$foreign" ]; then
  echo "imports a DLL that is not part of Windows:"
  echo "$foreign"
  exit 1
fi
grep -qi '^bcrypt\.dll$' <<<"$imports" || { echo "bcrypt.dll (the random seed) is not imported"; exit 1; }
echo "imports: system DLLs only"
