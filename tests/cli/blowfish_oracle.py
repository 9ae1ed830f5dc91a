"""Blowfish-CBC from the cryptography package, the oracle that the tool's
encrypted bytes are checked against.

Blowfish moved to cryptography's "decrepit" module in newer releases, and
may be missing altogether; ``needs_blowfish`` skips a test then.
"""

import unittest

try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
except ImportError:  # pragma: no cover - depends on the installed version
    try:
        from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
    except ImportError:
        Blowfish = None
if Blowfish is not None:
    from cryptography.hazmat.primitives.ciphers import Cipher, modes

needs_blowfish = unittest.skipIf(Blowfish is None, "the cryptography package has no Blowfish")


def cbc_encrypt(key, data):
    """Blowfish-CBC of whole 8-byte blocks under the raw key bytes, from a
    zero IV, without padding."""
    encryptor = Cipher(Blowfish(key), modes.CBC(bytes(8))).encryptor()
    return encryptor.update(data) + encryptor.finalize()
