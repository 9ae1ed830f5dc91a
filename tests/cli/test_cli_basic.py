"""zarvo: conventions, hash, random, key, base64."""

import base64
import hashlib
import os
import random
import subprocess

import clitest
from clitest import ToolCase

RNG = random.Random(77)


def rand_bytes(n):
    return bytes(RNG.getrandbits(8) for _ in range(n))


SUBCOMMANDS = ["hash", "random", "key", "encrypt", "decrypt", "keygen", "seal", "open",
               "sign", "recover", "base64"]


class ConventionsTest(ToolCase):
    def test_help_for_the_tool_and_every_subcommand(self):
        result = self.ok("--help")
        for name in SUBCOMMANDS:
            self.assertIn(name.encode(), result.stdout)
            with self.subTest(subcommand=name):
                help_text = self.ok(name, "--help").stdout
                self.assertIn(b"Usage: zarvo " + name.encode(), help_text)

    def test_version(self):
        result = self.ok("--version")
        self.assertRegex(result.stdout, rb"^zarvo \d+\.\d+\.\d+ \(library 1\.1\)\n$")

    def test_usage_errors_exit_2_with_a_message_on_stderr(self):
        cases = [
            [],
            ["frobnicate"],
            ["hash", "--algorithm", "sha256"],
            ["hash", "--no-such-option"],
            ["random"],
            ["random", "ten"],
            ["random", "0"],
            ["random", "8", "--hex", "--base64"],
            ["key", "--bits", "16"],
            ["key", "--bits", "130"],
            ["keygen"],
            ["keygen", "-", "pub"],
            ["seal", "message.txt"],  # no key
            ["base64", "--wrap", "-3"],
        ]
        for args in cases:
            with self.subTest(args=args):
                result = self.fails(2, *args)
                self.assertIn(b"--help", result.stderr)


class HashTest(ToolCase):
    FILES = {
        "empty": b"",
        "one": b"a",
        "block": rand_bytes(8192),
        "longer": rand_bytes(100001),
        "with space": b"spaced name",
        "back\\slash": b"escaped name",
    }

    def setUp(self):
        super().setUp()
        for name, data in self.FILES.items():
            self.write(name, data)

    def test_hex_lines_match_coreutils(self):
        names = sorted(self.FILES)
        for algorithm, reference in (("sha1", "sha1sum"), ("md5", "md5sum")):
            with self.subTest(algorithm=algorithm):
                expected = subprocess.run(
                    [reference, *names], cwd=self.dir, capture_output=True, check=True
                ).stdout
                self.assertEqual(self.ok("hash", "-a", algorithm, "--hex", *names).stdout,
                                 expected)
                data = self.FILES["longer"]
                stdin = subprocess.run([reference], input=data, capture_output=True,
                                       check=True).stdout
                self.assertEqual(self.ok("hash", "-a", algorithm, "--hex", input=data).stdout,
                                 stdin)
                self.assertEqual(
                    self.ok("hash", "-a", algorithm, "--hex", "-", input=data).stdout, stdin)

    def test_base64_digests_by_default(self):
        for name, data in self.FILES.items():
            expected = base64.b64encode(hashlib.sha1(data).digest()).decode()
            line = self.ok("hash", name).stdout.decode()
            self.assertTrue(line.lstrip("\\").startswith(expected + "  "), line)
        md5 = base64.b64encode(hashlib.md5(b"a").digest()).decode()
        self.assertEqual(self.ok("hash", "--algorithm", "MD5", "one").stdout.decode(),
                         f"{md5}  one\n")

    def test_long_standard_input_goes_through_a_file(self):
        data = rand_bytes(17 << 20)  # over what is kept in memory
        expected = hashlib.md5(data).hexdigest() + "  -\n"
        self.assertEqual(self.ok("hash", "-a", "md5", "--hex", input=data).stdout.decode(),
                         expected)

    def test_a_missing_file_is_reported_and_the_others_still_digested(self):
        result = self.zarvo("hash", "--hex", "one", "missing", "empty")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(
            result.stdout.decode(),
            f"{hashlib.sha1(b'a').hexdigest()}  one\n{hashlib.sha1(b'').hexdigest()}  empty\n")
        self.assertIn(b"missing: No such file or directory", result.stderr)

    def test_a_directory_is_a_read_error(self):
        os.mkdir(self.path("folder"))
        result = self.fails(1, "hash", "folder")
        self.assertIn(b"folder: Is a directory", result.stderr)


class RandomAndKeyTest(ToolCase):
    def test_random_formats(self):
        self.assertEqual(len(self.ok("random", "1000").stdout), 1000)
        hex_line = self.ok("random", "16", "--hex").stdout
        self.assertRegex(hex_line, rb"^[0-9a-f]{32}\n$")
        self.assertEqual(len(base64.b64decode(self.ok("random", "33", "--base64").stdout)), 33)
        self.assertNotEqual(self.ok("random", "32").stdout, self.ok("random", "32").stdout)
        self.assertEqual(len(self.ok("random", str(3 << 20)).stdout), 3 << 20)

    def test_key_lengths_and_file_mode(self):
        for args, length in [([], 16), (["--bits", "256"], 32), (["-b", "576"], 72)]:
            with self.subTest(args=args):
                text = self.ok("key", *args).stdout
                self.assertTrue(text.endswith(b"\n"))
                self.assertEqual(len(base64.b64decode(text)), length)
        self.ok("key", "-o", "k.txt", umask=0)
        self.assertEqual(self.mode("k.txt"), 0o600)
        self.assertEqual(len(base64.b64decode(self.read("k.txt"))), 16)

    def test_outputs_are_not_replaced_without_force(self):
        self.write("k.txt", b"keep me")
        self.fails(1, "key", "-o", "k.txt")
        self.assertEqual(self.read("k.txt"), b"keep me")
        self.ok("key", "-o", "k.txt", "--force")
        self.assertEqual(len(base64.b64decode(self.read("k.txt"))), 16)
        self.assertOnlyFiles("k.txt")

    def test_binary_output_is_refused_on_a_terminal(self):
        status, output = self.on_terminal("random", "16")
        self.assertEqual(status, 2)
        self.assertIn(b"terminal", output)
        status, output = self.on_terminal("random", "16", "--hex")
        self.assertEqual(status, 0)


class Base64Test(ToolCase):
    def test_encoding_matches_coreutils(self):
        for n in (0, 1, 2, 3, 56, 57, 58, 1000, 100000):
            data = rand_bytes(n)
            for wrap in ([], ["-w", "0"], ["--wrap", "10"]):
                with self.subTest(n=n, wrap=wrap):
                    expected = subprocess.run(["base64", *wrap], input=data,
                                              capture_output=True, check=True).stdout
                    self.assertEqual(self.ok("base64", *wrap, input=data).stdout, expected)

    def test_decoding(self):
        data = rand_bytes(200000)
        wrapped = subprocess.run(["base64"], input=data, capture_output=True,
                                 check=True).stdout
        self.assertEqual(self.ok("base64", "-d", input=wrapped).stdout, data)
        self.write("in.b64", wrapped)
        self.ok("base64", "--decode", "in.b64", "-o", "out.bin")
        self.assertEqual(self.read("out.bin"), data)
        self.assertEqual(self.ok("base64", "-d", input=b"YWJj\nZA").stdout, b"abcd")

    def test_invalid_input_fails(self):
        for text in (b"YW=Jj", b"!!!!", b"Y"):
            with self.subTest(text=text):
                self.fails(1, "base64", "-d", "-o", "out", input=text)
                self.assertOnlyFiles()


if __name__ == "__main__":
    clitest.main()
