#!/usr/bin/env python3
"""Where a wasm file's bytes go: its sections, and its code by the library each function comes
from, for a page linked with --profiling-funcs (a name for every function). The libraries are
static archives whose symbols llvm-nm lists; a function found in none counts as "(other)".
  tools/wasm_sizes.py index.wasm LIB.a... [--top N]
"""
import argparse
import collections
import subprocess
import sys

SECTIONS = {0: "custom", 1: "type", 2: "import", 3: "function", 4: "table", 5: "memory", 6: "global",
            7: "export", 8: "start", 9: "element", 10: "code", 11: "data", 12: "data count"}


def leb(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def name(data, at):
    length, at = leb(data, at)
    return data[at:at + length].decode("utf-8", "replace"), at + length


def read_wasm(path):
    """Section sizes, and each defined function's body size by its index."""
    data = open(path, "rb").read()
    assert data[:4] == b"\0asm", f"{path} is no wasm file"
    sections, bodies, names = collections.Counter(), {}, {}
    imported = 0
    at = 8
    while at < len(data):
        kind, at = data[at], at + 1
        size, at = leb(data, at)
        end = at + size
        label = SECTIONS.get(kind, str(kind))
        if kind == 0:
            custom, inner = name(data, at)
            label = f"custom {custom}"
            if custom == "name":
                while inner < end:
                    sub, inner = data[inner], inner + 1
                    sub_size, inner = leb(data, inner)
                    if sub == 1:
                        count, pos = leb(data, inner)
                        for _ in range(count):
                            index, pos = leb(data, pos)
                            names[index], pos = name(data, pos)
                    inner += sub_size
        elif kind == 2:
            count, pos = leb(data, at)
            for _ in range(count):
                _, pos = name(data, pos)
                _, pos = name(data, pos)
                what, pos = data[pos], pos + 1
                if what == 0:
                    _, pos = leb(data, pos)
                    imported += 1
                elif what == 1:
                    pos += 1
                    flags, pos = leb(data, pos + 0)
                    _, pos = leb(data, pos)
                    if flags & 1:
                        _, pos = leb(data, pos)
                elif what == 2:
                    flags, pos = leb(data, pos)
                    _, pos = leb(data, pos)
                    if flags & 1:
                        _, pos = leb(data, pos)
                else:
                    pos += 2
        elif kind == 10:
            count, pos = leb(data, at)
            for i in range(count):
                body, pos = leb(data, pos)
                bodies[imported + i] = body
                pos += body
        sections[label] += size
        at = end
    return sections, {names.get(i, f"function {i}"): size for i, size in bodies.items()}


def library_of(archives):
    owner = {}
    for archive in archives:
        listed = subprocess.run(["llvm-nm", "-C", "--defined-only", "--format=just-symbols", archive],
                                capture_output=True, text=True).stdout
        short = archive.rsplit("/", 1)[-1]
        for symbol in listed.split("\n"):
            owner.setdefault(symbol.strip(), short)
    return owner


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("wasm")
    parser.add_argument("archives", nargs="*")
    parser.add_argument("--top", type=int, default=25)
    options = parser.parse_args()
    sections, functions = read_wasm(options.wasm)
    owner = library_of(options.archives)
    total = sum(sections.values())
    print(f"{options.wasm}: {total} bytes in sections")
    for label, size in sections.most_common():
        print(f"  {label:20} {size:9}")
    by_library = collections.Counter()
    for function, size in functions.items():
        by_library[owner.get(function, owner.get(function.split("(")[0], "(other)"))] += size
    print("code by library:")
    for library, size in by_library.most_common():
        print(f"  {library:30} {size:9}")
    print(f"the {options.top} largest functions:")
    for function, size in sorted(functions.items(), key=lambda item: -item[1])[:options.top]:
        print(f"  {size:7}  {owner.get(function, '(other)'):22} {function[:90]}")


if __name__ == "__main__":
    sys.exit(main())
