"""Finds and loads the Zarvo shared library and declares its exports."""

from __future__ import annotations

import ctypes
import ctypes.util
import importlib
import os
import sys
from typing import Any, Dict, List, Optional, Sequence, Tuple

_HERE = os.path.dirname(os.path.abspath(__file__))


def _names() -> List[str]:
    if os.name == "nt":
        return ["Zarvo.dll"]
    if sys.platform == "darwin":
        return ["libzarvo.1.dylib", "libzarvo.dylib"]
    return ["libzarvo.so.1", "libzarvo.so"]


def _installed() -> Optional[str]:
    """The library that `cmake --install` put beside this package, recorded
    in _location.py relative to the package (or as an absolute path)."""
    try:  # written by the install step only
        location = importlib.import_module("._location", __package__)
    except ImportError:
        return None
    recorded = str(location.LIBRARY)
    return os.path.normpath(os.path.join(_HERE, recorded))


def candidates() -> List[str]:
    """Where the library is looked for, in order.

    ZARVO_LIBRARY, when set, is the only place tried.  Otherwise the
    library recorded at installation comes first, then a copy next to this
    package, then the system loader's search.
    """
    explicit = os.environ.get("ZARVO_LIBRARY")
    if explicit:
        return [explicit]
    found: List[str] = []
    installed = _installed()
    if installed is not None:
        found.append(installed)
    found += [p for p in (os.path.join(_HERE, n) for n in _names()) if os.path.exists(p)]
    found += _names()
    system = ctypes.util.find_library("zarvo") or ctypes.util.find_library("Zarvo")
    if system:
        found.append(system)
    return found


def load() -> ctypes.CDLL:
    errors = []
    for candidate in candidates():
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


def _declare(lib: ctypes.CDLL) -> None:
    from ctypes import POINTER, c_char_p, c_int, c_int32, c_ubyte, c_uint32, c_void_p

    int_p = POINTER(c_int)
    u32_p = POINTER(c_uint32)
    table: Dict[str, Tuple[Any, Sequence[Any]]] = {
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
