"""The package itself: its version, its type hints, its error classes."""

import inspect
import os
import re
import unittest

import zarvo


def cmake_project_version():
    path = os.path.join(os.environ["ZARVO_SOURCE_DIR"], "CMakeLists.txt")
    with open(path, encoding="utf-8") as f:
        return re.search(r"project\(Zarvo VERSION ([0-9.]+)", f.read()).group(1)


class VersionTest(unittest.TestCase):
    def test_package_version_is_the_projects(self):
        self.assertEqual(zarvo.__version__, cmake_project_version())

    def test_library_version_is_major_and_minor(self):
        self.assertEqual(zarvo.library_version(), (1, 1))
        major, minor = (int(part) for part in zarvo.__version__.split(".")[:2])
        self.assertEqual(zarvo.library_version(), (major, minor))
        self.assertEqual(zarvo.version(), (major << 16) | minor)


class TypingTest(unittest.TestCase):
    def test_every_public_function_is_annotated(self):
        for name in zarvo.__all__:
            value = getattr(zarvo, name)
            if not inspect.isfunction(value):
                continue
            signature = inspect.signature(value)
            with self.subTest(name):
                self.assertIsNot(signature.return_annotation, inspect.Signature.empty)
                for parameter in signature.parameters.values():
                    self.assertIsNot(parameter.annotation, inspect.Parameter.empty, parameter.name)

    def test_the_package_says_it_is_typed(self):
        self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(zarvo.__file__), "py.typed")))


class ErrorClassTest(unittest.TestCase):
    """Each failure raises a ZarvoError that is also the standard exception a
    Python caller would catch for it."""

    @classmethod
    def setUpClass(cls):
        cls.pair = zarvo.make_keys(512)

    def test_failures_and_their_classes(self):
        pair = self.pair
        cases = [
            ("missing file", lambda: zarvo.hash_file("/nonexistent/zarvo"),
             zarvo.ZarvoFileNotFoundError, 2, FileNotFoundError),
            ("folder as file", lambda: zarvo.hash_file("/"), zarvo.ZarvoFileError, 2, OSError),
            ("key not Base64", lambda: zarvo.encrypt_buffer(b"12345678", "!!!!"),
             zarvo.ZarvoValueError, 5, ValueError),
            ("empty plain key", lambda: zarvo.encrypt_buffer_plain(b"12345678", b""),
             zarvo.ZarvoValueError, 100, ValueError),
            ("not a key record", lambda: zarvo.encrypt_with_public(b"x", "AAAA"),
             zarvo.ZarvoValueError, 101, ValueError),
            ("message too long", lambda: zarvo.encrypt_with_public(bytes(64), pair.public),
             zarvo.ZarvoValueError, 102, ValueError),
            ("key size", lambda: zarvo.make_keys(256),
             zarvo.ZarvoValueError, 104, ValueError),
            ("size out of range", lambda: zarvo.random_bytes(0),
             zarvo.ZarvoValueError, 3, ValueError),
            ("malformed Base64", lambda: zarvo.b64decode("YW=J"),
             zarvo.ZarvoValueError, 5, ValueError),
        ]
        for label, call, kind, code, builtin in cases:
            with self.subTest(label):
                with self.assertRaises(kind) as caught:
                    call()
                error = caught.exception
                self.assertIsInstance(error, zarvo.ZarvoError)
                self.assertIsInstance(error, builtin)
                self.assertEqual(error.code, code)
                self.assertEqual(error.meaning, zarvo.CODES[code])

    def test_errors_survive_pickling(self):
        import pickle

        errors = [
            zarvo.ZarvoError(106, "Zarvo_MakeKeys"),
            zarvo.ZarvoValueError(5),
            zarvo.ZarvoFileNotFoundError("a", "No such file", function="F", error_number=2),
            zarvo.ZarvoFileError(b"out", "same file", other_path="in"),
        ]
        for error in errors:
            with self.subTest(error=str(error)):
                self.assertEqual(type(error).__module__, "zarvo")
                copy = pickle.loads(pickle.dumps(error))
                self.assertIs(type(copy), type(error))
                self.assertEqual(str(copy), str(error))
                for name in ("code", "meaning", "function", "errno", "filename", "filename2"):
                    self.assertEqual(getattr(copy, name, None), getattr(error, name, None), name)

    def test_a_file_error_is_an_os_error_with_the_path(self):
        with self.assertRaises(OSError) as caught:
            zarvo.hash_file(b"/nonexistent/zarvo")
        error = caught.exception
        self.assertEqual(error.filename, "/nonexistent/zarvo")
        self.assertEqual(error.errno, 2)
        self.assertEqual(error.function, "Zarvo_GetHashFromFile")
        self.assertIn("'/nonexistent/zarvo'", str(error))
        self.assertIn("error 2", str(error))


if __name__ == "__main__":
    unittest.main()
