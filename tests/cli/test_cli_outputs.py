"""zarvo: what -o does with each kind of existing name, and that an output
has no name until it is complete."""

import os
import stat
import subprocess
import threading
import time

import clitest
from clitest import ToolCase

DATA = bytes(range(256)) * 400 + b"tail"  # not a whole number of blocks


class OutputKindsTest(ToolCase):
    def setUp(self):
        super().setUp()
        self.ok("key", "-o", "k")
        self.write("plain", DATA)

    def decrypts_to_data(self, name):
        self.ok("decrypt", "-k", "k", name, "-o", "check")
        self.assertEqual(self.read("check"), DATA)
        os.unlink(self.path("check"))

    def read_fifo(self, name):
        """Starts a reader of the FIFO; returns a function that waits for what it read."""
        received = []

        def read():
            with open(self.path(name), "rb") as f:
                received.append(f.read())

        reader = threading.Thread(target=read, daemon=True)
        reader.start()

        def result():
            reader.join(60)
            self.assertTrue(received, "the FIFO's reader got nothing")
            return received[0]

        return result

    def test_a_fifo_is_written_to_its_reader_and_stays_a_fifo(self):
        os.mkfifo(self.path("fifo"))
        # No --force: nothing is replaced.
        sealed = self.read_fifo("fifo")
        self.ok("encrypt", "-k", "k", "plain", "-o", "fifo")
        self.write("sealed", sealed())
        self.assertEqual(len(self.read("sealed")), len(DATA) + 4 + 1)
        plain = self.read_fifo("fifo")
        self.ok("decrypt", "-k", "k", "sealed", "-o", "fifo", "--force")
        self.assertEqual(plain(), DATA)
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.path("fifo")).st_mode))
        self.assertOnlyFiles("k", "plain", "fifo", "sealed")

    def test_one_fifo_as_input_and_output_is_refused_at_once(self):
        # Opening a FIFO waits for its other end, so a command that were
        # both ends would wait for itself forever.  Every command with an
        # input and an output refuses before it opens either, by whatever
        # names it gets the FIFO; the short timeout turns a hang into a
        # failure.
        os.mkfifo(self.path("fifo"))
        os.symlink("fifo", self.path("link"))
        commands = (["encrypt", "-k", "k"], ["decrypt", "-k", "k"], ["base64"], ["base64", "-d"],
                    ["seal", "-p", "k"], ["open", "-s", "k"], ["sign", "-s", "k"])
        for command in commands:
            for source, target in (("fifo", "fifo"), ("fifo", "link"), ("link", "fifo")):
                with self.subTest(command=command, source=source, target=target):
                    result = self.fails(2, *command, source, "-o", target, timeout=30)
                    self.assertIn(f"{source}: a FIFO cannot be both the input and the output"
                                  .encode(), result.stderr)
                    if source != target:
                        self.assertIn(f"({target} is the same file)".encode(), result.stderr)
        # Standard input open on the FIFO, the output named.
        end = os.open(self.path("fifo"), os.O_RDWR)  # opens at once: both ends
        try:
            result = subprocess.run([clitest.TOOL, "encrypt", "-k", "k", "-o", "link"],
                                    stdin=end, capture_output=True, cwd=self.dir, timeout=30)
        finally:
            os.close(end)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn(b"standard input: a FIFO cannot be both the input and the output",
                      result.stderr)
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.path("fifo")).st_mode))
        self.assertOnlyFiles("k", "plain", "fifo", "link")

    def test_one_regular_file_as_input_and_output_is_replaced_by_the_result(self):
        # The output is written under no name and takes the input's name
        # only when complete, so the input is read whole first.
        self.ok("encrypt", "-k", "k", "plain", "-o", "plain", "-f")
        self.ok("decrypt", "-k", "k", "plain", "-o", "plain", "-f")
        self.assertEqual(self.read("plain"), DATA)
        self.assertOnlyFiles("k", "plain")

    def test_a_device_is_written_in_place_and_stays_a_device(self):
        if os.geteuid() != 0:
            self.skipTest("skipped: mknod of a character device needs root")
        os.mknod(self.path("null"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        for args in (["encrypt", "-k", "k", "plain"], ["encrypt", "-k", "k", "-f", "plain"],
                     ["random", "100"], ["key"]):
            with self.subTest(args=args):
                self.ok(*args, "-o", "null")
                st = os.lstat(self.path("null"))
                self.assertTrue(stat.S_ISCHR(st.st_mode))
                self.assertEqual(st.st_rdev, os.makedev(1, 3))
        self.assertOnlyFiles("k", "plain", "null")

    def test_a_link_to_a_file_replaces_the_file_and_stays_a_link(self):
        self.write("target", b"old contents")
        os.symlink("target", self.path("link"))
        self.fails(1, "encrypt", "-k", "k", "plain", "-o", "link")
        self.assertEqual(self.read("target"), b"old contents")
        before = os.stat(self.path("target")).st_ino
        self.ok("encrypt", "-k", "k", "plain", "-o", "link", "--force")
        self.assertEqual(os.readlink(self.path("link")), "target")
        self.assertNotEqual(os.stat(self.path("target")).st_ino, before)  # replaced whole
        self.decrypts_to_data("target")
        self.assertOnlyFiles("k", "plain", "target", "link")

    def test_a_link_through_a_folder_and_a_chain_of_links(self):
        os.mkdir(self.path("sub"))
        self.write("sub/file", b"old")
        os.symlink("sub/file", self.path("first"))
        os.symlink(os.path.join(self.dir, "first"), self.path("second"))
        self.ok("encrypt", "-k", "k", "plain", "-o", "second", "-f")
        self.assertTrue(os.path.islink(self.path("first")))
        self.assertTrue(os.path.islink(self.path("second")))
        self.decrypts_to_data("sub/file")
        self.assertEqual(sorted(os.listdir(self.path("sub"))), ["file"])

    def test_a_dangling_link_gets_its_file(self):
        os.mkdir(self.path("sub"))
        os.symlink("sub/new", self.path("dangling"))
        self.ok("encrypt", "-k", "k", "plain", "-o", "dangling")
        self.assertEqual(os.readlink(self.path("dangling")), "sub/new")
        self.decrypts_to_data("sub/new")
        # A link into a folder that does not exist fails and creates nothing.
        os.symlink("nowhere/new", self.path("lost"))
        self.fails(1, "encrypt", "-k", "k", "plain", "-o", "lost")
        self.assertOnlyFiles("k", "plain", "sub", "dangling", "lost")

    def test_a_loop_of_links_is_refused(self):
        os.symlink("b", self.path("a"))
        os.symlink("a", self.path("b"))
        result = self.fails(1, "encrypt", "-k", "k", "plain", "-o", "a", "-f")
        self.assertIn(b"a: Too many levels of symbolic links", result.stderr)
        self.assertOnlyFiles("k", "plain", "a", "b")

    def test_a_regular_file_is_replaced_whole(self):
        self.write("out", b"old")
        os.link(self.path("out"), self.path("other name"))
        self.ok("encrypt", "-k", "k", "plain", "-o", "out", "-f")
        # A new file took the name: the old one lives on under its other name.
        self.assertEqual(self.read("other name"), b"old")
        self.decrypts_to_data("out")

    def test_the_output_has_no_name_until_it_is_complete(self):
        # While the tool waits for more input its output is open, and the
        # folder holds nothing new: the file has no name yet.
        tool = subprocess.Popen([clitest.TOOL, "encrypt", "-k", "k", "-o", "out"],
                                stdin=subprocess.PIPE, cwd=self.dir)
        try:
            tool.stdin.write(DATA)
            tool.stdin.flush()
            deadline = time.monotonic() + 60
            while not clitest.open_unnamed_files(tool.pid, self.dir):
                self.assertLess(time.monotonic(), deadline, "no output without a name appeared")
                time.sleep(0.01)
            self.assertOnlyFiles("k", "plain")
        finally:
            tool.stdin.close()
            tool.wait(60)
        self.assertEqual(tool.returncode, 0)
        self.decrypts_to_data("out")


if __name__ == "__main__":
    clitest.main()
