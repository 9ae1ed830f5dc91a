"""Python binding of the Zarvo library.

Every function takes and returns ``bytes`` or ``str``, sizes the library's
output buffers itself, and raises :class:`ZarvoError` when the library
reports a nonzero code: :class:`ZarvoFileError` (an ``OSError``) for a file
that cannot be read or written, :class:`ZarvoValueError` (a ``ValueError``)
for a key, record, text or size the library refuses.  Key texts, ciphertext
texts, signature texts and digest texts are ``str`` (standard Base64); data
is ``bytes``.

The library is found through the environment variable ``ZARVO_LIBRARY``
(the path of ``libzarvo.so`` or ``Zarvo.dll``), else where ``cmake
--install`` put it beside this package, else next to this package, else by
the system's loader.
"""

from __future__ import annotations

import ctypes
import os
import stat
from typing import Any, Callable, List, NamedTuple, Optional, Tuple, Union, cast

from . import _files, _loader
from ._errors import (
    CODES,
    ZarvoError,
    ZarvoFileError,
    ZarvoFileNotFoundError,
    ZarvoIsADirectoryError,
    ZarvoPermissionError,
    ZarvoSignatureError,
    ZarvoValueError,
    error_for,
    file_error,
)
from ._version import __version__

__all__ = [
    "CODES",
    "KeyPair",
    "MD5",
    "SHA1",
    "ZarvoError",
    "ZarvoFileError",
    "ZarvoFileNotFoundError",
    "ZarvoIsADirectoryError",
    "ZarvoPermissionError",
    "ZarvoSignatureError",
    "ZarvoValueError",
    "__version__",
    "b64decode",
    "b64encode",
    "decrypt_buffer",
    "decrypt_buffer_plain",
    "decrypt_file",
    "decrypt_hash",
    "decrypt_with_private",
    "encrypt_buffer",
    "encrypt_buffer_plain",
    "encrypt_file",
    "encrypt_hash",
    "encrypt_with_public",
    "hash",
    "hash_file",
    "library_version",
    "make_keys",
    "random_bytes",
    "random_key",
    "version",
]

# Tracebacks and reprs name the classes where callers find them.
for _kind in (
    ZarvoError,
    ZarvoFileError,
    ZarvoFileNotFoundError,
    ZarvoIsADirectoryError,
    ZarvoPermissionError,
    ZarvoSignatureError,
    ZarvoValueError,
):
    _kind.__module__ = __name__
del _kind

_lib = _loader.load()

SHA1 = 0
MD5 = 1
_ALGORITHMS = {"sha1": SHA1, "md5": MD5}

_U32_MAX = 0xFFFFFFFF

#: Data: any bytes-like object (``str`` is refused).
Data = Union[bytes, bytearray, memoryview]
#: A Base64 text (key, ciphertext, signature, digest) as ``str`` or ASCII bytes.
Text = Union[str, bytes, bytearray]
#: A file name, as ``open`` takes it.
Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
#: A digest algorithm: ``"sha1"``, ``"md5"`` or the library's number.
Algorithm = Union[str, int]


class KeyPair(NamedTuple):
    """An RSA key pair as the library's Base64 key texts."""

    public: str
    private: str


# --- conversions -----------------------------------------------------------


def _call(name: str, *arguments: Any) -> Any:
    """Calls an export with a fresh error variable; raises on a nonzero code."""
    error = ctypes.c_int(0)
    result = getattr(_lib, name)(*arguments, ctypes.byref(error))
    if error.value != 0:
        raise error_for(error.value, name)
    return result


def _u32(value: int, what: str) -> int:
    if not 0 <= value <= _U32_MAX:
        raise ZarvoValueError(3, what)
    return value


def _data(value: Data) -> bytes:
    """bytes-like data as bytes."""
    if isinstance(value, str):
        raise TypeError("data must be bytes, not str")
    return bytes(value)


