"""encrypt_file and decrypt_file: the destination is complete or untouched,
written where it is when it is a device or a pipe, and never the source."""

import contextlib
import hashlib
import os
import stat
import tempfile
import threading
import unittest
from unittest import mock

import zarvo

NOT_ENCRYPTED = "not an encrypted file"


class FolderTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.key = zarvo.random_key(128)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def names(self):
        return sorted(os.listdir(self.folder.name))


class FailedCallLeavesNoTraceTest(FolderTest):
    """A call that fails leaves the destination as it was and no temporary
    file in its folder."""

    BAD_INPUTS = [
        ("length not 8n + 1", b"0123456789"),
        ("pad count above 7", bytes(8) + b"\x08"),
    ]

    def test_a_file_not_in_the_format(self):
        for label, content in self.BAD_INPUTS:
            for existing in (None, b"previous contents"):
                with self.subTest(label, existing=existing):
                    source = self.write("bad", content)
                    destination = self.path("out")
                    if existing is not None:
                        self.write("out", existing)
                    elif os.path.exists(destination):
                        os.unlink(destination)
                    with self.assertRaises(zarvo.ZarvoFileError) as caught:
                        zarvo.decrypt_file(source, destination, self.key)
                    self.assertIn(NOT_ENCRYPTED, str(caught.exception))
                    self.assertEqual(caught.exception.filename, source)
                    self.assertEqual(caught.exception.code, 2)
                    if existing is None:
                        self.assertFalse(os.path.exists(destination))
                    else:
                        self.assertEqual(self.read("out"), existing)
                    self.assertEqual(self.names(), ["bad"] + (["out"] if existing else []))

    def test_a_missing_source_creates_nothing(self):
        for function in (zarvo.encrypt_file, zarvo.decrypt_file):
            with self.subTest(function.__name__):
                with self.assertRaises(FileNotFoundError) as caught:
                    function(self.path("missing"), self.path("out"), self.key)
                self.assertIsInstance(caught.exception, zarvo.ZarvoFileNotFoundError)
                self.assertEqual(caught.exception.filename, self.path("missing"))
                self.assertEqual(self.names(), [])

    def test_a_bad_key_keeps_the_old_destination(self):
        source = self.write("plain", b"x" * 100)
        self.write("out", b"old")
        with self.assertRaises(zarvo.ZarvoValueError):
            zarvo.encrypt_file(source, self.path("out"), "!!!!")
        self.assertEqual(self.read("out"), b"old")
        self.assertEqual(self.names(), ["out", "plain"])

    def test_an_interrupt_after_the_library_wrote_removes_its_output(self):
        source = self.write("plain", b"y" * 50000)
        self.write("out", b"old")
        real_call = zarvo._call

        def interrupted(name, *arguments):
            real_call(name, *arguments)
            raise KeyboardInterrupt

        with mock.patch.object(zarvo, "_call", interrupted):
            with self.assertRaises(KeyboardInterrupt):
                zarvo.encrypt_file(source, self.path("out"), self.key)
        self.assertEqual(self.read("out"), b"old")
        self.assertEqual(self.names(), ["out", "plain"])

    def test_a_destination_folder_that_does_not_exist(self):
        source = self.write("plain", b"z")
        destination = self.path("no/such/folder/out")
        with self.assertRaises(FileNotFoundError) as caught:
            zarvo.encrypt_file(source, destination, self.key)
        self.assertEqual(caught.exception.filename, destination)

    def test_a_folder_as_destination_or_source_is_refused(self):
        source = self.write("plain", b"z")
        os.mkdir(self.path("dir"))
        with self.assertRaises(IsADirectoryError):
            zarvo.encrypt_file(source, self.path("dir"), self.key)
        with self.assertRaises(zarvo.ZarvoFileError) as caught:
            zarvo.encrypt_file(self.path("dir"), self.path("out"), self.key)
        self.assertEqual(caught.exception.filename, self.path("dir"))
        self.assertEqual(self.names(), ["dir", "plain"])


class SameFileTest(FolderTest):
    def test_every_way_of_naming_the_source_is_refused(self):
        content = b"the source must survive" * 10
        source = self.write("plain", content)
        os.link(source, self.path("hard"))
        os.symlink("plain", self.path("soft"))
        spellings = {
            "the same path": source,
            "another spelling": os.path.join(self.folder.name, ".", "plain"),
            "a hard link": self.path("hard"),
            "a symbolic link": self.path("soft"),
        }
        before = os.stat(source)
        for label, destination in spellings.items():
            for function in (zarvo.encrypt_file, zarvo.decrypt_file):
                with self.subTest(label, function=function.__name__):
                    with self.assertRaises(zarvo.ZarvoFileError) as caught:
                        function(source, destination, self.key)
                    self.assertIn("same file", str(caught.exception))
                    self.assertEqual(self.read("plain"), content)
        after = os.stat(source)
        self.assertEqual((after.st_mtime_ns, after.st_size), (before.st_mtime_ns, before.st_size))
        self.assertEqual(self.names(), ["hard", "plain", "soft"])


