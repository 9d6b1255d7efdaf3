#!/usr/bin/env python3
"""Marks Windows programs to be run from the swap file when started from
removable media or the network: Windows then loads them whole before they
start, so taking the CD out never pulls a page from under them.
  swaprun.py FILE...          set the two flags
  swaprun.py --check FILE...  fail unless both are set"""
import struct
import sys

# IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP | IMAGE_FILE_NET_RUN_FROM_SWAP
FLAGS = 0x0400 | 0x0800


def characteristics_offset(data):
    if data[:2] != b"MZ":
        raise ValueError("not a PE file")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    return pe + 4 + 18  # after the signature and the COFF header's first fields


def main(args):
    check = args[:1] == ["--check"]
    status = 0
    for name in args[1:] if check else args:
        with open(name, "rb" if check else "r+b") as f:
            data = bytearray(f.read())
            at = characteristics_offset(data)
            value = struct.unpack_from("<H", data, at)[0]
            if check:
                if value & FLAGS != FLAGS:
                    print(f"{name}: characteristics {value:#06x} lack {FLAGS:#06x}")
                    status = 1
            elif value & FLAGS != FLAGS:
                f.seek(at)
                f.write(struct.pack("<H", value | FLAGS))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
