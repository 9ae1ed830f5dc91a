"""zarvo encrypt / decrypt on pipes: streamed in constant memory, the
library's encrypted-file format exactly, nothing in $TMPDIR."""

import hashlib
import os
import pty
import random
import subprocess
import threading
import time

import clitest
from blowfish_oracle import cbc_encrypt, needs_blowfish
from clitest import ToolCase

RNG = random.Random(4321)
PIECE = 256 * 1024  # the tool's piece size: lengths around it cross the CBC carry


def rand_bytes(n):
    return RNG.randbytes(n)


def high_water_kib(pid):
    """The peak resident memory of a running process, 0 once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class StreamFormatTest(ToolCase):
    def setUp(self):
        super().setUp()
        self.ok("key", "-b", "128", "-o", "k")
        self.key = self.read("k").strip()

    def file_export(self, command, data):
        """The file-to-file path, which calls the library's file functions."""
        self.write("in", data)
        self.ok(command, "-k", "k", "in", "-o", "out", "-f")
        return self.read("out")

    def test_whole_blocks_stream_to_the_bytes_the_file_function_writes(self):
        for n in (0, 8, 16, PIECE - 8, PIECE, PIECE + 8, 2 * PIECE + 64, 5 * PIECE):
            with self.subTest(length=n):
                data = rand_bytes(n)
                streamed = self.ok("encrypt", "-k", "k", input=data).stdout
                self.assertEqual(streamed, self.file_export("encrypt", data))
                self.assertEqual(streamed[-1], 0)

    @needs_blowfish
    def test_whole_blocks_are_one_blowfish_cbc_run(self):
        import base64

        data = rand_bytes(3 * PIECE + 8 * 7)
        streamed = self.ok("encrypt", "-k", "k", input=data).stdout
        self.assertEqual(streamed, cbc_encrypt(base64.b64decode(self.key), data) + b"\0")

    def test_every_length_round_trips_through_both_paths(self):
        lengths = [1, 7, 9, 15, 17, 100003]
        lengths += [PIECE + d for d in (-9, -8, -7, -1, 1, 7, 8, 9, 10)]
        lengths += [2 * PIECE + d for d in (-9, -1, 1, 9)]
        for n in lengths:
            with self.subTest(length=n):
                data = rand_bytes(n)
                streamed = self.ok("encrypt", "-k", "k", input=data).stdout
                pad = (8 - n % 8) % 8
                self.assertEqual(len(streamed), n + pad + 1)
                self.assertEqual(streamed[-1], pad)
                # The file function reads what the stream wrote, and the
                # stream reads what the file function wrote.
                self.assertEqual(self.file_export("decrypt", streamed), data)
                written = self.file_export("encrypt", data)
                self.assertEqual(self.ok("decrypt", "-k", "k", input=written).stdout, data)
                # Only the last block (the random pad) may differ.
                self.assertEqual(streamed[:n - n % 8], written[:n - n % 8])

    def test_a_file_to_standard_output_and_standard_input_to_a_file(self):
        data = rand_bytes(PIECE + 3)
        self.write("plain", data)
        sealed = self.ok("encrypt", "-k", "k", "plain", "-o", "-").stdout
        self.ok("decrypt", "-k", "k", "-o", "back", input=sealed)
        self.assertEqual(self.read("back"), data)
        self.assertOnlyFiles("k", "plain", "back")

    def test_an_input_that_is_no_encrypted_file_fails_at_its_end(self):
        sealed = self.ok("encrypt", "-k", "k", input=rand_bytes(PIECE + 20)).stdout
        cases = {
            "one byte short": sealed[:-2] + sealed[-1:],
            "one byte over": sealed[:-1] + b"\0" + sealed[-1:],
            "pad count 8": sealed[:-1] + b"\x08",
            "a lone pad count 3": b"\x03",
            "two bytes": b"\0\0",
        }
        for name, text in cases.items():
            with self.subTest(case=name):
                result = self.fails(1, "decrypt", "-k", "k", "-o", "out", input=text)
                self.assertIn(b"standard input: not an encrypted file (its length or final "
                              b"byte cannot come from the encrypted-file format)", result.stderr)
                self.assertOnlyFiles("k")
        # An empty input is an empty plaintext, as for the file function.
        self.assertEqual(self.ok("decrypt", "-k", "k", input=b"").stdout, b"")
        self.assertEqual(self.ok("decrypt", "-k", "k", input=b"\0").stdout, b"")


    def test_standard_input_from_a_file_read_from_its_middle(self):
        data = rand_bytes(1000)
        sealed = self.ok("encrypt", "-k", "k", input=data).stdout
        self.write("both", b"header\n" + sealed)
        for command, expected in (("decrypt", data), ("encrypt", sealed)):
            with self.subTest(command=command):
                fd = os.open(self.path("both"), os.O_RDONLY)
                try:
                    os.lseek(fd, len(b"header\n"), os.SEEK_SET)
                    result = subprocess.run([clitest.TOOL, command, "-k", "k"], stdin=fd,
                                            capture_output=True, cwd=self.dir, timeout=60)
                finally:
                    os.close(fd)
                self.assertEqual(result.returncode, 0, result.stderr)
                if command == "encrypt":
                    result.stdout = self.ok("decrypt", "-k", "k", input=result.stdout).stdout
                self.assertEqual(result.stdout, expected)


