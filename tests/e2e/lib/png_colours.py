"""png_colours.py PICTURE: how many different colours (red, green, blue) an
indexed PNG shows, and how far apart the darkest and the lightest are
(0..255), as "COLOURS SPREAD"."""
import struct
import sys
import zlib

from png_check import chunks, unfilter


def main(picture):
    parts = list(chunks(open(picture, "rb").read()))
    width, height = struct.unpack(">II", dict(parts)[b"IHDR"][:8])
    palette = dict(parts)[b"PLTE"]
    rows = unfilter(zlib.decompress(b"".join(d for k, d in parts if k == b"IDAT")), width, height)
    shown = {bytes(palette[3 * v:3 * v + 3]) for row in rows for v in row}
    light = [(30 * c[0] + 59 * c[1] + 11 * c[2]) // 100 for c in shown]
    return f"{len(shown)} {max(light) - min(light)}"


if __name__ == "__main__":
    print(main(sys.argv[1]))
