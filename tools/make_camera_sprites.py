#!/usr/bin/env python3
"""Draws the camera screen's sprites (buttons and icons) as antialiased RGBA PNGs.

Run once; the output is committed:
    tools/make_camera_sprites.py assets/sprites/camera

Plates (round and pill shapes) are white and tinted by the images that use them; the pills,
the tray and the notice are nine-slice sprites drawn Sliced (as the home screen's); icons are
white, except the two brush faces, which carry their own colours and an outline so that
either shows over a light or a dark picture. Drawn at the size they are shown (canvas units)
at 200 pixels per unit, like the home screen's sprites.
"""
import math
import os
import sys

from make_home_sprites import circle, save, save_rounded

WHITE = (255, 255, 255, 255)


def ring(cx, cy, r_outer, r_inner):
    return lambda x, y: r_inner * r_inner < (x - cx) ** 2 + (y - cy) ** 2 <= r_outer * r_outer


def segment(ax, ay, bx, by, half_width):
    """A stroke with round ends from (ax, ay) to (bx, by)."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= half_width * half_width

    return inside


def polygon(points):
    """Even-odd fill of a closed polygon."""
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            x1, y1 = points[i]
            x2, y2 = points[(i + 1) % n]
            if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
                hit = not hit
        return hit

    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def chevron(size):
    s = size
    w = s * 0.085
    return union(segment(s * 0.60, s * 0.22, s * 0.34, s * 0.50, w),
                 segment(s * 0.34, s * 0.50, s * 0.60, s * 0.78, w))


def mountain(size):
    s = size
    body = polygon([(s * 0.04, s * 0.86), (s * 0.40, s * 0.20), (s * 0.56, s * 0.44),
                    (s * 0.66, s * 0.32), (s * 0.96, s * 0.86)])
    # The snow line cut out of the main peak shows as a gap that reads as a cap.
    snow_gap = polygon([(s * 0.22, s * 0.53), (s * 0.31, s * 0.47), (s * 0.40, s * 0.55),
                        (s * 0.49, s * 0.47), (s * 0.55, s * 0.52), (s * 0.55, s * 0.58),
                        (s * 0.49, s * 0.53), (s * 0.40, s * 0.61), (s * 0.31, s * 0.53),
                        (s * 0.20, s * 0.59)])
    return minus(body, snow_gap)


def share(size):
    s = size
    w = s * 0.075
    arrow = union(segment(s * 0.50, s * 0.14, s * 0.50, s * 0.60, w),
                  segment(s * 0.50, s * 0.14, s * 0.32, s * 0.32, w),
                  segment(s * 0.50, s * 0.14, s * 0.68, s * 0.32, w))
    tray = union(segment(s * 0.20, s * 0.50, s * 0.20, s * 0.84, w),
                 segment(s * 0.20, s * 0.84, s * 0.80, s * 0.84, w),
                 segment(s * 0.80, s * 0.84, s * 0.80, s * 0.50, w))
    return union(arrow, tray)


def retake(size):
    """An open circular arrow."""
    s = size
    c, r, w = s / 2, s * 0.30, s * 0.075

    def arc(x, y):
        d = math.hypot(x - c, y - c)
        if abs(d - r) > w:
            return False
        angle = math.degrees(math.atan2(y - c, x - c)) % 360
        return not (280 < angle < 340)

    tip = polygon([(c + r * 0.55, s * 0.06), (c + r * 1.22, c - r * 0.62), (c + r * 0.30, c - r * 0.40)])
    return union(arc, tip)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "assets/sprites/camera"
    os.makedirs(out_dir, exist_ok=True)
    px = 2  # pixels per canvas unit

    # Plates, tinted by their images.
    save(out_dir, "round_plate", 96 * px, 96 * px, [(circle(96, 96, 96), WHITE)])
    save(out_dir, "brush_plate", 112 * px, 112 * px, [(circle(112, 112, 112), WHITE)])
    for name, w, h in (("pill_km", 236, 84), ("pill_action", 260, 96), ("pill_hint", 400, 64),
                       ("tray", 296, 168), ("notice", 600, 120)):
        radius = min(h / 2, 40)
        save_rounded(out_dir, name, w * px, h * px, radius * px, WHITE)

    # The shutter: a ring with a disc inside, drawn in white with a faint dark edge so it
    # also shows against snow and sky.
    s = 150 * px
    c = s / 2
    save(out_dir, "shutter", s, s, [
        (circle(c, c, c), (0, 0, 0, 60)),
        (ring(c, c, c - 4, c - 22), WHITE),
        (circle(c, c, c - 34), WHITE),
    ])

    # Icons, white.
    for name, shape, size in (("icon_back", chevron, 48), ("icon_mountain", mountain, 44),
                              ("icon_share", share, 44), ("icon_retake", retake, 44)):
        n = size * px
        save(out_dir, name, n, n, [(shape(n), WHITE)])

    # Brush faces: what each brush paints, ringed in the opposite shade.
    n = 60 * px
    c = n / 2
    save(out_dir, "brush_light", n, n, [(circle(c, c, c), (40, 44, 52, 255)),
                                        (circle(c, c, c - 6), WHITE)])
    save(out_dir, "brush_dark", n, n, [(circle(c, c, c), WHITE),
                                       (circle(c, c, c - 6), (12, 12, 14, 255))])


if __name__ == "__main__":
    main()
