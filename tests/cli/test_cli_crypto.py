"""zarvo: encrypt, decrypt, keygen, seal, open, sign, recover."""

import base64
import hashlib
import os
import random
import subprocess

import clitest
from blowfish_oracle import cbc_encrypt, needs_blowfish
from clitest import ToolCase

RNG = random.Random(1234)

FILE_ERROR = (2, "a file cannot be opened, read, written or closed")
BASE64_ERROR = (5, "a Base64 argument decodes to zero bytes")
NOT_A_KEY = b"key file holds something other than a Base64 key"


def rand_bytes(n):
    return bytes(RNG.getrandbits(8) for _ in range(n))


class EncryptTest(ToolCase):
    def setUp(self):
        super().setUp()
        self.ok("key", "--bits", "256", "-o", "key.txt")
        self.key = self.read("key.txt").decode().strip()
        self.data = rand_bytes(100003)
        self.write("plain.bin", self.data)

    def test_round_trip_with_a_key_file(self):
        self.ok("encrypt", "-k", "key.txt", "plain.bin", "-o", "sealed.zarvo")
        sealed = self.read("sealed.zarvo")
        self.assertEqual(len(sealed), 100003 + 5 + 1)
        self.assertEqual(sealed[-1], 5)  # the pad count
        self.ok("decrypt", "--key-file", "key.txt", "sealed.zarvo", "-o", "plain.out")
        self.assertEqual(self.read("plain.out"), self.data)
        self.assertOnlyFiles("key.txt", "plain.bin", "sealed.zarvo", "plain.out")

    def test_key_from_the_environment(self):
        self.ok("encrypt", "--key-env", "SECRET", "plain.bin", "-o", "a.zarvo",
                env={"SECRET": self.key})
        self.ok("decrypt", "a.zarvo", "-o", "a.out", env={"ZARVO_KEY": self.key})
        self.assertEqual(self.read("a.out"), self.data)

    def test_standard_input_and_output(self):
        sealed = self.ok("encrypt", "-k", "key.txt", input=self.data).stdout
        self.assertEqual(len(sealed), 100003 + 5 + 1)
        self.assertEqual(self.ok("decrypt", "-k", "key.txt", "-", "-o", "-",
                                 input=sealed).stdout, self.data)
        # The key may come on standard input when the data does not.
        self.write("sealed.zarvo", sealed)
        self.assertEqual(self.ok("decrypt", "-k", "-", "sealed.zarvo", "-o", "-",
                                 input=self.key.encode() + b"\n").stdout, self.data)
        self.assertOnlyFiles("key.txt", "plain.bin", "sealed.zarvo")

    @needs_blowfish
    def test_whole_blocks_are_blowfish_cbc_and_a_zero_pad_count(self):
        data = rand_bytes(8 * 1000)
        self.write("blocks.bin", data)
        self.ok("encrypt", "-k", "key.txt", "blocks.bin", "-o", "blocks.zarvo")
        expected = cbc_encrypt(base64.b64decode(self.key), data) + b"\0"
        self.assertEqual(self.read("blocks.zarvo"), expected)

    def test_the_key_is_never_taken_from_the_command_line(self):
        cases = [
            ["encrypt", "--key", self.key, "plain.bin", "-o", "x"],
            ["encrypt", "-K", self.key, "plain.bin", "-o", "x"],
            ["encrypt", "plain.bin", self.key, "-o", "x"],
            ["encrypt", f"--key={self.key}", "plain.bin", "-o", "x"],
            ["decrypt", "--key-text", self.key, "plain.bin", "-o", "x"],
            # --key-env names a variable; a key text in its place is not one.
            ["encrypt", "--key-env", self.key, "plain.bin", "-o", "x"],
            ["encrypt", "plain.bin", "-o", "x"],  # no key at all
            ["encrypt", "-k", "key.txt", "-e", "ZARVO_KEY", "plain.bin", "-o", "x"],
            ["encrypt", "-k", "-", "-o", "x"],  # key and data both on stdin
        ]
        for args in cases:
            with self.subTest(args=args):
                self.fails(2, *args)
                self.assertOnlyFiles("key.txt", "plain.bin")

    def test_a_key_that_is_not_base64_leaves_no_output(self):
        self.write("empty.key", b"\n")
        result = self.fails(1, "encrypt", "-k", "empty.key", "plain.bin", "-o", "out.zarvo")
        self.assertIn(NOT_A_KEY, result.stderr)
        self.write("bad.key", b"!!!!\n")
        result = self.fails(1, "decrypt", "-k", "bad.key", "plain.bin", "-o", "out.bin")
        self.assertIn(NOT_A_KEY, result.stderr)
        self.assertOnlyFiles("key.txt", "plain.bin", "empty.key", "bad.key")

    def test_a_file_encrypt_cannot_have_made_is_refused_without_output(self):
        # 10 bytes: the length less the pad count byte is no whole number of blocks.
        self.write("short.zarvo", rand_bytes(9) + b"\x03")
        result = self.fails(1, "decrypt", "-k", "key.txt", "short.zarvo", "-o", "out.bin")
        self.assertIn(b"short.zarvo: not an encrypted file", result.stderr)
        self.fails(1, "decrypt", "-k", "key.txt", "short.zarvo", "-o", "-")
        self.assertOnlyFiles("key.txt", "plain.bin", "short.zarvo")

    def test_no_partial_output_when_the_target_cannot_be_replaced(self):
        self.ok("encrypt", "-k", "key.txt", "plain.bin", "-o", "sealed.zarvo")
        os.mkdir(self.path("taken"))
        self.fails(1, "decrypt", "-k", "key.txt", "sealed.zarvo", "-o", "taken", "--force")
        self.assertEqual(os.listdir(self.path("taken")), [])
        self.assertOnlyFiles("key.txt", "plain.bin", "sealed.zarvo", "taken")
        self.fails(1, "decrypt", "-k", "key.txt", "sealed.zarvo", "-o", "no/such/dir/out")
        self.fails(1, "encrypt", "-k", "key.txt", "missing.bin", "-o", "out.zarvo")
        self.assertOnlyFiles("key.txt", "plain.bin", "sealed.zarvo", "taken")

    def test_an_interrupted_command_leaves_no_files(self):
        import signal
        import time

        spool = self.path("tmp")
        os.mkdir(spool)
        env = {k: v for k, v in os.environ.items() if k != "ZARVO_KEY"}
        env["TMPDIR"] = spool
        # SIGKILL cannot be caught: only an output without a name until it
        # is complete leaves nothing behind then.
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGKILL):
            with self.subTest(signal=sig.name):
                tool = subprocess.Popen(
                    [clitest.TOOL, "encrypt", "-k", "key.txt", "-o", "out.zarvo"],
                    stdin=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.dir, env=env)
                tool.stdin.write(b"x" * 1000000)
                tool.stdin.flush()
                # The tool now waits for the rest of its input, its output
                # open: a file in this folder that has no name.
                deadline = time.monotonic() + 120
                while not clitest.open_unnamed_files(tool.pid, self.dir):
                    self.assertLess(time.monotonic(), deadline, "the output was never opened")
                    time.sleep(0.01)
                tool.send_signal(sig)
                tool.communicate()
                self.assertEqual(tool.returncode, -sig)
                self.assertEqual(os.listdir(spool), [])
                self.assertOnlyFiles("key.txt", "plain.bin", "tmp")

    def test_existing_output_needs_force(self):
        self.write("out.zarvo", b"old")
        self.fails(1, "encrypt", "-k", "key.txt", "plain.bin", "-o", "out.zarvo")
        self.assertEqual(self.read("out.zarvo"), b"old")
        self.ok("encrypt", "-k", "key.txt", "plain.bin", "-o", "out.zarvo", "-f")
        self.assertEqual(len(self.read("out.zarvo")), 100003 + 6)

    def test_outputs_are_the_owners_alone_whatever_the_umask(self):
        # Files to files go through the library's file functions, standard
        # input to a file through its buffer functions: both give 0600, as
        # does a file replaced with --force.
        for umask in (0, 0o022, 0o027, 0o077):
            with self.subTest(umask=oct(umask)):
                self.ok("encrypt", "-k", "key.txt", "plain.bin", "-o", "a.zarvo", "-f", umask=umask)
                self.ok("decrypt", "-k", "key.txt", "a.zarvo", "-o", "a.out", "-f", umask=umask)
                self.ok("encrypt", "-k", "key.txt", "-o", "b.zarvo", "-f", input=self.data,
                        umask=umask)
                self.ok("decrypt", "-k", "key.txt", "-o", "b.out", "-f",
                        input=self.read("b.zarvo"), umask=umask)
                for name in ("a.zarvo", "a.out", "b.zarvo", "b.out"):
                    self.assertEqual(self.mode(name), 0o600, name)
        self.assertEqual(self.read("a.out"), self.data)
        self.assertEqual(self.read("b.out"), self.data)

    def test_a_key_file_others_can_read_draws_a_warning(self):
        self.write("open.key", self.key.encode())
        os.chmod(self.path("open.key"), 0o644)
        result = self.ok("encrypt", "-k", "open.key", "plain.bin", "-o", "a.zarvo")
        self.assertIn(b"readable by other users", result.stderr)
        quiet = self.ok("encrypt", "-k", "key.txt", "plain.bin", "-o", "b.zarvo")
        self.assertEqual(quiet.stderr, b"")

    def test_large_files_print_no_progress_unless_on_a_terminal(self):
        self.write("big.bin", rand_bytes(1024) * (9 << 10))  # 9 MiB
        result = self.ok("encrypt", "-k", "key.txt", "big.bin", "-o", "big.zarvo")
        self.assertEqual(result.stderr, b"")
        status, output = self.on_terminal("--quiet", "decrypt", "-k", "key.txt", "big.zarvo",
                                          "-o", "big.out")
        self.assertEqual((status, output), (0, b""))
        self.assertEqual(self.read("big.out"), self.read("big.bin"))


