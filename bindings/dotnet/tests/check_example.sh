#!/usr/bin/env bash
# Compiles and runs examples/EncryptFile.cs the way docs/dotnet.md shows:
# mcs against Zarvo.Net.dll and its config in the program's folder, mono
# with the library on the loader's path.
#   check_example.sh MCS MONO BINDING-DIR EXAMPLE.cs LIBRARY-DIR
set -euo pipefail
mcs=$1 mono=$2 binding=$3 example=$4 library=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$binding/Zarvo.Net.dll" "$binding/Zarvo.Net.xml" "$binding/Zarvo.Net.dll.config" "$example" "$work/"
cd "$work"
"$mcs" -r:Zarvo.Net.dll -r:Facades/netstandard.dll EncryptFile.cs
head -c 100000 /dev/urandom > report.pdf
output=$(LD_LIBRARY_PATH=$library "$mono" EncryptFile.exe report.pdf)
echo "$output"
[ "$output" = "report.pdf: encrypted to report.pdf.zarvo, decrypted intact
signature valid" ]
cmp report.pdf report.pdf.copy
# A missing file is a FileNotFoundException naming it.
if LD_LIBRARY_PATH=$library "$mono" EncryptFile.exe missing.pdf 2> err.txt; then
  echo "a missing file did not fail" >&2; exit 1
fi
grep -qx "no such file: missing.pdf" err.txt
echo "1 passed, 0 failed"
