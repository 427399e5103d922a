#!/usr/bin/env python3
"""Prints the key records of a replay (docs/replay-format.md), one a line:
the set-1 code and + for a press, - for a release."""
import sys


def varint(data, at):
    value, shift = 0, 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def main(path):
    data = open(path, "rb").read()
    at = 96
    length = int.from_bytes(data[at:at + 4], "little")
    at += 8 + length
    while at + 12 <= len(data):
        length = int.from_bytes(data[at:at + 4], "little")
        at += 12
        end = at + length
        while at < end:
            kind = data[at]
            _, at = varint(data, at + 1)
            if kind == 1:
                _, at = varint(data, at)
                code = data[at]
                at += 1
                print("%d%s" % (code & 0x7F, "+" if code & 0x80 else "-"))
            elif kind == 2:
                _, at = varint(data, at)
                count, at = varint(data, at)
                at += count
            elif kind == 3:
                at += 8
            elif kind == 4:
                _, at = varint(data, at)
                _, at = varint(data, at)
                at += 1
            elif kind in (5, 6):
                _, at = varint(data, at)
            else:
                sys.exit("unknown record kind %d" % kind)


main(sys.argv[1])
