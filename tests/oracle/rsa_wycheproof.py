"""Wycheproof's RSAES-OAEP SHA-1 decryption cases in Zarvo's formats.

Writes rsa_wycheproof_oaep.txt into OUTDIR:
    key <private key text>
    case <tcId> <expected code> <message hex or -> <ciphertext text>

A ciphertext of k octets (k = 256, the modulus length) is the number
OS2IP(ct), written as its canonical number record.  A ciphertext of any
other length (the InvalidCiphertext cases: prepended, appended, truncated
octets) is written as a number record whose magnitude is those octets,
least significant first, with the string's own length; with leading zero
octets that record is not canonical and a reader must refuse it.

Expected outcomes:
  valid, empty label        0 and the message
  valid, non-empty label    103: only the empty label is supported
  invalid                   103, or 101 where the record itself is not
                            canonical (InvalidCiphertext cases only)
  acceptable                decided by ACCEPTABLE below; a flag not
                            listed there stops the build
"""
import json
import pathlib
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "lib"))
import zarvo_records as zr  # noqa: E402

DECRYPT = 103
MALFORMED = 101

# Outcome for `acceptable` cases, by flag.  The set in use has none; a new
# file with such cases needs a decision here first.
ACCEPTABLE = {}

VECTORS = pathlib.Path(__file__).resolve().parent.parent / "vectors"


def ciphertext_record(octets, k):
    if len(octets) == k:
        return zr.record(zr.TAG_NUMBER, (int.from_bytes(octets, "big"),))
    return literal_record(octets)


def literal_record(octets):
    magnitude = bytes(reversed(octets))
    return bytes([zr.TAG_NUMBER, zr.VERSION]) + len(magnitude).to_bytes(4, "little") + magnitude


def main(outdir):
    data = json.loads((VECTORS / "rsa_oaep_2048_sha1_mgf1sha1_test.json").read_text())
    lines = []
    for group in data["testGroups"]:
        assert group["sha"] == "SHA-1" and group["mgfSha"] == "SHA-1"
        k = group["privateKey"]
        n, e, d = (int(k[x], 16) for x in ("modulus", "publicExponent", "privateExponent"))
        p, q = int(k["prime1"], 16), int(k["prime2"], 16)
        assert int(k["exponent1"], 16) == d % (p - 1)
        assert int(k["exponent2"], 16) == d % (q - 1)
        assert int(k["coefficient"], 16) == pow(q, -1, p)
        lines.append("key " + zr.private_key_text(n, e, d, p, q))
        for t in group["tests"]:
            octets = bytes.fromhex(t["ct"])
            record = ciphertext_record(octets, (n.bit_length() + 7) // 8)
            canonical = len(record) == 6 or record[-1] != 0
            result = t["result"]
            if result == "acceptable":
                outcomes = {ACCEPTABLE[f] for f in t["flags"]}  # KeyError: decide first
                assert len(outcomes) == 1, t["tcId"]
                result = outcomes.pop()
            if result == "valid" and not t["label"]:
                code, msg = 0, t["msg"] or "-"
            elif result == "valid":
                code, msg = DECRYPT, "-"
            else:
                code = DECRYPT if canonical else MALFORMED
                assert canonical or "InvalidCiphertext" in t["flags"], t["tcId"]
                msg = "-"
            lines.append("case %d %d %s %s" % (t["tcId"], code, msg, zr.text(record)))
    (pathlib.Path(outdir) / "rsa_wycheproof_oaep.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
