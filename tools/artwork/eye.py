"""The eye: the lids' shading shared by both pictures, the open eye of the background,
the closed eye of the plate, and the liner's wing.
"""
import math

import numpy as np
from scipy import ndimage

import paint as P
from layout import CORAL, EYE_CONTOUR, EYE_OUTLINE, H, INK, TEAL_D, W, closed_y


# The editor opens the eye by pulling every point of the contour toward the corner line and
# showing the open eye (the background) inside, the closed one (the plate) outside. So every
# point of the eye has an openness at which a lid edge passes it: its lid coordinate, 0 on the
# corner line and 1 on the contour, counted up for the upper lid and down for the lower one.
# Painted in these coordinates the two pictures stay right at every openness: what lies at
# coordinates below the openness shows from the open eye, what lies above from the closed one.
UPPER_LID = EYE_CONTOUR[:15]
LOWER_LID = EYE_CONTOUR[14:][::-1]
LID_INK = P.mix(INK, TEAL_D, 0.15)


def lid_heights(x):
    """Height of the upper and the lower lid above and below the corner line at x (the editor
    joins the contour points with straight lines). Beyond the corners there is no eye."""
    lid = closed_y(x)
    up = np.interp(x, *zip(*UPPER_LID))
    low = np.interp(x, *zip(*LOWER_LID))
    inside = (x >= EYE_CONTOUR[0][0]) & (x <= EYE_CONTOUR[14][0])
    return np.where(inside, np.maximum(lid - up, 0.5), 1e-3), np.where(inside, np.maximum(low - lid, 0.5), 1e-3)


def lid_coords(xx, yy):
    up_h, low_h = lid_heights(xx)
    lid = closed_y(xx)
    return (lid - yy) / up_h, (yy - lid) / low_h


def lid_point(x, s, upper):
    """The image point at lid coordinate s above (upper) or below the corner line at x."""
    up_h, low_h = lid_heights(np.float64(x))
    return x, float(closed_y(x) - s * up_h if upper else closed_y(x) + s * low_h)


# Each eye keeps this far inside the contour, leaving a rim of bare lid that is the same in
# both pictures: the editor's soft clip edge and the scaling of the pictures to the window
# then mix only equal pixels where the plate gives way to the open eye at the last step.
EYE_RIM = 4.0


def eye_mask():
    """Where the two eyes may differ from the bare lids: the contour less its rim, with a soft
    edge one pixel wide."""
    contour = P.mask_of(W, H, lambda c: (P.poly_path(c, EYE_CONTOUR), c.fill()))
    inside = ndimage.distance_transform_edt(contour > 0.5)
    return np.clip(inside - EYE_RIM + 0.5, 0, 1).astype(np.float32)


def smoothstep(e0, e1, v):
    t = np.clip((v - e0) / (e1 - e0), 0, 1)
    return t * t * (3 - 2 * t)


def lid_shading(img, rng):
    """Colour on the lids, shared by both pictures: a dusky shadow on the upper lid, deepest
    along the lashes, and a warm blush on the lower one. Inside the contour it is the closed
    eye's lids, so that at any openness the lids round the opening are darker than the eye
    inside it; beyond the contour it is the open eye's lids, fading out before the crease."""
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    s_up, s_low = lid_coords(xx, yy)
    grain = 1 + 0.16 * P.fbm(H, W, rng, (40, 12, 4), (0.45, 0.35, 0.2))
    upper = np.where(s_up <= 1, 0.82 - 0.34 * s_up, 0.48 * (1 - smoothstep(1.0, 1.45, s_up)))
    upper = np.clip(upper * (s_up >= 0) * grain, 0, 1)
    P.multiply(img, (0.60, 0.44, 0.46), upper)
    lower = np.where(s_low <= 1, 0.42 - 0.14 * s_low, 0.28 * (1 - smoothstep(1.0, 1.25, s_low)))
    lower = np.clip(lower * (s_low >= 0) * grain, 0, 1)
    P.multiply(img, (0.86, 0.70, 0.66), lower)

    # brush marks along the lid, following its curve
    def strokes(ctx):
        for i in range(36):
            s = rng.uniform(0.05, 1.35)
            x0 = rng.uniform(215, 560)
            xs = np.linspace(x0, min(x0 + rng.uniform(60, 160), 640), 12)
            pts = [lid_point(x, s, True) for x in xs]
            P.bristle(ctx, pts, rng, (0.42, 0.28, 0.30) if i % 3 else (0.95, 0.88, 0.84), rng.uniform(8, 16), 0.10, hairs=6)
    lay = P.layer_of(W, H, strokes)
    lay[..., 3] *= np.clip(upper * 2, 0, 1)
    P.over_layer(img, lay)


