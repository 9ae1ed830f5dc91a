#!/usr/bin/env python3
"""Writes rsa_16384_key.txt: the private key text of one 16384-bit RSA key,
made by the cryptography package, for the tests that need a key of the
largest size without making one (that takes the library half a minute).
Run once by hand; the file is committed.  The record layout is that of
docs/records.md: tag 'S', version 1, then N, E, D, P, Q, dP, dQ, qInv as
number fields (a 32-bit little-endian length, then the magnitude, least
significant byte first)."""
import base64
import os
import struct

from cryptography.hazmat.primitives.asymmetric import rsa


def field(value):
    n = (value.bit_length() + 7) // 8
    return struct.pack("<I", n) + value.to_bytes(n, "little")


key = rsa.generate_private_key(public_exponent=65537, key_size=16384)
numbers = key.private_numbers()
public = numbers.public_numbers
fields = [public.n, public.e, numbers.d, numbers.p, numbers.q, numbers.dmp1, numbers.dmq1,
          numbers.iqmp]
record = b"S\x01" + b"".join(field(v) for v in fields)
path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "rsa_16384_key.txt")
with open(path, "w", encoding="ascii") as f:
    f.write(base64.b64encode(record).decode("ascii") + "\n")
