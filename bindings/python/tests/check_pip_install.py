"""`pip install --no-build-isolation` of the binding's folder into a fresh
virtual environment, offline, gives a package that imports from anywhere:
from a folder holding a checkout named zarvo, from the binding's own folder
and from the project's root.

    check_pip_install.py PYTHON

Exits 77 (skipped) when PYTHON cannot build the package offline: without
setuptools, or without the wheel package that setuptools before 70.1
needs to build a wheel.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from install_check import clean_environment, probe, run, without_preload  # noqa: E402

SKIPPED = 77
python = sys.argv[1]
source = os.environ["ZARVO_SOURCE_DIR"]
binding = os.path.join(source, "bindings", "python")

with tempfile.TemporaryDirectory() as work:
    venv = os.path.join(work, "venv")
    # The system's site packages give Debian's setuptools and wheel to the
    # build, as an offline build needs.
    run([python, "-m", "venv", "--system-site-packages", venv], env=without_preload())
    venv_python = os.path.join(venv, "bin", "python")
    tools = subprocess.run([venv_python, "-c", "import setuptools, wheel"],
                           capture_output=True, text=True, env=without_preload())
    if tools.returncode != 0:
        print(f"{python} has no setuptools or no wheel package, so it cannot build "
              f"the package offline: skipped\n{tools.stderr}")
        sys.exit(SKIPPED)

    # A copy, so that the build's own files stay out of the checkout; the
    # command is the one the documentation gives.
    shutil.copytree(binding, os.path.join(work, "bindings", "python"),
                    ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
    env = without_preload()
    env["PIP_NO_INDEX"] = "1"
    installed = run([venv_python, "-m", "pip", "install", "--no-build-isolation",
                     "./bindings/python"], cwd=work, env=env)
    print(installed.stdout.strip().splitlines()[-1])

    # A folder that holds a checkout named zarvo: its folder must not pass
    # for the package.
    holder = os.path.join(work, "projects")
    os.makedirs(os.path.join(holder, "zarvo", "bindings"))
    env = clean_environment(keep_library=True)
    site = os.path.realpath(venv)
    for cwd in (holder, binding, source):
        package, library, version, typed = probe(venv_python, cwd, env)
        print(f"from {cwd}: {package}")
        assert os.path.realpath(package).startswith(site + os.sep), package
        assert typed, "py.typed not installed"
print("pip install: import zarvo works")
