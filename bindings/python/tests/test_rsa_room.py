"""The binding sizes the RSA exports' text buffer for their longest result
at every key size (docs/api.md, "Room for the RSA texts").

The room depends on the modulus length and the texts' lengths, not on the
primes, so a public key is made up at every size from 512 to 16384 bits:
any odd N is a valid public key, and E = 3 gives the shortest key text of
its size, the hardest case for a buffer sized from the key text.  Signing
needs a real key; it is checked at sizes that reach each remainder of
k + 6 modulo 3 and an odd bit count, and at 16384 bits with a committed
key.  Each case tries until the export gives a result of the greatest
length it can have; the binding's buffer must hold it."""

import base64
import os
import random
import struct
import unittest

import zarvo

SIGNING_SIZES = (512, 513, 521, 1031, 2048, 16384)
TRIES = 64  # with N's top eight bits set, half the ciphertexts at least have k bytes


def longest_text(k):
    """Characters of the Base64 text of a number record of k + 6 bytes."""
    return 4 * ((k + 6 + 2) // 3)


def field(value):
    n = (value.bit_length() + 7) // 8
    return struct.pack("<I", n) + value.to_bytes(n, "little")


def made_up_public_key(bits, rng):
    n = rng.getrandbits(bits) | (0xFF << (bits - 8)) | 1
    return base64.b64encode(b"P\x01" + field(n) + field(3)).decode("ascii")


def private_key(bits):
    if bits == 16384:
        path = os.path.join(os.environ["ZARVO_SOURCE_DIR"], "tests", "vectors",
                            "rsa_16384_key.txt")
        with open(path, encoding="ascii") as f:
            return f.read().strip()
    return zarvo.make_keys(bits).private


class RsaRoomTest(unittest.TestCase):
    def test_encryption_has_room_for_the_longest_ciphertext_at_every_size(self):
        rng = random.Random(512)
        for bits in range(512, 16385):
            k = (bits + 7) // 8
            key = made_up_public_key(bits, rng)
            message = bytes(k - 42)
            # Without key_bits the binding works it out; with it, as given.
            for key_bits in (None, bits):
                for _ in range(TRIES):
                    ciphertext = zarvo.encrypt_with_public(message, key, key_bits)
                    if len(ciphertext) == longest_text(k):
                        break
                else:
                    self.fail(f"{bits} bits: no ciphertext of the longest text")

    def test_signing_has_room_for_the_longest_signature(self):
        for bits in SIGNING_SIZES:
            with self.subTest(bits=bits):
                k = (bits + 7) // 8
                key = private_key(bits)
                for key_bits in (None, bits):
                    for salt in range(256):
                        signature = zarvo.encrypt_hash(bytes([salt]) * 20, key, key_bits)
                        if len(signature) == longest_text(k):
                            break
                    else:
                        self.fail("no signature of the longest text")
                    zarvo.encrypt_hash(bytes(k - 11), key, key_bits)  # the longest data


if __name__ == "__main__":
    unittest.main()
