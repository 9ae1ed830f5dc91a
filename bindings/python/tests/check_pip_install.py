"""The README's pip steps, run as they are written, with PYTHON as the
`python3` they name: a fresh virtual environment, `pip install` of the
binding's folder offline (nothing but the interpreter's own venv and pip),
then the environment's Python with ZARVO_LIBRARY set.  The package must
then import from anywhere: from a folder holding a checkout named zarvo,
from the binding's own folder and from the project's root.

    check_pip_install.py PYTHON

PYTHON is a path, or a name looked up on PATH when the test runs (the
`python3` a user's shell would find).
"""

import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from install_check import PROBE, clean_environment, probe, run, without_preload  # noqa: E402

source = os.environ["ZARVO_SOURCE_DIR"]
binding = os.path.join(source, "bindings", "python")
library = os.environ["ZARVO_LIBRARY"]

python = shutil.which(sys.argv[1])
if python is None:
    sys.exit(f"{sys.argv[1]} is not on PATH ({os.environ.get('PATH', '')})")
# The interpreter itself, not a launcher in front of it (pyenv's shims).
python = run([python, "-c", "import sys; print(sys.executable)"],
             env=without_preload()).stdout.strip()
print(f"python3: {python} ({run([python, '--version'], env=without_preload()).stdout.strip()})")


def readme_steps():
    """The indented lines of the README's Python section, from the one that
    makes the virtual environment to the one that starts its Python."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        section = f.read().split("\n## From Python", 1)[1].split("\n## ", 1)[0]
    lines = [line.strip() for line in section.splitlines() if line.startswith("    ")]
    first = next(i for i, line in enumerate(lines) if line.startswith("python3 -m venv "))
    last = next(i for i, line in enumerate(lines) if "ZARVO_LIBRARY=" in line)
    steps = lines[first:last + 1]
    assert re.search(r"\bpip install\b.* \./bindings/python$", "\n".join(steps), re.M), steps
    return steps


with tempfile.TemporaryDirectory() as work:
    # A home for ~/venvs, a `python3` first on PATH that is PYTHON, and a
    # checkout: the binding's folder (a copy, so that the build leaves
    # nothing in the real one) and the library where the README says.
    home = os.path.join(work, "home")
    checkout = os.path.join(work, "checkout")
    bin_dir = os.path.join(work, "bin")
    for folder in (home, bin_dir, os.path.join(checkout, "build", "default")):
        os.makedirs(folder)
    shutil.copytree(binding, os.path.join(checkout, "bindings", "python"),
                    ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
    os.symlink(library, os.path.join(checkout, "build", "default", "libzarvo.so.1"))
    wrapper = os.path.join(bin_dir, "python3")
    with open(wrapper, "w", encoding="utf-8") as f:
        f.write(f'#!/bin/sh\nexec "{python}" "$@"\n')
    os.chmod(wrapper, os.stat(wrapper).st_mode | stat.S_IXUSR)

    env = clean_environment(keep_library=False)
    env.update(HOME=home, PATH=bin_dir + os.pathsep + env.get("PATH", ""), PIP_NO_INDEX="1",
               PIP_DISABLE_PIP_VERSION_CHECK="1", PYTHONDONTWRITEBYTECODE="1")
    steps = readme_steps()
    for index, step in enumerate(steps):
        print(f"$ {step}")
        last = index == len(steps) - 1
        # The last step starts Python; it is given the probe to run.
        result = subprocess.run(["bash", "-c", step], cwd=checkout, capture_output=True,
                                text=True, input=PROBE if last else None,
                                env=env if last else without_preload(env))
        if result.returncode != 0:
            raise AssertionError(f"the README's step failed with {python}:\n$ {step}\n"
                                 f"{result.stdout}{result.stderr}")
        output = result.stdout.strip().splitlines()
        if output:
            print("\n".join(output if last else output[-1:]))
    venv_python = os.path.join(home, "venvs", "zarvo", "bin", "python")
    site = os.path.realpath(os.path.join(home, "venvs", "zarvo"))

    # A folder that holds a checkout named zarvo: its folder must not pass
    # for the package.
    holder = os.path.join(work, "projects")
    os.makedirs(os.path.join(holder, "zarvo", "bindings"))
    env = clean_environment(keep_library=True)
    for cwd in (holder, binding, source):
        package, loaded, version, typed = probe(venv_python, cwd, env)
        print(f"from {cwd}: {package}")
        assert os.path.realpath(package).startswith(site + os.sep), package
        assert typed, "py.typed not installed"
print("pip install: import zarvo works")
