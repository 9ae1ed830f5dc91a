"""zarvo hash --check, the shell completion scripts and what cmake --install
puts in place for them."""

import os
import shutil
import subprocess
import tempfile

import clitest
from clitest import ToolCase

FILES = {
    "a.txt": b"alpha\n",
    "empty": b"",
    "with space": b"spaced",
    "back\\slash": b"escaped name",
    "big": bytes(range(256)) * 1000,
}


class CheckTest(ToolCase):
    def setUp(self):
        super().setUp()
        for name, data in FILES.items():
            self.write(name, data)
        self.names = sorted(FILES)

    def coreutils(self, *args, input=None):
        return subprocess.run(list(args), cwd=self.dir, input=input, capture_output=True)

    def test_lines_from_coreutils_and_from_zarvo_check_like_coreutils(self):
        lists = {
            "sha1sum": self.coreutils("sha1sum", *self.names).stdout,
            "md5sum": self.coreutils("md5sum", *self.names).stdout,
            "sha1sum -b": self.coreutils("sha1sum", "-b", *self.names).stdout,
            "md5sum --tag": self.coreutils("md5sum", "--tag", *self.names).stdout,
            "sha1sum --tag": self.coreutils("sha1sum", "--tag", *self.names).stdout,
            "zarvo hash": self.ok("hash", *self.names).stdout,
            "zarvo hash -a md5 --hex": self.ok("hash", "-a", "md5", "--hex", *self.names).stdout,
        }
        for name, text in lists.items():
            with self.subTest(list=name):
                self.write("sums", text)
                result = self.ok("hash", "--check", "sums")
                expected = self.coreutils("sha1sum", "-c", "sums").stdout
                if b"MD5" in text or "md5" in name:
                    expected = self.coreutils("md5sum", "-c", "sums").stdout
                if not name.startswith("zarvo hash") or "hex" in name:
                    self.assertEqual(result.stdout, expected)
                self.assertEqual(result.stdout.count(b": OK\n"), len(self.names))
                self.assertEqual(self.ok("hash", "-c", input=text).stdout, result.stdout)

    def test_failures_exit_1_with_coreutils_warnings(self):
        sums = self.coreutils("sha1sum", *self.names).stdout
        self.write("sums", sums + b"not a check line\n" +
                   b"da39a3ee5e6b4b0d3255bfef95601890afd80709  missing\n")
        self.write("a.txt", b"changed\n")
        result = self.zarvo("hash", "--check", "sums")
        self.assertEqual(result.returncode, 1)
        expected = self.coreutils("sha1sum", "-c", "sums")
        self.assertEqual(result.stdout, expected.stdout)
        for warning in (b"WARNING: 1 line is improperly formatted",
                        b"WARNING: 1 listed file could not be read",
                        b"WARNING: 1 computed checksum did NOT match",
                        b"missing: No such file or directory"):
            self.assertIn(warning, result.stderr)
            self.assertIn(warning, expected.stderr)
        # --quiet prints the failures only, as coreutils' --quiet does.
        quiet = self.zarvo("--quiet", "hash", "-c", "sums")
        self.assertEqual(quiet.returncode, 1)
        self.assertEqual(quiet.stdout, self.coreutils("sha1sum", "-c", "--quiet", "sums").stdout)
        self.assertEqual(self.zarvo("hash", "-c", "-q", "sums").stdout, quiet.stdout)

    def test_lists_without_a_check_line_and_algorithms_that_do_not_match(self):
        self.write("junk", b"hello\nworld\n")
        result = self.fails(1, "hash", "-c", "junk")
        self.assertIn(b"junk: no properly formatted checksum lines found", result.stderr)
        result = self.fails(1, "hash", "-c", "no such list")
        self.assertIn(b"no such list: No such file or directory", result.stderr)
        # -a md5 with SHA-1 lines: none of them is an MD5 line.
        self.write("sums", self.coreutils("sha1sum", "a.txt").stdout)
        result = self.fails(1, "hash", "-c", "-a", "md5", "sums")
        self.assertIn(b"no properly formatted checksum lines found", result.stderr)
        self.assertEqual(self.ok("hash", "-c", "-a", "sha1", "sums").stdout, b"a.txt: OK\n")
        self.fails(2, "hash", "--check", "--hex", "sums")


