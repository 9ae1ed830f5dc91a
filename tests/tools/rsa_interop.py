"""Keys, ciphertexts and signatures of libzarvo against Python's
`cryptography`, through the record format of docs/rsa-records.md.

For 512, 777, 1024, 1032, 2048, 2056 and 3072 bits: a pair from
Zarvo_MakeKeys is read with the documentation's own Python example and
loaded into cryptography with its key checks on (OpenSSL's, which test both
factors for primality); Zarvo's OAEP ciphertexts decrypt there and cryptography's
decrypt here; Zarvo's hash signatures verify there as raw PKCS #1 v1.5 and
give back the signed digest.

argv[1]: the path of libzarvo.so.  Run by CTest.
"""
import base64
import ctypes
import hashlib
import os
import pathlib
import re
import subprocess
import sys

LIB = sys.argv[1]


def sanitizer_runtimes(path):
    """The sanitizer runtimes a library was linked with (ASan builds)."""
    try:
        out = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return []
    return re.findall(r"=>\s*(\S*lib(?:asan|ubsan|tsan)\S*)", out)


# A library built with AddressSanitizer loads only into a process whose
# runtime comes first: start again with the runtimes preloaded.
runtimes = sanitizer_runtimes(LIB)
if runtimes and "ZARVO_INTEROP_PRELOADED" not in os.environ:
    env = dict(os.environ, LD_PRELOAD=":".join(runtimes), ZARVO_INTEROP_PRELOADED="1")
    # Python itself keeps memory to the end; later options win.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    os.execve(sys.executable, [sys.executable] + sys.argv, env)

from cryptography.hazmat.primitives import hashes  # noqa: E402
from cryptography.hazmat.primitives.asymmetric import padding, rsa  # noqa: E402

source = pathlib.Path(os.environ.get("ZARVO_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
doc = (source / "docs" / "rsa-records.md").read_text()
example = {}
exec(re.search(r"```python\n(.*?)```", doc, re.S).group(1), example)

lib = ctypes.CDLL(LIB)
c_int_p = ctypes.POINTER(ctypes.c_int)
lib.Zarvo_MakeKeys.argtypes = [ctypes.c_char_p, ctypes.c_uint32, ctypes.c_char_p, ctypes.c_uint32,
                               ctypes.c_int32, ctypes.c_uint32, c_int_p]
for name in ("Zarvo_EncryptWithPublic", "Zarvo_EncryptHash"):
    getattr(lib, name).argtypes = [ctypes.c_char_p, ctypes.c_uint32, ctypes.c_char_p,
                                   ctypes.c_int32, ctypes.c_uint32, c_int_p]
for name in ("Zarvo_DecryptWithPrivate", "Zarvo_DecryptHash"):
    getattr(lib, name).argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32, c_int_p]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def b64(data):
    return base64.b64encode(data).decode("ascii")


def unb64(text):
    return base64.b64decode(text)


def call_sized(name, text, key, bits):
    buf = ctypes.create_string_buffer(text.encode(), 4 * bits // 8 + 64 + len(text))
    err = ctypes.c_int(-1)
    getattr(lib, name)(buf, len(buf), key.encode(), 0, bits, ctypes.byref(err))
    return err.value, buf.value.decode()


def call_in_place(name, text, key):
    buf = ctypes.create_string_buffer(text.encode())
    err = ctypes.c_int(-1)
    getattr(lib, name)(buf, key.encode(), 0, ctypes.byref(err))
    return err.value, buf.value.decode()


def oaep():
    return padding.OAEP(mgf=padding.MGF1(hashes.SHA1()), algorithm=hashes.SHA1(), label=None)


for bits in (512, 777, 1024, 1032, 2048, 2056, 3072):
    pub_buf = ctypes.create_string_buffer(bits)
    priv_buf = ctypes.create_string_buffer(2 * bits)
    err = ctypes.c_int(-1)
    lib.Zarvo_MakeKeys(pub_buf, len(pub_buf), priv_buf, len(priv_buf), 0, bits, ctypes.byref(err))
    check(err.value == 0, "%d: Zarvo_MakeKeys gave %d" % (bits, err.value))
    if err.value != 0:
        continue
    pub_text, priv_text = pub_buf.value.decode(), priv_buf.value.decode()

    n, e = example["read_public_key_text"](pub_text)
    v = example["read_private_key_text"](priv_text)
    check(n.bit_length() == bits and e == 65537, "%d: modulus or exponent" % bits)
    check((v["n"], v["e"]) == (n, e), "%d: the two texts belong together" % bits)
    check(example["private_key_text"](n, e, v["d"], v["p"], v["q"]) == priv_text,
          "%d: the documented writer gives the same private text" % bits)
    check(example["public_key_text"](n, e) == pub_text,
          "%d: the documented writer gives the same public text" % bits)
    # cryptography checks the key as it loads it (unsafe_skip_rsa_key_validation
    # stays off): among other things that P and Q are prime.
    key = rsa.RSAPrivateNumbers(v["p"], v["q"], v["d"], v["dp"], v["dq"], v["qinv"],
                                rsa.RSAPublicNumbers(e, n)).private_key()
    k = (bits + 7) // 8

    for length in sorted({1, 20, k - 42}):
        msg = os.urandom(length)
        code, ct_text = call_sized("Zarvo_EncryptWithPublic", b64(msg), pub_text, bits)
        check(code == 0, "%d/%d: Zarvo_EncryptWithPublic gave %d" % (bits, length, code))
        c = example["read_number_text"](ct_text)
        check(key.decrypt(c.to_bytes(k, "big"), oaep()) == msg,
              "%d/%d: cryptography decrypts Zarvo's ciphertext" % (bits, length))

        theirs = key.public_key().encrypt(msg, oaep())
        code, plain = call_in_place("Zarvo_DecryptWithPrivate",
                                    example["number_text"](int.from_bytes(theirs, "big")), priv_text)
        check(code == 0 and unb64(plain) == msg,
              "%d/%d: Zarvo decrypts cryptography's ciphertext (code %d)" % (bits, length, code))

    for digest in (hashlib.sha1(b"zarvo %d" % bits).digest(), hashlib.sha256(b"z").digest(),
                   os.urandom(k - 11)):
        if len(digest) > k - 11:
            continue
        code, sig_text = call_sized("Zarvo_EncryptHash", b64(digest), priv_text, bits)
        check(code == 0, "%d: Zarvo_EncryptHash gave %d" % (bits, code))
        s = example["read_number_text"](sig_text)
        recovered = key.public_key().recover_data_from_signature(
            s.to_bytes(k, "big"), padding.PKCS1v15(), None)
        check(recovered == digest, "%d/%d: cryptography recovers the signed bytes" % (bits, len(digest)))
        code, back = call_in_place("Zarvo_DecryptHash", sig_text, pub_text)
        check(code == 0 and unb64(back) == digest, "%d: Zarvo_DecryptHash" % bits)
    print("%d bits: checked" % bits)

sys.exit(1 if failures else 0)
