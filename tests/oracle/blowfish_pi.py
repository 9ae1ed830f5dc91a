"""Writes blowfish_pi.txt: the first 1042 32-bit words of the fractional part
of pi in hexadecimal, one per line: the 18 words of Blowfish's initial
P-array followed by the 1024 of its four S-boxes.

pi is computed here from Machin's formula, pi = 16 atan(1/5) - 4 atan(1/239),
in fixed-point integer arithmetic, so the tables are checked against the
number itself rather than against another copy of them.
"""
import os
import sys

WORDS = 18 + 4 * 256
GUARD = 64


def atan_inverse(x, one):
    """atan(1/x) scaled by one, by its Taylor series."""
    term = one // x
    total = term
    x2 = x * x
    n = 1
    sign = -1
    while term:
        term //= x2
        n += 2
        total += sign * (term // n)
        sign = -sign
    return total


def main():
    out_dir = sys.argv[1]
    bits = WORDS * 32 + GUARD
    one = 1 << bits
    pi = 16 * atan_inverse(5, one) - 4 * atan_inverse(239, one)
    fraction = (pi - 3 * one) >> GUARD
    with open(os.path.join(out_dir, "blowfish_pi.txt"), "w") as f:
        for i in range(WORDS):
            f.write("%08x\n" % ((fraction >> (32 * (WORDS - 1 - i))) & 0xFFFFFFFF))


if __name__ == "__main__":
    main()
