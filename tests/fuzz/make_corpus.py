#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz harnesses into corpus/<harness>/.

Run it from anywhere; it rewrites the files it owns and leaves others (for
instance inputs a fuzzing run found worth keeping) alone.  Every seed is
small and stands for one case the harness should start from.
"""
import hashlib
import os
import random
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "oracle", "lib"))
import primes  # noqa: E402
import zarvo_records as records  # noqa: E402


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


# --- RSA ------------------------------------------------------------------
#
# One fixed 512-bit key, made from a seeded stream so that every run of this
# script gives the same key, the same header and the same seeds.

E = 65537


def prime(bits, rng):
    return primes.random_prime(bits, rng, lambda p: (p - 1) % E != 0)


def private_values(p, q):
    n = p * q
    d = pow(E, -1, (p - 1) * (q - 1) // gcd(p - 1, q - 1))
    return n, d


def gcd(a, b):
    while b:
        a, b = b, a % b
    return a


def fixed_key():
    rng = random.Random(512)
    p, q = prime(256, rng), prime(256, rng)
    n, d = private_values(p, q)
    assert n.bit_length() == 512
    return n, d, p, q


def mgf1(seed, length):
    out = b""
    counter = 0
    while len(out) < length:
        out += hashlib.sha1(seed + struct.pack(">I", counter)).digest()
        counter += 1
    return out[:length]


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def oaep_encode(message, k, seed):
    lhash = hashlib.sha1(b"").digest()
    db = lhash + bytes(k - len(message) - 42) + b"\x01" + message
    masked_db = xor(db, mgf1(seed, k - 21))
    masked_seed = xor(seed, mgf1(masked_db, 20))
    return b"\x00" + masked_seed + masked_db


def type1_encode(data, k):
    return b"\x00\x01" + b"\xff" * (k - len(data) - 3) + b"\x00" + data


def as_int(em):
    return int.from_bytes(em, "big")


def number_record(value):
    return records.record(records.TAG_NUMBER, (value,))


def write_key_header(n, d, p, q):
    public = records.public_key_text(n, E)
    private = records.private_key_text(n, E, d, p, q)
    path = os.path.join(HERE, "fixed_rsa_key.h")
    with open(path, "w") as f:
        f.write("// Written by make_corpus.py: the fixed 512-bit key of the RSA harnesses and\n")
        f.write("// their seeds.  Run the script again rather than editing this file.\n")
        f.write("#pragma once\n\n")
        f.write("namespace fuzz {\n")
        f.write('inline constexpr char kFixedPublicKey[] = "%s";\n' % public)
        f.write('inline constexpr char kFixedPrivateKey[] =\n    "%s";\n' % private)
        f.write("}  // namespace fuzz\n")


def key_text_input(mode, key, text, room=0, bits=512):
    """The rsa_key_texts layout: mode, 16-bit room, 16-bit key bits, the key
    as a 16-bit-prefixed piece, then the text."""
    return (bytes([mode]) + struct.pack("<HHH", room, bits, len(key)) + key + text)


def rsa_key_texts(n, d, p, q):
    k = 64
    rng = random.Random(1)
    message = b"sixteen byte msg"
    sealed = pow(as_int(oaep_encode(message, k, bytes(rng.getrandbits(8) for _ in range(20)))),
                 E, n)
    digest = hashlib.sha1(b"abc").digest()
    signature = pow(as_int(type1_encode(digest, k)), d, n)
    public = records.record(records.TAG_PUBLIC, (n, E))
    dp, dq, qinv = d % (p - 1), d % (q - 1), pow(q, -1, p)
    private = records.record(records.TAG_PRIVATE, (n, E, d, p, q, dp, dq, qinv))
    b64 = records.text

    # Modes: bits 0-1 the export (0 EncryptWithPublic, 1 DecryptWithPrivate,
    # 2 EncryptHash, 3 DecryptHash); bit 2 the key comes from the input
    # (else the fixed key of the export's kind); bit 3 the key bytes are the
    # key text itself; bit 4 the text bytes are the text itself (else the
    # harness writes their Base64).
    seeds = {
        "seal-fixed": key_text_input(0, b"", message, room=200),
        "seal-maximum": key_text_input(0, b"", bytes(22), room=200),
        "seal-too-long": key_text_input(0, b"", bytes(23), room=200),
        "seal-no-room": key_text_input(0, b"", message, room=0, bits=0),
        "open-fixed": key_text_input(1, b"", number_record(sealed)),
        "open-not-below-n": key_text_input(1, b"", number_record(n)),
        "open-zero": key_text_input(1, b"", number_record(0)),
        "open-raw-text": key_text_input(1 | 16, b"", b64(number_record(sealed)).encode()),
        "sign-fixed": key_text_input(2, b"", digest, room=200),
        "recover-fixed": key_text_input(3, b"", number_record(signature)),
        "recover-one": key_text_input(3, b"", number_record(1)),
        "seal-given-key": key_text_input(4, public, message, room=200),
        "open-given-key": key_text_input(5, private, number_record(sealed)),
        "open-given-key-text": key_text_input(5 | 8, b64(private).encode(),
                                              number_record(sealed)),
        "sign-given-key": key_text_input(6, private, digest, room=200),
        "recover-given-key": key_text_input(7, public, number_record(signature)),
        "open-with-public-key": key_text_input(5, public, number_record(sealed)),
        "seal-with-private-key": key_text_input(4, private, message, room=200),
        "key-trailing-byte": key_text_input(5, private + b"\x00", number_record(sealed)),
        "key-truncated": key_text_input(5, private[:-1], number_record(sealed)),
    }
    # Keys that pass every check but are far from what generation makes:
    # one tiny factor, and a P with more limbs than Q (the swapped CRT).
    rng = random.Random(2)
    for name, pbits in (("unbalanced-small-p", 64), ("unbalanced-large-p", 400)):
        while True:
            p2 = prime(pbits, rng)
            q2 = prime(512 - pbits, rng)
            n2 = p2 * q2
            if n2.bit_length() == 512 and gcd(E, (p2 - 1) * (q2 - 1)) == 1:
                break
        _, d2 = private_values(p2, q2)
        key = records.record(records.TAG_PRIVATE, (n2, E, d2, p2, q2, d2 % (p2 - 1),
                                                    d2 % (q2 - 1), pow(q2, -1, p2)))
        c2 = pow(as_int(oaep_encode(message, 64, bytes(20))), E, n2)
        seeds["open-" + name] = key_text_input(5, key, number_record(c2))
        s2 = pow(as_int(type1_encode(digest, 64)), d2, n2)
        seeds["sign-" + name] = key_text_input(6, key, digest, room=200)
        seeds["recover-" + name] = key_text_input(
            7, records.record(records.TAG_PUBLIC, (n2, E)), number_record(s2))
    for name, data in seeds.items():
        write("rsa_key_texts", name, data)


def rsa_decrypt(n, d):
    k = 64
    message = b"a message"
    lhash = hashlib.sha1(b"").digest()
    # Modes: 0 the input is the block em the private operation must yield
    # (the harness computes c = em^E); 1 the input is seed (20 bytes) and DB
    # (43 bytes) unmasked, which the harness masks into em; 2 the input is c
    # itself, big-endian; 3 the input is the type 1 block a signature must
    # recover to (c = em^D); after the mode byte comes the output room.
    db_ok = lhash + bytes(43 - 20 - len(message) - 1) + b"\x01" + message
    seeds = {
        "block-valid": bytes([0, 64]) + oaep_encode(message, k, bytes(range(20))),
        "block-first-byte": bytes([0, 64]) + b"\x01" + oaep_encode(message, k, bytes(20))[1:],
        "block-zero": bytes([0, 64]) + bytes(k),
        "unmasked-valid": bytes([1, 64]) + bytes(20) + db_ok,
        "unmasked-empty-message": bytes([1, 64]) + bytes(20) + lhash + bytes(22) + b"\x01",
        "unmasked-full-message": bytes([1, 64]) + bytes(20) + lhash + b"\x01" + bytes(22),
        "unmasked-no-separator": bytes([1, 64]) + bytes(20) + lhash + bytes(23),
        "unmasked-stray-byte": bytes([1, 64]) + bytes(20) + lhash + b"\x02" + db_ok[21:],
        "unmasked-bad-label": bytes([1, 64]) + bytes(20) + b"\x00" + db_ok[1:],
        "unmasked-small-room": bytes([1, 3]) + bytes(20) + db_ok,
        "ciphertext-n": bytes([2, 64]) + n.to_bytes(k, "big"),
        "ciphertext-one": bytes([2, 64]) + (1).to_bytes(k, "big"),
        "type1-valid": bytes([3, 64]) + type1_encode(hashlib.sha1(b"").digest(), k),
        "type1-seven-ff": bytes([3, 64]) + b"\x00\x01" + b"\xff" * 7 + b"\x00" + bytes(k - 10),
        "type1-no-zero": bytes([3, 64]) + b"\x00\x01" + b"\xff" * (k - 2),
        "type1-empty-data": bytes([3, 64]) + b"\x00\x01" + b"\xff" * (k - 3) + b"\x00",
    }
    for name, data in seeds.items():
        write("rsa_decrypt", name, data)


# --- Blowfish ---------------------------------------------------------------

def blowfish_cbc(key, data):
    """Blowfish-CBC with a zero IV over whole blocks, by Python's
    cryptography (where its version keeps Blowfish)."""
    try:
        from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
    except ImportError:
        from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
    from cryptography.hazmat.primitives.ciphers import Cipher, modes
    enc = Cipher(Blowfish(key), modes.CBC(bytes(8))).encryptor()
    return enc.update(data) + enc.finalize()


def piece_input(flags, key, rest):
    """flag byte, key piece with a 16-bit length, then the rest."""
    return bytes([flags]) + struct.pack("<H", len(key)) + key + rest


def decrypt_buffer():
    key = b"sixteen byte key"
    seeds = {
        "empty-data": piece_input(0, key, b""),
        "one-block": piece_input(0, key, bytes(range(8))),
        "one-byte": piece_input(0, key, b"\x42"),
        "seven-bytes": piece_input(0, key, bytes(range(7))),
        "nine-bytes": piece_input(0, key, bytes(range(9))),
        "long-odd": piece_input(0, key, bytes(range(200)) + b"\x01\x02\x03"),
        "key-one-byte": piece_input(0, b"k", bytes(range(16))),
        "key-72-bytes": piece_input(0, bytes(range(72)), bytes(range(24))),
        "key-100-bytes": piece_input(0, bytes(range(100)), bytes(range(24))),
        "key-empty": piece_input(0, b"", bytes(range(16))),
        "key-text-raw": piece_input(1, b"c2l4dGVlbiBieXRlIGtleQ==", bytes(range(16))),
        "key-text-not-base64": piece_input(1, b"***", bytes(range(16))),
        "key-text-whitespace": piece_input(1, b" \n\t", bytes(range(16))),
    }
    for name, data in seeds.items():
        write("decrypt_buffer", name, data)


def encrypted_file(key, plaintext, pad_bytes):
    pad = (8 - len(plaintext) % 8) % 8
    return blowfish_cbc(key, plaintext + pad_bytes[:pad]) + bytes([pad])


def decrypt_file():
    key = b"sixteen byte key"
    rng = random.Random(3)
    pads = bytes(rng.getrandbits(8) for _ in range(8))
    seeds = {}
    for n in (0, 1, 7, 8, 100, 4095, 4096):
        plain = bytes(rng.getrandbits(8) for _ in range(n))
        seeds["file-%d" % n] = piece_input(0, key, encrypted_file(key, plain, pads))
    seeds["empty-file"] = piece_input(0, key, b"")
    seeds["pad-count-8"] = piece_input(0, key, bytes(16) + b"\x08")
    seeds["pad-count-255"] = piece_input(0, key, bytes(16) + b"\xff")
    seeds["length-not-8k-plus-1"] = piece_input(0, key, bytes(10))
    seeds["pad-count-without-blocks"] = piece_input(0, key, b"\x03")
    seeds["key-empty"] = piece_input(0, b"", bytes(9))
    seeds["key-text-raw"] = piece_input(1, b"c2l4dGVlbiBieXRlIGtleQ==", bytes(17))
    for name, data in seeds.items():
        write("decrypt_file", name, data)


def powm_engine():
    """Seeds of the engine harness: the common half sizes on each path,
    halves of different lengths, and the edge values."""
    rng = random.Random(16)

    def limbs(value, n):
        return value.to_bytes(8 * n, "little")

    def seed(path, pn, qn, p, q, dp, dq, c):
        return (bytes([path, pn - 1, qn - 1]) + limbs(p, pn) + limbs(q, qn) + limbs(dp, pn) +
                limbs(dq, qn) + limbs(c, pn + qn))

    def rand(n):
        return rng.getrandbits(64 * n)

    seeds = {}
    for path, name in ((0, "gmp"), (1, "mulx"), (2, "ifma")):
        for n in (16, 24, 32):
            seeds["%s-%d" % (name, n)] = seed(path, n, n, rand(n), rand(n), rand(n), rand(n),
                                              rand(2 * n))
        seeds["%s-17-16" % name] = seed(path, 17, 16, rand(17), rand(16), rand(17), rand(16),
                                        rand(33))
    seeds["one-limb"] = seed(3, 1, 1, rand(1), rand(1), rand(1), rand(1), rand(2))
    seeds["base-zero"] = seed(3, 16, 16, rand(16), rand(16), rand(16), rand(16), 0)
    seeds["exponent-zero"] = seed(3, 16, 16, rand(16), rand(16), 0, 0, rand(32))
    seeds["moduli-all-ones"] = seed(3, 8, 8, (1 << 512) - 1, (1 << 512) - 1, rand(8), rand(8),
                                    (1 << 1024) - 1)
    seeds["short"] = bytes([1, 15, 15]) + bytes(range(200))
    for name, data in seeds.items():
        write("powm_engine", name, data)


def digests():
    # One byte for the cuts, then the message: around the 55/56-byte edge of
    # the padding and the 64-byte block, cut byte by byte and in long runs.
    rng = random.Random(22)
    for harness in ("digest_sha1", "digest_md5"):
        write(harness, "empty", b"\x00")
        for n in (1, 55, 56, 63, 64, 65, 119, 120, 1000, 4096 + 7):
            for seed in (0, 255):
                write(harness, f"len-{n}-cut-{seed}", bytes([seed]) + rng.randbytes(n))


def main():
    digests()
    decode_base64()
    powm_engine()
    decrypt_buffer()
    decrypt_file()
    n, d, p, q = fixed_key()
    write_key_header(n, d, p, q)
    rsa_key_texts(n, d, p, q)
    rsa_decrypt(n, d)
    return 0


if __name__ == "__main__":
    sys.exit(main())
