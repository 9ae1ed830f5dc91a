"""zarvo: messages that say what is wrong, never repeat a key, and help that
fits the terminal."""

import base64
import errno
import os
import re
import subprocess

import clitest
from clitest import ToolCase

NOT_ENCRYPTED = (b": not an encrypted file (its length or final byte cannot come from the "
                 b"encrypted-file format)")


class KeyOptionsTest(ToolCase):
    def setUp(self):
        super().setUp()
        self.ok("key", "-o", "k")
        self.key = self.read("k").decode().strip()
        self.write("a.txt", b"some text")

    def test_a_key_given_where_a_name_belongs_is_never_printed(self):
        key = self.key
        cases = [
            (["encrypt", "-k", key, "a.txt", "-o", "x"], b"--key-file"),
            (["decrypt", "--key-file", key, "a.txt", "-o", "x"], b"--key-file"),
            (["encrypt", "-e", key, "a.txt", "-o", "x"], b"--key-env"),
            (["decrypt", "--key-env", key, "a.txt", "-o", "x"], b"--key-env"),
            (["encrypt", "a.txt", key, "-o", "x"], b"key is never taken from the command line"),
            (["encrypt", f"--key={key}", "a.txt"], b"key is never taken from the command line"),
            (["decrypt", "--key", key, "a.txt"], b"key is never taken from the command line"),
            (["sign", "-s", key, "a.txt"], b"--private-key"),
            (["open", "--private-key", key, "a.txt"], b"--private-key"),
            (["seal", "-p", key, "a.txt"], b"--public-key"),
            (["recover", "-p", key, "a.txt"], b"--public-key"),
        ]
        for args, named in cases:
            with self.subTest(args=args):
                result = self.zarvo(*args)
                self.assertIn(result.returncode, (1, 2))
                self.assertNotIn(key.encode(), result.stderr)
                self.assertNotIn(key.encode(), result.stdout)
                self.assertIn(named, result.stderr)
                self.assertOnlyFiles("k", "a.txt")

    def test_key_files_that_hold_no_blowfish_key(self):
        self.ok("keygen", "-b", "512", "rsa")
        sealed = self.ok("seal", "-p", "rsa.pub", input=b"message").stdout
        self.write("sealed", sealed)
        for name, text in [("pass", b"correct horse battery staple\n"), ("empty", b""),
                           ("padding only", b"====\n"), ("bad padding", b"QQ=A\n")]:
            self.write(name, text)
            os.chmod(self.path(name), 0o600)
        cases = [
            ("pass", b"key file holds something other than a Base64 key"),
            ("empty", b"key file holds something other than a Base64 key"),
            ("padding only", b"key file holds something other than a Base64 key"),
            ("bad padding", b"key file holds something other than a Base64 key"),
            ("rsa", b"this is an RSA private key; COMMAND needs a key made by 'zarvo key'"),
            ("rsa.pub", b"this is an RSA public key; COMMAND needs a key made by 'zarvo key'"),
            ("sealed", b"this is a sealed text or a signature, not a key"),
        ]
        for command in ("encrypt", "decrypt"):
            for key_file, message in cases:
                with self.subTest(command=command, key=key_file):
                    result = self.fails(1, command, "-k", key_file, "a.txt", "-o", "out")
                    self.assertIn(message.replace(b"COMMAND", command.encode()), result.stderr)
                    self.assertNotIn(b"error 5", result.stderr)
                    self.assertFalse(os.path.exists(self.path("out")))
        env = {"ZARVO_KEY": "correct horse battery staple"}
        result = self.fails(1, "encrypt", "a.txt", "-o", "out", env=env)
        self.assertIn(b"ZARVO_KEY: the variable holds something other than a Base64 key",
                      result.stderr)

    def test_a_key_wrapped_over_lines_is_still_a_key(self):
        self.write("wrapped", (self.key[:8] + "\n" + self.key[8:] + "\n").encode())
        os.chmod(self.path("wrapped"), 0o600)
        self.ok("encrypt", "-k", "wrapped", "a.txt", "-o", "a.zarvo")
        self.assertEqual(self.ok("decrypt", "-k", "k", "a.zarvo").stdout, b"some text")


class NotEncryptedTest(ToolCase):
    def test_files_the_format_cannot_produce_are_named_and_refused(self):
        self.ok("key", "-o", "k")
        self.write("plain", b"x" * 100)
        self.ok("encrypt", "-k", "k", "plain", "-o", "good")
        good = self.read("good")
        cases = {
            "a.txt": b"just some text\n",
            "truncated": good[:-5],
            "pad 9": good[:-1] + b"\x09",
            "lone 3": b"\x03",
        }
        for name, data in cases.items():
            self.write(name, data)
            for output in ("out", "-"):
                with self.subTest(file=name, output=output):
                    result = self.fails(1, "decrypt", "-k", "k", name, "-o", output)
                    self.assertIn(b"zarvo: decrypt: " + name.encode() + NOT_ENCRYPTED,
                                  result.stderr)
                    self.assertFalse(os.path.exists(self.path("out")))


