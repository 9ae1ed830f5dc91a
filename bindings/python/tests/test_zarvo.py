"""The Python binding against independent oracles (hashlib, base64, the
cryptography package) and the library's codes."""

import base64
import hashlib
import os
import random
import tempfile
import unittest

import zarvo

try:  # Blowfish moved to the "decrepit" module in newer cryptography releases
    from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
except ImportError:  # pragma: no cover - depends on the installed version
    try:
        from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
    except ImportError:
        Blowfish = None
if Blowfish is not None:
    from cryptography.hazmat.primitives.ciphers import Cipher, modes

RNG = random.Random(20240611)


def rand_bytes(n):
    return bytes(RNG.getrandbits(8) for _ in range(n))


class ErrorTest(unittest.TestCase):
    def test_error_carries_code_and_meaning(self):
        error = zarvo.ZarvoError(5, "Zarvo_EncryptBuffer")
        self.assertEqual(error.code, 5)
        self.assertEqual(error.meaning, "a Base64 argument decodes to zero bytes")
        self.assertIn("error 5", str(error))
        self.assertIn("Zarvo_EncryptBuffer", str(error))
        self.assertEqual(zarvo.ZarvoError(999).meaning, "unknown error code")

    def test_every_header_code_has_its_meaning(self):
        # The meanings are the one-line comments of zarvo.h, word for word.
        import re

        header = os.path.join(os.environ["ZARVO_SOURCE_DIR"], "include", "zarvo.h")
        with open(header, encoding="ascii") as f:
            found = re.findall(r"#define ZARVO_(?:OK|E_[A-Z0-9_]+) +(\d+) +/\* (.*?) \*/", f.read())
        self.assertEqual(len(found), len(zarvo.CODES))
        self.assertEqual({int(code): meaning for code, meaning in found}, zarvo.CODES)

    def test_version(self):
        self.assertEqual(zarvo.version(), 0x00010001)


class Base64Test(unittest.TestCase):
    def test_matches_the_standard_library(self):
        for n in range(0, 101):
            data = rand_bytes(n)
            text = zarvo.b64encode(data)
            self.assertEqual(text, base64.b64encode(data).decode(), n)
            self.assertEqual(zarvo.b64decode(text), data, n)

    def test_decoding_skips_whitespace_and_takes_missing_padding(self):
        self.assertEqual(zarvo.b64decode("YW Jj\nZA"), b"abcd")
        self.assertEqual(zarvo.b64decode(b"YWJjZA"), b"abcd")
        self.assertEqual(zarvo.b64decode(""), b"")

    def test_malformed_text_raises_code_5(self):
        for text in ["!!!!", "YW=J", "Y", "YWJjZ", "YWJj\x80ZA"]:
            with self.subTest(text=text):
                with self.assertRaises(zarvo.ZarvoError) as caught:
                    zarvo.b64decode(text.encode("latin-1"))
                self.assertEqual(caught.exception.code, 5)

    def test_str_data_is_refused(self):
        with self.assertRaises(TypeError):
            zarvo.b64encode("text")


class DigestTest(unittest.TestCase):
    LENGTHS = [0, 1, 55, 56, 63, 64, 65, 8191, 8192, 8193, 100000]

    def test_buffers_and_files_match_hashlib(self):
        with tempfile.TemporaryDirectory() as folder:
            for n in self.LENGTHS:
                data = rand_bytes(n)
                path = os.path.join(folder, f"f{n}")
                with open(path, "wb") as f:
                    f.write(data)
                for name in ("sha1", "md5"):
                    expected = base64.b64encode(hashlib.new(name, data).digest()).decode()
                    with self.subTest(n=n, algorithm=name):
                        self.assertEqual(zarvo.hash(data, name), expected)
                        self.assertEqual(zarvo.hash_file(path, name), expected)

    def test_algorithm_numbers_and_default(self):
        data = b"abc"
        self.assertEqual(zarvo.hash(data), zarvo.hash(data, zarvo.SHA1))
        self.assertEqual(zarvo.hash(data, "MD5"), zarvo.hash(data, zarvo.MD5))
        # An unknown number digests nothing: the library gives an empty text.
        self.assertEqual(zarvo.hash(data, 7), "")
        with self.assertRaises(ValueError):
            zarvo.hash(data, "sha256")

    def test_missing_file_raises_code_2(self):
        with self.assertRaises(zarvo.ZarvoError) as caught:
            zarvo.hash_file("/nonexistent/zarvo-test")
        self.assertEqual(caught.exception.code, 2)