def _text(value: Text, what: str) -> bytes:
    """A NUL-terminated text argument (key texts, Base64 texts) as bytes."""
    if isinstance(value, str):
        value = value.encode("ascii")
    value = bytes(value).strip()
    if b"\0" in value:
        raise ValueError(f"{what} must not contain a NUL character")
    return value


def _path(value: Path) -> bytes:
    path = os.fsencode(value)
    if b"\0" in path:
        raise ValueError("a path must not contain a NUL character")
    return path


def _encoded_length(n: int) -> int:
    return 4 * ((n + 2) // 3)


def _decoded_bound(n: int) -> int:
    return 3 * ((n + 3) // 4)


def _algorithm(value: Algorithm) -> int:
    if isinstance(value, str):
        try:
            return _ALGORITHMS[value.lower()]
        except KeyError:
            raise ValueError(f"unknown digest algorithm {value!r} (sha1 or md5)") from None
    return int(value)


def _result_text(buffer: Any) -> str:
    return cast(bytes, buffer.value).decode("ascii")


# --- version and Base64 ------------------------------------------------------


def version() -> int:
    """The library's version number: 0x00010001 for 1.1."""
    return int(_lib.Zarvo_GetVersion())


def library_version() -> Tuple[int, int]:
    """The loaded library's version as ``(major, minor)``: ``(1, 1)`` for 1.1.

    ``__version__`` is the version of this package; a package works with
    every library of its major version."""
    number = version()
    return (number >> 16) & 0xFFFF, number & 0xFFFF


def b64encode(data: Data) -> str:
    """Standard Base64 text of ``data``."""
    raw = _data(data)
    _u32(len(raw), "CodificarBuffer")
    if not raw:
        return ""
    text = ctypes.create_string_buffer(_encoded_length(len(raw)))
    count = int(_call("CodificarBuffer", raw, len(raw), text))
    return text.raw[:count].decode("ascii")


def b64decode(text: Text) -> bytes:
    """The bytes of a Base64 text.  ASCII whitespace is skipped and missing
    final padding accepted; anything else that is not Base64 raises
    ZarvoValueError with code 5."""
    raw = _text(text, "text")
    if not raw.strip(b" \t\r\n\v\f"):
        return b""
    _u32(len(raw), "DecodificarBuffer")
    out = ctypes.create_string_buffer(max(1, _decoded_bound(len(raw))))
    length = ctypes.c_uint32(0)
    ok = _call("DecodificarBuffer", raw, len(raw), out, ctypes.byref(length))
    if not ok or length.value == 0:
        raise ZarvoValueError(5, "DecodificarBuffer")
    return out.raw[: length.value]


# --- digests -----------------------------------------------------------------

# 29 bytes hold a SHA-1 text; the export asks for at least n + 6.
_DIGEST_TEXT_SIZE = 64


def hash(data: Data, algorithm: Algorithm = "sha1") -> str:  # noqa: A001 - the export's name
    """Base64 digest text of ``data``: ``"sha1"`` (default) or ``"md5"``."""
    raw = _data(data)
    _u32(len(raw), "Zarvo_GetHash")
    text = ctypes.create_string_buffer(_DIGEST_TEXT_SIZE)
    source = raw if raw else b"\0"  # the export wants a pointer even for 0 bytes
    _call("Zarvo_GetHash", source, len(raw), _algorithm(algorithm), text, len(text))
    return _result_text(text)


def hash_file(path: Path, algorithm: Algorithm = "sha1") -> str:
    """Base64 digest text of the file at ``path``.  A file that cannot be
    read raises ZarvoFileError (ZarvoFileNotFoundError when it is missing)."""
    name = _path(path)
    number = _algorithm(algorithm)
    text = ctypes.create_string_buffer(_DIGEST_TEXT_SIZE)
    try:
        _call("Zarvo_GetHashFromFile", name, number, text, len(text))
    except ZarvoError as failure:
        if failure.code != 2:
            raise
        raise _files.diagnose(name, None, "Zarvo_GetHashFromFile", False) from None
    return _result_text(text)


# --- random material ---------------------------------------------------------


def random_bytes(n: int) -> bytes:
    """``n`` random bytes (n >= 1)."""
    _u32(n, "Zarvo_GetRandomBlock")
    out = ctypes.create_string_buffer(max(n, 1))
    _call("Zarvo_GetRandomBlock", out, n)
    return out.raw[:n]


def random_key(bits: int = 128) -> str:
    """A random key text of ``bits // 8`` bytes for the encryption functions."""
    _u32(bits, "Zarvo_GetRandomKey")
    n = bits // 8
    size = max(n + 6, _encoded_length(n) + 1)
    text = ctypes.create_string_buffer(size)
    length = int(_call("Zarvo_GetRandomKey", text, size, bits))
    return text.raw[:length].decode("ascii")


# --- Blowfish: buffers and files ---------------------------------------------


def _in_place(name: str, data: Data, key: bytes) -> bytes:
    raw = _data(data)
    _u32(len(raw), name)
    buffer = ctypes.create_string_buffer(raw, max(len(raw), 1))
    try:
        _call(name, buffer, len(raw), key, 0)
        return buffer.raw[: len(raw)]
    finally:
        ctypes.memset(buffer, 0, len(buffer))


def encrypt_buffer(data: Data, key: Text) -> bytes:
    """Blowfish encryption of ``data`` under a Base64 key text; same length."""
    return _in_place("Zarvo_EncryptBuffer", data, _text(key, "key"))


def decrypt_buffer(data: Data, key: Text) -> bytes:
    """Undoes :func:`encrypt_buffer` with the same key text."""
    return _in_place("Zarvo_DecryptBuffer", data, _text(key, "key"))


def _plain_key(key: Union[str, Data]) -> bytes:
    raw = key.encode("utf-8") if isinstance(key, str) else bytes(key)
    if b"\0" in raw:
        raise ValueError("a plain key must not contain a NUL byte")
    return raw


def encrypt_buffer_plain(data: Data, key: Union[str, Data]) -> bytes:
    """As :func:`encrypt_buffer`, the key's own bytes being the key."""
    return _in_place("Zarvo_EncryptBufferPlain", data, _plain_key(key))


def decrypt_buffer_plain(data: Data, key: Union[str, Data]) -> bytes:
    """Undoes :func:`encrypt_buffer_plain` with the same key."""
    return _in_place("Zarvo_DecryptBufferPlain", data, _plain_key(key))


def _file_call(
    name: str,
    source: Path,
    destination: Path,
    key: Text,
    decrypting: bool,
    before_replace: Optional[Callable[[bytes], None]] = None,
    regular_only: Optional[str] = None,
) -> None:
    src = _path(source)
    dst = _path(destination)
    key_text = _text(key, "key")

    def run(target: bytes) -> None:
        try:
            _call(name, src, target, key_text, 0)
        except ZarvoError as failure:
            if failure.code != 2:
                raise
            raise _files.diagnose(src, dst, name, decrypting) from None
        if before_replace is not None:
            before_replace(target)

    _files.write_atomically(src, dst, name, run, regular_only)


def _signature_path(path: bytes, signature: Optional[Path]) -> bytes:
    return _path(signature) if signature is not None else path + b".sig"


def encrypt_file(
    source: Path,
    destination: Path,
    key: Text,
    sign_with: Optional[Text] = None,
    signature: Optional[Path] = None,
) -> None:
    """Encrypts the file ``source`` into ``destination`` under a key text.

    The output appears complete or not at all (see the binding's notes on
    files): a failed call leaves ``destination`` as it was.  A source that
    is missing raises ZarvoFileNotFoundError, one that cannot be read and a
    destination that cannot be written ZarvoFileError naming it; the same
    file as source and destination is refused before anything is touched.

    With ``sign_with`` (an RSA private key text) the encrypted file is also
    signed: ``signature`` (default ``destination + ".sig"``) receives the
    signature text that :func:`encrypt_hash` makes of the SHA-1 digest of
    the whole encrypted file, one line, as ``zarvo encrypt --sign`` writes
    it.  The destination must then be a regular file (or a new name).
    """
    if sign_with is None:
        if signature is not None:
            raise ValueError("signature names the signature file of sign_with")
        _file_call("Zarvo_EncryptFile", source, destination, key, False)
        return
    private_key = _text(sign_with, "sign_with")
    src = _path(source)
    dst = _path(destination)
    sig = _signature_path(dst, signature)
    if sig in (src, dst):
        raise ValueError("the signature needs a file of its own")
    line: List[bytes] = []

    def sign(encrypted: bytes) -> None:
        # Read back from the temporary file before it takes the
        # destination's place.
        line.append(encrypt_hash(hash_file(encrypted), private_key).encode("ascii") + b"\n")

    _file_call(
        "Zarvo_EncryptFile",
        src,
        dst,
        key,
        False,
        sign,
        "sign_with needs a regular file as destination: it is read back to be signed",
    )
    try:
        _files.write_text_atomically(sig, line[0], "Zarvo_EncryptHash")
    except BaseException:
        # An encrypted file without its signature would be refused by
        # decrypt_file(..., verify_with=): neither stays.
        _files.remove(dst)
        raise


def decrypt_file(
    source: Path,
    destination: Path,
    key: Text,
    verify_with: Optional[Text] = None,
    signature: Optional[Path] = None,
) -> None:
    """Decrypts a file that :func:`encrypt_file` made, with the same rules
    for the destination.  A source whose length or final byte cannot come
    from the encrypted-file format raises ZarvoFileError naming it.

    With ``verify_with`` (an RSA public key text) the source is first
    checked against its signature, ``signature`` (default ``source +
    ".sig"``), as :func:`encrypt_file` with ``sign_with`` writes it.  A
    source that does not match (changed, cut short, another file's
    signature, another key's) raises ZarvoSignatureError, a missing
    signature ZarvoFileNotFoundError, before the destination is touched;
    a source written to while it is decrypted raises ZarvoSignatureError
    too, and the destination stays as it was.
    """
    if verify_with is None:
        if signature is not None:
            raise ValueError("signature names the signature file of verify_with")
        _file_call("Zarvo_DecryptFile", source, destination, key, True)
        return
    public_key = _text(verify_with, "verify_with")
    src = _path(source)
    sig = _signature_path(src, signature)
    function = "Zarvo_DecryptFile"
    before = _files.check_source(src, function)
    if not stat.S_ISREG(before.st_mode):
        raise ZarvoFileError(
            src,
            "verify_with needs a regular file as source: it is read twice",
            function=function,
        )
    try:
        with open(sig, "rb") as f:
            signature_text = f.read(1 << 16).strip()
    except OSError as failure:
        raise file_error(sig, failure.errno, failure.strerror, function) from None
    try:
        recovered = decrypt_hash(signature_text, public_key)
    except (ZarvoError, ValueError):
        raise ZarvoSignatureError(
            src,
            sig,
            "the signature was not made with the private key of verify_with",
            "Zarvo_DecryptHash",
        ) from None
    digest = hash_file(src)
    if recovered != digest:
        raise ZarvoSignatureError(
            src,
            sig,
            "does not match its signature (the file was changed, or the signature "
            "is of another file)",
            function,
        )

    def unchanged(_: bytes) -> None:
        # Written to since the check: its times show it, or what it holds
        # now does (the times of some file systems move only every few
        # milliseconds).
        if not _files.same_file(before, os.stat(src)) or hash_file(src) != digest:
            raise ZarvoSignatureError(src, sig, "changed while it was being decrypted", function)

    _file_call("Zarvo_DecryptFile", src, destination, key, True, unchanged)


# --- RSA ---------------------------------------------------------------------


def make_keys(bits: int = 2048) -> KeyPair:
    """A new RSA key pair of ``bits`` bits as ``KeyPair(public, private)`` texts."""
    _u32(bits, "Zarvo_MakeKeys")
    # The public record is the modulus and the exponent; the private record
    # adds the private exponent and the five CRT numbers, about four and a
    # half moduli.  Both sizes leave a wide margin for the record headers
    # and never fall below what the export asks for.
    k = (bits + 7) // 8
    public_size = min(_U32_MAX, max(bits // 2, _encoded_length(k + 64) + 1))
    private_size = min(_U32_MAX, max(bits, _encoded_length(5 * k + 128) + 1))
    public = ctypes.create_string_buffer(public_size)
    private = ctypes.create_string_buffer(private_size)
    try:
        _call("Zarvo_MakeKeys", public, public_size, private, private_size, 0, bits)
        return KeyPair(_result_text(public), _result_text(private))
    finally:
        ctypes.memset(private, 0, private_size)


def _room(input_text: bytes, key_text: bytes, key_bits: Optional[int]) -> Tuple[int, int]:
    """Buffer size and key bits for Zarvo_EncryptWithPublic and
    Zarvo_EncryptHash, by the rule of docs/api.md ("Room for the RSA
    texts"): the key record holds the modulus, so the bytes the key text
    can decode to bound the modulus length.  Without key_bits, 8 times that
    bound is what the export's check sees.
    """
    k_bound = _decoded_bound(len(key_text))
    if key_bits is None:
        key_bits = min(_U32_MAX, 8 * k_bound)
    _u32(key_bits, "key_bits")
    size = max(len(input_text) + 1, key_bits // 8 + 6, _encoded_length(k_bound + 6) + 1)
    return _u32(size, "text"), key_bits


def _in_place_text(name: str, text: bytes, key: bytes, *extra: int) -> bytes:
    buffer = ctypes.create_string_buffer(text, (extra[0] if extra else len(text) + 1))
    try:
        if extra:
            _call(name, buffer, extra[0], key, 0, extra[1])
        else:
            _call(name, buffer, key, 0)
        return buffer.value
    finally:
        ctypes.memset(buffer, 0, len(buffer))


def encrypt_with_public(data: Data, public_key: Text, key_bits: Optional[int] = None) -> str:
    """RSA-OAEP encryption of ``data`` (bytes) with a public key text.

    Returns the ciphertext text.  ``key_bits`` (the modulus size) only
    feeds the export's buffer check; it is worked out when not given.
    """
    text = b64encode(data).encode("ascii")
    key = _text(public_key, "public_key")
    size, bits = _room(text, key, key_bits)
    return _in_place_text("Zarvo_EncryptWithPublic", text, key, size, bits).decode("ascii")


def decrypt_with_private(ciphertext: Text, private_key: Text) -> bytes:
    """The bytes that :func:`encrypt_with_public` encrypted."""
    text = _text(ciphertext, "ciphertext")
    result = _in_place_text("Zarvo_DecryptWithPrivate", text, _text(private_key, "private_key"))
    return b64decode(result)


def encrypt_hash(
    digest: Union[str, Data], private_key: Text, key_bits: Optional[int] = None
) -> str:
    """Signs ``digest`` with a private key text: raw PKCS#1 v1.5 over its bytes.

    ``digest`` is a Base64 digest text as :func:`hash` returns it (``str``),
    or the raw bytes to sign (``bytes``).  Returns the signature text.
    """
    if isinstance(digest, str):
        text = _text(digest, "digest")
    else:
        text = b64encode(digest).encode("ascii")
    key = _text(private_key, "private_key")
    size, bits = _room(text, key, key_bits)
    return _in_place_text("Zarvo_EncryptHash", text, key, size, bits).decode("ascii")


def decrypt_hash(signature: Text, public_key: Text) -> str:
    """The Base64 text of the bytes that ``signature`` signed, recovered with
    the public key text; for a signed digest it equals :func:`hash`'s text."""
    text = _text(signature, "signature")
    return _in_place_text("Zarvo_DecryptHash", text, _text(public_key, "public_key")).decode(
        "ascii"
    )
