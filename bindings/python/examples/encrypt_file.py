"""Encrypts a file, decrypts the result and checks that the round trip gives
back the original bytes; then signs the file's digest and checks the
signature.

    python3 encrypt_file.py FILE

Writes FILE.zarvo and FILE.zarvo.out next to FILE.
"""

from __future__ import annotations

import sys

import zarvo


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print(f"usage: {argv[0]} FILE", file=sys.stderr)
        return 2
    plain = argv[1]
    sealed = plain + ".zarvo"
    opened = sealed + ".out"

    print(f"zarvo {zarvo.__version__}, library {'.'.join(map(str, zarvo.library_version()))}")
    key = zarvo.random_key(256)
    try:
        zarvo.encrypt_file(plain, sealed, key)
        zarvo.decrypt_file(sealed, opened, key)
    except FileNotFoundError as error:
        print(f"no such file: {error.filename}", file=sys.stderr)
        return 1
    except zarvo.ZarvoError as error:
        print(f"{error} (code {error.code})", file=sys.stderr)
        return 1
    print(f"encrypted {plain} -> {sealed}, decrypted -> {opened}")

    with open(plain, "rb") as a, open(opened, "rb") as b:
        if a.read() != b.read():
            print(f"round trip differs from {plain}", file=sys.stderr)
            return 1
    print("round trip matches the original")

    pair: zarvo.KeyPair = zarvo.make_keys(2048)
    digest = zarvo.hash_file(plain)
    signature = zarvo.encrypt_hash(digest, pair.private)
    if zarvo.decrypt_hash(signature, pair.public) != digest:
        print("the signature does not give back the digest", file=sys.stderr)
        return 1
    print(f"signed SHA-1 {digest} and recovered it with the public key")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
