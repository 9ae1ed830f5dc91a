"""Runs the example program on a small file, as its docstring shows."""

import os
import subprocess
import sys
import tempfile

example = sys.argv[1]
with tempfile.TemporaryDirectory() as folder:
    plain = os.path.join(folder, "report.txt")
    with open(plain, "wb") as f:
        f.write(b"a report of 27 bytes.\n" * 50)
    result = subprocess.run([sys.executable, example, plain], capture_output=True, text=True)
    print(result.stdout, result.stderr, sep="")
    assert result.returncode == 0, result.returncode
    assert "round trip matches the original" in result.stdout
    assert sorted(os.listdir(folder)) == ["report.txt", "report.txt.zarvo", "report.txt.zarvo.out"]
    usage = subprocess.run([sys.executable, example], capture_output=True, text=True)
    assert usage.returncode == 2 and "usage:" in usage.stderr, usage
    missing = subprocess.run(
        [sys.executable, example, os.path.join(folder, "missing")], capture_output=True, text=True
    )
    assert missing.returncode == 1 and "no such file" in missing.stderr, missing
print("example ran")
