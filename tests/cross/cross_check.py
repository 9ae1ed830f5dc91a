#!/usr/bin/env python3
"""The builds agree: libzarvo.so, the 32-bit and the 64-bit Zarvo.dll give
the same digests (and hashlib's), the same Blowfish ciphertexts of buffers
and of files, and the same signatures; RSA keys made by each work in the
others, and each decrypts what the others encrypted and recovers what they
signed.

    cross_check.py WORK NAME=COMMAND...

Each NAME=COMMAND runs one build's cross_driver (COMMAND split on spaces:
an emulator, if any, and the driver); a NAME starting with "win" takes
Windows paths (Wine's drive Z:).  Exits 77 when a command's program is
missing (that build has not been made)."""
import base64
import hashlib
import os
import random
import shlex
import subprocess
import sys

BITS = 2048  # the size callers use, where every engine path is in play


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


class Build:
    def __init__(self, entry):
        self.name, command = entry.split("=", 1)
        self.command = shlex.split(command)

    def path(self, p):
        return "Z:" + p if self.name.startswith("win") else p

    def run(self, commands):
        """One process for the list of commands; the result of each."""
        text = "".join(c + "\n" for c in commands)
        done = subprocess.run(self.command, input=text, capture_output=True, text=True,
                              timeout=600, check=False)
        lines = [l.rstrip("\r") for l in done.stdout.splitlines()]
        if done.returncode != 0 or len(lines) != len(commands):
            fail(f"{self.name}: driver exit {done.returncode}, {len(lines)} lines for "
                 f"{len(commands)} commands\n{done.stderr[-2000:]}")
        results = []
        for command, result in zip(commands, lines):
            if not result.startswith("OK"):
                fail(f"{self.name}: {command[:80]}: {result}")
            results.append(result[3:].split(" ") if len(result) > 2 else [])
        return results


def agree(what, by_build):
    """All builds gave the same answer; returns it."""
    values = list(by_build.values())
    if any(v != values[0] for v in values):
        fail(f"{what}: the builds differ:\n" +
             "\n".join(f"  {n}: {str(v)[:120]}" for n, v in by_build.items()))
    return values[0]