class CompletionTest(ToolCase):
    COMMANDS = ["hash", "random", "key", "encrypt", "decrypt", "keygen", "seal", "open", "sign",
                "recover", "base64", "help", "completion"]

    def script(self, shell):
        self.write("script." + shell, self.ok("completion", shell).stdout)
        return self.path("script." + shell)

    def test_every_command_and_option_is_in_every_script(self):
        for shell in ("bash", "zsh", "fish"):
            text = self.ok("completion", shell).stdout.decode()
            for command in self.COMMANDS:
                with self.subTest(shell=shell, command=command):
                    self.assertIn(command, text)
                    help_text = self.ok(command, "--help").stdout.decode()
                    for line in help_text.splitlines():
                        if not line.lstrip().startswith("-"):
                            continue
                        for option in line.split()[0].split(","):
                            self.assertIn(option.lstrip("-"), text)
        result = self.fails(2, "completion", "tcsh")
        self.assertIn(b"unknown shell 'tcsh' (choose bash, zsh or fish)", result.stderr)

    def bash_complete(self, script, *words):
        line = " ".join(f"'{w}'" for w in words)
        program = (f"source '{script}'; COMP_WORDS=({line}); COMP_CWORD={len(words) - 1}; "
                   "_zarvo; printf '%s\\n' \"${COMPREPLY[@]}\"")
        result = subprocess.run(["bash", "-c", program], cwd=self.dir, capture_output=True,
                                check=True, timeout=60)
        return sorted(result.stdout.decode().split())

    def test_bash_completes_commands_options_and_values(self):
        script = self.script("bash")
        self.assertEqual(self.bash_complete(script, "zarvo", "enc"), ["encrypt"])
        self.assertEqual(self.bash_complete(script, "zarvo", "-q", "de"), ["decrypt"])
        self.assertEqual(self.bash_complete(script, "zarvo", "hash", "-a", ""), ["md5", "sha1"])
        self.assertEqual(self.bash_complete(script, "zarvo", "encrypt", "--key-"),
                         ["--key-env", "--key-file"])
        self.assertEqual(self.bash_complete(script, "zarvo", "help", "se"), ["seal"])
        self.assertEqual(self.bash_complete(script, "zarvo", "completion", "f"), ["fish"])
        self.write("report.pdf", b"")
        self.assertEqual(self.bash_complete(script, "zarvo", "encrypt", "-k", "rep"),
                         ["report.pdf"])

    def test_zsh_and_fish_read_their_scripts(self):
        for shell, check in (("zsh", ["zsh", "-n"]), ("fish", ["fish", "--no-execute"])):
            with self.subTest(shell=shell):
                if shutil.which(shell) is None:
                    self.skipTest(f"skipped: {shell} is not installed")
                result = subprocess.run(check + [self.script(shell)], capture_output=True,
                                        timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
        if shutil.which("fish") is not None:
            result = subprocess.run(
                ["fish", "-c", f"source {self.script('fish')}; complete -C'zarvo hash -a '"],
                capture_output=True, check=True, timeout=60)
            self.assertEqual(sorted(line.split("\t")[0] for line in
                                    result.stdout.decode().splitlines()), ["md5", "sha1"])


class InstallTest(ToolCase):
    def test_cmake_install_puts_the_scripts_where_the_shells_look(self):
        binary_dir = os.environ.get("ZARVO_BINARY_DIR")
        if not binary_dir:
            self.skipTest("skipped: ZARVO_BINARY_DIR is not set (run through ctest)")
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run(["cmake", "--install", binary_dir, "--prefix", prefix],
                           capture_output=True, check=True, timeout=300)
            for path in ("share/bash-completion/completions/zarvo",
                         "share/zsh/site-functions/_zarvo",
                         "share/fish/vendor_completions.d/zarvo.fish"):
                with self.subTest(path=path):
                    with open(os.path.join(prefix, path), "rb") as f:
                        self.assertIn(b"zarvo", f.read())
            man = os.path.join(prefix, "share/man/man1/zarvo.1")
            with open(man, encoding="utf-8") as f:
                page = f.read()
            self.assertIn(".SH EXIT STATUS", page)
            for text in (r"\-\-check", "completion", "O_TMPFILE"):
                self.assertIn(text, page)


if __name__ == "__main__":
    clitest.main()