class KeyPairTest(ToolCase):
    @classmethod
    def setUpClass(cls):
        # One pair for the whole class; keygen itself is tested below.
        import tempfile

        cls._keys = tempfile.TemporaryDirectory()
        subprocess.run([clitest.TOOL, "keygen", "-b", "1024", "id"], cwd=cls._keys.name,
                       check=True)
        subprocess.run([clitest.TOOL, "keygen", "-b", "1024", "other", "other.pub"],
                       cwd=cls._keys.name, check=True)

    @classmethod
    def tearDownClass(cls):
        cls._keys.cleanup()

    def key(self, name):
        return os.path.join(self._keys.name, name)

    def test_keygen_files_and_modes(self):
        self.ok("keygen", "-b", "512", "me", umask=0)
        self.assertEqual(self.mode("me"), 0o600)
        self.assertEqual(self.mode("me.pub"), 0o666)
        self.ok("keygen", "-b", "512", "two", "two.public", umask=0o022)
        self.assertEqual(self.mode("two"), 0o600)
        self.assertEqual(self.mode("two.public"), 0o644)
        public = base64.b64decode(self.read("me.pub"))
        private = base64.b64decode(self.read("me"))
        self.assertGreater(len(private), len(public))
        self.assertOnlyFiles("me", "me.pub", "two", "two.public")

    def test_keygen_failures_leave_no_files(self):
        result = self.fails(1, "keygen", "-b", "256", "small")
        self.assertLibraryError(
            result, 104, "key generation failed, or the key size is outside 512..16384 bits")
        self.write("taken", b"old private key")
        self.fails(1, "keygen", "-b", "512", "taken")
        self.assertEqual(self.read("taken"), b"old private key")
        self.fails(2, "keygen", "same", "same")
        self.assertOnlyFiles("taken")

    def test_seal_and_open(self):
        self.ok("key", "-o", "file.key")
        self.ok("seal", "-p", self.key("id.pub"), "file.key", "-o", "file.key.sealed")
        self.ok("open", "-s", self.key("id"), "file.key.sealed", "-o", "opened.key", umask=0)
        self.assertEqual(self.read("opened.key"), self.read("file.key"))
        self.assertEqual(self.mode("opened.key"), 0o600)
        piped = self.ok("seal", "--public-key", self.key("id.pub"), input=b"short message")
        self.assertEqual(self.ok("open", "--private-key", self.key("id"),
                                 input=piped.stdout).stdout, b"short message")

    def test_seal_and_open_failures(self):
        sealed = self.ok("seal", "-p", self.key("id.pub"), input=b"m").stdout
        result = self.fails(1, "open", "-s", self.key("other"), "-o", "out", input=sealed)
        self.assertLibraryError(result, 103, "RSA decryption or padding check failed")
        result = self.fails(1, "seal", "-p", self.key("id.pub"), input=bytes(1024 // 8 - 41))
        self.assertLibraryError(result, 102, "the message is too long for the RSA key")
        result = self.fails(1, "seal", "-p", self.key("id.pub"), input=b"")
        self.assertLibraryError(result, *BASE64_ERROR)
        self.assertOnlyFiles()

    def test_sign_and_recover(self):
        data = rand_bytes(50000)
        self.write("doc.bin", data)
        self.ok("sign", "-s", self.key("id"), "doc.bin", "-o", "doc.sig")
        recovered = self.ok("recover", "-p", self.key("id.pub"), "doc.sig").stdout
        self.assertEqual(recovered, base64.b64encode(hashlib.sha1(data).digest()) + b"\n")
        hex_digest = self.ok("recover", "-p", self.key("id.pub"), "--hex", "doc.sig").stdout
        sha1sum = subprocess.run(["sha1sum", "doc.bin"], cwd=self.dir, capture_output=True,
                                 check=True).stdout
        self.assertEqual(hex_digest.strip(), sha1sum.split()[0])
        self.assertEqual(self.ok("recover", "-p", self.key("id.pub"), "doc.sig",
                                 "--check", "doc.bin").stdout, b"doc.bin: OK\n")
        # The signature from standard input, MD5 told by the digest's length.
        md5_sig = self.ok("sign", "-s", self.key("id"), "-a", "md5", input=data).stdout
        self.assertEqual(self.ok("recover", "-p", self.key("id.pub"), "-c", "doc.bin",
                                 input=md5_sig).stdout, b"doc.bin: OK\n")

    def test_recover_detects_changes_and_wrong_keys(self):
        self.write("doc.bin", b"original")
        self.ok("sign", "-s", self.key("id"), "doc.bin", "-o", "doc.sig")
        self.write("doc.bin", b"originaL")
        result = self.zarvo("recover", "-p", self.key("id.pub"), "doc.sig", "--check", "doc.bin")
        self.assertEqual((result.returncode, result.stdout), (1, b"doc.bin: FAILED\n"))
        result = self.fails(1, "recover", "-p", self.key("other.pub"), "doc.sig")
        self.assertLibraryError(result, 103, "RSA decryption or padding check failed")
        # A public key where the private one belongs.
        result = self.fails(1, "sign", "-s", self.key("id.pub"), "doc.bin", "-o", "x.sig")
        self.assertEqual(result.returncode, 1)
        self.assertOnlyFiles("doc.bin", "doc.sig")


if __name__ == "__main__":
    clitest.main()
