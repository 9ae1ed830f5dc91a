"""Finds and loads the Zarvo shared library and declares its exports."""

import ctypes
import ctypes.util
import os
import sys

_HERE = os.path.dirname(os.path.abspath(__file__))


def _names():
    if os.name == "nt":
        return ["Zarvo.dll"]
    if sys.platform == "darwin":
        return ["libzarvo.1.dylib", "libzarvo.dylib"]
    return ["libzarvo.so.1", "libzarvo.so"]


def _candidates():
    """Where the library is looked for, in order.

    ZARVO_LIBRARY, when set, is the only place tried.  Otherwise a copy
    next to this package comes first, then the system loader's search.
    """
    explicit = os.environ.get("ZARVO_LIBRARY")
    if explicit:
        return [explicit]
    found = [os.path.join(_HERE, name) for name in _names()]
    found = [path for path in found if os.path.exists(path)]
    found += _names()
    system = ctypes.util.find_library("zarvo") or ctypes.util.find_library("Zarvo")
    if system:
        found.append(system)
    return found


def load():
    errors = []
    for candidate in _candidates():
        try:
            library = ctypes.CDLL(candidate)  # cdecl, as the exports are
        except OSError as error:
            errors.append(f"{candidate}: {error}")
            continue
        _declare(library)
        return library
    raise ImportError(
        "cannot load the Zarvo library (set ZARVO_LIBRARY to its path): " + "; ".join(errors)
    )


def _declare(lib):
    from ctypes import POINTER, c_char_p, c_int, c_int32, c_ubyte, c_uint32, c_void_p

    int_p = POINTER(c_int)
    u32_p = POINTER(c_uint32)
    table = {
        "Zarvo_GetVersion": (c_int32, []),
        "CodificarBuffer": (c_uint32, [c_void_p, c_uint32, c_void_p, int_p]),
        "DecodificarBuffer": (c_ubyte, [c_char_p, c_uint32, c_void_p, u32_p, int_p]),
        "Zarvo_GetHash": (None, [c_void_p, c_uint32, c_int32, c_void_p, c_uint32, int_p]),
        "Zarvo_GetHashFromFile": (None, [c_char_p, c_int32, c_void_p, c_uint32, int_p]),
        "Zarvo_GetRandomBlock": (None, [c_void_p, c_uint32, int_p]),
        "Zarvo_GetRandomKey": (c_int32, [c_void_p, c_uint32, c_uint32, int_p]),
        "Zarvo_EncryptBuffer": (None, [c_void_p, c_uint32, c_char_p, c_int32, int_p]),
        "Zarvo_DecryptBuffer": (None, [c_void_p, c_uint32, c_char_p, c_int32, int_p]),
        "Zarvo_EncryptBufferPlain": (None, [c_void_p, c_uint32, c_char_p, c_int32, int_p]),
        "Zarvo_DecryptBufferPlain": (None, [c_void_p, c_uint32, c_char_p, c_int32, int_p]),
        "Zarvo_EncryptFile": (None, [c_char_p, c_char_p, c_char_p, c_int32, int_p]),
        "Zarvo_DecryptFile": (None, [c_char_p, c_char_p, c_char_p, c_int32, int_p]),
        "Zarvo_MakeKeys": (
            None,
            [c_void_p, c_uint32, c_void_p, c_uint32, c_int32, c_uint32, int_p],
        ),
        "Zarvo_EncryptWithPublic": (
            None,
            [c_void_p, c_uint32, c_char_p, c_int32, c_uint32, int_p],
        ),
        "Zarvo_DecryptWithPrivate": (None, [c_void_p, c_char_p, c_int32, int_p]),
        "Zarvo_EncryptHash": (None, [c_void_p, c_uint32, c_char_p, c_int32, c_uint32, int_p]),
        "Zarvo_DecryptHash": (None, [c_void_p, c_char_p, c_int32, int_p]),
    }
    for name, (result, arguments) in table.items():
        function = getattr(lib, name)
        function.restype = result
        function.argtypes = arguments
