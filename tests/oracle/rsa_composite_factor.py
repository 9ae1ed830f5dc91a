"""Private keys whose factor P is itself a product of two primes.

N = P * Q with P = p1 * p2, E = 65537, D = E^-1 mod lcm(P - 1, Q - 1), and
dP, dQ, qInv computed from that P and Q: every relation a private record is
checked for holds, yet D is not the private exponent of N (that needs
lcm(p1 - 1, p2 - 1, Q - 1)), so m^D mod N is no signature.  A signer must
notice and refuse.

Writes rsa_composite_factor.txt into OUTDIR:
    composite <bits> <private key text> <public key text>
"""
import math
import pathlib
import random
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "lib"))
import zarvo_records as zr  # noqa: E402
from primes import random_prime as prime  # noqa: E402

E = 65537


def key(bits, rng):
    while True:
        p = prime(bits // 4, rng) * prime(bits // 4, rng)
        q = prime(bits // 2, rng)
        n = p * q
        lam = (p - 1) * (q - 1) // math.gcd(p - 1, q - 1)
        if n.bit_length() != bits or math.gcd(E, lam) != 1:
            continue
        return n, pow(E, -1, lam), p, q


def main(outdir):
    rng = random.Random(20261224)
    lines = []
    for bits in (1024, 1024, 1024, 2048, 2048):
        n, d, p, q = key(bits, rng)
        m = 0x1234567
        assert pow(pow(m, d, n), E, n) != m  # D alone gives a wrong root
        lines.append("composite %d %s %s" % (bits, zr.private_key_text(n, E, d, p, q),
                                             zr.public_key_text(n, E)))
    (pathlib.Path(outdir) / "rsa_composite_factor.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
