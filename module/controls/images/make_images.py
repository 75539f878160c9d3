#!/usr/bin/env python3
"""Draws the pictures of the bitmap library and the check-box images.

Run it in this folder to write the PNG files; they are kept in the tree, so
the build does not need it. Each picture is a strip of square images, the
second one (when present) the disabled look.
"""
import math
import struct
import zlib

T = (0, 0, 0, 0)


def canvas(w, h):
    return [[T for _ in range(w)] for _ in range(h)]


def px(img, x, y, c):
    if 0 <= y < len(img) and 0 <= x < len(img[0]):
        img[y][x] = c


def rect(img, x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            px(img, x, y, c)


def frame(img, x0, y0, x1, y1, c):
    for x in range(x0, x1 + 1):
        px(img, x, y0, c)
        px(img, x, y1, c)
    for y in range(y0, y1 + 1):
        px(img, x0, y, c)
        px(img, x1, y, c)


def line(img, x0, y0, x1, y1, c, width=1):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(n + 1):
        x = round(x0 + (x1 - x0) * i / n)
        y = round(y0 + (y1 - y0) * i / n)
        for dx in range(width):
            for dy in range(width):
                px(img, x + dx, y + dy, c)


def triangle(img, pts, c):
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    for y in range(min(ys), max(ys) + 1):
        for x in range(min(xs), max(xs) + 1):
            (x1, y1), (x2, y2), (x3, y3) = pts
            d = (y2 - y3) * (x1 - x3) + (x3 - x2) * (y1 - y3)
            a = ((y2 - y3) * (x - x3) + (x3 - x2) * (y - y3)) / d
            b = ((y3 - y1) * (x - x3) + (x1 - x3) * (y - y3)) / d
            if a >= -0.01 and b >= -0.01 and a + b <= 1.01:
                px(img, x, y, c)


def ring(img, cx, cy, r, c, fill=None):
    for y in range(cy - r - 1, cy + r + 2):
        for x in range(cx - r - 1, cx + r + 2):
            d = math.hypot(x - cx, y - cy)
            if fill and d < r - 0.5:
                px(img, x, y, fill)
            if r - 0.9 <= d <= r + 0.5:
                px(img, x, y, c)


def grey(img):
    out = canvas(len(img[0]), len(img))
    for y, row in enumerate(img):
        for x, (r, g, b, a) in enumerate(row):
            if a:
                v = 128 if r + g + b < 384 else 200
                out[y][x] = (v, v, v, 255)
    return out


def strip(*images):
    h = len(images[0])
    return [sum((img[y] for img in images), []) for y in range(h)]


def write_png(name, img):
    h = len(img)
    w = len(img[0])
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in img)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(name, "wb") as f:
        f.write(data)


NAVY = (24, 52, 120, 255)
BLUE = (40, 100, 200, 255)
GREEN = (30, 130, 60, 255)
RED = (200, 30, 30, 255)
DARK = (60, 60, 60, 255)
WHITE = (255, 255, 255, 255)
YELLOW = (250, 230, 140, 255)
BROWN = (130, 80, 30, 255)
PINK = (240, 150, 170, 255)
SKIN = (240, 200, 160, 255)


def lookup():
    img = canvas(16, 16)
    ring(img, 6, 6, 4, NAVY, fill=(210, 230, 250, 255))
    line(img, 9, 9, 13, 13, BROWN, 2)
    return img


def calendar():
    img = canvas(16, 16)
    rect(img, 1, 2, 14, 14, WHITE)
    rect(img, 1, 2, 14, 5, RED)
    frame(img, 1, 2, 14, 14, DARK)
    for y in (8, 11):
        for x in (3, 6, 9, 12):
            rect(img, x, y, x + 1, y + 1, NAVY)
    px(img, 4, 1, DARK)
    px(img, 11, 1, DARK)
    return img


def phrases():
    img = canvas(16, 16)
    rect(img, 2, 1, 13, 14, YELLOW)
    frame(img, 2, 1, 13, 14, BROWN)
    for y in (4, 7, 10):
        line(img, 4, y, 11, y, NAVY)
    line(img, 4, 12, 8, 12, NAVY)
    return img


def eraser():
    img = canvas(16, 16)
    for i in range(6):
        line(img, 3 + i, 12 - i, 8 + i, 12 - i, PINK)
        line(img, 8 + i, 12 - i, 12 + i if 12 + i < 15 else 14, 12 - i, (220, 220, 240, 255))
    line(img, 3, 12, 8, 7, DARK)
    line(img, 3, 12, 9, 12, DARK)
    line(img, 9, 12, 14, 7, DARK)
    line(img, 8, 7, 14, 7, DARK)
    line(img, 2, 14, 13, 14, DARK)
    return img


def cross():
    img = canvas(16, 16)
    line(img, 3, 3, 11, 11, RED, 2)
    line(img, 11, 3, 3, 11, RED, 2)
    return img


def arrow(direction, bar):
    img = canvas(16, 16)
    if direction < 0:
        triangle(img, [(4, 8), (11, 2), (11, 14)], GREEN)
        if bar:
            rect(img, 2, 2, 3, 14, GREEN)
    else:
        triangle(img, [(11, 8), (4, 2), (4, 14)], GREEN)
        if bar:
            rect(img, 12, 2, 13, 14, GREEN)
    return img


def signoff():
    img = canvas(16, 16)
    ring(img, 6, 4, 2, BROWN, fill=SKIN)
    rect(img, 3, 8, 9, 13, BLUE)
    line(img, 9, 10, 11, 12, GREEN, 2)
    line(img, 11, 12, 14, 6, GREEN, 2)
    return img


def states():
    images = []
    for colour in (GREEN, (230, 180, 20, 255), RED):
        img = canvas(16, 16)
        ring(img, 7, 7, 5, DARK, fill=colour)
        images.append(img)
    return strip(*images)


def checkbox(state):
    img = canvas(19, 14)
    rect(img, 3, 0, 15, 12, WHITE if state != "GRAYED" else (200, 200, 200, 255))
    frame(img, 3, 0, 15, 12, (90, 90, 90, 255))
    if state == "CHECKED":
        line(img, 5, 6, 7, 9, (0, 0, 0, 255), 2)
        line(img, 8, 9, 13, 3, (0, 0, 0, 255), 2)
    elif state == "GRAYED":
        rect(img, 6, 3, 12, 9, (128, 128, 128, 255))
    return img


PICTURES = {
    4: strip(eraser(), grey(eraser())),
    8: lookup(),
    9: calendar(),
    11: phrases(),
    20: states(),
    28: arrow(-1, False),
    29: arrow(1, False),
    30: arrow(-1, True),
    31: arrow(1, True),
    39: signoff(),
    47: cross(),
}

if __name__ == "__main__":
    for number, img in PICTURES.items():
        write_png("bmp%d.png" % number, img)
    for state in ("CHECKED", "UNCHECKED", "GRAYED"):
        write_png(state + ".png", checkbox(state))
