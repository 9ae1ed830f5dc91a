#!/usr/bin/env python3
"""Reference digests from hashlib for the digest tests.

Writes into OUTDIR/digests/:
  data_<n>.bin   deterministic pseudo-random bytes of every length tested
  digests.txt    one line per length: <n> <SHA-1 as Base64> <MD5 as Base64>
  bigfile.txt    the layout of a sparse file of more than 2 GiB that the test
                 builds itself (its size and a few marked bytes) and the
                 SHA-1 of its contents as Base64
"""
import base64
import hashlib
import os
import random
import sys

# Around the 64-byte block and its 55/56-byte padding boundary, around the
# 8192-byte file piece, and a few megabytes.
LENGTHS = [0, 1, 2, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 8191, 8192, 8193,
           16384, 16385, 3 * 1024 * 1024 + 17]

# 2 GiB and more: past every 31- and 32-bit signed byte count of the loop
# within the first piece after 2^31, with data on both sides of it.
BIG_SIZE = (1 << 31) + 3 * 8192 + 7
BIG_MARKS = [(0, b"start"), ((1 << 31) - 3, b"across 2 GiB"), (BIG_SIZE - 4, b"end!")]


def b64(digest):
    return base64.b64encode(digest).decode("ascii")


def main(outdir):
    out = os.path.join(outdir, "digests")
    os.makedirs(out, exist_ok=True)
    rng = random.Random(20210401)
    lines = []
    for n in LENGTHS:
        data = rng.randbytes(n)
        with open(os.path.join(out, f"data_{n}.bin"), "wb") as f:
            f.write(data)
        lines.append(f"{n} {b64(hashlib.sha1(data).digest())} {b64(hashlib.md5(data).digest())}")
    with open(os.path.join(out, "digests.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")

    # The sparse file's contents, streamed: zeros with the marks laid over.
    sha1 = hashlib.sha1()
    zeros = bytes(1 << 20)
    pos = 0
    for offset, mark in BIG_MARKS:
        while pos < offset:
            step = min(len(zeros), offset - pos)
            sha1.update(zeros[:step])
            pos += step
        sha1.update(mark)
        pos += len(mark)
    assert pos == BIG_SIZE
    with open(os.path.join(out, "bigfile.txt"), "w") as f:
        f.write(f"size {BIG_SIZE}\n")
        for offset, mark in BIG_MARKS:
            f.write(f"mark {offset} {mark.hex()}\n")
        f.write(f"sha1 {b64(sha1.digest())}\n")


if __name__ == "__main__":
    main(sys.argv[1])
