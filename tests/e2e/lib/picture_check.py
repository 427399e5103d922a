"""Checks what kx-present-probe shows: its test picture is colour 1 (blue)
with a one-pixel frame of colour 2 (yellow) and a block of colour 3 (red)
over game pixels 20..139 x 20..79.

picture_check.py png FILE   the screenshot is that picture, pixel for pixel
picture_check.py window XWD  a dump of the window (xwd -id) shows the whole
                             picture in the largest 4:3 area of the window,
                             centred, black around it

Each prints "ok ..." or what is wrong.
"""
import struct
import sys
import zlib

from png_check import chunks, unfilter

BLUE, YELLOW, RED = 1, 2, 3


def game_colour(x, y):
    if x in (0, 319) or y in (0, 199):
        return YELLOW
    if 20 <= x < 140 and 20 <= y < 80:
        return RED
    return BLUE


def check_png(path):
    data = open(path, "rb").read()
    parts = list(chunks(data))
    width, height, depth, kind = struct.unpack(">IIBB", dict(parts)[b"IHDR"][:10])
    if (width, height, depth, kind) != (320, 200, 8, 3):
        return f"{width} x {height}, depth {depth}, colour type {kind}"
    palette = dict(parts)[b"PLTE"]
    if palette[3:12] != bytes([0, 0, 255, 255, 255, 0, 255, 0, 0]):
        return f"colours 1..3 are {palette[3:12].hex()}"
    rows = unfilter(zlib.decompress(b"".join(d for k, d in parts if k == b"IDAT")), width, height)
    for y in range(height):
        for x in range(width):
            if rows[y][x] != game_colour(x, y):
                return f"pixel ({x}, {y}) is colour {rows[y][x]}, want {game_colour(x, y)}"
    return "ok"


def read_xwd(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    if bits_per_pixel != 32:
        raise SystemExit(f"{bits_per_pixel} bits a pixel, want 32")
    at = header_size + 12 * ncolors
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [shift(m) for m in masks]

    def pixel(x, y):
        value = struct.unpack_from(order + "I", data, at + y * bytes_per_line + 4 * x)[0]
        return tuple((value & m) >> s for m, s in zip(masks, shifts))

    return width, height, pixel


def looks(rgb):
    r, g, b = rgb
    if r > 160 and g > 160 and b < 96:
        return YELLOW
    if r > 160 and g < 96 and b < 96:
        return RED
    if r < 96 and g < 96 and b > 160:
        return BLUE
    if r < 24 and g < 24 and b < 24:
        return 0
    return -1


def check_window(path):
    width, height, pixel = read_xwd(path)
    if width * 3 <= height * 4:
        w, h = width, (width * 3 + 2) // 4
    else:
        w, h = (height * 4 + 1) // 3, height
    x0, y0 = (width - w) // 2, (height - h) // 2
    where = f"in a {width} x {height} window, picture {w} x {h} at ({x0}, {y0})"

    def at(gx, gy):
        # the screen pixel at the centre of game pixel (gx, gy)
        return x0 + int((gx + 0.5) * w / 320), y0 + int((gy + 0.5) * h / 200)

    probes = [((0, 0), YELLOW), ((319, 0), YELLOW), ((0, 199), YELLOW), ((319, 199), YELLOW),
              ((160, 0), YELLOW), ((0, 100), YELLOW), ((319, 100), YELLOW), ((160, 199), YELLOW),
              ((21, 21), RED), ((138, 78), RED), ((80, 50), RED),
              ((2, 2), BLUE), ((317, 197), BLUE), ((200, 150), BLUE), ((142, 82), BLUE)]
    for (gx, gy), want in probes:
        sx, sy = at(gx, gy)
        got = pixel(sx, sy)
        if looks(got) != want:
            return f"game pixel ({gx}, {gy}) shows {got} at ({sx}, {sy}) {where}"
    for sx, sy in [(x0 - 1, y0 + h // 2), (x0 + w, y0 + h // 2), (x0 + w // 2, y0 - 1), (x0 + w // 2, y0 + h)]:
        if 0 <= sx < width and 0 <= sy < height and looks(pixel(sx, sy)) != 0:
            return f"({sx}, {sy}) beside the picture is {pixel(sx, sy)}, want black, {where}"
    return f"ok {width}x{height}"


if __name__ == "__main__":
    what, path = sys.argv[1], sys.argv[2]
    print(check_png(path) if what == "png" else check_window(path))
