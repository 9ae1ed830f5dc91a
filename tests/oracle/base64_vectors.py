#!/usr/bin/env python3
"""Reference Base64 from Python's base64/binascii for the Base64 tests.

Writes into OUTDIR/base64/:
  encode.txt     <data as hex or -> <Base64 text or ->   for random data of
                 every length 0 to 100
  decode.txt     <text as hex> ok <decoded bytes as hex or ->
                 <text as hex> bad
                 for a table of well-formed and malformed texts

The decoder under test skips ASCII whitespace and accepts missing final
padding; everything else must be RFC 4648 Base64.  Python's strict decoder
judges each text after the whitespace is dropped and the missing padding
put back; one rule is added on top: the padding may only complete the last
group (Python accepts surplus '=' after a complete group).  Each entry of
the table also states the verdict it is meant to have, and the script
fails when Python disagrees, so a change of Python's decoder shows up
instead of silently changing the table.
"""
import base64
import binascii
import os
import random
import sys

WHITESPACE = b" \t\n\r\v\f"

# (text, intended verdict)
TABLE = [
    (b"", True),
    (b"QQ==", True),
    (b"QUE=", True),
    (b"QUFB", True),
    (b"QQ", True),                 # missing padding
    (b"QUE", True),
    (b"QQ=", True),                # half the padding
    (b"emFydm8=", True),
    (b"emFy dm8=", True),          # whitespace anywhere
    (b" \t\r\n\v\fQUFB\n", True),
    (b"QQ\n=\n=", True),           # whitespace inside the padding
    (b"QR==", True),               # unused bits set: accepted, as Python does
    (b"    ", True),               # only whitespace: nothing to decode
    (b"////", True),
    (b"++++", True),
    (b"Q", False),                 # a lone final character
    (b"QUFBQ", False),
    (b"QUFBQ===", False),
    (b"Q===", False),
    (b"=", False),
    (b"==", False),
    (b"====", False),
    (b"=QQ=", False),              # padding first
    (b"QQ==QUFB", False),          # data after padding
    (b"QQ=A", False),              # padding in the middle
    (b"Q=Q=", False),
    (b"QUFB=", False),             # padding after a complete group
    (b"QUFB====", False),
    (b"QUE==", False),             # more padding than the group needs
    (b"QQ===", False),
    (b"QU-B", False),              # URL-safe alphabet
    (b"QU_B", False),
    (b"QU.B", False),
    (b"QUFB\x00", False),          # NUL inside the length
    (b"QUFB\x80", False),          # not ASCII
    (b"QUF\xffB", False),
    (b"QUFB!", False),
]


def python_verdict(text):
    s = bytes(c for c in text if c not in WHITESPACE)
    if len(s) % 4:
        s += b"=" * (4 - len(s) % 4)
    try:
        data = binascii.a2b_base64(s, strict_mode=True)
    except binascii.Error:
        return None
    if len(s) != 4 * ((len(data) + 2) // 3):
        return None
    return data


def main(outdir):
    out = os.path.join(outdir, "base64")
    os.makedirs(out, exist_ok=True)
    rng = random.Random(4648)
    with open(os.path.join(out, "encode.txt"), "w") as f:
        for n in range(101):
            data = rng.randbytes(n)
            text = base64.b64encode(data).decode("ascii")
            f.write(f"{data.hex() or '-'} {text or '-'}\n")
    with open(os.path.join(out, "decode.txt"), "w") as f:
        for text, intended in TABLE:
            data = python_verdict(text)
            if (data is not None) != intended:
                sys.exit(f"Python's verdict on {text!r} is not the intended one")
            if data is None:
                f.write(f"{text.hex() or '-'} bad\n")
            else:
                f.write(f"{text.hex() or '-'} ok {data.hex() or '-'}\n")
        # Every encoding of the random data above, re-wrapped with line
        # breaks the way mail and PEM do, decodes to the same bytes.
        rng = random.Random(2045)
        for n in range(0, 101, 7):
            data = rng.randbytes(n)
            text = base64.encodebytes(data)
            assert python_verdict(text) == data
            f.write(f"{text.hex() or '-'} ok {data.hex() or '-'}\n")


if __name__ == "__main__":
    main(sys.argv[1])
