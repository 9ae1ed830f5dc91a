"""Probable primes for test fixtures, drawn from a caller's seeded stream.

Trial division by the primes to 37, then 40 Miller-Rabin rounds with bases
from the same stream, so that a seed always gives the same primes.
"""

_SMALL = (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37)


def is_probable_prime(n, rng):
    if n < 2:
        return False
    for p in _SMALL:
        if n % p == 0:
            return n == p
    d, r = n - 1, 0
    while d % 2 == 0:
        d, r = d // 2, r + 1
    for _ in range(40):
        x = pow(rng.randrange(2, n - 1), d, n)
        if x in (1, n - 1):
            continue
        for _ in range(r - 1):
            x = x * x % n
            if x == n - 1:
                break
        else:
            return False
    return True


def random_prime(bits, rng, accept=lambda p: True):
    """A prime of exactly `bits` bits with its two top bits set (so that two
    of them multiply to twice their length) for which accept(p) holds."""
    while True:
        p = rng.getrandbits(bits) | (3 << (bits - 2)) | 1
        if accept(p) and is_probable_prime(p, rng):
            return p
