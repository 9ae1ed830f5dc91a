"""The exceptions the binding raises for the library's codes.

Every failure the library reports is a :class:`ZarvoError`.  Two families
also belong to the standard hierarchy, so that callers can catch them the
way they catch Python's own failures:

- :class:`ZarvoFileError` is an :class:`OSError` whose ``filename`` names
  the file that could not be read or written; where the system said why,
  it is also the matching built-in class: :class:`ZarvoFileNotFoundError`
  a :class:`FileNotFoundError`, :class:`ZarvoPermissionError` a
  :class:`PermissionError`, :class:`ZarvoIsADirectoryError` an
  :class:`IsADirectoryError`;
- :class:`ZarvoValueError` is a :class:`ValueError`: a key, record, text or
  size the library does not accept; :class:`ZarvoSignatureError`, one of
  them, is a file that does not match its signature.
"""

from __future__ import annotations

import errno as _errno
import os
from typing import Any, Dict, Optional, Tuple, Type, Union

#: Each code the library stores, with its meaning.
CODES: Dict[int, str] = {
    0: "success",
    1: "a scratch block cannot be allocated",
    2: "a file cannot be opened, read, written or closed",
    3: "null pointer, value out of range, or output too small",
    4: "the cipher's block size leaves a file chunk of 0 bytes",
    5: "a Base64 argument decodes to zero bytes",
    100: "a symmetric key the cipher does not accept (empty)",
    101: "a key or number record is truncated, overlong or inconsistent",
    102: "the message is too long for the RSA key",
    103: "RSA decryption or padding check failed",
    104: "key generation failed, or the key size is outside 512..16384 bits",
    105: "the operating system's entropy source failed",
    106: "an unexpected internal failure",
}

FILE_CODE = 2
SIGNATURE_CODE = 103

# Codes that say an argument's value is unusable: a size out of range, a key
# or text that is not Base64, a key the cipher refuses, a record that does
# not parse, a message longer than the key allows, a key that does not open
# the ciphertext, a key size outside the supported range.
VALUE_CODES = frozenset({3, 5, 100, 101, 102, 103, 104})

StrPath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class ZarvoError(Exception):
    """A nonzero code from the library: ``code`` and its ``meaning``, and the
    export (``function``) that stored it when known."""

    code: int
    meaning: str
    function: Optional[str]

    def __init__(self, code: int, function: Optional[str] = None) -> None:
        self.code = code
        self.meaning = CODES.get(code, "unknown error code")
        self.function = function
        super().__init__(self._prefix() + self.meaning)

    def _prefix(self) -> str:
        where = f"{self.function}: " if self.function else ""
        return f"{where}error {self.code}: "

    def __reduce__(self) -> Tuple[Any, ...]:
        # Rebuilt from the constructor's arguments, so that the error crosses
        # process boundaries (multiprocessing, concurrent.futures) intact.
        return (type(self), (self.code, self.function))


class ZarvoValueError(ZarvoError, ValueError):
    """A key, record, text or size that the library does not accept."""


class ZarvoSignatureError(ZarvoValueError):
    """A file that does not match its signature: changed, cut short, signed
    by another key, or the signature of another file.  ``filename`` is the
    file checked, ``signature`` the signature file, ``reason`` what was
    found.  ``code`` is 103, the library's code for a signature that does
    not come out under the public key."""

    filename: str
    signature: str
    reason: str

    def __init__(
        self, path: "StrPath", signature: "StrPath", reason: str, function: Optional[str] = None
    ) -> None:
        self.filename = _shown(path)
        self.signature = _shown(signature)
        self.reason = reason
        super().__init__(SIGNATURE_CODE, function)
        self.args = (str(self),)

    def __str__(self) -> str:
        return f"{self._prefix()}{self.filename!r}: {self.reason} ({self.signature!r})"

    def __reduce__(self) -> Tuple[Any, ...]:
        return (type(self), (self.filename, self.signature, self.reason, self.function))


class ZarvoFileError(ZarvoError, OSError):
    """A file that cannot be opened, read or written.

    ``filename`` is the path concerned (``filename2`` the other one, when
    two paths are the cause), ``errno`` the system's error number when one
    is known and ``strerror`` what went wrong.  ``code`` is 2.
    """

    def __init__(
        self,
        path: StrPath,
        reason: Optional[str] = None,
        *,
        function: Optional[str] = None,
        error_number: Optional[int] = None,
        other_path: Optional[StrPath] = None,
    ) -> None:
        super().__init__(FILE_CODE, function)
        self.errno = error_number  # type: ignore[assignment]  # None: no system error
        if reason is None:
            reason = os.strerror(error_number) if error_number else self.meaning
        self.strerror = reason
        self.filename = _shown(path)
        self.filename2 = None if other_path is None else _shown(other_path)
        self.args = (str(self),)

    def __reduce__(self) -> Tuple[Any, ...]:
        return (
            _rebuild_file_error,
            (type(self), self.filename, self.strerror, self.function, self.errno, self.filename2),
        )

    def __str__(self) -> str:
        text = f"{self._prefix()}{self.strerror}: {self.filename!r}"
        if self.filename2 is not None:
            text += f" and {self.filename2!r}"
        return text


class ZarvoFileNotFoundError(ZarvoFileError, FileNotFoundError):
    """A file that does not exist."""


class ZarvoPermissionError(ZarvoFileError, PermissionError):
    """A file that the caller may not read or write."""


class ZarvoIsADirectoryError(ZarvoFileError, IsADirectoryError):
    """A folder where a file is needed."""


_KINDS = {
    _errno.ENOENT: ZarvoFileNotFoundError,
    _errno.EACCES: ZarvoPermissionError,
    _errno.EPERM: ZarvoPermissionError,
    _errno.EISDIR: ZarvoIsADirectoryError,
}


def _rebuild_file_error(
    kind: Type[ZarvoFileError],
    path: str,
    reason: Optional[str],
    function: Optional[str],
    error_number: Optional[int],
    other_path: Optional[str],
) -> ZarvoFileError:
    return kind(path, reason, function=function, error_number=error_number, other_path=other_path)


def _shown(path: StrPath) -> str:
    return os.fsdecode(os.fspath(path))


def error_for(code: int, function: Optional[str] = None) -> ZarvoError:
    """The exception for a code that the library stored."""
    if code in VALUE_CODES:
        return ZarvoValueError(code, function)
    return ZarvoError(code, function)


def file_error(
    path: StrPath,
    error_number: Optional[int],
    reason: Optional[str] = None,
    function: Optional[str] = None,
) -> ZarvoFileError:
    """The binding's file error for a system error met on ``path``."""
    kind = _KINDS.get(error_number or 0, ZarvoFileError)
    return kind(path, reason, function=function, error_number=error_number)
