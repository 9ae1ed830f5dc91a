"""zarvo: the progress bar follows the work for regular files, which the
library reads and writes through handles of its own, as it does for pipes.
The bar is read from a pseudo-terminal, frame by frame."""

import base64
import os
import re

import clitest
from blowfish_oracle import cbc_encrypt, needs_blowfish
from clitest import ToolCase

# Above the size from which the bar is shown (8 MiB), a multiple of 8, so
# that the encrypted file has no random pad bytes and is known exactly.
SIZE = 9 << 20
PERCENT = re.compile(rb"^\S+ +(\d+)%")


def frames(output, label):
    """The percentages of the bar's frames, in the order they were drawn."""
    shown = []
    for piece in output.replace(b"\x1b[K", b"").split(b"\r"):
        piece = piece.strip(b"\n")
        if piece.startswith(label):
            match = PERCENT.match(piece)
            if match:
                shown.append(int(match.group(1)))
    return shown


class FileProgressTest(ToolCase):
    def setUp(self):
        super().setUp()
        self.ok("key", "-b", "128", "-o", "k")
        self.key = base64.b64decode(self.read("k").strip())
        # Not all zeros: bytes that tell a wrong block from a right one.
        self.data = os.urandom(1 << 16) * (SIZE >> 16)
        self.write("big", self.data)

    def assertRunsFromZeroToFull(self, output, label):
        shown = frames(output, label)
        self.assertTrue(shown, output[-400:])
        self.assertEqual(shown[0], 0, shown)
        self.assertEqual(shown[-1], 100, shown)
        self.assertEqual(shown, sorted(shown), "the bar went back")
        # The bar is taken off the screen at the end.
        self.assertTrue(output.endswith(b"\r\x1b[K") or b"\r\x1b[K" in output[-200:], output[-200:])

    def test_each_file_command_runs_from_0_to_100_percent(self):
        self.ok("keygen", "-b", "512", "id")
        cases = [
            (["encrypt", "-k", "k", "big", "-o", "big.zarvo"], b"encrypting"),
            (["decrypt", "-k", "k", "big.zarvo", "-o", "big.out"], b"decrypting"),
            (["hash", "big"], b"hashing"),
            (["encrypt", "-k", "k", "--sign", "id", "big", "-o", "signed.zarvo"], b"encrypting"),
            (["decrypt", "-k", "k", "--verify", "id.pub", "signed.zarvo", "-o", "signed.out"],
             b"verifying"),
            (["decrypt", "-k", "k", "--verify", "id.pub", "signed.zarvo", "-o", "again.out"],
             b"decrypting"),
        ]
        for args, label in cases:
            with self.subTest(args=args, label=label):
                status, output = self.on_terminal(*args)
                self.assertEqual(status, 0, output[-400:])
                self.assertRunsFromZeroToFull(output, label)
        self.assertEqual(self.read("big.out"), self.data)
        self.assertEqual(self.read("signed.out"), self.data)

    @needs_blowfish
    def test_a_file_to_a_file_is_still_the_library_file_format(self):
        status, output = self.on_terminal("encrypt", "-k", "k", "big", "-o", "big.zarvo")
        self.assertEqual(status, 0, output[-400:])
        self.assertEqual(frames(output, b"encrypting")[-1], 100)
        # A multiple of 8 bytes: the buffer encryption and a pad count of 0,
        # byte for byte what Zarvo_EncryptFile writes.
        self.assertEqual(self.read("big.zarvo"), cbc_encrypt(self.key, self.data) + b"\0")

    def test_a_small_file_shows_no_bar(self):
        self.write("small", b"x" * 1000)
        status, output = self.on_terminal("encrypt", "-k", "k", "small", "-o", "small.zarvo")
        self.assertEqual((status, output), (0, b""))


if __name__ == "__main__":
    clitest.main()
