#!/usr/bin/env python3
"""Draws the program's images: the main window's banner, the four button images, the beta tag
and the two icons. Plain Python (zlib for PNG, struct for ICO), shapes supersampled 4x so edges
are smooth. Run it again after a change; its output is committed beside it:

    python3 scripts/make-resources.py [resources]
"""
import math
import os
import struct
import sys
import zlib

SS = 4  # supersampling factor

# 5x7 letters, one string per row, '#' set.
GLYPHS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}


class Canvas:
    """RGBA float canvas at SS times the final size."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.w, self.h = width, height
        self.W, self.H = width * SS, height * SS
        self.px = [list(fill) for _ in range(self.W * self.H)]

    def blend(self, x, y, color, coverage=1.0):
        if not (0 <= x < self.W and 0 <= y < self.H):
            return
        r, g, b, a = color
        a = a * coverage
        p = self.px[y * self.W + x]
        out_a = a + p[3] * (1 - a)
        if out_a <= 0:
            p[:] = [0, 0, 0, 0]
            return
        for i, c in enumerate((r, g, b)):
            p[i] = (c * a + p[i] * p[3] * (1 - a)) / out_a
        p[3] = out_a

    def fill(self, inside, color_at):
        """Sets every supersample for which inside(x, y) holds (coordinates in final pixels)."""
        for Y in range(self.H):
            y = (Y + 0.5) / SS
            for X in range(self.W):
                x = (X + 0.5) / SS
                if inside(x, y):
                    self.blend(X, Y, color_at(x, y))

    def text(self, s, x0, y0, scale, color, spacing=1):
        cx = x0
        for ch in s:
            glyph = GLYPHS[ch]
            for gy, row in enumerate(glyph):
                for gx, bit in enumerate(row):
                    if bit == "#":
                        x, y = cx + gx * scale, y0 + gy * scale
                        self.fill_rect(x, y, scale, scale, color)
            cx += (5 + spacing) * scale

    def fill_rect(self, x, y, w, h, color):
        for Y in range(int(y * SS), int((y + h) * SS)):
            for X in range(int(x * SS), int((x + w) * SS)):
                self.blend(X, Y, color)

    def pixels(self):
        """Downsampled to the final size, as rows of (r, g, b, a) bytes."""
        rows = []
        for y in range(self.h):
            row = []
            for x in range(self.w):
                acc = [0.0, 0.0, 0.0, 0.0]
                for sy in range(SS):
                    for sx in range(SS):
                        p = self.px[(y * SS + sy) * self.W + x * SS + sx]
                        acc[0] += p[0] * p[3]
                        acc[1] += p[1] * p[3]
                        acc[2] += p[2] * p[3]
                        acc[3] += p[3]
                a = acc[3] / (SS * SS)
                if acc[3] > 0:
                    rgb = [acc[i] / acc[3] for i in range(3)]
                else:
                    rgb = [0, 0, 0]
                row.append(tuple(max(0, min(255, round(v))) for v in rgb) + (max(0, min(255, round(a * 255))),))
            rows.append(row)
        return rows


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def check_mark(cx, cy, size):
    """A check mark as a thick polyline around (cx, cy)."""
    pts = [(cx - 0.30 * size, cy + 0.02 * size), (cx - 0.08 * size, cy + 0.24 * size), (cx + 0.32 * size, cy - 0.22 * size)]
    width = 0.11 * size

    def dist(px, py, a, b):
        (ax, ay), (bx, by) = a, b
        dx, dy = bx - ax, by - ay
        t = max(0, min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - ax - t * dx, py - ay - t * dy)

    return lambda x, y: min(dist(x, y, pts[0], pts[1]), dist(x, y, pts[1], pts[2])) <= width


def png(path, rows):
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def ico(path, images):
    """An icon file of 32-bit DIB images (one per size), with their AND masks."""
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for rows in images:
        h, w = len(rows), len(rows[0])
        header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        xor = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
        stride = ((w + 31) // 32) * 4
        andmask = bytearray()
        for row in reversed(rows):
            bits = bytearray(stride)
            for x, p in enumerate(row):
                if p[3] == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            andmask += bits
        blob = header + xor + bytes(andmask)
        entries.append(struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs))


BLUE = (9, 59, 207, 1.0)       # the label colour of the window
DEEP = (6, 38, 140, 1.0)
SKY = (66, 133, 244, 1.0)
WHITE = (255, 255, 255, 1.0)
ORANGE = (240, 128, 20, 1.0)


def banner():
    c = Canvas(416, 48)
    c.fill(lambda x, y: True, lambda x, y: mix(DEEP, SKY, (x / 416) ** 0.8))
    # Soft light arcs to the right.
    for k, (r, a) in enumerate(((70, 0.10), (110, 0.07), (150, 0.05))):
        c.fill(lambda x, y, r=r: (x - 430) ** 2 + (y - 60) ** 2 <= r * r, lambda x, y, a=a: (255, 255, 255, a))
    # The mark: a white disc with a blue check.
    c.fill(lambda x, y: (x - 30) ** 2 + (y - 24) ** 2 <= 16 ** 2, lambda x, y: WHITE)
    c.fill(check_mark(30, 24, 30), lambda x, y: BLUE)
    c.text("VEL QUIST", 60, 14, 3, WHITE, spacing=1)
    # A thin light line under the banner edge.
    c.fill_rect(0, 47, 416, 1, (255, 255, 255, 0.35))
    return c.pixels()


def button(top, bottom, border, glow=0.0):
    c = Canvas(110, 28)
    outer = rounded_rect(0.5, 0.5, 109.5, 27.5, 6)
    inner = rounded_rect(1.5, 1.5, 108.5, 26.5, 5)
    c.fill(outer, lambda x, y: border)
    c.fill(inner, lambda x, y: mix(top, bottom, y / 28))
    if glow:
        c.fill(rounded_rect(2.5, 2.5, 107.5, 12, 4), lambda x, y: (255, 255, 255, glow))
    return c.pixels()


def beta_tag():
    c = Canvas(37, 14)
    c.fill(rounded_rect(0.5, 0.5, 36.5, 13.5, 3.5), lambda x, y: mix(ORANGE, (220, 90, 10, 1.0), y / 14))
    c.text("BETA", 4.5, 3.5, 1, WHITE, spacing=2)
    return c.pixels()


def icon(size, dot=False):
    c = Canvas(size, size)
    m = size / 2
    c.fill(lambda x, y: (x - m) ** 2 + (y - m) ** 2 <= (m - 0.5) ** 2, lambda x, y: mix(SKY, DEEP, y / size))
    c.fill(check_mark(m, m, size * 0.95), lambda x, y: WHITE)
    if dot:
        r = size * 0.2
        c.fill(lambda x, y: (x - size + r + 0.5) ** 2 + (y - r - 0.5) ** 2 <= r * r, lambda x, y: ORANGE)
    return c.pixels()


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
    skin = os.path.join(root, "skins", "default", "Velquist")
    png(os.path.join(skin, "background.png"), banner())
    png(os.path.join(skin, "cancel-default.png"), button((255, 255, 255, 1), (232, 238, 250, 1), (150, 170, 220, 1), 0.4))
    png(os.path.join(skin, "cancel-hover.png"), button((245, 249, 255, 1), (210, 226, 252, 1), (66, 133, 244, 1), 0.5))
    png(os.path.join(skin, "cancel-click.png"), button((200, 216, 245, 1), (225, 234, 250, 1), (9, 59, 207, 1)))
    png(os.path.join(skin, "cancel-invalid.png"), button((240, 240, 240, 1), (225, 225, 225, 1), (180, 180, 180, 1)))
    png(os.path.join(root, "images", "beta.png"), beta_tag())
    ico(os.path.join(root, "icons", "velquist.ico"), [icon(16), icon(32), icon(48)])
    ico(os.path.join(root, "icons", "velquist-updates.ico"), [icon(16, True), icon(32, True), icon(48, True)])


if __name__ == "__main__":
    main()
