#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz harnesses into corpus/<harness>/.

Run it from anywhere; it rewrites the files it owns and leaves others (for
instance inputs a fuzzing run found worth keeping) alone.  Every seed is
small and stands for one case the harness should start from.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def write(harness, name, data):
    folder = os.path.join(HERE, "corpus", harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def decode_base64():
    seeds = {
        "empty": b"",
        "one-byte": b"QQ==",
        "two-bytes": b"QUI=",
        "three-bytes": b"QUJD",
        "no-padding": b"QUI",
        "whitespace": b" QU\nJD\tRA =\r\n",
        "lone-symbol": b"QUJDR",
        "pad-in-middle": b"QQ==QUJD",
        "bad-character": b"QU*D",
        "low-bits-set": b"QR==",
        "too-much-padding": b"QQ===",
        "binary": bytes(range(256)),
    }
    for name, data in seeds.items():
        write("decode_base64", name, data)


def main():
    decode_base64()
    return 0


if __name__ == "__main__":
    sys.exit(main())
