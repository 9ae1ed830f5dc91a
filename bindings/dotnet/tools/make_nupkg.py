#!/usr/bin/env python3
"""Builds the NuGet package Zarvo from the build trees.

    make_nupkg.py -o Zarvo.1.1.0.nupkg MANAGED-DIR WIN-X86-DLL WIN-X64-DLL LINUX-X64-SO

MANAGED-DIR holds Zarvo.Net.dll, Zarvo.Net.xml and Zarvo.Net.dll.config (a
build's bindings/dotnet folder).  A .nupkg is a zip in the Open Packaging
Conventions: the .nuspec at the top, [Content_Types].xml and _rels/.rels
naming it, then the files.  The native builds go under runtimes/<rid>/native,
where the runtime picks the one that fits the process.  .NET on Linux
probes an import of "Zarvo" as Zarvo.so, libZarvo.so, Zarvo and libZarvo,
so libzarvo.so is shipped a second time as libZarvo.so; Mono reads the
dllmap of Zarvo.Net.dll.config instead.  Entries are written in a fixed
order with a fixed date, so the same inputs give the same package.
"""

from __future__ import annotations

import argparse
import os
import sys
import zipfile
from xml.sax.saxutils import escape

ID = "Zarvo"
VERSION = "1.1.0"
DESCRIPTION = (
    "The Zarvo cryptographic library for .NET: SHA-1 and MD5 digests of buffers and "
    "files, random bytes and keys, Blowfish encryption of buffers and files, RSA keys, "
    "RSA-OAEP encryption and signatures, Base64. Zarvo.Net.dll (netstandard2.0) over "
    "the native Zarvo.dll (Windows x86 and x64) and libzarvo.so (Linux x64)."
)
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
DATE = (2027, 1, 1, 0, 0, 0)

NUSPEC = """<?xml version="1.0" encoding="utf-8"?>
<package xmlns="http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd">
  <metadata minClientVersion="3.3.0">
    <id>{id}</id>
    <version>{version}</version>
    <title>Zarvo</title>
    <authors>The Zarvo developers</authors>
    <license type="file">LICENSE.txt</license>
    <requireLicenseAcceptance>false</requireLicenseAcceptance>
    <readme>README.md</readme>
    <description>{description}</description>
    <tags>cryptography sha1 md5 blowfish rsa base64 native</tags>
    <dependencies>
      <group targetFramework=".NETStandard2.0" />
    </dependencies>
  </metadata>
</package>
"""

CONTENT_TYPES = """<?xml version="1.0" encoding="utf-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" />
  <Default Extension="nuspec" ContentType="application/octet" />
  <Default Extension="dll" ContentType="application/octet" />
  <Default Extension="xml" ContentType="application/octet" />
  <Default Extension="config" ContentType="application/octet" />
  <Default Extension="so" ContentType="application/octet" />
  <Default Extension="txt" ContentType="application/octet" />
  <Default Extension="md" ContentType="application/octet" />
</Types>
"""

RELS = """<?xml version="1.0" encoding="utf-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest" Target="/{id}.nuspec" Id="R0" />
</Relationships>
"""

README = """# Zarvo

`Zarvo.Net.dll` is the .NET binding of the Zarvo library; the package carries
the native library for Windows x86 and x64 and for Linux x64.

```csharp
using Zarvo;

string key = Crypto.RandomKey(256);
Crypto.EncryptFile("report.pdf", "report.pdf.zarvo", key);
KeyPair pair = Crypto.MakeKeys(2048);
string signature = Crypto.SignHash(Crypto.HashFile("report.pdf"), pair.PrivateKey);
```

Failures are exceptions of the standard types (`IOException`,
`ArgumentException`, `CryptographicException`), each an `IZarvoException`
with the library's `Code` and its `Meaning`.
"""


def contents(managed: str, x86: str, x64: str, linux: str) -> list[tuple[str, bytes]]:
    def read(path: str) -> bytes:
        with open(os.path.realpath(path), "rb") as f:
            return f.read()

    lib = "lib/netstandard2.0/"
    so = read(linux)
    return [
        (f"{ID}.nuspec", NUSPEC.format(id=ID, version=VERSION, description=escape(DESCRIPTION)).encode()),
        ("[Content_Types].xml", CONTENT_TYPES.encode()),
        ("_rels/.rels", RELS.format(id=ID).encode()),
        ("LICENSE.txt", read(os.path.join(SOURCE, "LICENSE"))),
        ("README.md", README.encode()),
        (lib + "Zarvo.Net.dll", read(os.path.join(managed, "Zarvo.Net.dll"))),
        (lib + "Zarvo.Net.xml", read(os.path.join(managed, "Zarvo.Net.xml"))),
        (lib + "Zarvo.Net.dll.config", read(os.path.join(managed, "Zarvo.Net.dll.config"))),
        ("runtimes/win-x86/native/Zarvo.dll", read(x86)),
        ("runtimes/win-x64/native/Zarvo.dll", read(x64)),
        ("runtimes/linux-x64/native/libzarvo.so", so),
        ("runtimes/linux-x64/native/libZarvo.so", so),
    ]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-o", "--output", required=True, help="the .nupkg to write")
    parser.add_argument("managed", help="folder with Zarvo.Net.dll, .xml and .dll.config")
    parser.add_argument("win_x86", help="the 32-bit Zarvo.dll")
    parser.add_argument("win_x64", help="the 64-bit Zarvo.dll")
    parser.add_argument("linux_x64", help="libzarvo.so for x86-64 Linux")
    args = parser.parse_args()
    try:
        entries = contents(args.managed, args.win_x86, args.win_x64, args.linux_x64)
    except OSError as e:
        print(f"make_nupkg: {e.filename}: {e.strerror}", file=sys.stderr)
        return 1
    temporary = args.output + ".tmp"
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED) as package:
        for name, data in entries:
            info = zipfile.ZipInfo(name, DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            package.writestr(info, data)
    os.replace(temporary, args.output)
    print(args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