def upper_liner_path(width):
    """The upper lid's contour moved inward by the rim and half the liner's width at each
    point, so the liner's outer edge follows the contour just inside the rim."""
    pts = P.resample(P.smooth_open(UPPER_LID, 8), 2)
    n = len(pts)
    out = []
    for i, (x, y) in enumerate(pts):
        t = i / (n - 1)
        a, b = pts[max(i - 1, 0)], pts[min(i + 1, n - 1)]
        tx, ty = b[0] - a[0], b[1] - a[1]
        ln = math.hypot(tx, ty) + 1e-9
        nx, ny = -ty / ln, tx / ln           # points into the eye (down) for a left-to-right lid
        w = width(t)
        out.append((x + nx * (w * 0.5 + EYE_RIM + 1.0), y + ny * (w * 0.5 + EYE_RIM + 1.0), w))
    return out


def eye_open(img, rng):
    """The open eye; only its part inside the eye mask is kept."""
    m = eye_mask()
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    s_up, s_low = lid_coords(xx, yy)
    # eyeball: warm white, shaded toward its rim and under each lid
    inner = P.blur(m, 18)
    tex = P.fbm(H, W, rng, (40, 12, 3), (0.4, 0.35, 0.25))
    white = np.array((0.96, 0.94, 0.89), np.float32)[None, None] * (1 + 0.02 * tex[..., None])
    shade = np.clip(1 - inner * 1.4, 0, 1)
    white = white * (1 - 0.30 * shade[..., None]) + np.array((0.02, -0.02, 0.0)) * shade[..., None]
    P.over(img, white, np.ones((H, W), np.float32))
    P.multiply(img, (0.72, 0.76, 0.84), smoothstep(0.3, 1.0, s_up) * 0.6)
    P.multiply(img, (0.84, 0.82, 0.86), smoothstep(0.35, 1.0, s_low) * 0.45)
    # iris
    icx, icy, ir = 432.0, 424.0, 100.0
    d = np.hypot(xx - icx, yy - icy) / ir
    ang = np.arctan2(yy - icy, xx - icx)
    radial = P.value_noise(1, 720, 8, rng)[0]
    rays = radial[((ang + math.pi) / (2 * math.pi) * 719).astype(int)]
    rays2 = np.sin(ang * 47 + 3 * np.sin(ang * 5)) * 0.5
    iris_m = np.clip((1 - d) * ir / 1.2, 0, 1)
    c_out = np.array((0.05, 0.30, 0.30), np.float32)
    c_mid = np.array((0.24, 0.64, 0.57), np.float32)
    c_in = np.array((0.83, 0.63, 0.28), np.float32)
    t = np.clip(d, 0, 1)[..., None]
    iris = np.where(t > 0.55, c_mid + (c_out - c_mid) * ((np.maximum(t, 0.55) - 0.55) / 0.45) ** 1.5,
                    c_in + (c_mid - c_in) * np.clip((t - 0.36) / 0.19, 0, 1))
    iris = iris * (1 + 0.14 * rays[..., None] + 0.08 * rays2[..., None] * (t > 0.4))
    P.over(img, iris, iris_m)

    def fibres(ctx):
        for i in range(150):
            a = rng.uniform(0, 2 * math.pi)
            r0, r1 = ir * rng.uniform(0.38, 0.5), ir * rng.uniform(0.7, 0.97)
            bend = rng.normal(0, 0.05)
            pts = [(icx + math.cos(a + bend * t) * (r0 + (r1 - r0) * t), icy + math.sin(a + bend * t) * (r0 + (r1 - r0) * t))
                   for t in np.linspace(0, 1, 10)]
            light = i % 3 != 0
            ctx.set_source_rgba(*((0.72, 0.92, 0.82) if light else (0.02, 0.2, 0.2)), rng.uniform(0.12, 0.35))
            ctx.set_line_width(rng.uniform(1.0, 2.6))
            P.poly_path(ctx, pts, False)
            ctx.stroke()
    fl = P.layer_of(W, H, fibres)
    fl[..., 3] *= iris_m
    P.over_layer(img, fl)
    ring = np.clip(1 - np.abs(d - 0.97) / 0.05, 0, 1)
    P.over(img, (0.03, 0.15, 0.16), ring * 0.9)
    # pupil
    pup = np.clip((0.37 - d) * ir / 1.2, 0, 1)
    P.over(img, (0.04, 0.06, 0.08), pup)
    # the upper lid's shadow falls across the top of the iris
    P.multiply(img, (0.55, 0.6, 0.65), smoothstep(0.3, 0.95, s_up) * iris_m * 0.6)
    # highlights
    for hx, hy, rx, ry, a in ((398, 388, 17, 13, 0.95), (468, 458, 7, 5, 0.6)):
        h = np.clip(1 - np.hypot((xx - hx) / rx, (yy - hy) / ry), 0, 1) ** 0.6
        P.over(img, (1, 1, 1), h * a)

    # lids: a bold ink liner along the upper contour, a fine pencil line along the lower one,
    # both inside the rim
    liner = upper_liner_path(lambda t: 2.5 + 6.5 * math.sin(math.pi * min(1.0, t * 1.1)))
    lower = P.resample(P.smooth_open(LOWER_LID, 8), 2)
    lower = [(x, y - EYE_RIM - 1.2) for x, y in lower]

    def lids(ctx):
        P.bristle(ctx, [(x, y) for x, y, _ in liner], rng, LID_INK, 8.5, 0.9, hairs=10, dry=0.0)
        for (x0, y0, w0), (x1, y1, w1) in zip(liner, liner[1:]):
            ctx.set_source_rgba(*LID_INK, 0.92)
            ctx.set_line_width(0.5 * (w0 + w1))
            ctx.move_to(x0, y0)
            ctx.line_to(x1, y1)
            ctx.stroke()
        P.pencil(ctx, lower, rng, P.mix(INK, CORAL, 0.35), 2.2, 0.8, 2, 0.3)
    P.over_layer(img, P.layer_of(W, H, lids))


