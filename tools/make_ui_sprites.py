#!/usr/bin/env python3
"""Draws the dialogs' UI sprites (white shapes, tinted by the images that use them) as
antialiased RGBA PNGs with .sprite.json side files (pixels per unit, nine-slice borders).
The cards and buttons are small nine-slice sprites (corners and a few pixels of uniform
middle) that the images draw Sliced at the size they are shown.

Run once; the output is committed:
    tools/make_ui_sprites.py assets/sprites/ui

Sprites are drawn at twice the canvas resolution (pixelsPerUnit 200 against the canvas
scaler's 100), so corners stay smooth on dense screens.
"""
import math
import os
import sys

from sprite_files import nine_slice, save_sprite

SUPERSAMPLE = 4  # samples per pixel along each axis
PIXELS_PER_UNIT = 200


def render(width, height, coverage_at, alpha_at=None, solid_at=None):
    """coverage_at(x, y) -> 0 or 1 for a sample point; alpha_at(x, y) -> alpha factor;
    solid_at(px, py) -> True when a whole pixel is known to be inside (no supersampling)."""
    rows = []
    n = SUPERSAMPLE
    for py in range(height):
        row = []
        for px in range(width):
            if solid_at is not None and solid_at(px, py):
                total = float(n * n)
            else:
                total = 0.0
                for sy in range(n):
                    for sx in range(n):
                        x = px + (sx + 0.5) / n
                        y = py + (sy + 0.5) / n
                        c = coverage_at(x, y)
                        if c > 0 and alpha_at is not None:
                            c *= alpha_at(x, y)
                        total += c
            a = round(255 * total / (n * n))
            row += [255, 255, 255, a]
        rows.append(row)
    return rows


def rounded_rect(width, height, radius):
    def inside(x, y):
        cx = min(max(x, radius), width - radius)
        cy = min(max(y, radius), height - radius)
        return 1.0 if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius else 0.0

    def solid(px, py):
        # Pixels clear of the corner squares are fully inside.
        return (radius <= px < width - radius) or (radius <= py < height - radius)

    return inside, solid


def save_rounded(out_dir, name, width_units, height_units, radius_units):
    """A rounded rectangle shown `width_units` x `height_units`: a nine-slice sprite of its
    corners and a few pixels of uniform middle, which the images draw Sliced at that size."""
    r = radius_units * 2
    w, h, border = nine_slice(width_units * 2, height_units * 2, r)
    inside, solid = rounded_rect(w, h, r)
    save(out_dir, name, w, h, render(w, h, inside, solid_at=solid), border)


def spinner(size, thickness):
    """A ring whose alpha fades along three quarters of a turn, with a round head at the top:
    turning it towards negative z (clockwise) makes the head lead."""
    r_out = size / 2 - 1
    r_mid = r_out - thickness / 2
    c = size / 2
    head = (c, c - r_mid)  # image y runs down: the head sits at 12 o'clock

    def angle_from_head(x, y):
        # Counter-clockwise angle (on screen) from 12 o'clock, 0..1 of a turn.
        a = math.atan2(-(y - c), x - c)  # screen-up angle
        turn = (a - math.pi / 2) / (2 * math.pi)
        return turn % 1.0

    def inside(x, y):
        d = math.hypot(x - c, y - c)
        if abs(d - r_mid) <= thickness / 2:
            return 1.0
        if math.hypot(x - head[0], y - head[1]) <= thickness / 2:
            return 1.0
        return 0.0

    def alpha(x, y):
        if math.hypot(x - head[0], y - head[1]) <= thickness / 2:
            return 1.0
        t = angle_from_head(x, y)
        return max(0.0, 1.0 - t / 0.8)

    return inside, alpha


def save(out_dir, name, width, height, rows, border=None):
    save_sprite(out_dir, name, width, height, rows, PIXELS_PER_UNIT, border)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "assets/sprites/ui"
    os.makedirs(out_dir, exist_ok=True)
    # Sizes in canvas units of the 720 x 1280 design; cards have 28-unit corners, buttons 22.
    save_rounded(out_dir, "popup_card", 600, 640, 28)
    save_rounded(out_dir, "quit_card", 600, 400, 28)
    save_rounded(out_dir, "button_wide", 520, 88, 22)
    save_rounded(out_dir, "button_half", 252, 88, 22)
    save_rounded(out_dir, "button_link", 520, 72, 20)
    inside, alpha = spinner(160, 18)
    save(out_dir, "spinner", 160, 160, render(160, 160, inside, alpha))


if __name__ == "__main__":
    main()
