"""zarvo: messages that say what is wrong, never repeat a key, and help that
fits the terminal."""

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


if __name__ == "__main__":
    clitest.main()
