"""Shared helpers of the command-line tool's tests: run the tool, inspect
folders.  The tool's path is the first argument of each test script."""

import os
import pty
import re
import subprocess
import sys
import tempfile
import unittest

TOOL = None


def main():
    global TOOL
    TOOL = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], "-v"])


def open_unnamed_files(pid, folder):
    """The files without a name (O_TMPFILE) that process pid has open in folder."""
    found = []
    fds = f"/proc/{pid}/fd"
    try:
        names = os.listdir(fds)
    except FileNotFoundError:
        return found
    for fd in names:
        try:
            target = os.readlink(os.path.join(fds, fd))
        except OSError:
            continue
        if target.startswith(os.path.realpath(folder) + "/#") and target.endswith(" (deleted)"):
            found.append(target)
    return found


def header_meanings():
    """Each code of zarvo.h with its meaning, the comment beside it."""
    header = os.path.join(os.environ["ZARVO_SOURCE_DIR"], "include", "zarvo.h")
    with open(header, encoding="ascii") as f:
        found = re.findall(r"#define ZARVO_(?:OK|E_[A-Z0-9_]+) +(\d+) +/\* (.*?) \*/", f.read())
    return {int(code): meaning for code, meaning in found}


def sanitized():
    """True in the sanitizer and valgrind builds, where slow cases are trimmed."""
    return os.environ.get("ZARVO_SANITIZED") == "1"


class ToolCase(unittest.TestCase):
    def setUp(self):
        self._folder = tempfile.TemporaryDirectory()
        self.addCleanup(self._folder.cleanup)
        self.dir = self._folder.name

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def zarvo(self, *args, input=b"", env=None, umask=None, stdout=subprocess.PIPE, timeout=300):
        environment = {k: v for k, v in os.environ.items() if k != "ZARVO_KEY"}
        environment.update(env or {})

        def before():
            if umask is not None:
                os.umask(umask)

        return subprocess.run(
            [TOOL, *args],
            input=input,
            stdout=stdout,
            stderr=subprocess.PIPE,
            env=environment,
            cwd=self.dir,
            preexec_fn=before,
            timeout=timeout,
        )

    def ok(self, *args, **kw):
        result = self.zarvo(*args, **kw)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return result

    def fails(self, status, *args, **kw):
        """Runs the tool, expects the exit status and nothing on stdout."""
        result = self.zarvo(*args, **kw)
        self.assertEqual(result.returncode, status, result.stderr.decode(errors="replace"))
        self.assertEqual(result.stdout, b"")
        self.assertTrue(result.stderr.startswith(b"zarvo: "), result.stderr)
        return result

    def assertLibraryError(self, result, code, meaning):
        """The tool stopped on a library code, printing its meaning, which
        is the code's comment in zarvo.h."""
        self.assertEqual(meaning, header_meanings()[code])
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"error {code}: {meaning}".encode(), result.stderr)

    def assertOnlyFiles(self, *names):
        """The folder holds exactly these names: no temporary file is left."""
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(names))

    def mode(self, name):
        return os.stat(self.path(name)).st_mode & 0o777

    def on_terminal(self, *args):
        """Runs the tool with a pseudo-terminal as its stdout and stderr."""
        controller, terminal = pty.openpty()
        try:
            result = subprocess.run(
                [TOOL, *args],
                stdin=subprocess.DEVNULL,
                stdout=terminal,
                stderr=terminal,
                cwd=self.dir,
                timeout=300,
            )
        finally:
            os.close(terminal)
        output = b""
        while True:
            try:
                piece = os.read(controller, 65536)
            except OSError:  # the terminal's other side is gone
                break
            if not piece:
                break
            output += piece
        os.close(controller)
        return result.returncode, output