class CommandLineTest(ToolCase):
    def test_unknown_commands_and_options(self):
        cases = [
            (["encrpyt"], b"zarvo: unknown command 'encrpyt' (did you mean 'encrypt'?)"),
            (["decrytp", "x"], b"zarvo: unknown command 'decrytp' (did you mean 'decrypt'?)"),
            (["hsah"], b"zarvo: unknown command 'hsah' (did you mean 'hash'?)"),
            (["kegen"], b"zarvo: unknown command 'kegen' (did you mean 'keygen'?)"),
            (["frobnicate"], b"zarvo: unknown command 'frobnicate'\n"),
            (["--bogus"], b"zarvo: unknown option '--bogus'"),
            (["-q", "--bogus=3", "hash"], b"zarvo: unknown option '--bogus'"),
            (["help", "encrpyt"], b"unknown command 'encrpyt' (did you mean 'encrypt'?)"),
            ([], b"zarvo: no command given"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = self.fails(2, *args)
                self.assertIn(message, result.stderr)
                self.assertNotIn(b"A subcommand is required", result.stderr)

    def test_help_command(self):
        top = self.ok("help").stdout
        self.assertEqual(top, self.ok("--help").stdout)
        self.assertIn(b"Usage: zarvo [OPTIONS] SUBCOMMAND", top)
        for name in ("encrypt", "hash", "keygen", "completion"):
            with self.subTest(command=name):
                self.assertEqual(self.ok("help", name).stdout, self.ok(name, "--help").stdout)

    def test_an_unknown_algorithm_names_the_choices(self):
        for args in (["hash", "-a", "sha256"], ["sign", "-s", "x", "--algorithm", "sha256"]):
            with self.subTest(args=args):
                result = self.fails(2, *args)
                self.assertIn(b"unknown algorithm 'sha256' (choose sha1 or md5)", result.stderr)
                self.assertNotIn(b"Check sha256", result.stderr)

    def test_quiet_before_or_after_the_command(self):
        self.write("big", b"\0" * (9 << 20))
        self.ok("key", "-o", "k")
        for args in (["-q", "encrypt"], ["encrypt", "-q"], ["encrypt", "--quiet"]):
            with self.subTest(args=args):
                status, output = self.on_terminal(*args, "-k", "k", "big", "-o", "big.z", "-f")
                self.assertEqual((status, output), (0, b""))


class HelpWrappingTest(ToolCase):
    COMMANDS = ["", "hash", "random", "key", "encrypt", "decrypt", "keygen", "seal", "open",
                "sign", "recover", "base64", "help", "completion"]

    def help_text(self, command, columns):
        args = [command, "--help"] if command else ["--help"]
        return self.ok(*args, env={"COLUMNS": str(columns)}).stdout.decode()

    def test_help_wraps_at_word_boundaries_to_the_width(self):
        for command in self.COMMANDS:
            unwrapped = self.help_text(command, 10000).split()
            for columns in (40, 60, 80, 100):
                with self.subTest(command=command, columns=columns):
                    text = self.help_text(command, columns)
                    # The same words in the same order: no word was cut.
                    self.assertEqual(text.split(), unwrapped)
                    for line in text.splitlines():
                        if len(line) > columns:
                            # Only a single word too long for any line may stick out.
                            self.assertEqual(len(line.split()), 1, line)

    def test_the_terminal_width_is_used(self):
        import fcntl
        import pty
        import struct
        import termios

        controller, terminal = pty.openpty()
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 50, 0, 0))
        subprocess.run([clitest.TOOL, "keygen", "--help"], stdout=terminal, timeout=60,
                       env={"COLUMNS": "200"})
        os.close(terminal)
        output = os.read(controller, 65536).decode()
        os.close(controller)
        lines = output.replace("\r", "").splitlines()
        self.assertTrue(lines)
        self.assertLessEqual(max(len(line) for line in lines), 50)
        self.assertIn("PUBLIC", output)


def limited_file_size(limit):
    """A preexec_fn: files may grow to limit bytes, and a write past that
    fails with EFBIG instead of killing the process with SIGXFSZ."""
    import resource
    import signal

    def before():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    return before


