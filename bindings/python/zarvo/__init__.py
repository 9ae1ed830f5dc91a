"""Python binding of the Zarvo library.

Every function takes and returns ``bytes`` or ``str``, sizes the library's
output buffers itself, and raises :class:`ZarvoError` when the library
reports a nonzero code.  Key texts, ciphertext texts, signature texts and
digest texts are ``str`` (standard Base64); data is ``bytes``.

The library is found through the environment variable ``ZARVO_LIBRARY``
(the path of ``libzarvo.so`` or ``Zarvo.dll``), else next to this package,
else by the system's loader.
"""

import collections
import ctypes
import os

from . import _loader

__all__ = [
    "CODES",
    "KeyPair",
    "MD5",
    "SHA1",
    "ZarvoError",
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
    "make_keys",
    "random_bytes",
    "random_key",
    "version",
]

_lib = _loader.load()

#: Each code the library stores, with its meaning.
CODES = {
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

SHA1 = 0
MD5 = 1
_ALGORITHMS = {"sha1": SHA1, "md5": MD5}

_U32_MAX = 0xFFFFFFFF


class ZarvoError(Exception):
    """A nonzero code from the library: ``code`` and its ``meaning``."""

    def __init__(self, code, function=None):
        self.code = code
        self.meaning = CODES.get(code, "unknown error code")
        self.function = function
        where = f"{function}: " if function else ""
        super().__init__(f"{where}error {code}: {self.meaning}")


KeyPair = collections.namedtuple("KeyPair", ["public", "private"])


# --- conversions -----------------------------------------------------------


def _call(name, *arguments):
    """Calls an export with a fresh error variable; raises on a nonzero code."""
    error = ctypes.c_int(0)
    result = getattr(_lib, name)(*arguments, ctypes.byref(error))
    if error.value != 0:
        raise ZarvoError(error.value, name)
    return result


def _u32(value, what):
    if not 0 <= value <= _U32_MAX:
        raise ZarvoError(3, what)
    return value


def _data(value):
    """bytes-like data as bytes."""
    if isinstance(value, str):
        raise TypeError("data must be bytes, not str")
    return bytes(value)


def _text(value, what):
    """A NUL-terminated text argument (key texts, Base64 texts) as bytes."""
    if isinstance(value, str):
        value = value.encode("ascii")
    value = bytes(value).strip()
    if b"\0" in value:
        raise ValueError(f"{what} must not contain a NUL character")
    return value


def _path(value):
    value = os.fsencode(value)
    if b"\0" in value:
        raise ValueError("a path must not contain a NUL character")
    return value


def _encoded_length(n):
    return 4 * ((n + 2) // 3)


def _decoded_bound(n):
    return 3 * ((n + 3) // 4)


def _algorithm(value):
    if isinstance(value, str):
        try:
            return _ALGORITHMS[value.lower()]
        except KeyError:
            raise ValueError(f"unknown digest algorithm {value!r} (sha1 or md5)") from None
    return int(value)


def _result_text(buffer):
    return buffer.value.decode("ascii")


# --- version and Base64 ------------------------------------------------------


def version():
    """The library's version number: 0x00010001 for 1.1."""
    return _lib.Zarvo_GetVersion()


def b64encode(data):
    """Standard Base64 text of ``data``."""
    data = _data(data)
    _u32(len(data), "CodificarBuffer")
    if not data:
        return ""
    text = ctypes.create_string_buffer(_encoded_length(len(data)))
    count = _call("CodificarBuffer", data, len(data), text)
    return text.raw[:count].decode("ascii")


def b64decode(text):
    """The bytes of a Base64 text.  ASCII whitespace is skipped and missing
    final padding accepted; anything else that is not Base64 raises
    ZarvoError with code 5."""
    text = _text(text, "text")
    if not text.strip(b" \t\r\n\v\f"):
        return b""
    _u32(len(text), "DecodificarBuffer")
    out = ctypes.create_string_buffer(max(1, _decoded_bound(len(text))))
    length = ctypes.c_uint32(0)
    ok = _call("DecodificarBuffer", text, len(text), out, ctypes.byref(length))
    if not ok or length.value == 0:
        raise ZarvoError(5, "DecodificarBuffer")
    return out.raw[: length.value]


# --- digests -----------------------------------------------------------------

# 29 bytes hold a SHA-1 text; the export asks for at least n + 6.
_DIGEST_TEXT_SIZE = 64


def hash(data, algorithm="sha1"):  # noqa: A001 - the library's own name
    """Base64 digest text of ``data``: ``"sha1"`` (default) or ``"md5"``."""
    data = _data(data)
    _u32(len(data), "Zarvo_GetHash")
    text = ctypes.create_string_buffer(_DIGEST_TEXT_SIZE)
    source = data if data else b"\0"  # the export wants a pointer even for 0 bytes
    _call("Zarvo_GetHash", source, len(data), _algorithm(algorithm), text, len(text))
    return _result_text(text)


def hash_file(path, algorithm="sha1"):
    """Base64 digest text of the file at ``path``."""
    text = ctypes.create_string_buffer(_DIGEST_TEXT_SIZE)
    _call("Zarvo_GetHashFromFile", _path(path), _algorithm(algorithm), text, len(text))
    return _result_text(text)


# --- random material ---------------------------------------------------------


def random_bytes(n):
    """``n`` random bytes (n >= 1)."""
    _u32(n, "Zarvo_GetRandomBlock")
    out = ctypes.create_string_buffer(max(n, 1))
    _call("Zarvo_GetRandomBlock", out, n)
    return out.raw[:n]


def random_key(bits=128):
    """A random key text of ``bits // 8`` bytes for the encryption functions."""
    _u32(bits, "Zarvo_GetRandomKey")
    n = bits // 8
    size = max(n + 6, _encoded_length(n) + 1)
    text = ctypes.create_string_buffer(size)
    length = _call("Zarvo_GetRandomKey", text, size, bits)
    return text.raw[:length].decode("ascii")


# --- Blowfish: buffers and files ---------------------------------------------


def _in_place(name, data, key):
    data = _data(data)
    _u32(len(data), name)
    buffer = ctypes.create_string_buffer(data, max(len(data), 1))
    _call(name, buffer, len(data), key, 0)
    result = buffer.raw[: len(data)]
    ctypes.memset(buffer, 0, len(buffer))
    return result


def encrypt_buffer(data, key):
    """Blowfish encryption of ``data`` under a Base64 key text; same length."""
    return _in_place("Zarvo_EncryptBuffer", data, _text(key, "key"))


def decrypt_buffer(data, key):
    """Undoes :func:`encrypt_buffer` with the same key text."""
    return _in_place("Zarvo_DecryptBuffer", data, _text(key, "key"))


def _plain_key(key):
    if isinstance(key, str):
        key = key.encode("utf-8")
    key = bytes(key)
    if b"\0" in key:
        raise ValueError("a plain key must not contain a NUL byte")
    return key


def encrypt_buffer_plain(data, key):
    """As :func:`encrypt_buffer`, the key's own bytes being the key."""
    return _in_place("Zarvo_EncryptBufferPlain", data, _plain_key(key))


def decrypt_buffer_plain(data, key):
    """Undoes :func:`encrypt_buffer_plain` with the same key."""
    return _in_place("Zarvo_DecryptBufferPlain", data, _plain_key(key))


def encrypt_file(source, destination, key):
    """Encrypts the file ``source`` into ``destination`` under a key text."""
    _call("Zarvo_EncryptFile", _path(source), _path(destination), _text(key, "key"), 0)


def decrypt_file(source, destination, key):
    """Decrypts a file that :func:`encrypt_file` made."""
    _call("Zarvo_DecryptFile", _path(source), _path(destination), _text(key, "key"), 0)


# --- RSA ---------------------------------------------------------------------


def make_keys(bits=2048):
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


def _room(input_text, key_text, key_bits):
    """Buffer size and key bits for an RSA result computed with key_text.

    A key record holds at least the modulus, and a result record one number
    below it plus a short header, so the result never needs more than the
    key text's characters plus a margin.  Without key_bits, eight times the
    key record's length bounds the modulus size from above.
    """
    key_bytes = _decoded_bound(len(key_text))
    if key_bits is None:
        key_bits = min(_U32_MAX, 8 * key_bytes)
    _u32(key_bits, "key_bits")
    size = max(
        len(input_text) + 1,
        _encoded_length(key_bytes + 32) + 1,
        key_bytes + 7,
        key_bits // 8 + 6,
    )
    return _u32(size, "text"), key_bits


def _in_place_text(name, text, key, *extra):
    buffer = ctypes.create_string_buffer(text, (extra[0] if extra else len(text) + 1))
    try:
        if extra:
            _call(name, buffer, extra[0], key, 0, extra[1])
        else:
            _call(name, buffer, key, 0)
        return buffer.value
    finally:
        ctypes.memset(buffer, 0, len(buffer))


def encrypt_with_public(data, public_key, key_bits=None):
    """RSA-OAEP encryption of ``data`` (bytes) with a public key text.

    Returns the ciphertext text.  ``key_bits`` (the modulus size) only
    feeds the export's buffer check; it is worked out when not given.
    """
    text = b64encode(data).encode("ascii")
    key = _text(public_key, "public_key")
    size, bits = _room(text, key, key_bits)
    return _in_place_text("Zarvo_EncryptWithPublic", text, key, size, bits).decode("ascii")


def decrypt_with_private(ciphertext, private_key):
    """The bytes that :func:`encrypt_with_public` encrypted."""
    text = _text(ciphertext, "ciphertext")
    result = _in_place_text("Zarvo_DecryptWithPrivate", text, _text(private_key, "private_key"))
    return b64decode(result)


def encrypt_hash(digest, private_key, key_bits=None):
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


def decrypt_hash(signature, public_key):
    """The Base64 text of the bytes that ``signature`` signed, recovered with
    the public key text; for a signed digest it equals :func:`hash`'s text."""
    text = _text(signature, "signature")
    return _in_place_text("Zarvo_DecryptHash", text, _text(public_key, "public_key")).decode(
        "ascii"
    )
