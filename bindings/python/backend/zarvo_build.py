"""The package's build backend (PEP 517 and PEP 660), with the standard
library only.

The package is a folder of Python files, so its wheel is a zip of that
folder and three files of metadata.  Building it with nothing but the
interpreter lets pip install the package offline with any Python 3.8 or
later, with or without build isolation, where setuptools (absent from the
virtual environments of Python 3.12 and later) or, before its version
70.1, the wheel package would have to be installed first.

The metadata comes from the [project] table of pyproject.toml and the
version from src/zarvo/_version.py.
"""

import base64
import hashlib
import io
import json
import os
import re
import tarfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKAGE = "zarvo"
# Every member gets this time, so that a build gives the same bytes each time.
EPOCH = (1980, 1, 1, 0, 0, 0)
TAG = "py3-none-any"


def _read(*parts):
    with open(os.path.join(ROOT, *parts), encoding="utf-8") as f:
        return f.read()


def project_table(text):
    """The [project] table of pyproject.toml: tomllib where there is one
    (3.11+), else a reader of the forms this file uses there: basic strings
    and arrays of them, one key to a line or an array over several."""
    try:
        import tomllib
    except ImportError:
        return read_project_table(text)
    return tomllib.loads(text)["project"]


def read_project_table(text):
    table, section, pending = {}, None, ""
    for line in text.splitlines():
        if not pending:
            header = re.match(r"^\[([^\]]+)\]\s*$", line)
            if header:
                section = header.group(1).strip()
                continue
            if section != "project" or not line.strip() or line.lstrip().startswith("#"):
                continue
        pending += line + "\n"
        key, _, value = pending.partition("=")
        if value.count("[") > value.count("]"):
            continue  # an array that goes on over the next lines
        table[key.strip()] = json.loads(re.sub(r",\s*\]", "]", value.strip()))
        pending = ""
    return table


def version():
    return re.search(r'^__version__ = "([^"]+)"$', _read("src", PACKAGE, "_version.py"),
                     re.M).group(1)


def metadata():
    project = project_table(_read("pyproject.toml"))
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}", f"Version: {version()}"]
    if "description" in project:
        lines.append(f"Summary: {project['description']}")
    if "requires-python" in project:
        lines.append(f"Requires-Python: {project['requires-python']}")
    lines += [f"Classifier: {c}" for c in project.get("classifiers", [])]
    return "\n".join(lines) + "\n"


def package_files():
    """(path in the wheel, path on disk) of the package's own files."""
    source = os.path.join(ROOT, "src", PACKAGE)
    files = []
    for folder, folders, names in os.walk(source):
        folders[:] = sorted(d for d in folders if d != "__pycache__")
        for name in sorted(names):
            if name.endswith(".py") or name == "py.typed":
                path = os.path.join(folder, name)
                files.append((os.path.relpath(path, os.path.dirname(source)).replace(os.sep, "/"),
                              path))
    return files


def _dist_info():
    return f"{PACKAGE}-{version()}.dist-info"


def _dist_info_files():
    wheel = ("Wheel-Version: 1.0\nGenerator: zarvo_build\nRoot-Is-Purelib: true\n"
             f"Tag: {TAG}\n")
    return {"METADATA": metadata(), "WHEEL": wheel, "top_level.txt": PACKAGE + "\n"}


def _write_wheel(wheel_directory, members):
    """Writes the wheel of `members` ((name, bytes) pairs) and its
    dist-info, with the RECORD of them all; returns the wheel's name."""
    dist_info = _dist_info()
    members = list(members) + [(f"{dist_info}/{name}", text.encode("utf-8"))
                               for name, text in _dist_info_files().items()]
    record = []
    for name, data in members:
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
        record.append(f"{name},sha256={digest.decode('ascii')},{len(data)}")
    record.append(f"{dist_info}/RECORD,,")
    members.append((f"{dist_info}/RECORD", ("\n".join(record) + "\n").encode("utf-8")))

    wheel_name = f"{PACKAGE}-{version()}-{TAG}.whl"
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w",
                         zipfile.ZIP_DEFLATED) as wheel:
        for name, data in members:
            info = zipfile.ZipInfo(name, EPOCH)
            info.external_attr = 0o644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
    return wheel_name


def _write_metadata(metadata_directory):
    dist_info = os.path.join(metadata_directory, _dist_info())
    os.makedirs(dist_info, exist_ok=True)
    for name, text in _dist_info_files().items():
        with open(os.path.join(dist_info, name), "w", encoding="utf-8") as f:
            f.write(text)
    return _dist_info()


# --- PEP 517 -----------------------------------------------------------------


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    return _write_metadata(metadata_directory)


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    members = []
    for name, path in package_files():
        with open(path, "rb") as f:
            members.append((name, f.read()))
    return _write_wheel(wheel_directory, members)


def build_sdist(sdist_directory, config_settings=None):
    """What building the wheel needs (pyproject.toml, this backend, the
    package) and the example, with PKG-INFO."""
    base = f"{PACKAGE}-{version()}"
    name = f"{base}.tar.gz"
    paths = [os.path.join(ROOT, "pyproject.toml")]
    for top in ("backend", "src", "examples"):
        for folder, folders, names in os.walk(os.path.join(ROOT, top)):
            folders[:] = sorted(d for d in folders if d != "__pycache__")
            paths += [os.path.join(folder, n) for n in sorted(names) if not n.endswith(".pyc")]
    with tarfile.open(os.path.join(sdist_directory, name), "w:gz",
                      format=tarfile.PAX_FORMAT) as tar:
        for path in paths:
            _add(tar, f"{base}/{os.path.relpath(path, ROOT)}", _bytes(path))
        _add(tar, f"{base}/PKG-INFO", metadata().encode("utf-8"))
    return name


def _bytes(path):
    with open(path, "rb") as f:
        return f.read()


def _add(tar, name, data):
    info = tarfile.TarInfo(name.replace(os.sep, "/"))
    info.size = len(data)
    info.mode = 0o644
    info.mtime = 315532800  # 1980-01-01, as in the wheel
    tar.addfile(info, io.BytesIO(data))


# --- PEP 660 -----------------------------------------------------------------


def get_requires_for_build_editable(config_settings=None):
    return []


def prepare_metadata_for_build_editable(metadata_directory, config_settings=None):
    return _write_metadata(metadata_directory)


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    """A wheel whose one file, a .pth file, puts the tree's src/ on the path."""
    pth = (os.path.join(ROOT, "src") + "\n").encode("utf-8")
    return _write_wheel(wheel_directory, [(f"__editable__.{PACKAGE}.pth", pth)])
