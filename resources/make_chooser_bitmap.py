#!/usr/bin/python3
"""Draws the chooser's format icons: bitmap 102, a 64 x 16 strip of four 16 x 16 cells
in the 16 standard VGA colours, magenta standing for transparent.

  cell 0  TrueType        two overlapping capital T, grey behind, navy in front
  cell 1  Type 1          a grey capital T beside a maroon digit 1
  cell 2  OpenType        a capital O, navy on the left half, teal on the right
  cell 3  installed mark  a black check mark with a white edge over the lower two
                          thirds of the cell; the rest transparent (drawn over a format icon)

  make_chooser_bitmap.py [OUTPUT.bmp]   (default: chooser_icons.bmp beside this script)

The output is a plain 4-bit BMP file; the same input always gives the same bytes.
"""
import pathlib
import struct
import sys

PALETTE = [
    (0x00, 0x00, 0x00),  # 0 black
    (0x80, 0x00, 0x00),  # 1 maroon
    (0x00, 0x80, 0x00),  # 2 green
    (0x80, 0x80, 0x00),  # 3 olive
    (0x00, 0x00, 0x80),  # 4 navy
    (0x80, 0x00, 0x80),  # 5 purple
    (0x00, 0x80, 0x80),  # 6 teal
    (0xC0, 0xC0, 0xC0),  # 7 silver
    (0x80, 0x80, 0x80),  # 8 grey
    (0xFF, 0x00, 0x00),  # 9 red
    (0x00, 0xFF, 0x00),  # 10 lime
    (0xFF, 0xFF, 0x00),  # 11 yellow
    (0x00, 0x00, 0xFF),  # 12 blue
    (0xFF, 0x00, 0xFF),  # 13 magenta: transparent
    (0x00, 0xFF, 0xFF),  # 14 aqua
    (0xFF, 0xFF, 0xFF),  # 15 white
]
BLACK, MAROON, NAVY, TEAL, GREY, MAGENTA, WHITE = 0, 1, 4, 6, 8, 13, 15
CELL = 16
CELLS = 4
WIDTH, HEIGHT = CELL * CELLS, CELL


class Canvas:
    def __init__(self):
        self.pixels = [[MAGENTA] * WIDTH for _ in range(HEIGHT)]

    def put(self, cell, x, y, colour):
        if 0 <= x < CELL and 0 <= y < CELL:
            self.pixels[y][cell * CELL + x] = colour

    def get(self, cell, x, y):
        return self.pixels[y][cell * CELL + x]

    def box(self, cell, x0, y0, x1, y1, colour):
        """Fills the rectangle from (x0, y0) to (x1, y1), both corners included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(cell, x, y, colour)


def letter_t(canvas, cell, left, top, colour, width=9, height=11):
    canvas.box(cell, left, top, left + width - 1, top + 1, colour)  # bar, two rows
    stem = left + (width - 2) // 2
    canvas.box(cell, stem, top + 2, stem + 1, top + height - 1, colour)  # stem, two columns


def draw_truetype(canvas, cell=0):
    letter_t(canvas, cell, 0, 1, GREY)
    letter_t(canvas, cell, 6, 4, NAVY, width=10, height=12)


def draw_type1(canvas, cell=1):
    letter_t(canvas, cell, 0, 2, GREY, width=8, height=12)
    canvas.box(cell, 11, 2, 12, 12, MAROON)  # the digit's stem
    canvas.box(cell, 9, 4, 10, 4, MAROON)    # its flag
    canvas.box(cell, 10, 3, 10, 3, MAROON)
    canvas.box(cell, 9, 13, 14, 13, MAROON)  # its foot


def draw_opentype(canvas, cell=2):
    cx, cy = 7.5, 7.5
    for y in range(CELL):
        for x in range(CELL):
            # An upright ellipse ring, 2 pixels thick.
            d = ((x - cx) / 6.6) ** 2 + ((y - cy) / 7.4) ** 2
            inner = ((x - cx) / 4.3) ** 2 + ((y - cy) / 5.1) ** 2
            if d <= 1.0 and inner > 1.0:
                canvas.put(cell, x, y, NAVY if x < 8 else TEAL)


def draw_check(canvas, cell=3):
    # The mark's two strokes, two pixels wide, within rows 6..15 (the lower two thirds).
    stroke = [(2, 10), (3, 11), (4, 12), (5, 13), (6, 12), (7, 11), (8, 10), (9, 9), (10, 8), (11, 7), (12, 6)]
    ink = set()
    for x, y in stroke:
        ink.update({(x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1)})
    for x, y in ink:
        canvas.put(cell, x, y, BLACK)
    for x, y in ink:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                nx, ny = x + dx, y + dy
                if (nx, ny) not in ink and 0 <= nx < CELL and 5 <= ny < CELL:
                    canvas.put(cell, nx, ny, WHITE)


def bmp_bytes(canvas):
    row_bytes = WIDTH // 2  # 4 bits a pixel; 32 bytes, already a multiple of 4
    rows = b""
    for y in reversed(range(HEIGHT)):  # bottom-up
        line = canvas.pixels[y]
        rows += bytes((line[x] << 4) | line[x + 1] for x in range(0, WIDTH, 2))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 4, 0, row_bytes * HEIGHT, 3780, 3780, 16, 16)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    return header + info + palette + rows


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).with_name("chooser_icons.bmp")
    canvas = Canvas()
    draw_truetype(canvas)
    draw_type1(canvas)
    draw_opentype(canvas)
    draw_check(canvas)
    out.write_bytes(bmp_bytes(canvas))


if __name__ == "__main__":
    main()