class LargePipeTest(ToolCase):
    def test_a_large_pipe_needs_neither_memory_nor_disk(self):
        size = (64 << 20) if clitest.sanitized() else (1 << 30)
        spool = self.path("tmp")
        os.mkdir(spool)
        self.ok("key", "-o", "k")
        env = {k: v for k, v in os.environ.items() if k != "ZARVO_KEY"}
        env["TMPDIR"] = spool
        chunk = rand_bytes(1 << 20)
        encrypt = subprocess.Popen([clitest.TOOL, "encrypt", "-k", "k"], cwd=self.dir, env=env,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        decrypt = subprocess.Popen([clitest.TOOL, "decrypt", "-k", "k"], cwd=self.dir, env=env,
                                   stdin=encrypt.stdout, stdout=subprocess.PIPE)
        encrypt.stdout.close()
        seen = set()
        # VmHWM belongs to the program's own memory map, begun at exec; the
        # ru_maxrss of wait4 would also count the Python process it forked from.
        peak = {"encrypt": 0, "decrypt": 0}

        def feed():
            for _ in range(size // len(chunk)):
                encrypt.stdin.write(chunk)
                seen.update(os.listdir(spool), os.listdir(self.dir))
                for name, tool in (("encrypt", encrypt), ("decrypt", decrypt)):
                    peak[name] = max(peak[name], high_water_kib(tool.pid))
            encrypt.stdin.close()

        feeder = threading.Thread(target=feed)
        feeder.start()
        digest = hashlib.sha1()
        received = 0
        while piece := decrypt.stdout.read(1 << 20):
            digest.update(piece)
            received += len(piece)
        feeder.join()
        decrypt.stdout.close()
        for name, tool in (("encrypt", encrypt), ("decrypt", decrypt)):
            self.assertEqual(tool.wait(60), 0, name)
        self.assertEqual(received, size)
        expected = hashlib.sha1()
        for _ in range(size // len(chunk)):
            expected.update(chunk)
        self.assertEqual(digest.hexdigest(), expected.hexdigest())
        # Constant memory: far below the data, whatever its size (the
        # sanitizers' shadow memory counts too).
        limit = (256 << 10) if clitest.sanitized() else (32 << 10)
        for name, kib in peak.items():
            self.assertGreater(kib, 0, f"no figure for {name}")
            self.assertLess(kib, limit, f"{name} peaked at {kib} KiB")
        self.assertEqual(seen - {"k", "tmp"}, set())
        self.assertEqual(os.listdir(spool), [])
        self.assertOnlyFiles("k", "tmp")


class DigestPipeTest(ToolCase):
    def test_a_long_pipe_is_digested_without_a_file(self):
        spool = self.path("tmp")
        os.mkdir(spool)
        env = {k: v for k, v in os.environ.items() if k != "ZARVO_KEY"}
        env["TMPDIR"] = spool
        data = rand_bytes(17 << 20)  # more than the tool ever held in memory
        for args, algorithm in ((["hash", "--hex"], "sha1"),
                                (["hash", "-a", "md5", "--hex", "-"], "md5")):
            with self.subTest(args=args):
                tool = subprocess.Popen([clitest.TOOL, *args], cwd=self.dir, env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
                tool.stdin.write(data)
                tool.stdin.flush()
                time.sleep(0.3)  # the tool has read all it was given
                self.assertEqual(os.listdir(spool), [])
                self.assertOnlyFiles("tmp")
                out, _ = tool.communicate()
                self.assertEqual(tool.returncode, 0)
                self.assertEqual(out.decode(), hashlib.new(algorithm, data).hexdigest() + "  -\n")

    def test_standard_input_read_from_its_middle(self):
        self.write("file", b"header\nbody")
        fd = os.open(self.path("file"), os.O_RDONLY)
        try:
            os.lseek(fd, len(b"header\n"), os.SEEK_SET)
            result = subprocess.run([clitest.TOOL, "hash", "--hex"], stdin=fd,
                                    capture_output=True, check=True, cwd=self.dir)
        finally:
            os.close(fd)
        self.assertEqual(result.stdout.decode(), hashlib.sha1(b"body").hexdigest() + "  -\n")


class PipeProgressTest(ToolCase):
    def test_a_pipe_shows_bytes_and_rate_on_a_terminal(self):
        self.ok("key", "-o", "k")
        controller, terminal = pty.openpty()
        tool = subprocess.Popen([clitest.TOOL, "encrypt", "-k", "k", "-o", "out"], cwd=self.dir,
                                stdin=subprocess.PIPE, stderr=terminal)
        os.close(terminal)
        output = bytearray()

        def drain():
            while True:
                try:
                    piece = os.read(controller, 4096)
                except OSError:
                    return
                if not piece:
                    return
                output.extend(piece)

        drainer = threading.Thread(target=drain, daemon=True)
        drainer.start()
        tool.stdin.write(b"\0" * (9 << 20))  # past the threshold of 8 MiB
        tool.stdin.flush()
        time.sleep(1.0)  # a few ticks of the bar
        tool.stdin.close()
        self.assertEqual(tool.wait(60), 0)
        drainer.join(10)
        os.close(controller)
        self.assertIn(b"encrypting", output)
        self.assertRegex(bytes(output), rb"9\.0 MiB +[0-9.]+ [KMG]?i?B/s")
        self.assertEqual(len(self.read("out")), (9 << 20) + 1)


if __name__ == "__main__":
    clitest.main()
