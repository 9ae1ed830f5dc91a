"""Shared by the installation checks: what `import zarvo` must give."""

import os
import subprocess

# Run by the installed interpreter: imports the package, reports where the
# package and the library it loaded live, and uses it.
PROBE = r"""
import os, sys, zarvo
key = zarvo.random_key(128)
data = b"sixteen bytes!!!"
assert zarvo.decrypt_buffer(zarvo.encrypt_buffer(data, key), key) == data
maps = open("/proc/self/maps").read().split()
library = next(p for p in maps if os.path.basename(p).startswith("libzarvo.so"))
typed = os.path.isfile(os.path.join(os.path.dirname(zarvo.__file__), "py.typed"))
print(zarvo.__file__, library, zarvo.__version__, typed, sep="\n")
"""


def clean_environment(keep_library):
    """The environment of a user who has only installed the package: no
    PYTHONPATH, and ZARVO_LIBRARY only if asked (sanitizer preloads stay,
    for the import itself)."""
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    if not keep_library:
        env.pop("ZARVO_LIBRARY", None)
    return env


def without_preload(env=None):
    """An environment for the tools (cmake, pip): no sanitizer preloaded."""
    env = dict(os.environ if env is None else env)
    env.pop("LD_PRELOAD", None)
    return env


def probe(python, cwd, env):
    """Runs the probe; returns (package file, library path, version, typed)."""
    result = subprocess.run(
        [python, "-c", PROBE], cwd=cwd, env=env, capture_output=True, text=True
    )
    if result.returncode != 0:
        raise AssertionError(f"import zarvo from {cwd} failed:\n{result.stdout}{result.stderr}")
    package, library, version, typed = result.stdout.split("\n")[:4]
    return package, library, version, typed == "True"


def run(command, **options):
    result = subprocess.run(command, capture_output=True, text=True, **options)
    if result.returncode != 0:
        raise AssertionError(f"{command} failed:\n{result.stdout}{result.stderr}")
    return result