def lid_shadow(img, rng):
    up = P.smooth_closed(EYE_OUTLINE, 6)
    om = P.mask_of(W, H, lambda c: (P.poly_path(c, up), c.fill()))
    band = P.mask_of(W, H, lambda c: (P.poly_path(c, P.smooth_open(
        [(205, 440), (240, 380), (300, 318), (380, 288), (460, 288), (560, 312), (648, 405)], 8)), c.fill()))
    sh = np.clip(P.blur(band, 14) - om * 1.0, 0, 1) * (1 - om)
    P.multiply(img, (0.90, 0.80, 0.76), sh * 0.55)


def eye_wing(img, rng):
    """Liner flick beyond the outer corner; shared by open and closed eye."""
    def draw(ctx):
        ctx.set_source_rgba(*INK, 0.92)
        ctx.move_to(644, 404)
        ctx.curve_to(662, 398, 680, 388, 700, 372)
        ctx.curve_to(684, 392, 668, 406, 650, 415)
        ctx.close_path()
        ctx.fill()
    P.over_layer(img, P.layer_of(W, H, draw))


# The editor strokes the closed lids as one quadratic curve from corner to corner; the closed
# eye's lash line runs along it, so the stroke lies on the ink as a faint sheen.
CLOSED_LID_CURVE = ((202.0, 452.0), (430.0, 480.0), (651.0, 410.0))