class RandomTest(unittest.TestCase):
    def test_random_bytes(self):
        for n in (1, 32, 70000):
            self.assertEqual(len(zarvo.random_bytes(n)), n)
        self.assertNotEqual(zarvo.random_bytes(32), zarvo.random_bytes(32))
        with self.assertRaises(zarvo.ZarvoError) as caught:
            zarvo.random_bytes(0)
        self.assertEqual(caught.exception.code, 3)

    def test_random_key_lengths(self):
        for bits, length in [(128, 16), (130, 16), (256, 32), (576, 72), (2048, 256)]:
            with self.subTest(bits=bits):
                key = zarvo.random_key(bits)
                self.assertEqual(len(base64.b64decode(key)), length)
        self.assertEqual(zarvo.random_key(7), "")
        self.assertNotEqual(zarvo.random_key(), zarvo.random_key())


@unittest.skipIf(Blowfish is None, "the cryptography package has no Blowfish")
class BufferOracleTest(unittest.TestCase):
    """Whole blocks are Blowfish-CBC with a zero IV."""

    def test_matches_cryptography(self):
        for key_length in (4, 16, 56):
            key = rand_bytes(key_length)
            for n in (8, 16, 4096):
                data = rand_bytes(n)
                oracle = Cipher(Blowfish(key), modes.CBC(bytes(8))).encryptor()
                expected = oracle.update(data) + oracle.finalize()
                with self.subTest(key_length=key_length, n=n):
                    self.assertEqual(zarvo.encrypt_buffer(data, base64.b64encode(key)), expected)


class BufferTest(unittest.TestCase):
    def test_round_trips_every_short_length(self):
        key = zarvo.random_key(128)
        for n in range(0, 40):
            data = rand_bytes(n)
            encrypted = zarvo.encrypt_buffer(data, key)
            self.assertEqual(len(encrypted), n)
            self.assertEqual(zarvo.decrypt_buffer(encrypted, key), data, n)

    def test_plain_key_matches_base64_key(self):
        raw = b"plain key bytes!"
        data = rand_bytes(64)
        self.assertEqual(
            zarvo.encrypt_buffer_plain(data, raw),
            zarvo.encrypt_buffer(data, base64.b64encode(raw).decode()),
        )
        self.assertEqual(
            zarvo.decrypt_buffer_plain(zarvo.encrypt_buffer_plain(data, "plain key bytes!"), raw),
            data,
        )

    def test_key_errors(self):
        cases = [
            (zarvo.encrypt_buffer, "", 5),  # decodes to nothing
            (zarvo.encrypt_buffer, "!!!!", 5),
            (zarvo.encrypt_buffer_plain, b"", 100),  # the cipher takes no empty key
        ]
        for function, key, code in cases:
            with self.subTest(function=function.__name__, key=key):
                with self.assertRaises(zarvo.ZarvoError) as caught:
                    function(b"12345678", key)
                self.assertEqual(caught.exception.code, code)
        with self.assertRaises(ValueError):
            zarvo.encrypt_buffer_plain(b"12345678", b"a\0b")


class FileTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def test_round_trip_and_layout(self):
        key = zarvo.random_key(256)
        for n in (0, 1, 100, 4096, 8192, 16383, 30000):
            data = rand_bytes(n)
            with open(self.path("plain"), "wb") as f:
                f.write(data)
            zarvo.encrypt_file(self.path("plain"), self.path("enc"), key)
            with open(self.path("enc"), "rb") as f:
                encrypted = f.read()
            pad = (8 - n % 8) % 8
            self.assertEqual(len(encrypted), n + pad + 1, n)
            self.assertEqual(encrypted[-1], pad, n)
            zarvo.decrypt_file(self.path("enc"), self.path("out"), key)
            with open(self.path("out"), "rb") as f:
                self.assertEqual(f.read(), data, n)

    def test_paths_may_be_path_like_and_bytes(self):
        import pathlib

        key = zarvo.random_key()
        with open(self.path("plain"), "wb") as f:
            f.write(b"x" * 10)
        zarvo.encrypt_file(pathlib.Path(self.path("plain")), os.fsencode(self.path("enc")), key)
        zarvo.decrypt_file(self.path("enc"), pathlib.Path(self.path("out")), key)
        with open(self.path("out"), "rb") as f:
            self.assertEqual(f.read(), b"x" * 10)

    def test_missing_source_raises_code_2(self):
        with self.assertRaises(zarvo.ZarvoError) as caught:
            zarvo.encrypt_file(self.path("missing"), self.path("enc"), zarvo.random_key())
        self.assertEqual(caught.exception.code, 2)
        self.assertFalse(os.path.exists(self.path("enc")))


class RsaTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pairs = {bits: zarvo.make_keys(bits) for bits in (512, 1024)}

    def test_key_texts_are_base64(self):
        for bits, pair in self.pairs.items():
            with self.subTest(bits=bits):
                self.assertIsInstance(pair, zarvo.KeyPair)
                self.assertGreater(len(base64.b64decode(pair.public)), bits // 8)
                self.assertGreater(len(base64.b64decode(pair.private)), 2 * (bits // 8))

    def test_seal_round_trip_up_to_the_longest_message(self):
        # OAEP with SHA-1 takes at most k - 42 bytes.
        for bits, pair in self.pairs.items():
            longest = bits // 8 - 42
            for n in (1, 2, longest - 1, longest):
                data = rand_bytes(n)
                with self.subTest(bits=bits, n=n):
                    ciphertext = zarvo.encrypt_with_public(data, pair.public)
                    self.assertEqual(zarvo.decrypt_with_private(ciphertext, pair.private), data)
            with self.assertRaises(zarvo.ZarvoError) as caught:
                zarvo.encrypt_with_public(rand_bytes(longest + 1), pair.public)
            self.assertEqual(caught.exception.code, 102)

    def test_explicit_key_bits(self):
        pair = self.pairs[1024]
        ciphertext = zarvo.encrypt_with_public(b"k", pair.public, key_bits=1024)
        self.assertEqual(zarvo.decrypt_with_private(ciphertext, pair.private), b"k")

    def test_sign_and_recover(self):
        pair = self.pairs[1024]
        for algorithm in ("sha1", "md5"):
            digest = zarvo.hash(b"signed data", algorithm)
            signature = zarvo.encrypt_hash(digest, pair.private)
            self.assertEqual(zarvo.decrypt_hash(signature, pair.public), digest)
        raw = hashlib.sha1(b"raw").digest()
        signature = zarvo.encrypt_hash(raw, pair.private)
        self.assertEqual(base64.b64decode(zarvo.decrypt_hash(signature, pair.public)), raw)

    def test_wrong_key_fails(self):
        ciphertext = zarvo.encrypt_with_public(b"secret", self.pairs[1024].public)
        with self.assertRaises(zarvo.ZarvoError) as caught:
            zarvo.decrypt_with_private(ciphertext, self.pairs[512].private)
        self.assertIn(caught.exception.code, (101, 103))
        other = zarvo.make_keys(1024)
        with self.assertRaises(zarvo.ZarvoError) as caught:
            zarvo.decrypt_with_private(ciphertext, other.private)
        self.assertEqual(caught.exception.code, 103)
        signature = zarvo.encrypt_hash(zarvo.hash(b"x"), self.pairs[1024].private)
        with self.assertRaises(zarvo.ZarvoError) as caught:
            zarvo.decrypt_hash(signature, other.public)
        self.assertEqual(caught.exception.code, 103)

    def test_empty_texts_raise_code_5(self):
        pair = self.pairs[512]
        for call in (
            lambda: zarvo.decrypt_with_private("", pair.private),
            lambda: zarvo.decrypt_hash("", pair.public),
            lambda: zarvo.encrypt_hash("", pair.private),
            lambda: zarvo.encrypt_with_public(b"x", ""),
        ):
            with self.assertRaises(zarvo.ZarvoError) as caught:
                call()
            self.assertEqual(caught.exception.code, 5)

    def test_key_size_limits(self):
        for bits, code in [(127, 3), (256, 104), (16385, 104)]:
            with self.subTest(bits=bits):
                with self.assertRaises(zarvo.ZarvoError) as caught:
                    zarvo.make_keys(bits)
                self.assertEqual(caught.exception.code, code)

    def test_a_2048_bit_pair_fits_the_sized_buffers(self):
        pair = zarvo.make_keys(2048)
        ciphertext = zarvo.encrypt_with_public(rand_bytes(214), pair.public)
        self.assertEqual(len(zarvo.decrypt_with_private(ciphertext, pair.private)), 214)


if __name__ == "__main__":
    unittest.main()