class FileFailureMessageTest(ToolCase):
    """A file that cannot be written or read is named as given, with the
    system's reason: never a /proc path, never the library's bare code."""

    def setUp(self):
        super().setUp()
        self.ok("key", "-o", "k")
        self.write("big", os.urandom(200000))
        self.ok("encrypt", "-k", "k", "big", "-o", "big.zarvo")

    def test_a_write_that_fails_names_the_output_and_the_reason(self):
        too_large = os.strerror(errno.EFBIG).encode()
        cases = [
            # The library's file functions write these.
            (["encrypt", "-k", "k", "big", "-o", "out.zarvo"], b"encrypt: out.zarvo: "),
            (["decrypt", "-k", "k", "big.zarvo", "-o", "out.bin"], b"decrypt: out.bin: "),
            # The tool writes these itself.
            (["random", "100000", "-o", "out.rnd"], b"random: out.rnd: "),
            (["base64", "big", "-o", "out.b64"], b"base64: out.b64: "),
            (["encrypt", "-k", "k", "-o", "out.pipe"], b"encrypt: out.pipe: "),
        ]
        for args, named in cases:
            with self.subTest(args=args):
                result = subprocess.run([clitest.TOOL, *args], cwd=self.dir,
                                        input=self.read("big"), stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, timeout=120,
                                        preexec_fn=limited_file_size(65536))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr, b"zarvo: " + named + too_large + b"\n")
                self.assertOnlyFiles("k", "big", "big.zarvo")

    def test_a_full_device_names_itself(self):
        for args in (["encrypt", "-k", "k", "big"], ["random", "100"]):
            with self.subTest(args=args):
                result = self.fails(1, *args, "-o", "/dev/full")
                self.assertIn(b": /dev/full: " + os.strerror(errno.ENOSPC).encode(),
                              result.stderr)

    def test_a_read_that_fails_names_the_input_and_the_reason(self):
        # Reading a process's memory at address 0 fails with EIO.
        io_error = os.strerror(errno.EIO).encode()
        cases = [
            (["hash", "/proc/self/mem"], b"hash: /proc/self/mem: "),
            (["encrypt", "-k", "k", "/proc/self/mem", "-o", "out"], b"encrypt: /proc/self/mem: "),
            (["sign", "-s", "id", "/proc/self/mem"], b"sign: /proc/self/mem: "),
        ]
        self.ok("keygen", "-b", "512", "id")
        for args, named in cases:
            with self.subTest(args=args):
                result = self.fails(1, *args)
                self.assertEqual(result.stderr, b"zarvo: " + named + io_error + b"\n")
                self.assertNotIn(b"error 2", result.stderr)
                self.assertFalse(os.path.exists(self.path("out")))


class SuggestionTest(ToolCase):
    def test_a_misspelt_option_gets_a_suggestion(self):
        self.ok("key", "-o", "k")
        cases = [
            (["encrypt", "--kye-file", "k", "k"], "--kye-file", "--key-file"),
            (["decrypt", "--key-fiel=c2VjcmV0IGtleQ==", "k"], "--key-fiel", "--key-file"),
            (["hash", "--hxe", "k"], "--hxe", "--hex"),
            (["random", "--bas64", "4"], "--bas64", "--base64"),
            (["--qiuet", "hash", "k"], "--qiuet", "--quiet"),
            (["hash", "k", "--quite"], "--quite", "--quiet"),
            (["encrypt", "-k", "k", "--sing", "id", "k"], "--sing", "--sign"),
        ]
        for args, word, near in cases:
            with self.subTest(args=args):
                result = self.fails(2, *args)
                self.assertIn(f"unknown option '{word}' (did you mean '{near}'?)".encode(),
                              result.stderr)
                # What follows '=' may be a key: never repeated.
                self.assertNotIn(b"c2VjcmV0IGtleQ", result.stderr)

    def test_an_option_like_none_gets_none(self):
        result = self.fails(2, "hash", "--zzzzzzzz")
        self.assertNotIn(b"did you mean", result.stderr)
        result = self.fails(2, "encrypt", "--key=c2VjcmV0IGtleQ==", "x")
        self.assertIn(b"key is never taken from the command line", result.stderr)
        self.assertNotIn(b"c2VjcmV0IGtleQ", result.stderr)


class NumbersInWordsTest(ToolCase):
    def test_random_says_its_range(self):
        for count in ("0", "1073741825", "99999999999999999999999"):
            with self.subTest(count=count):
                result = self.fails(2, "random", count)
                self.assertIn(b"a number of bytes from 1 to 1073741824 (1 GiB)", result.stderr)
                self.assertIsNone(re.search(rb"\d{20}", result.stderr.replace(count.encode(), b"")))
        self.assertEqual(len(self.ok("random", "1073741824", "-o", "/dev/null").stdout), 0)


