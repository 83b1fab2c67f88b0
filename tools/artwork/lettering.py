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


def paint_word(w, h, text, origin, cap_px, slope, rng, color, strength=1.0, bend=0.0, lowest=0.0):
    """Paint `text` with baseline starting at origin, tilted by slope.

    cap_px is the capital height in pixels.  A bend curves the baseline into a smile whose
    lowest point lies `lowest` pixels along from the origin: at a distance d from there the
    baseline is bend * d * d higher than the straight tilted line.  Returns an RGBA float layer.
    """
    sc = cap_px / FS.CH
    strokes, _ = word_strokes(text)

    def baseline(d):
        rise = bend * ((d - lowest) ** 2 - lowest ** 2)
        y = origin[1] + slope * d - rise
        ang = math.atan(slope - 2 * bend * (d - lowest))
        return origin[0] + d, y, ang

    def tr(p):
        bx, by, ang = baseline(p[0] * sc)
        up = p[1] * sc
        return (bx + up * math.sin(ang), by - up * math.cos(ang))

    def draw(ctx):
        for s in strokes:
            pts = P.resample([tr(p) for p in s], 1.5)
            if len(pts) < 2:
                pts = [tr(s[0]), tr(s[-1])]
            # brush body (a soft, slightly dry stroke) then a sharper pencil pass on top
            P.ink(ctx, pts, rng, color, 88 * sc, 0.93 * strength, taper=True, dry=0.07 * strength)
    return P.layer_of(w, h, draw)
