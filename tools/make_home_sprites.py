#!/usr/bin/env python3
"""Draws the home screen's sprites as antialiased RGBA PNGs with .sprite.json side files.

Run once; the output is committed:
    tools/make_home_sprites.py assets/sprites/home

White rounded shapes are tinted by the images that use them. Their middle rows and columns
are uniform, so each is a small nine-slice sprite (its corners plus a few pixels of middle)
that the images draw Sliced at the size they are shown; the dot, the switch faces and the
slider knob are drawn whole at their shown size, and the last two carry their own colours.
Drawn at pixelsPerUnit 200 against the canvas scaler's 100, so edges stay smooth on dense
screens (and a border of n pixels is shown n / 2 canvas units wide).
"""
import os
import sys

from sprite_files import nine_slice, save_sprite

SUPERSAMPLE = 4
PIXELS_PER_UNIT = 200
ACCENT = (47, 107, 235)
TRACK_OFF = (206, 212, 223)


def rounded(width, height, radius, inset=0.0):
    """Coverage of a rounded rectangle inset by `inset` pixels, at a sample point."""
    w, h, r = width - 2 * inset, height - 2 * inset, radius - inset

    def inside(x, y):
        x, y = x - inset, y - inset
        if x < 0 or y < 0 or x > w or y > h:
            return False
        cx = min(max(x, r), w - r)
        cy = min(max(y, r), h - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def paint(width, height, layers):
    """layers: list of (coverage function, (r, g, b, a)) drawn bottom to top with 'over'."""
    n = SUPERSAMPLE
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(n):
                for sx in range(n):
                    x, y = px + (sx + 0.5) / n, py + (sy + 0.5) / n
                    pr = pg = pb = pa = 0.0
                    for inside, (r, g, b, a) in layers:
                        if inside(x, y):
                            a1 = a / 255.0
                            pr = r * a1 + pr * (1 - a1)
                            pg = g * a1 + pg * (1 - a1)
                            pb = b * a1 + pb * (1 - a1)
                            pa = a1 + pa * (1 - a1)
                    acc[0] += pr
                    acc[1] += pg
                    acc[2] += pb
                    acc[3] += pa
            s = float(n * n)
            a = acc[3] / s
            if a > 0:
                row += [round(acc[0] / s / a), round(acc[1] / s / a), round(acc[2] / s / a), round(255 * a)]
            else:
                row += [255, 255, 255, 0]
        rows.append(row)
    return rows


def save(out_dir, name, width, height, layers, border=None):
    save_sprite(out_dir, name, width, height, paint(width, height, layers), PIXELS_PER_UNIT, border)


def save_rounded(out_dir, name, width, height, radius, colour):
    """A rounded rectangle shown `width` x `height` pixels: a nine-slice sprite of its
    corners and a few pixels of middle, or the whole shape when it cannot get smaller."""
    sliced = nine_slice(width, height, radius)
    if sliced is None:
        return save(out_dir, name, width, height, [(rounded(width, height, radius), colour)])
    w, h, border = sliced
    save(out_dir, name, w, h, [(rounded(w, h, radius), colour)], border)


# name, width, height, corner radius: canvas units of the element that shows the shape.
SHAPES = [
    ("card_distance", 656, 256, 24),
    ("card_settings", 656, 288, 24),
    ("card_app", 320, 84, 20),
    ("card_licence", 640, 780, 28),
    ("pill_track_distance", 600, 72, 36),
    ("pill_segment_distance", 291, 60, 30),
    ("pill_track_language", 344, 68, 34),
    ("pill_segment_language", 163, 56, 28),
    ("pill_start", 656, 96, 48),
    ("pill_licence", 176, 60, 30),
    ("pill_close", 560, 88, 44),
    ("pill_slider", 600, 12, 6),
]


def switch(on):
    w, h = 208, 120
    r = h / 2
    knob_r = r - 10
    knob_x = w - r if on else r
    track = ACCENT if on else TRACK_OFF
    return w, h, [
        (rounded(w, h, r), track + (255,)),
        (circle(knob_x, r + 3, knob_r + 1), (20, 30, 50, 40)),  # soft drop shadow
        (circle(knob_x, r, knob_r), (255, 255, 255, 255)),
    ]


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "assets/sprites/home"
    os.makedirs(out_dir, exist_ok=True)
    white = (255, 255, 255, 255)
    for name, w, h, r in SHAPES:
        save_rounded(out_dir, name, w * 2, h * 2, r * 2, white)
    save(out_dir, "dot", 104, 104, [(rounded(104, 104, 52), white)])
    save(out_dir, "knob", 112, 112, [
        (circle(56, 58, 52), (20, 30, 50, 45)),
        (circle(56, 56, 50), ACCENT + (255,)),
        (circle(56, 56, 40), white),
    ])
    for on in (False, True):
        w, h, layers = switch(on)
        save(out_dir, "switch_on" if on else "switch_off", w, h, layers)


if __name__ == "__main__":
    main()