def main():
    work = os.path.abspath(sys.argv[1])
    builds = [Build(s) for s in sys.argv[2:]]
    for b in builds:
        program = b.command[-1]
        if not os.path.exists(program):
            print(f"skipped: no {program} (build {b.name} first)")
            return 77
    os.makedirs(work, exist_ok=True)
    rng = random.Random(5)
    blobs = [b"", b"abc", bytes(55), bytes(56), bytes(64), rng.randbytes(1000),
             rng.randbytes(70000)]
    # Files of several of the file exports' chunks: one a whole number of
    # blocks, whose encryption is fixed, one with a ragged tail, whose last
    # block holds random pad bytes.
    source = os.path.join(work, "source.bin")
    with open(source, "wb") as f:
        f.write(rng.randbytes(3 * 65536 + 8 * 13))
    ragged = os.path.join(work, "ragged.bin")
    with open(ragged, "wb") as f:
        f.write(rng.randbytes(3 * 65536 + 13))
    empty = os.path.join(work, "empty.bin")
    open(empty, "wb").close()
    key = base64.b64encode(rng.randbytes(16)).decode()
    long_key = base64.b64encode(rng.randbytes(56)).decode()
    plain_key = b"a plain key".hex()
    block_data = rng.randbytes(8 * 37)

    # Digests, Blowfish, files and key pairs, each build on its own.
    first = []
    for alg, fn in ((0, hashlib.sha1), (1, hashlib.md5)):
        for blob in blobs:
            first.append((f"hash {alg} {blob.hex()}",
                          base64.b64encode(fn(blob).digest()).decode()))
        for name, p in (("{source}", source), ("{ragged}", ragged), ("{empty}", empty)):
            with open(p, "rb") as f:
                first.append((f"hashfile {alg} {name}",
                              base64.b64encode(fn(f.read()).digest()).decode()))
    for k in (key, long_key):
        first.append((f"encbuf {k} {block_data.hex()}", None))
    first.append((f"encplain {plain_key} {block_data.hex()}", None))
    first.append(("encfile {source} {out} " + key, None))
    first.append(("encfile {ragged} {out}.ragged " + key, None))
    first.append((f"makekeys {BITS}", None))

    made = {}
    for b in builds:
        out = os.path.join(work, f"{b.name}.enc")
        commands = [c.replace("{source}", b.path(source)).replace("{ragged}", b.path(ragged))
                    .replace("{empty}", b.path(empty)).replace("{out}", b.path(out))
                    for c, _ in first]
        made[b.name] = b.run(commands)
    for i, (command, expected) in enumerate(first[:-3]):
        got = agree(command[:60], {n: r[i] for n, r in made.items()})
        if expected is not None and got != [expected]:
            fail(f"{command[:60]}: {got} where hashlib gives {expected}")
    def read(name):
        with open(os.path.join(work, name), "rb") as f:
            return f.read()
    agree("the encrypted file", {b.name: read(f"{b.name}.enc") for b in builds})
    # All but the last block and the pad count before the last byte.
    agree("the encrypted ragged file", {
        b.name: (lambda d: d[:-9] + d[-1:])(read(f"{b.name}.enc.ragged")) for b in builds})
    keys = {n: r[-1] for n, r in made.items()}
    ciphertexts = made[builds[0].name][-6:-3]

    # Every build decrypts the buffers and the file, and uses every key:
    # encrypts with each public key, signs a digest with each private one.
    digest = base64.b64encode(hashlib.sha1(b"signed").digest()).decode()
    message = base64.b64encode(b"an RSA message").decode()
    second = [f"decbuf {key} {ciphertexts[0][0]}", f"decbuf {long_key} {ciphertexts[1][0]}",
              f"decplain {plain_key} {ciphertexts[2][0]}", "decfile {enc} {back} " + key,
              "decfile {enc}.ragged {back}.ragged " + key]
    for maker in builds:
        public, private = keys[maker.name]
        second.append(f"encpub {public} {BITS} {message}")
        second.append(f"sign {private} {BITS} {digest}")
    used = {}
    for b in builds:
        back = os.path.join(work, f"{b.name}.back")
        enc = os.path.join(work, f"{builds[(builds.index(b) + 1) % len(builds)].name}.enc")
        commands = [c.replace("{enc}", b.path(enc)).replace("{back}", b.path(back))
                    for c in second]
        used[b.name] = b.run(commands)
        for i in range(3):
            if used[b.name][i] != [block_data.hex()]:
                fail(f"{b.name}: {second[i][:40]} does not give the plaintext back")
        # The files the next build encrypted.
        for mine, theirs in ((back, source), (back + ".ragged", ragged)):
            with open(mine, "rb") as f, open(theirs, "rb") as g:
                if f.read() != g.read():
                    fail(f"{b.name}: the decrypted {os.path.basename(theirs)} differs")
    for j, maker in enumerate(builds):
        # PKCS#1 v1.5 signatures are deterministic: the same key and digest
        # give the same signature in every build.
        agree(f"signature with {maker.name}'s key",
              {n: r[5 + 2 * j + 1] for n, r in used.items()})

    # Each build decrypts every ciphertext and recovers every signature.
    third, expected = [], []
    for j, maker in enumerate(builds):
        public, private = keys[maker.name]
        for n, r in used.items():
            third.append(f"decpriv {private} {r[5 + 2 * j][0]}")
            expected.append([message])
            third.append(f"recover {public} {r[5 + 2 * j + 1][0]}")
            expected.append([digest])
    for b in builds:
        for command, got, want in zip(third, b.run(third), expected):
            if got != want:
                fail(f"{b.name}: {command.split(' ')[0]} gives {got}, not {want}")
    print(f"cross-check: {', '.join(b.name for b in builds)} agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
