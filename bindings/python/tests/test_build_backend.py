"""The package's own build backend (backend/zarvo_build.py): the wheel pip
installs from it, its metadata and its sdist, read back with the standard
library's zip, email and tar readers (check_pip_install.py installs it)."""

import base64
import email.parser
import hashlib
import importlib.machinery
import os
import sys
import tarfile
import tempfile
import types
import unittest
import zipfile

BINDING = os.path.join(os.environ["ZARVO_SOURCE_DIR"], "bindings", "python")


def load_backend(root=BINDING):
    name = f"zarvo_build_{abs(hash(root))}"
    path = os.path.join(root, "backend", "zarvo_build.py")
    module = types.ModuleType(name)
    module.__file__ = path
    importlib.machinery.SourceFileLoader(name, path).exec_module(module)
    return module


backend = load_backend()


def read_wheel(path):
    with zipfile.ZipFile(path) as wheel:
        return {name: wheel.read(name) for name in wheel.namelist()}


class WheelTest(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        self.work = work.name
        name = backend.build_wheel(self.work)
        self.assertEqual(name, f"zarvo-{backend.version()}-py3-none-any.whl")
        self.path = os.path.join(self.work, name)
        self.members = read_wheel(self.path)
        self.dist_info = f"zarvo-{backend.version()}.dist-info"

    def test_holds_the_package_as_it_is_in_the_tree(self):
        source = os.path.join(BINDING, "src", "zarvo")
        expected = {f"zarvo/{n}" for n in os.listdir(source) if n.endswith(".py") or n == "py.typed"}
        package = {n for n in self.members if not n.startswith(self.dist_info + "/")}
        self.assertEqual(package, expected)
        self.assertNotIn("zarvo/_location.py", package)  # written by cmake --install only
        for name in package:
            with open(os.path.join(source, name.split("/", 1)[1]), "rb") as f:
                self.assertEqual(self.members[name], f.read(), name)

    def test_record_lists_every_member_with_its_digest_and_size(self):
        record = self.members[f"{self.dist_info}/RECORD"].decode("utf-8").splitlines()
        rows = dict((line.split(",", 1)[0], line.split(",", 1)[1]) for line in record)
        self.assertEqual(len(rows), len(record), "a member listed twice")
        self.assertEqual(set(rows), set(self.members))
        self.assertEqual(rows.pop(f"{self.dist_info}/RECORD"), ",")
        for name, row in rows.items():
            digest, size = row.split(",")
            data = self.members[name]
            expected = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
            self.assertEqual(digest, "sha256=" + expected.decode("ascii"), name)
            self.assertEqual(int(size), len(data), name)

    def test_metadata_is_the_projects(self):
        metadata = email.parser.Parser().parsestr(
            self.members[f"{self.dist_info}/METADATA"].decode("utf-8"))
        with open(os.path.join(BINDING, "pyproject.toml"), encoding="utf-8") as f:
            project = backend.project_table(f.read())
        import zarvo
        self.assertEqual(metadata["Name"], project["name"])
        self.assertEqual(metadata["Version"], zarvo.__version__)
        self.assertEqual(metadata["Summary"], project["description"])
        self.assertEqual(metadata["Requires-Python"], ">=3.8")
        self.assertEqual(metadata.get_all("Classifier"), project["classifiers"])
        wheel = email.parser.Parser().parsestr(
            self.members[f"{self.dist_info}/WHEEL"].decode("utf-8"))
        self.assertEqual((wheel["Root-Is-Purelib"], wheel["Tag"]), ("true", "py3-none-any"))

    def test_a_second_build_gives_the_same_bytes(self):
        again = os.path.join(self.work, "again")
        os.mkdir(again)
        with open(self.path, "rb") as first, \
                open(os.path.join(again, backend.build_wheel(again)), "rb") as second:
            self.assertEqual(first.read(), second.read())

    def test_metadata_hook_gives_the_wheels_files(self):
        name = backend.prepare_metadata_for_build_wheel(self.work)
        self.assertEqual(name, self.dist_info)
        for file_name in ("METADATA", "WHEEL"):
            with open(os.path.join(self.work, name, file_name), "rb") as f:
                self.assertEqual(f.read(), self.members[f"{name}/{file_name}"])

    def test_editable_wheel_points_at_the_trees_source(self):
        members = read_wheel(os.path.join(self.work, backend.build_editable(self.work)))
        pth = [n for n in members if n.endswith(".pth")]
        self.assertEqual(len(pth), 1, sorted(members))
        self.assertEqual(members[pth[0]].decode("utf-8").strip(), os.path.join(BINDING, "src"))
        self.assertFalse([n for n in members if n.startswith("zarvo/")])

    def test_the_sdist_builds_the_same_wheel(self):
        with tarfile.open(os.path.join(self.work, backend.build_sdist(self.work))) as sdist:
            names = sdist.getnames()
            self.assertIn(f"zarvo-{backend.version()}/PKG-INFO", names)
            self.assertFalse([n for n in names if "__pycache__" in n or n.endswith(".pyc")])
            unpacked = os.path.join(self.work, "unpacked")
            safe = {"filter": "data"} if hasattr(tarfile, "data_filter") else {}
            sdist.extractall(unpacked, **safe)
        root = os.path.join(unpacked, f"zarvo-{backend.version()}")
        rebuilt = os.path.join(self.work, "rebuilt")
        os.mkdir(rebuilt)
        self.assertEqual(read_wheel(os.path.join(rebuilt, load_backend(root).build_wheel(rebuilt))),
                         self.members)


@unittest.skipUnless(sys.version_info >= (3, 11), "tomllib, the reference, is Python 3.11's")
class ProjectTableTest(unittest.TestCase):
    """The reader that stands in for tomllib before Python 3.11 gives what
    tomllib gives, on the package's pyproject.toml and on the forms it may
    meet there."""

    CASES = {
        "one line each": '[project]\nname = "a"\nrequires-python = ">=3.8"\n',
        "an array over several lines": '[project]\nc = [\n    "x :: y",\n    "z",\n]\n',
        "an array on one line": '[project]\ndynamic = ["version"]\n',
        "tables around it": '[build-system]\nrequires = []\nname = "not this"\n'
                            '[project]\nname = "b"\n\n# a comment\n[tool.x]\nname = "nor this"\n',
        "escapes in a string": '[project]\ndescription = "a \\"quoted\\" word"\n',
    }

    def test_cases(self):
        import tomllib
        for case, text in self.CASES.items():
            with self.subTest(case):
                self.assertEqual(backend.read_project_table(text), tomllib.loads(text)["project"])

    def test_the_packages_file(self):
        import tomllib
        with open(os.path.join(BINDING, "pyproject.toml"), encoding="utf-8") as f:
            text = f.read()
        self.assertEqual(backend.read_project_table(text), tomllib.loads(text)["project"])


if __name__ == "__main__":
    unittest.main()
