#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the launch screen's splash strip (678 x 50, transparent): a row of
level bars shaped like the envelope of a mastered track, mirrored about the
middle line and shaded from the blue accent to the limiter green. Run it
after changing the design; it rewrites splash.png beside this script."""
import math, os, struct, zlib

WIDTH, HEIGHT = 678, 50
BAR, GAP = 4, 2
LEFT = (0x24, 0x76, 0xE2)   # blue accent
RIGHT = (0x00, 0xA8, 0x92)  # limiter green

def envelope(x):
    # A quiet intro, a build, a loud body held under a ceiling, and a fade.
    t = x / WIDTH
    swell = 0.25 + 0.75 * min(1.0, t / 0.35) ** 1.6
    fade = 1.0 if t < 0.82 else max(0.15, 1.0 - (t - 0.82) / 0.2)
    ripple = 0.82 + 0.18 * math.sin(x * 0.37) * math.sin(x * 0.053 + 1.0)
    return min(0.92, swell * fade * ripple)

pixels = [[(0, 0, 0, 0)] * WIDTH for _ in range(HEIGHT)]
middle = HEIGHT / 2
for bar in range(WIDTH // (BAR + GAP)):
    x0 = bar * (BAR + GAP) + GAP // 2
    half = max(1.0, envelope(x0) * middle)
    t = x0 / WIDTH
    colour = tuple(round(a + (b - a) * t) for a, b in zip(LEFT, RIGHT))
    for y in range(HEIGHT):
        distance = abs(y + 0.5 - middle)
        if distance <= half:
            # Bars fade a little towards their tips.
            alpha = round(255 * (1.0 - 0.45 * distance / middle))
            for x in range(x0, x0 + BAR):
                pixels[y][x] = colour + (alpha,)
# The ceiling line the limiter holds.
for x in range(WIDTH):
    for y in (1, HEIGHT - 2):
        if x % 6 < 3:
            pixels[y][x] = (0x80, 0x80, 0x80, 160)

raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in pixels)

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

png = (b"\x89PNG\r\n\x1a\n"
       + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(raw, 9))
       + chunk(b"IEND", b""))
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "splash.png"), "wb") as f:
    f.write(png)
