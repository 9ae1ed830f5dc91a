#!/usr/bin/env python3
"""Derives the fixed 1024-bit prime modulus M of Zarvo_GetRandomKey.

M is the smallest prime not below floor(pi * 2^1022), the first 1024 bits
of pi.  Nothing is chosen by hand, so anyone can check that M hides nothing:
run this script (standard library only) and compare its output with
src/random/key_modulus.cpp.  The internal test KeyModulus.IsTheDocumentedPrime
repeats the derivation with GMP.

Usage: scripts/key-modulus.py          prints M in hex and as the C++ array
"""
import random


def pi_scaled(bits):
    """floor(pi * 2^bits), by Machin's formula pi = 16 atan(1/5) - 4 atan(1/239)."""
    guard = 64
    one = 1 << (bits + guard)

    def arctan_inv(x):
        total, term, k, sign = 0, one // x, 1, 1
        while term:
            total += sign * (term // k)
            term //= x * x
            k += 2
            sign = -sign
        return total

    pi = 16 * arctan_inv(5) - 4 * arctan_inv(239)
    # The truncation error of the series is far below 2^guard units; make
    # sure it cannot reach the bits that are kept.
    low = pi & ((1 << guard) - 1)
    assert 1 << 16 < low < (1 << guard) - (1 << 16), "too close to a boundary"
    return pi >> guard


def is_probable_prime(n, rounds=64):
    if n < 2:
        return False
    for p in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        if n % p == 0:
            return n == p
    d, s = n - 1, 0
    while d % 2 == 0:
        d //= 2
        s += 1
    rng = random.Random(1024)
    for _ in range(rounds):
        a = rng.randrange(2, n - 1)
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = pow(x, 2, n)
            if x == n - 1:
                break
        else:
            return False
    return True


def modulus():
    start = pi_scaled(1022)
    assert start.bit_length() == 1024
    m = start
    while not is_probable_prime(m):
        m += 1
    assert m.bit_length() == 1024
    return start, m


def main():
    start, m = modulus()
    print(f"floor(pi * 2^1022) = 0x{start:x}")
    print(f"M = floor(pi * 2^1022) + {m - start}")
    print(f"M = 0x{m:x}")
    data = m.to_bytes(128, "little")
    print("// M, least significant byte first.")
    print("const uint8_t kKeyModulus[128] = {")
    for i in range(0, 128, 12):
        print("    " + ", ".join(f"0x{b:02x}" for b in data[i:i + 12]) + ",")
    print("};")


if __name__ == "__main__":
    main()
