"""zarvo encrypt --sign and decrypt --verify: encrypt, then sign; verify,
then decrypt, in one command each.  A file that does not match its
signature is refused before anything is written."""

import hashlib
import os
import subprocess
import tempfile

import clitest
from clitest import ToolCase


class SignedFileTest(ToolCase):
    @classmethod
    def setUpClass(cls):
        # Key pairs for the whole class: keygen is tested elsewhere.
        cls._keys = tempfile.TemporaryDirectory()
        for name in ("alice", "eve"):
            subprocess.run([clitest.TOOL, "keygen", "-b", "1024", name], cwd=cls._keys.name,
                           check=True)

    @classmethod
    def tearDownClass(cls):
        cls._keys.cleanup()

    def key(self, name):
        return os.path.join(self._keys.name, name)

    def setUp(self):
        super().setUp()
        self.ok("key", "-o", "k")
        self.data = os.urandom(100003)
        self.write("report", self.data)
        self.ok("encrypt", "-k", "k", "--sign", self.key("alice"), "report", "-o", "report.zv")
        self.inputs = ["k", "report", "report.zv", "report.zv.sig"]

    def verify(self, *args, public="alice.pub"):
        return self.zarvo("decrypt", "-k", "k", "--verify", self.key(public), *args)

    def test_the_signature_is_what_sign_writes_of_the_encrypted_file(self):
        self.assertOnlyFiles(*self.inputs)
        signature = self.read("report.zv.sig")
        # Signing is deterministic: 'zarvo sign' of the encrypted file gives
        # the same line, and 'recover' gives back the file's SHA-1.
        self.assertEqual(self.ok("sign", "-s", self.key("alice"), "report.zv").stdout, signature)
        recovered = self.ok("recover", "--hex", "-p", self.key("alice.pub"), "report.zv.sig")
        self.assertEqual(recovered.stdout.decode().strip(),
                         hashlib.sha1(self.read("report.zv")).hexdigest())
        self.assertEqual(self.mode("report.zv.sig"), 0o644 & ~0o022)
        self.assertEqual(self.verify("report.zv", "-o", "report.out").returncode, 0)
        self.assertEqual(self.read("report.out"), self.data)
        # Verified, then written to standard output.
        self.assertEqual(self.verify("report.zv").stdout, self.data)

    def test_a_signature_file_named_either_way(self):
        self.ok("encrypt", "-k", "k", "--sign", self.key("alice"), "--signature", "elsewhere.sig",
                "report", "-o", "second.zv")
        self.assertFalse(os.path.exists(self.path("second.zv.sig")))
        result = self.verify("second.zv", "--signature", "elsewhere.sig", "-o", "second.out")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("second.out"), self.data)
        # --signature without --sign or --verify is a usage error.
        self.fails(2, "encrypt", "-k", "k", "--signature", "x.sig", "report", "-o", "x")

    def test_a_file_that_does_not_match_is_refused_and_nothing_is_written(self):
        encrypted = self.read("report.zv")
        changed = bytearray(encrypted)
        changed[500] ^= 1
        self.write("other", b"another file")
        self.ok("encrypt", "-k", "k", "--sign", self.key("alice"), "other", "-o", "other.zv")
        cases = [
            # Whole blocks cut, the pad count kept: still a well-formed file.
            ("cut at a block", encrypted[:-9] + encrypted[-1:], None, "alice.pub",
             b"does not match its signature"),
            ("cut anywhere", encrypted[:-3], None, "alice.pub", b"does not match its signature"),
            ("a changed byte", bytes(changed), None, "alice.pub", b"does not match its signature"),
            ("another file's signature", encrypted, "other.zv.sig", "alice.pub",
             b"does not match its signature"),
            ("the wrong public key", encrypted, None, "eve.pub",
             b"the signature was not made with the private key of the public key given to "
             b"--verify"),
            ("no signature", encrypted, "missing.sig", "alice.pub", b"missing.sig: "),
            ("not a signature", encrypted, "k", "alice.pub", b"k: holds no signature"),
        ]
        for what, content, signature, public, message in cases:
            with self.subTest(what):
                self.write("suspect.zv", content)
                if signature is None:
                    self.write("suspect.zv.sig", self.read("report.zv.sig"))
                    args = ["suspect.zv"]
                else:
                    args = ["suspect.zv", "--signature", signature]
                for output in (["-o", "suspect.out"], ["-o", "-"]):
                    result = self.verify(*args, *output, public=public)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertEqual(result.stdout, b"")
                    self.assertIn(message, result.stderr)
                    self.assertIn(b"nothing was decrypted", result.stderr)
                    self.assertFalse(os.path.exists(self.path("suspect.out")))
                os.unlink(self.path("suspect.zv"))
                if os.path.exists(self.path("suspect.zv.sig")):
                    os.unlink(self.path("suspect.zv.sig"))
        self.assertOnlyFiles(*self.inputs, "other", "other.zv", "other.zv.sig")

    def test_a_missing_signature_is_named(self):
        self.write("unsigned.zv", self.read("report.zv"))
        result = self.fails(1, "decrypt", "-k", "k", "--verify", self.key("alice.pub"),
                            "unsigned.zv", "-o", "out")
        self.assertIn(b"unsigned.zv.sig: No such file or directory", result.stderr)
        self.assertFalse(os.path.exists(self.path("out")))

    def test_streams_are_refused_with_the_reason(self):
        result = self.fails(2, "decrypt", "-k", "k", "--verify", self.key("alice.pub"),
                            "-o", "out", input=self.read("report.zv"))
        self.assertIn(b"standard input can be read only once", result.stderr)
        result = self.zarvo("encrypt", "-k", "k", "--sign", self.key("alice"), "report")
        self.assertEqual((result.returncode, result.stdout), (2, b""))
        self.assertIn(b"--sign needs an output file", result.stderr)
        os.mkfifo(self.path("fifo"))
        result = self.fails(2, "encrypt", "-k", "k", "--sign", self.key("alice"), "report",
                            "-o", "fifo", "--signature", "fifo.sig")
        self.assertIn(b"fifo keeps no copy", result.stderr)
        self.assertOnlyFiles(*self.inputs, "fifo")

    def test_existing_files_are_refused_before_any_work(self):
        self.write("new.zv.sig", b"old signature\n")
        result = self.fails(1, "encrypt", "-k", "k", "--sign", self.key("alice"), "report",
                            "-o", "new.zv")
        self.assertIn(b"new.zv.sig: already exists (use --force to replace it)", result.stderr)
        self.assertFalse(os.path.exists(self.path("new.zv")))
        self.assertEqual(self.read("new.zv.sig"), b"old signature\n")
        # With --force both are replaced.
        self.ok("encrypt", "-f", "-k", "k", "--sign", self.key("alice"), "report", "-o", "new.zv")
        self.assertEqual(self.verify("new.zv", "-o", "new.out").returncode, 0)
        for args in (["--signature", "report.zv"], ["--signature", "report"],
                     ["--signature", "-"]):
            with self.subTest(args=args):
                result = self.fails(2, "encrypt", "-k", "k", "--sign", self.key("alice"),
                                    "report", "-o", "report.zv", "-f", *args)
                self.assertIn(b"the signature needs a file of its own", result.stderr)



if __name__ == "__main__":
    clitest.main()
