"""Deterministic 'crooked pencil' jitter applied to stroke skeletons."""
import math
import random


def resample_stroke(pts, step):
    out = [pts[0]]
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        d = math.hypot(x1 - x0, y1 - y0)
        n = max(1, int(d / step))
        for k in range(1, n + 1):
            t = k / n
            out.append((x0 + (x1 - x0) * t, y0 + (y1 - y0) * t))
    return out


def hand(strokes, seed, amp=16.0, slant=0.07, step=None):
    """Return jittered copies of the strokes.

    A gentle slant, a small random tilt, a smooth displacement field (so long
    lines bow a little) and loose stroke ends, all seeded by `seed`.
    """
    rnd = random.Random(seed)
    rot = math.radians(rnd.uniform(-2.6, 2.6))
    lift = rnd.uniform(-1, 1) * amp * 0.8        # baseline bounce
    sy = rnd.uniform(0.97, 1.03)
    cr, sr = math.cos(rot), math.sin(rot)
    ph = [rnd.uniform(0, 2 * math.pi) for _ in range(4)]
    fr = [rnd.uniform(0.8, 1.6) for _ in range(4)]
    sx = rnd.uniform(0.97, 1.03)
    out = []
    for s in strokes:
        if not s:
            continue
        p = resample_stroke(s, step) if step else bow(s, rnd, amp)
        e0 = (rnd.uniform(-1, 1) * amp, rnd.uniform(-1, 1) * amp)
        e1 = (rnd.uniform(-1, 1) * amp, rnd.uniform(-1, 1) * amp)
        n = len(p)
        q = []
        for i, (x, y) in enumerate(p):
            t = i / max(1, n - 1)
            dx = amp * 0.8 * math.sin(fr[0] * y / 230.0 + ph[0]) + amp * 0.4 * math.sin(fr[1] * x / 150.0 + ph[1])
            dy = amp * 0.8 * math.sin(fr[2] * x / 230.0 + ph[2]) + amp * 0.4 * math.sin(fr[3] * y / 150.0 + ph[3])
            dx += e0[0] * (1 - t) ** 3 + e1[0] * t ** 3
            dy += e0[1] * (1 - t) ** 3 + e1[1] * t ** 3
            x, y = x * sx + dx, y * sy + dy + lift
            x += y * slant
            q.append((x * cr - y * sr, x * sr + y * cr))
        out.append(q)
    return out


def bow(pts, rnd, amp):
    """Give long straight segments a midpoint pushed sideways (a hand-drawn bow)."""
    out = [pts[0]]
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        d = math.hypot(x1 - x0, y1 - y0)
        if d > 180:
            k = rnd.uniform(-1, 1) * amp * 0.6 * min(1.0, d / 400)
            nx, ny = -(y1 - y0) / d, (x1 - x0) / d
            out.append(((x0 + x1) / 2 + nx * k, (y0 + y1) / 2 + ny * k))
        out.append((x1, y1))
    return out


def is_corner(p0, p1, p2, limit=28.0):
    a = math.atan2(p1[1] - p0[1], p1[0] - p0[0])
    b = math.atan2(p2[1] - p1[1], p2[0] - p1[0])
    d = abs((b - a + math.pi) % (2 * math.pi) - math.pi)
    return math.degrees(d) > limit


def beziers(pts):
    """Split a stroke at its corners and return cubic segments [(p0,c1,c2,p1),...]
    following a Catmull-Rom spline inside each smooth run."""
    pts = [p for i, p in enumerate(pts) if i == 0 or math.hypot(p[0] - pts[i - 1][0], p[1] - pts[i - 1][1]) > 1.0]
    if len(pts) < 2:
        return []
    cut = [0] + [i for i in range(1, len(pts) - 1) if is_corner(pts[i - 1], pts[i], pts[i + 1])] + [len(pts) - 1]
    segs = []
    for a, b in zip(cut, cut[1:]):
        run = pts[a:b + 1]
        n = len(run)
        for i in range(n - 1):
            p0 = run[i - 1] if i > 0 else run[i]
            p1, p2 = run[i], run[i + 1]
            p3 = run[i + 2] if i + 2 < n else run[i + 1]
            c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
            c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
            segs.append((p1, c1, c2, p2))
    return segs
