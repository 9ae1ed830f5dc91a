#!/usr/bin/env python3
"""The Python example of docs/records.md works: it writes the record bytes
the library writes (the same values as the NumberRecord tests) and refuses
the malformed records the library refuses."""
import base64
import os
import re
import sys

doc = open(os.path.join(os.environ["ZARVO_SOURCE_DIR"], "docs", "records.md")).read()
blocks = re.findall(r"```python\n(.*?)```", doc, re.S)
assert len(blocks) == 1, "docs/records.md should hold one Python example"
example = {}
exec(blocks[0], example)
write, read = example["write_number_record"], example["read_number_record"]

known = {
    0: "4e0100000000",
    1: "4e010100000001",
    0x1234: "4e01020000003412",
    256: "4e01020000000001",
    (1 << 16384) - 1: "4e0100080000" + "ff" * 2048,
}
for value, hex_record in known.items():
    assert write(value).hex() == hex_record, value
    assert read(bytes.fromhex(hex_record)) == value, value
assert base64.b64encode(write(0x1234)) == b"TgECAAAANBI="

malformed = [
    "", "4e", "4e01", "4e01010000", "4e0104000000010203", "4e010100000000",
    "4e01020000000100", "4e0102000000010200", "500101000000 01", "4e000100000001",
    "4e020100000001", "4e0101080000" + "01" * 2049, "4e01ffffffff0102",
]
for hex_record in malformed:
    try:
        read(bytes.fromhex(hex_record.replace(" ", "")))
    except ValueError:
        continue
    sys.exit(f"accepted malformed record {hex_record}")
for too_long in (1 << 16384, -1):
    try:
        write(too_long)
    except ValueError:
        continue
    sys.exit(f"wrote {too_long}")
print("records.md example: known records and malformed ones as the library sees them")
