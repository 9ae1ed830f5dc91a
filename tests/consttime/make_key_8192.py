"""Writes key_8192.h: one fixed 8192-bit RSA key (E = 65537, two 4096-bit
factors, made by Python's `cryptography`) as Zarvo's private key text, for
the constant-time check of a key whose halves are 64 limbs long.  The key
is fixed so that every run checks the same numbers and no run spends the
time to make one under valgrind.

    python3 tests/consttime/make_key_8192.py
"""
import pathlib
import sys

sys.dont_write_bytecode = True
HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "oracle" / "lib"))
import zarvo_records as zr  # noqa: E402

from cryptography.hazmat.primitives.asymmetric import rsa  # noqa: E402


def main():
    key = rsa.generate_private_key(public_exponent=65537, key_size=8192)
    pn = key.private_numbers()
    n, e, d, p, q = pn.public_numbers.n, pn.public_numbers.e, pn.d, pn.p, pn.q
    assert n.bit_length() == 8192 and p.bit_length() == q.bit_length() == 4096
    text = zr.private_key_text(n, e, d, p, q)
    assert zr.read_private_text(text)["n"] == n
    width = 92
    lines = ['    "%s"' % text[i:i + width] for i in range(0, len(text), width)]
    (HERE / "key_8192.h").write_text(
        "// Written by make_key_8192.py: a fixed 8192-bit RSA key (E = 65537, two\n"
        "// 4096-bit factors) as a private key text.  Run the script again rather\n"
        "// than editing this file.\n"
        "#pragma once\n"
        "\n"
        "namespace consttime {\n"
        "inline constexpr char kPrivateKey8192[] =\n"
        + "\n".join(lines) + ";\n"
        "}  // namespace consttime\n")


if __name__ == "__main__":
    main()
