#!/usr/bin/env python3
"""Seeds for the sfnt fuzz target from real font collections, which are too large to keep
whole (megabytes of glyph data the reader never looks at).

    collection_seeds.py SOURCE OUT

Every .ttc/.otc of the folder SOURCE (taken only when SOURCE/.ready says it is complete) is
written to OUT laid out anew: its header, every face's table directory, and the tables the
reader reads (head, OS/2, name, cmap, kern, hmtx) whole, at most once each as the faces share
them; every other table is cut to its first bytes. The faces then read exactly as in the
real file. Prints the fuzzer's arguments for them ("-max_len=N OUT"), or nothing without
any; other files in OUT are removed.
"""
import os
import struct
import sys

READ_WHOLE = {b"head", b"OS/2", b"name", b"cmap", b"kern", b"hmtx"}
CUT_LENGTH = 64
MAX_INPUT = 1 << 20  # libFuzzer copies and mutates the whole input at every run: keep it small
MIN_MAX_LEN = 4096  # libFuzzer's own least default


def pad4(blob):
    return blob + b"\0" * (-len(blob) % 4)


def compact(data):
    """The collection laid out anew, or None when it is not a collection that reads."""
    if len(data) < 12 or data[:4] != b"ttcf":
        return None
    version, count = struct.unpack(">II", data[4:12])
    if version not in (0x10000, 0x20000) or not 1 <= count <= 256 or 12 + 4 * count > len(data):
        return None
    faces = []
    for at in struct.unpack(">%dI" % count, data[12:12 + 4 * count]):
        if at + 12 > len(data):
            return None
        head = data[at:at + 12]
        tables = struct.unpack(">H", head[4:6])[0]
        if at + 12 + 16 * tables > len(data):
            return None
        entries = [struct.unpack(">4sIII", data[at + 12 + 16 * i:at + 28 + 16 * i]) for i in range(tables)]
        if any(offset + length > len(data) for _, _, offset, length in entries):
            return None
        faces.append((head, entries))
    header_size = 12 + 4 * count + (12 if version == 0x20000 else 0)
    directories = [12 + 16 * len(entries) for _, entries in faces]
    body_at = header_size + sum(directories)
    body, placed = b"", {}  # (offset, length, whole) -> new offset
    out_dirs = []
    for head, entries in faces:
        blob = head
        for tag, checksum, offset, length in entries:
            whole = tag in READ_WHOLE
            kept = length if whole else min(length, CUT_LENGTH)
            key = (offset, length, whole)
            if key not in placed:
                placed[key] = body_at + len(body)
                body += pad4(data[offset:offset + kept])
            blob += struct.pack(">4sIII", tag, checksum, placed[key], kept)
        out_dirs.append(blob)
    offsets, at = [], header_size
    for size in directories:
        offsets.append(at)
        at += size
    out = b"ttcf" + struct.pack(">II", version, count) + struct.pack(">%dI" % count, *offsets)
    if version == 0x20000:
        out += b"\0" * 12  # no signature
    return out + b"".join(out_dirs) + body


def main(source, out):
    if not os.path.isfile(os.path.join(source, ".ready")):
        return 0
    os.makedirs(out, exist_ok=True)
    written = set()
    largest = 0
    for name in sorted(os.listdir(source)):
        if not name.lower().endswith((".ttc", ".otc")):
            continue
        with open(os.path.join(source, name), "rb") as f:
            small = compact(f.read())
        if small is None or len(small) > MAX_INPUT:
            print("collection_seeds.py: %s left out (%s)" % (name, "not read" if small is None else "too large"),
                  file=sys.stderr)
            continue
        path = os.path.join(out, name)
        if not os.path.exists(path) or open(path, "rb").read() != small:
            with open(path, "wb") as f:
                f.write(small)
        written.add(name)
        largest = max(largest, len(small))
    for name in os.listdir(out):
        if name not in written:
            os.remove(os.path.join(out, name))
    if written:
        print("-max_len=%d %s" % (max(largest, MIN_MAX_LEN), out))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: collection_seeds.py SOURCE OUT")
    sys.exit(main(sys.argv[1], sys.argv[2]))