class KeyKindMessageTest(ToolCase):
    """A key of the wrong kind is named for what it is, with the command
    that takes it, before the library sees it."""

    def setUp(self):
        super().setUp()
        self.ok("keygen", "-b", "512", "id")
        self.ok("key", "-o", "k")
        self.write("a.txt", b"text")
        self.ok("encrypt", "-k", "k", "--sign", "id", "a.txt", "-o", "a.zarvo")

    def test_an_rsa_key_of_the_other_half(self):
        public = b"this is an RSA public key"
        private = b"this is an RSA private key"
        cases = [
            (["sign", "-s", "id.pub", "a.txt"], b"--private-key: ", public, b"'zarvo recover -p'"),
            (["open", "-s", "id.pub", "a.txt"], b"--private-key: ", public, b"'zarvo seal -p'"),
            (["recover", "-p", "id", "a.txt"], b"--public-key: ", private, b"'zarvo sign -s'"),
            (["seal", "-p", "id", "a.txt"], b"--public-key: ", private, b"'zarvo open -s'"),
            (["encrypt", "-k", "k", "--sign", "id.pub", "a.txt", "-o", "b.zarvo"], b"--sign: ",
             public, b"'zarvo decrypt --verify'"),
            (["decrypt", "-k", "k", "--verify", "id", "a.zarvo", "-o", "b.txt"], b"--verify: ",
             private, b"'zarvo encrypt --sign'"),
        ]
        for args, option, what, elsewhere in cases:
            with self.subTest(args=args):
                result = self.fails(1, *args)
                self.assertIn(option + what, result.stderr)
                self.assertIn(elsewhere, result.stderr)
                self.assertNotIn(b"error 101", result.stderr)
                self.assertNotIn(b"readable by other users", result.stderr)
                self.assertOnlyFiles("id", "id.pub", "k", "a.txt", "a.zarvo", "a.zarvo.sig")

    def test_things_that_are_no_rsa_key(self):
        self.write("pass", b"correct horse battery staple\n")
        os.chmod(self.path("pass"), 0o600)
        cases = [
            ("k", b"holds no RSA key (a key from 'zarvo key' is for encrypt and decrypt)"),
            ("a.zarvo.sig", b"this is a sealed text or a signature, not a key"),
            ("pass", b"holds something other than a Base64 key"),
        ]
        for key_file, message in cases:
            for args, option in ((["sign", "-s", key_file], b"--private-key"),
                                 (["seal", "-p", key_file], b"--public-key")):
                with self.subTest(args=args):
                    result = self.fails(1, *args, "a.txt")
                    self.assertIn(option + b": " + message, result.stderr)


class ShortKeyTest(ToolCase):
    def test_encrypt_refuses_a_key_that_key_would_not_make(self):
        rule = b"a key of 24 bits is too short: keys have at least 32 bits"
        self.assertIn(b"--bits: " + rule, self.fails(2, "key", "-b", "24").stderr)
        self.write("a.txt", b"text")
        for text in (b"AAAA\n", b"AQ==\n"):
            self.write("short", text)
            os.chmod(self.path("short"), 0o600)
            bits = 8 * len(base64.b64decode(text))
            with self.subTest(key=text):
                result = self.fails(1, "encrypt", "-k", "short", "a.txt", "-o", "a.zarvo")
                self.assertIn(f"--key-file: a key of {bits} bits is too short: keys have at "
                              "least 32 bits".encode(), result.stderr)
                self.assertFalse(os.path.exists(self.path("a.zarvo")))
        result = self.fails(1, "encrypt", "a.txt", "-o", "a.zarvo", env={"ZARVO_KEY": "AAAA"})
        self.assertIn(b"ZARVO_KEY: a key of 24 bits is too short", result.stderr)

    def test_the_shortest_key_works_and_decrypt_takes_any(self):
        self.write("a.txt", b"text")
        self.write("k32", b"AAECAw==\n")
        os.chmod(self.path("k32"), 0o600)
        self.ok("encrypt", "-k", "k32", "a.txt", "-o", "a.zarvo")
        self.assertEqual(self.ok("decrypt", "-k", "k32", "a.zarvo").stdout, b"text")
        # decrypt takes a shorter key, for files made under one elsewhere
        # (a wrong key is not detected, so any key gives some plaintext).
        self.write("k24", b"AAEC\n")
        os.chmod(self.path("k24"), 0o600)
        result = self.ok("decrypt", "-k", "k24", "a.zarvo")
        self.assertEqual(len(result.stdout), 4)
        self.assertEqual(result.stderr, b"")

if __name__ == "__main__":
    clitest.main()
