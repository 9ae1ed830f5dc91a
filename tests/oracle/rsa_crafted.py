"""Signatures that recover to more bytes than they have, for the room
checks of Zarvo_DecryptHash.

A genuine signature's record is longer than anything it can recover, so
these are made with a key built for them: E = 3 and N = c^3 - m for a
small c, which makes c^3 mod N = m, a valid type 1 block of r data bytes.
The signature record of c has d = 6 + bytes(c) bytes: 28 with a 512-bit N
(c has about 171 bits), 49 with a 1024-bit N (c has about 342 bits).

Writes rsa_crafted.txt into OUTDIR:
    case <name> <public key text> <signature text> <data hex>
"""
import pathlib
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "lib"))
import zarvo_records as zr  # noqa: E402


def icbrt(x):
    y = 1 << ((x.bit_length() + 2) // 3)
    while True:
        z = (2 * y + x // (y * y)) // 3
        if z >= y:
            return y
        y = z


def craft(K, r):
    """N of K bytes, c and the r data bytes that c recovers."""
    data = bytes((5 * i + 1) & 0xFE for i in range(r))  # the last byte is even, so m is even
    block = b"\x00\x01" + b"\xff" * (K - 3 - r) + b"\x00" + data
    m = int.from_bytes(block, "big")
    c = icbrt((1 << (8 * K - 1)) + m) + 1
    c |= 1
    while True:
        n = c ** 3 - m
        if n.bit_length() == 8 * K and n % 2 == 1 and n > m:
            assert pow(c, 3, n) == m
            return n, c, data
        c += 2


def main(outdir):
    lines = []
    # name, modulus bytes, data bytes, whether the text loses its padding,
    # the signature record's length.
    for name, K, r, strip, d in (("longer_than_record", 64, 40, False, 28),
                                 ("fits_canonical", 64, 28, False, 28),
                                 ("short_text", 64, 28, True, 28),
                                 ("short_text_fits", 64, 27, True, 28),
                                 ("more_than_record_fits", 128, 51, False, 49),
                                 ("more_than_record_too_long", 128, 52, False, 49)):
        n, c, data = craft(K, r)
        sig = zr.number_text(c)
        assert len(zr.record(zr.TAG_NUMBER, (c,))) == d
        if strip:
            sig = sig.rstrip("=")
        lines.append("case %s %s %s %s" % (name, zr.public_key_text(n, 3), sig, data.hex()))
    (pathlib.Path(outdir) / "rsa_crafted.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
