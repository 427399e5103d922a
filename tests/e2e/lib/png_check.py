"""Reads an indexed PNG back and checks it against the data set.

png_check.py PICTURE GRADIENT.PAL prints what is wrong, or "ok" when the
picture is 320 x 200, 8 bits a pixel with a palette of 256 colours equal to
the colour file widened to 8 bits; "ok paused" when it also shows the pause
text (colours 136..141) where the game draws it.
"""
import struct
import sys
import zlib


def chunks(data):
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def unfilter(raw, width, height):
    rows, prior, at = [], bytearray(width), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + width])
        at += 1 + width
        for x in range(width):
            left = line[x - 1] if x else 0
            up, corner = prior[x], prior[x - 1] if x else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[x] = (line[x] + guess) & 255
        rows.append(line)
        prior = line
    return rows


def main(picture, gradient):
    data = open(picture, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return "not a PNG"
    parts = list(chunks(data))
    header = dict(parts)[b"IHDR"]
    width, height, depth, colour_type = struct.unpack(">IIBB", header[:10])
    if (width, height, depth, colour_type) != (320, 200, 8, 3):
        return f"{width} x {height}, depth {depth}, colour type {colour_type}"
    palette = dict(parts)[b"PLTE"]
    table = open(gradient, "rb").read().ljust(1024, b"\0")
    for i in range(256):
        want = bytes(((v & 63) * 255 + 31) // 63 for v in table[4 * i:4 * i + 3])
        if palette[3 * i:3 * i + 3] != want:
            return f"palette entry {i} is {palette[3 * i:3 * i + 3].hex()}, want {want.hex()}"
    rows = unfilter(zlib.decompress(b"".join(d for k, d in parts if k == b"IDAT")), width, height)
    for k in range(6):
        cell = [rows[y][x] for y in range(72, 80) for x in range(136 + 8 * k, 144 + 8 * k)]
        if 136 + k not in cell:
            return "ok"
    return "ok paused"


if __name__ == "__main__":
    print(main(sys.argv[1], sys.argv[2]))