class DestinationKindTest(FolderTest):
    DATA = bytes(range(256)) * 40  # 10240 bytes, whole blocks

    def round_trip_into(self, destination):
        source = self.write("plain", self.DATA)
        zarvo.encrypt_file(source, self.path("enc"), self.key)
        zarvo.decrypt_file(self.path("enc"), destination, self.key)

    def test_a_link_to_a_file_stays_a_link(self):
        self.write("real", b"old")
        os.symlink("real", self.path("link"))
        self.round_trip_into(self.path("link"))
        self.assertTrue(os.path.islink(self.path("link")))
        self.assertEqual(self.read("real"), self.DATA)

    def test_a_dangling_link_makes_the_file_it_names(self):
        os.symlink("target", self.path("link"))
        self.round_trip_into(self.path("link"))
        self.assertTrue(os.path.islink(self.path("link")))
        self.assertEqual(self.read("target"), self.DATA)

    def test_a_fifo_is_written_in_place(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        received = []
        reader = threading.Thread(target=lambda: received.append(open(fifo, "rb").read()))
        reader.start()
        try:
            self.round_trip_into(fifo)
        finally:
            reader.join(60)
        self.assertEqual(received, [self.DATA])
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        self.assertEqual(self.names(), ["enc", "fifo", "plain"])

    def test_a_device_node_is_written_in_place(self):
        node = self.path("null")
        try:
            os.mknod(node, stat.S_IFCHR | 0o666, os.makedev(1, 3))
            with open(node, "wb") as f:
                f.write(b"probe")
        except OSError as error:
            self.skipTest(f"cannot make and open a device node here: {error}")
        self.round_trip_into(node)
        zarvo.encrypt_file(node, node, self.key)  # a device is no file to cut short
        self.assertTrue(stat.S_ISCHR(os.lstat(node).st_mode))
        self.assertEqual(self.names(), ["enc", "null", "plain"])

    def test_a_device_that_refuses_writes(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full on this system")
        source = self.write("plain", self.DATA)
        with self.assertRaises(zarvo.ZarvoFileError) as caught:
            zarvo.encrypt_file(source, "/dev/full", self.key)
        self.assertEqual(caught.exception.filename, "/dev/full")
        self.assertTrue(stat.S_ISCHR(os.lstat("/dev/full").st_mode))


class PermissionTest(FolderTest):
    def test_new_files_are_their_owners_whatever_the_umask(self):
        # Both ways, as the zarvo tool writes them.
        source = self.write("plain", b"secret")
        for umask in (0, 0o022, 0o077):
            with self.subTest(umask=oct(umask)):
                old = os.umask(umask)
                try:
                    zarvo.encrypt_file(source, self.path(f"new{umask}"), self.key)
                    zarvo.decrypt_file(self.path(f"new{umask}"), self.path(f"out{umask}"), self.key)
                finally:
                    os.umask(old)
                for name in (f"new{umask}", f"out{umask}"):
                    self.assertEqual(stat.S_IMODE(os.stat(self.path(name)).st_mode), 0o600)
                self.assertEqual(self.read(f"out{umask}"), b"secret")

    def test_a_new_file_is_its_owners_and_a_replaced_one_keeps_its_mode(self):
        source = self.write("plain", b"secret")
        zarvo.encrypt_file(source, self.path("new"), self.key)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("new")).st_mode), 0o600)
        self.write("kept", b"old")
        for mode in (0o640, 0o444):  # read-only: replaced all the same, as by a rename
            with self.subTest(mode=oct(mode)):
                os.chmod(self.path("kept"), mode)
                zarvo.encrypt_file(source, self.path("kept"), self.key)
                self.assertEqual(stat.S_IMODE(os.stat(self.path("kept")).st_mode), mode)
                self.assertEqual(len(self.read("kept")), 6 + 2 + 1)

    @unittest.skipIf(os.name != "posix" or os.geteuid() == 0, "root reads every file")
    def test_an_unreadable_source_names_it(self):
        source = self.write("plain", b"secret")
        os.chmod(source, 0)
        with self.assertRaises(PermissionError) as caught:
            zarvo.encrypt_file(source, self.path("out"), self.key)
        self.assertEqual(caught.exception.filename, source)
        self.assertEqual(self.names(), ["plain"])


