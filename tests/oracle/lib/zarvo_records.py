"""Reading and writing Zarvo's records with the standard library only.

record := tag (1 byte) || version (1 byte, = 1) || number*
number := length (uint32 little-endian) || magnitude (length bytes, least
          significant first, last byte nonzero; zero has length 0)

Tags: 'N' a number, 'P' a public key (N, E), 'S' a private key
(N, E, D, P, Q, dP, dQ, qInv).  Texts are the Base64 of the records.
"""
import base64
import struct

TAG_NUMBER = ord("N")
TAG_PUBLIC = ord("P")
TAG_PRIVATE = ord("S")
VERSION = 1
PUBLIC_FIELDS = ("n", "e")
PRIVATE_FIELDS = ("n", "e", "d", "p", "q", "dp", "dq", "qinv")


def number_bytes(value):
    """The number field of a non-negative integer."""
    magnitude = value.to_bytes((value.bit_length() + 7) // 8, "little")
    return struct.pack("<I", len(magnitude)) + magnitude


def record(tag, values):
    return bytes([tag, VERSION]) + b"".join(number_bytes(v) for v in values)


def parse(data, tag, count):
    """The count numbers of a record with the given tag; raises ValueError."""
    if len(data) < 2 or data[0] != tag or data[1] != VERSION:
        raise ValueError("wrong tag or version")
    pos, values = 2, []
    for _ in range(count):
        if pos + 4 > len(data):
            raise ValueError("truncated")
        (length,) = struct.unpack_from("<I", data, pos)
        pos += 4
        magnitude = data[pos:pos + length]
        if len(magnitude) != length or (length and magnitude[-1] == 0):
            raise ValueError("truncated or not canonical")
        values.append(int.from_bytes(magnitude, "little"))
        pos += length
    if pos != len(data):
        raise ValueError("trailing bytes")
    return values


def text(data):
    return base64.b64encode(data).decode("ascii")


def public_key_text(n, e):
    return text(record(TAG_PUBLIC, (n, e)))


def private_key_text(n, e, d, p, q):
    dp, dq, qinv = d % (p - 1), d % (q - 1), pow(q, -1, p)
    return text(record(TAG_PRIVATE, (n, e, d, p, q, dp, dq, qinv)))


def number_text(value):
    return text(record(TAG_NUMBER, (value,)))


def read_number_text(t):
    return parse(base64.b64decode(t), TAG_NUMBER, 1)[0]


def read_public_text(t):
    return dict(zip(PUBLIC_FIELDS, parse(base64.b64decode(t), TAG_PUBLIC, 2)))


def read_private_text(t):
    return dict(zip(PRIVATE_FIELDS, parse(base64.b64decode(t), TAG_PRIVATE, 8)))
