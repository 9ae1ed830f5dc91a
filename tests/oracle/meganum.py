#!/usr/bin/env python3
"""Reference values from Python's integers for the TMegaNum tests.

Writes OUTDIR/meganum/modexp.txt, one line per case:
  <base> <exponent> <modulus> <base^exponent mod modulus>
each as little-endian hex (the byte order of TMegaNum), '-' for zero.
"""
import os
import random
import sys


def le(x):
    return x.to_bytes((x.bit_length() + 7) // 8, "little").hex() or "-"


def main(outdir):
    out = os.path.join(outdir, "meganum")
    os.makedirs(out, exist_ok=True)
    rng = random.Random(1024)
    cases = [(0, 0, 7), (0, 5, 7), (5, 0, 7), (2, 10, 1000), (1, 1, 2)]
    for bits in (8, 63, 64, 65, 512, 1024, 2048):
        for _ in range(3):
            m = rng.getrandbits(bits) | (1 << (bits - 1)) | 1  # odd
            cases.append((rng.getrandbits(bits + 17), rng.getrandbits(bits // 2 + 1), m))
            cases.append((rng.getrandbits(bits), rng.getrandbits(bits), m & ~1 | 2))  # even
    with open(os.path.join(out, "modexp.txt"), "w") as f:
        for b, e, m in cases:
            f.write(f"{le(b)} {le(e)} {le(m)} {le(pow(b, e, m))}\n")


if __name__ == "__main__":
    main(sys.argv[1])
