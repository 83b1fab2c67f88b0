"""Hand lettering for the artwork, painted from the Vorlen Scribble skeletons."""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "font"))
import strokes as FS  # noqa: E402
from hand import hand  # noqa: E402

import paint as P  # noqa: E402

GAP = 95  # letter gap in font units (beyond the ink)


def word_strokes(text, seed=0):
    """Lay a word out in font units; returns strokes and total width."""
    out, x = [], 0.0
    for i, ch in enumerate(text):
        sk = hand(FS.skeleton(ch), 7000 + seed * 31 + i * 17, amp=14.0, slant=0.10)
        if not sk:
            x += 300
            continue
        x0 = min(px for s in sk for px, _ in s)
        x1 = max(px for s in sk for px, _ in s)
        out += [[(px - x0 + x, py) for px, py in s] for s in sk]
        x += (x1 - x0) + GAP
    return out, x - GAP


def paint_word(w, h, text, origin, cap_px, slope, rng, color, strength=1.0):
    """Paint `text` with baseline starting at origin, tilted by slope.

    cap_px is the capital height in pixels.  Returns an RGBA float layer.
    """
    sc = cap_px / FS.CH
    ang = math.atan(slope)
    ca, sa = math.cos(ang), math.sin(ang)
    strokes, _ = word_strokes(text)

    def tr(p):
        x, y = p[0] * sc, -p[1] * sc
        return (origin[0] + x * ca - y * sa, origin[1] + x * sa + y * ca)

    def draw(ctx):
        for s in strokes:
            pts = P.resample([tr(p) for p in s], 1.5)
            if len(pts) < 2:
                pts = [tr(s[0]), tr(s[-1])]
            # brush body (a soft, slightly dry stroke) then a sharper pencil pass on top
            P.ink(ctx, pts, rng, color, 88 * sc, 0.93 * strength, taper=True, dry=0.07 * strength)
    return P.layer_of(w, h, draw)
