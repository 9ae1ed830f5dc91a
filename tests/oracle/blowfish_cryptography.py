"""Writes blowfish_cbc_cryptography.txt: Blowfish-CBC with a zero IV computed
by Python's `cryptography` package, one case per line as
"key plaintext ciphertext" in hex (an empty field is written as "-").

Whole blocks are plain CBC.  For a final partial block the expected bytes
are the partial plaintext XOR the ECB encryption of the last ciphertext
block (of the zero IV when there is none): residual block termination,
built here from the package's own ECB primitive.

Keys are 4 to 56 bytes, the range the package accepts.  The cases come from
a fixed seed, so every build writes the same file.
"""
import os
import random
import sys
import warnings

warnings.simplefilter("ignore")  # Blowfish is flagged as deprecated

try:  # cryptography 43 and later
    from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
except ImportError:  # older releases, e.g. Debian's 38
    from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
from cryptography.hazmat.primitives.ciphers import Cipher, modes

BLOCK = 8


def reference(key, data):
    whole = len(data) - len(data) % BLOCK
    cbc = Cipher(Blowfish(key), modes.CBC(bytes(BLOCK))).encryptor()
    out = cbc.update(data[:whole]) + cbc.finalize()
    tail = data[whole:]
    if tail:
        last = out[-BLOCK:] if out else bytes(BLOCK)
        ecb = Cipher(Blowfish(key), modes.ECB()).encryptor()
        pad = ecb.update(last) + ecb.finalize()
        out += bytes(a ^ b for a, b in zip(tail, pad))
    return out


def hexfield(b):
    return b.hex() if b else "-"


def main():
    rng = random.Random(0x5A52564F)
    cases = []
    # Every key length the package accepts, short whole-block messages.
    for key_length in range(4, 57):
        blocks = rng.randrange(1, 20)
        cases.append((key_length, blocks * BLOCK))
    # Lengths around the eight-block groups and with partial blocks.
    for length in list(range(0, 41)) + [63, 64, 65, 127, 128, 129, 200, 1000, 4096, 4101]:
        cases.append((rng.randrange(4, 57), length))
    with open(os.path.join(sys.argv[1], "blowfish_cbc_cryptography.txt"), "w") as f:
        for key_length, length in cases:
            key = bytes(rng.randrange(256) for _ in range(key_length))
            data = bytes(rng.randrange(256) for _ in range(length))
            f.write("%s %s %s\n" % (key.hex(), hexfield(data), hexfield(reference(key, data))))


if __name__ == "__main__":
    main()
