"""`cmake --install` into a temporary prefix gives a package that imports
with only PYTHONPATH set, loads the library installed beside it (not the
build tree's, and without ZARVO_LIBRARY) and keeps doing so when the prefix
is moved.

    check_cmake_install.py PYTHON_DIR LIBDIR     (both relative to the prefix)
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from install_check import clean_environment, probe, run, without_preload  # noqa: E402

python_dir, libdir = sys.argv[1:3]
build = os.environ["ZARVO_BINARY_DIR"]
with open(os.path.join(os.environ["ZARVO_SOURCE_DIR"], "CMakeLists.txt"), encoding="utf-8") as f:
    expected_version = f.read().split("project(Zarvo VERSION ", 1)[1].split()[0]

with tempfile.TemporaryDirectory() as work:
    prefix = os.path.join(work, "prefix")
    # Per component, so that the manifest files are not those of another
    # test installing from the same build at the same time.
    for component in ("Unspecified", "python"):
        run(["cmake", "--install", build, "--prefix", prefix, "--component", component],
            env=without_preload())

    for where in (prefix, os.path.join(work, "moved")):
        if where != prefix:
            os.rename(prefix, where)
        env = clean_environment(keep_library=False)
        env["PYTHONPATH"] = os.path.join(where, python_dir)
        package, library, version, typed = probe(sys.executable, work, env)
        print(f"{where}: {package} loaded {library}")
        assert package == os.path.join(where, python_dir, "zarvo", "__init__.py"), package
        assert os.path.realpath(library).startswith(os.path.join(where, libdir) + os.sep), library
        assert version == expected_version, version
        assert typed, "py.typed not installed"
print("cmake --install: import zarvo works from the install tree")