def closed_lid_curve_y(x):
    """The height of the closed-lid curve at x (between the corners)."""
    (x0, y0), (x1, y1), (x2, y2) = CLOSED_LID_CURVE
    t = np.linspace(0, 1, 2001)
    xs = (1 - t) ** 2 * x0 + 2 * t * (1 - t) * x1 + t * t * x2
    ys = (1 - t) ** 2 * y0 + 2 * t * (1 - t) * y1 + t * t * y2
    return np.interp(x, xs, ys)


def eye_closed(img, rng):
    """The closed eye: the lash line along the closed-lid curve and lashes hanging from it,
    short enough that the opening eye has swallowed them by about a third open. Between the
    corner line, where the lids start to part, and the lash line the upper lid's dusk runs
    down to the lashes, so the opening's first slit shows as the lid's rim lifting."""
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    up_h, low_h = lid_heights(xx)
    corner = closed_y(xx)
    curve = closed_lid_curve_y(xx)
    inside = (xx >= EYE_CONTOUR[0][0]) & (xx <= EYE_CONTOUR[14][0])
    # the upper lid's shade carried down over the band between the corner line and the lashes
    # (lid_shading gives the band the lower lid's blush; this factor turns it into the upper
    # lid's dusk as it is just above the corner line)
    # (row for row where lid_shading switches from the upper lid to the lower, so no seam shows)
    band = inside * (yy >= corner) * (1 - smoothstep(curve - 1.0, curve + 2.0, yy))
    P.multiply(img, (0.714, 0.619, 0.650), band)
    # the lid's rim throws a soft shadow just below the lash line
    s_below = (yy - curve) / low_h
    P.multiply(img, (0.80, 0.72, 0.70), inside * (s_below >= 0) * (1 - smoothstep(0.0, 0.22, s_below)) * 0.45)

    def draw(ctx):
        pts = [(x, float(closed_lid_curve_y(x))) for x in np.linspace(202, 651, 90)]
        q = P.resample(pts, 2)
        for i in range(len(q) - 1):
            t = i / (len(q) - 1)
            ctx.set_source_rgba(*LID_INK, 0.94)
            ctx.set_line_width(3.5 + 8.5 * math.sin(math.pi * t) ** 0.7)
            ctx.move_to(*q[i])
            ctx.line_to(*q[i + 1])
            ctx.stroke()
        n = 30
        for i in range(n):
            t = (i + 0.7 + rng.uniform(-0.3, 0.3)) / (n + 0.4)
            x0 = 202 + 449 * t
            # longer in the middle, every other one a little shorter, as lashes grow
            reach = (0.08 + 0.07 * math.sin(math.pi * t) ** 0.8) * (0.8 if i % 2 else 1.0) * rng.uniform(0.9, 1.1)
            lean = (t - 0.5) * 1.6 + rng.uniform(-0.1, 0.1)
            ctx.set_source_rgba(*LID_INK, 0.9)
            prev = None
            for k in range(9):
                u = k / 8
                x = x0 + 22 * math.sin(lean) * u * u
                below = float(lid_heights(np.float64(x))[1]) * reach * math.sin(u * math.pi / 2)
                pt = (x, float(closed_lid_curve_y(x)) + below)
                if prev is not None:
                    ctx.set_line_width(3.0 * (1 - u) ** 0.9 + 0.45)
                    ctx.move_to(*prev)
                    ctx.line_to(*pt)
                    ctx.stroke()
                prev = pt
    P.over_layer(img, P.layer_of(W, H, draw))
