#!/usr/bin/env python3
"""No program or library of the build tree looks for shared libraries in the
folder it is run from.  The loader reads an empty RUNPATH or RPATH entry
("a::b", a trailing ":") as the current folder and a relative one ("lib",
"../lib") as relative to it, so either lets a library planted there stand in
for a real one.  Every ELF file under the build tree must list only absolute
folders or folders under $ORIGIN, the file's own.

Then the attack itself, on the tool: a libgcc_s.so.1 whose constructor
prints a marker, put in the folder the tool runs in, must not be loaded."""
import os
import re
import subprocess
import sys
import tempfile

build = os.path.abspath(os.environ["ZARVO_BINARY_DIR"])


def cache(name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        match = re.search(rf"^{name}:[A-Z]*=(.*)$", f.read(), re.M)
    return match.group(1) if match else ""


def is_elf(path):
    try:
        with open(path, "rb") as f:
            return f.read(4) == b"\x7fELF"
    except OSError:
        return False


def search_paths(path):
    """The (tag, entry) pairs of the file's RUNPATH and RPATH, as readelf shows them."""
    dynamic = subprocess.run(["readelf", "-d", "-W", path], capture_output=True, text=True,
                             check=True).stdout
    return [(tag, entry) for tag, value in re.findall(r"\((RUNPATH|RPATH)\)[^\[]*\[(.*)\]", dynamic)
            for entry in value.split(":")]


def unsafe(entry):
    return not (entry.startswith("/") or re.match(r"^\$(ORIGIN|\{ORIGIN\})(/|$)", entry))


failures = []
checked = 0
for folder, _, names in os.walk(build):
    for name in sorted(names):
        path = os.path.join(folder, name)
        if os.path.islink(path) or not is_elf(path):
            continue
        checked += 1
        for tag, entry in search_paths(path):
            if unsafe(entry):
                what = "an empty" if entry == "" else f"the relative '{entry}'"
                failures.append(f"{os.path.relpath(path, build)}: {what} {tag} entry")
if checked < 3:
    failures.append(f"only {checked} ELF files under {build}")
print(f"{checked} ELF files checked")

tool = os.path.join(build, "tools", "zarvo", "zarvo")
if cache("ZARVO_BUILD_TOOLS") == "ON" and os.path.exists(tool):
    marker = "planted libgcc_s.so.1 loaded"
    with tempfile.TemporaryDirectory() as work:
        planted = os.path.join(work, "planted.c")
        with open(planted, "w", encoding="utf-8") as f:
            f.write("#include <stdio.h>\n"
                    "__attribute__((constructor)) static void planted(void) {\n"
                    f'  fputs("{marker}\\n", stderr);\n'
                    "}\n")
        subprocess.run([cache("CMAKE_C_COMPILER") or "cc", "-shared", "-fPIC", "-o",
                        os.path.join(work, "libgcc_s.so.1"), planted], check=True)
        run = subprocess.run([tool, "--version"], cwd=work, capture_output=True, text=True)
        if marker in run.stderr or run.returncode != 0:
            failures.append(f"the tool run beside a planted libgcc_s.so.1 (status "
                            f"{run.returncode}): {run.stderr.strip()}")
        else:
            print("the tool ignores a libgcc_s.so.1 in the folder it runs in")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
