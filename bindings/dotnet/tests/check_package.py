#!/usr/bin/env python3
"""Unpacks the NuGet package, checks its layout and its native builds, and
runs the binding's tests under Mono against the unpacked files.

    check_package.py NUPKG TESTS-EXE

The environment gives the tests' own variables (ZARVO_TOOL, ZARVO_HEADER)
and MONO, the mono to run (default: mono).  The tests run twice: with the
package's Zarvo.Net.dll.config, whose dllmap sends "Zarvo" to libzarvo.so
as Mono does it, and without it, where the import finds libZarvo.so, one
of the names .NET on Linux probes.
"""

from __future__ import annotations

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

LAYOUT = {
    "Zarvo.nuspec",
    "[Content_Types].xml",
    "_rels/.rels",
    "LICENSE.txt",
    "README.md",
    "lib/netstandard2.0/Zarvo.Net.dll",
    "lib/netstandard2.0/Zarvo.Net.xml",
    "lib/netstandard2.0/Zarvo.Net.dll.config",
    "runtimes/win-x86/native/Zarvo.dll",
    "runtimes/win-x64/native/Zarvo.dll",
    "runtimes/linux-x64/native/libzarvo.so",
    "runtimes/linux-x64/native/libZarvo.so",
}
# path -> (COFF machine, optional-header magic): i386 PE32, x86-64 PE32+.
WINDOWS = {
    "runtimes/win-x86/native/Zarvo.dll": (0x14C, 0x10B),
    "runtimes/win-x64/native/Zarvo.dll": (0x8664, 0x20B),
}
NUSPEC_NS = "{http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd}"

failures: list[str] = []
passed = 0


def check(condition: bool, what: str) -> None:
    global passed
    print(("ok   " if condition else "FAIL ") + what)
    if condition:
        passed += 1
    else:
        failures.append(what)


def pe_machine(data: bytes) -> tuple[int, int]:
    if data[:2] != b"MZ":
        return (0, 0)
    (offset,) = struct.unpack_from("<I", data, 0x3C)
    if data[offset : offset + 4] != b"PE\0\0":
        return (0, 0)
    (machine,) = struct.unpack_from("<H", data, offset + 4)
    (magic,) = struct.unpack_from("<H", data, offset + 24)
    return (machine, magic)


def elf_x86_64(data: bytes) -> bool:
    # ELF, 64-bit, little-endian, shared object, EM_X86_64.
    return (
        data[:4] == b"\x7fELF"
        and data[4] == 2
        and data[5] == 1
        and struct.unpack_from("<HH", data, 16) == (3, 62)
    )


def check_package(package: zipfile.ZipFile) -> None:
    names = set(package.namelist())
    check(names == LAYOUT, "layout: " + ", ".join(sorted(names ^ LAYOUT) or ["as expected"]))

    nuspec = ET.fromstring(package.read("Zarvo.nuspec"))
    metadata = nuspec.find(NUSPEC_NS + "metadata")
    field = lambda name: (metadata.findtext(NUSPEC_NS + name) or "").strip()  # noqa: E731
    check(field("id") == "Zarvo", "nuspec id Zarvo")
    check(field("version") == "1.1.0", "nuspec version 1.1.0")
    check(len(field("description")) > 40, "nuspec description")
    license_ = metadata.find(NUSPEC_NS + "license")
    check(
        license_ is not None and license_.get("type") == "file" and license_.text in names,
        "nuspec licence: a file in the package",
    )
    check(package.read("LICENSE.txt").startswith(b"MIT License"), "the licence text")
    groups = metadata.findall(f"{NUSPEC_NS}dependencies/{NUSPEC_NS}group")
    check([g.get("targetFramework") for g in groups] == [".NETStandard2.0"], "one netstandard2.0 group")

    types = ET.fromstring(package.read("[Content_Types].xml"))
    extensions = {d.get("Extension") for d in types}
    wanted = {n.rsplit(".", 1)[-1] for n in names if "." in n.rsplit("/", 1)[-1]}
    check(wanted <= extensions, "a content type for every extension")
    rels = ET.fromstring(package.read("_rels/.rels"))
    check([r.get("Target") for r in rels] == ["/Zarvo.nuspec"], "_rels/.rels names the nuspec")

    for path, expected in WINDOWS.items():
        machine, magic = pe_machine(package.read(path))
        check((machine, magic) == expected, f"{path}: machine {machine:#x}, magic {magic:#x}")
    so = package.read("runtimes/linux-x64/native/libzarvo.so")
    check(elf_x86_64(so), "libzarvo.so: an x86-64 ELF shared object")
    check(so == package.read("runtimes/linux-x64/native/libZarvo.so"), "libZarvo.so: the same library")


def run_tests(root: str, tests: str, with_config: bool) -> None:
    lib = os.path.join(root, "lib", "netstandard2.0")
    native = os.path.join(root, "runtimes", "linux-x64", "native")
    config = os.path.join(lib, "Zarvo.Net.dll.config")
    if not with_config:
        os.remove(config)
    # The test program alone in a folder of its own: Zarvo.Net.dll comes
    # from the package through MONO_PATH, the library from its runtimes folder.
    run = tempfile.mkdtemp(dir=root)
    shutil.copy(tests, run)
    environment = dict(os.environ)
    environment.update(
        MONO_PATH=lib,
        LD_LIBRARY_PATH=native,
        ZARVO_DOTNET_ASSEMBLY=os.path.join(lib, "Zarvo.Net.dll"),
    )
    mono = os.environ.get("MONO", "mono")
    result = subprocess.run(
        [mono, "--debug", os.path.join(run, os.path.basename(tests))],
        env=environment,
        capture_output=True,
        text=True,
    )
    lines = result.stdout.strip().splitlines()
    for line in lines:
        if not line.startswith("ok "):
            print("    " + line)
    how = "with the dllmap" if with_config else "without the dllmap, through libZarvo.so"
    check(result.returncode == 0 and bool(lines) and lines[-1].endswith(" 0 failed"), f"the tests {how}")
    if result.returncode != 0:
        print(result.stderr)


def main() -> int:
    package_path, tests = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as root:
        with zipfile.ZipFile(package_path) as package:
            check_package(package)
            package.extractall(root)
        run_tests(root, tests, with_config=True)
        run_tests(root, tests, with_config=False)
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