class SignedFileTest(FolderTest):
    """encrypt_file(..., sign_with=) and decrypt_file(..., verify_with=):
    encrypt, then sign; verify, then decrypt."""

    @classmethod
    def setUpClass(cls):
        cls.pair = zarvo.make_keys(1024)
        cls.other = zarvo.make_keys(1024)

    def setUp(self):
        super().setUp()
        self.data = os.urandom(70001)
        self.write("report", self.data)
        zarvo.encrypt_file(self.path("report"), self.path("report.zv"), self.key,
                           sign_with=self.pair.private)

    def test_the_signature_signs_the_sha1_of_the_encrypted_file(self):
        self.assertEqual(self.names(), ["report", "report.zv", "report.zv.sig"])
        text = self.read("report.zv.sig")
        self.assertTrue(text.endswith(b"\n"))
        recovered = zarvo.decrypt_hash(text.decode(), self.pair.public)
        digest = hashlib.sha1(self.read("report.zv")).digest()
        self.assertEqual(zarvo.b64decode(recovered), digest)
        zarvo.decrypt_file(self.path("report.zv"), self.path("out"), self.key,
                           verify_with=self.pair.public)
        self.assertEqual(self.read("out"), self.data)

    def test_a_signature_file_named_either_way(self):
        zarvo.encrypt_file(self.path("report"), self.path("b.zv"), self.key,
                           sign_with=self.pair.private, signature=self.path("b.signature"))
        zarvo.decrypt_file(self.path("b.zv"), self.path("b.out"), self.key,
                           verify_with=self.pair.public, signature=self.path("b.signature"))
        self.assertEqual(self.read("b.out"), self.data)
        self.assertNotIn("b.zv.sig", self.names())
        with self.assertRaises(ValueError):
            zarvo.encrypt_file(self.path("report"), self.path("c.zv"), self.key,
                               signature=self.path("c.sig"))

    def test_what_does_not_match_is_refused_and_leaves_no_output(self):
        encrypted = self.read("report.zv")
        changed = bytearray(encrypted)
        changed[100] ^= 0x80
        zarvo.encrypt_file(self.path("report"), self.path("again.zv"), self.key,
                           sign_with=self.pair.private)
        self.write("other", b"other")
        zarvo.encrypt_file(self.path("other"), self.path("other.zv"), self.key,
                           sign_with=self.pair.private)
        cases = [
            ("cut at a block", encrypted[:-9] + encrypted[-1:], None, self.pair.public),
            ("cut anywhere", encrypted[:-5], None, self.pair.public),
            ("a changed byte", bytes(changed), None, self.pair.public),
            ("another file's signature", encrypted, "other.zv.sig", self.pair.public),
            ("another public key", encrypted, None, self.other.public),
        ]
        before = self.names()
        for label, content, signature, public in cases:
            for existing in (None, b"previous contents"):
                with self.subTest(label, existing=existing):
                    self.write("suspect.zv", content)
                    self.write("suspect.zv.sig", self.read("report.zv.sig"))
                    if existing is not None:
                        self.write("out", existing)
                    with self.assertRaises(zarvo.ZarvoSignatureError) as caught:
                        zarvo.decrypt_file(
                            self.path("suspect.zv"), self.path("out"), self.key,
                            verify_with=public,
                            signature=None if signature is None else self.path(signature))
                    self.assertIsInstance(caught.exception, ValueError)
                    self.assertEqual(caught.exception.filename, self.path("suspect.zv"))
                    if existing is None:
                        self.assertFalse(os.path.exists(self.path("out")))
                    else:
                        self.assertEqual(self.read("out"), existing)
                        os.unlink(self.path("out"))
                    os.unlink(self.path("suspect.zv"))
                    os.unlink(self.path("suspect.zv.sig"))
                    self.assertEqual(self.names(), before)

    def test_a_missing_signature_is_a_missing_file(self):
        os.unlink(self.path("report.zv.sig"))
        with self.assertRaises(FileNotFoundError) as caught:
            zarvo.decrypt_file(self.path("report.zv"), self.path("out"), self.key,
                               verify_with=self.pair.public)
        self.assertEqual(caught.exception.filename, self.path("report.zv.sig"))
        self.assertFalse(os.path.exists(self.path("out")))

    def test_a_source_changed_while_it_is_decrypted_is_refused(self):
        real = zarvo._call

        def call(name, *arguments):
            result = real(name, *arguments)
            if name == "Zarvo_DecryptFile":
                # Written to after the check, as another process might.
                with open(self.path("report.zv"), "r+b") as f:
                    f.seek(8)
                    f.write(b"\xff")
            return result

        with mock.patch.object(zarvo, "_call", call):
            with self.assertRaises(zarvo.ZarvoSignatureError) as caught:
                zarvo.decrypt_file(self.path("report.zv"), self.path("out"), self.key,
                                   verify_with=self.pair.public)
        self.assertIn("changed while it was being decrypted", str(caught.exception))
        self.assertFalse(os.path.exists(self.path("out")))

    def test_signing_needs_a_regular_destination_and_verifying_a_regular_source(self):
        with self.assertRaises(zarvo.ZarvoFileError):
            zarvo.encrypt_file(self.path("report"), os.devnull, self.key,
                               sign_with=self.pair.private, signature=self.path("null.sig"))
        os.mkfifo(self.path("fifo"))
        with self.assertRaises(zarvo.ZarvoFileError):
            zarvo.decrypt_file(self.path("fifo"), self.path("out"), self.key,
                               verify_with=self.pair.public, signature=self.path("report.zv.sig"))
        self.assertEqual(self.names(), ["fifo", "report", "report.zv", "report.zv.sig"])

    def test_the_signature_error_survives_pickling(self):
        import pickle

        error = zarvo.ZarvoSignatureError("a.zv", "a.zv.sig", "does not match")
        again = pickle.loads(pickle.dumps(error))
        self.assertEqual((again.filename, again.signature, again.code, str(again)),
                         (error.filename, error.signature, 103, str(error)))


if __name__ == "__main__":
    unittest.main()
