"""Writes blowfish_cbc_openssl_cli.txt: Blowfish-CBC with a zero IV computed
by the openssl command-line tool, one case per line as
"key plaintext ciphertext" in hex.

`openssl enc` takes a Blowfish key of exactly 16 bytes (it cuts longer keys
and pads shorter ones silently), so every key here has 16 bytes.  Only whole
blocks are used (-nopad).  Blowfish lives in OpenSSL 3's legacy provider.
"""
import os
import random
import subprocess
import sys


def encrypt(key, data):
    result = subprocess.run(
        ["openssl", "enc", "-bf-cbc", "-e", "-nopad", "-nosalt",
         "-K", key.hex(), "-iv", "0000000000000000",
         "-provider", "legacy", "-provider", "default"],
        input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    return result.stdout


def main():
    rng = random.Random(0x0BF0CBC)
    with open(os.path.join(sys.argv[1], "blowfish_cbc_openssl_cli.txt"), "w") as f:
        for blocks in [1, 2, 3, 7, 8, 9, 15, 16, 17, 33, 64, 129]:
            key = bytes(rng.randrange(256) for _ in range(16))
            data = bytes(rng.randrange(256) for _ in range(8 * blocks))
            out = encrypt(key, data)
            if len(out) != len(data):
                sys.exit("openssl enc returned %d bytes for %d" % (len(out), len(data)))
            f.write("%s %s %s\n" % (key.hex(), data.hex(), out.hex()))


if __name__ == "__main__":
    main()
