#!/usr/bin/env python3
"""The codes' meanings have one source, the one-line comments of zarvo.h.
The tool's table is written from them by the build; the two copies that
remain are held to them here: the table of docs/codes.md (code, name and
meaning of every row), the Python binding's CODES and the .NET binding's
ErrorCodes table."""
import os
import re
import runpy
import sys

source = os.environ["ZARVO_SOURCE_DIR"]


def read(*parts):
    with open(os.path.join(source, *parts), encoding="utf-8") as f:
        return f.read()


header = {
    int(code): (name, meaning)
    for name, code, meaning in re.findall(
        r"^#define (ZARVO_(?:OK|E_[A-Z0-9_]+)) +(\d+) +/\* (.*?) \*/$", read("include", "zarvo.h"),
        re.M)
}
# Every code of the header has its comment: a #define without one would
# drop out of the table above.
defined = re.findall(r"^#define ZARVO_(?:OK|E_[A-Z0-9_]+) ", read("include", "zarvo.h"), re.M)
failures = []
if len(header) != len(defined) or len(header) < 13:
    failures.append(f"zarvo.h: {len(defined)} codes, {len(header)} with a one-line meaning")

# docs/codes.md: | 2 | `ZARVO_E_FILE` | meaning | when |
rows = re.findall(r"^\| (\d+) \| `(ZARVO_[A-Z0-9_]+)` \| ([^|]+?) \|", read("docs", "codes.md"), re.M)
documented = {int(code): (name, meaning) for code, name, meaning in rows}
if len(rows) != len(documented):
    failures.append("docs/codes.md: a code has two rows")
for code in sorted(set(header) | set(documented)):
    if header.get(code) != documented.get(code):
        failures.append(f"docs/codes.md, code {code}: {documented.get(code)} "
                        f"where zarvo.h has {header.get(code)}")

# The binding's module of errors needs nothing but the standard library,
# so it is read from the source tree without loading the library.
python_codes = runpy.run_path(
    os.path.join(source, "bindings", "python", "src", "zarvo", "_errors.py"))["CODES"]
meanings = {code: meaning for code, (_, meaning) in header.items()}
if python_codes != meanings:
    for code in sorted(set(meanings) | set(python_codes)):
        if meanings.get(code) != python_codes.get(code):
            failures.append(f"bindings/python/src/zarvo/_errors.py, code {code}: "
                            f"{python_codes.get(code)!r} where zarvo.h has {meanings.get(code)!r}")

# bindings/dotnet/src/Codes.cs: { 2, "a file cannot be ..." },
dotnet_rows = re.findall(r'^ +\{ (\d+), "(.*?)" \},$', read("bindings", "dotnet", "src", "Codes.cs"), re.M)
dotnet_codes = {int(code): meaning for code, meaning in dotnet_rows}
if len(dotnet_rows) != len(dotnet_codes) or dotnet_codes != meanings:
    for code in sorted(set(meanings) | set(dotnet_codes)):
        if meanings.get(code) != dotnet_codes.get(code):
            failures.append(f"bindings/dotnet/src/Codes.cs, code {code}: "
                            f"{dotnet_codes.get(code)!r} where zarvo.h has {meanings.get(code)!r}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"code meanings: docs/codes.md and the Python and .NET bindings match the {len(header)} codes of zarvo.h")
