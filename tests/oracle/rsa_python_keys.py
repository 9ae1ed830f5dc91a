"""RSA keys, OAEP ciphertexts and type 1 signatures made by Python's
`cryptography`, in Zarvo's key and number texts.

Writes rsa_python_<bits>.txt into OUTDIR for 1024, 2048 and 2049 bits
(2049: factors of unequal length):
    public <public key text>
    private <private key text>
    oaep <message hex> <ciphertext text>      made by cryptography, OAEP-SHA1
    sig <data hex> <signature text>           checked by cryptography

A type 1 signature has no API in `cryptography` (it always adds a
DigestInfo), so the block is raised to D here and the result is checked
with cryptography's recover_data_from_signature before it is written.
"""
import pathlib
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "lib"))
import zarvo_records as zr  # noqa: E402

from cryptography.hazmat.primitives import hashes  # noqa: E402
from cryptography.hazmat.primitives.asymmetric import padding, rsa  # noqa: E402


def oaep():
    return padding.OAEP(mgf=padding.MGF1(hashes.SHA1()), algorithm=hashes.SHA1(), label=None)


def main(outdir):
    for bits in (1024, 2048, 2049):
        key = rsa.generate_private_key(public_exponent=65537, key_size=bits)
        pn = key.private_numbers()
        n, e, d, p, q = pn.public_numbers.n, pn.public_numbers.e, pn.d, pn.p, pn.q
        k = (n.bit_length() + 7) // 8
        lines = ["public " + zr.public_key_text(n, e), "private " + zr.private_key_text(n, e, d, p, q)]
        for length in (1, 2, 3, 20, 64, k - 42):
            msg = bytes((7 * i + length) & 0xFF for i in range(length))
            ct = key.public_key().encrypt(msg, oaep())
            lines.append("oaep %s %s" % (msg.hex(), zr.number_text(int.from_bytes(ct, "big"))))
        for length in (1, 16, 20, 36, k - 11):
            data = bytes((11 * i + length) & 0xFF for i in range(length))
            block = b"\x00\x01" + b"\xff" * (k - 3 - length) + b"\x00" + data
            s = pow(int.from_bytes(block, "big"), d, n)
            recovered = key.public_key().recover_data_from_signature(
                s.to_bytes(k, "big"), padding.PKCS1v15(), None)
            assert recovered == data
            lines.append("sig %s %s" % (data.hex(), zr.number_text(s)))
        (pathlib.Path(outdir) / ("rsa_python_%d.txt" % bits)).write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
