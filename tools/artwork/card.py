"""The cream paper card: its torn outline, the paper, the pencil marks on it, the tape
holding it and the black slip under the sixth control.
"""
import math

import numpy as np

import paint as P
from layout import CORAL, CREAM, H, INK, KNOB_C, KNOB_R, TEAL_D, W, tilt_y


def card_outline(rng):
    # tilted rectangle, corners a little uneven, edges torn
    tl, tr = (118, tilt_y(118, 262, 118) + 6), (776, tilt_y(776, 262, 118) - 4)
    br, bl = (792, tilt_y(792, 1000, 118)), (104, 1012)
    pts = []
    for a, b in ((tl, tr), (tr, br), (br, bl), (bl, tl)):
        for t in np.linspace(0, 1, 40, endpoint=False):
            pts.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
    return P.torn(pts, rng, amp=2.2, fine=1.0)


def tape(img, rng):
    """Two strips of masking tape holding the card."""
    for (cx, cy, ang, ln) in ((138, 262, -0.78, 150), (760, 205, 0.62, 150), (112, 985, 0.72, 140)):
        c, s_ = math.cos(ang), math.sin(ang)
        hw = 22
        pts = []
        for t in np.linspace(-ln / 2, ln / 2, 20):
            pts.append((cx + c * t - s_ * hw, cy + s_ * t + c * hw))
        for u in np.linspace(hw, -hw, 10):
            pts.append((cx + c * ln / 2 - s_ * u + rng.normal(0, 2.0), cy + s_ * ln / 2 + c * u + rng.normal(0, 2.0)))
        for t in np.linspace(ln / 2, -ln / 2, 20):
            pts.append((cx + c * t + s_ * hw, cy + s_ * t - c * hw))
        for u in np.linspace(-hw, hw, 10):
            pts.append((cx - c * ln / 2 - s_ * u + rng.normal(0, 2.0), cy - s_ * ln / 2 + c * u + rng.normal(0, 2.0)))
        pts = P.wobble(pts, 0.6, rng, True, 2, 2)
        m = P.mask_of(W, H, lambda cc: (P.poly_path(cc, pts), cc.fill()))
        P.multiply(img, (0.75, 0.75, 0.72), np.roll(P.blur(m, 3), 3, 0) * 0.5)
        P.wash(img, m, (0.93, 0.86, 0.67), rng, opacity=0.78, edge=0.25, gran=0.06, warp=0.8, cell=5)

        def crinkle(ctx):
            for k in range(7):
                t = rng.uniform(-ln / 2 + 10, ln / 2 - 10)
                x, y = cx + c * t, cy + s_ * t
                ctx.set_source_rgba(0.6, 0.55, 0.42, 0.25)
                ctx.set_line_width(1.0)
                ctx.move_to(x - s_ * hw * 0.8, y + c * hw * 0.8)
                ctx.line_to(x + s_ * hw * 0.8 + rng.normal(0, 2), y - c * hw * 0.8 + rng.normal(0, 2))
                ctx.stroke()
        cl = P.layer_of(W, H, crinkle)
        cl[..., 3] *= m
        P.over_layer(img, cl)
def sixth_control_backing(img, rng):
    """A slip of the lower panel's black paper pasted on the hills under the sixth control's
    value and its tilted caption, so that the white letters read at a glance. The editor puts
    the value box at 605..703 x 356..380 and leans the caption -0.31 rad about (694, 374)
    (window pixels); the slip runs a few pixels beyond both."""
    k = 1536.0 / 750.0

    def rect(x0, y0, x1, y1, angle=0.0, pivot=(0.0, 0.0)):
        c, s_ = math.cos(angle), math.sin(angle)
        pts = []
        corners = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
        for a, b in zip(corners, corners[1:] + corners[:1]):
            for t in np.linspace(0, 1, 30, endpoint=False):
                x, y = a[0] + (b[0] - a[0]) * t - pivot[0], a[1] + (b[1] - a[1]) * t - pivot[1]
                pts.append(((pivot[0] + x * c - y * s_) * k, (pivot[1] + x * s_ + y * c) * k))
        return P.torn(pts, rng, amp=2.0, fine=1.1, step=2.0)

    value = rect(598, 352, 710, 385)
    caption = rect(637, 359, 760, 389, -0.31, (694, 374))
    m = np.maximum(P.mask_of(W, H, lambda c: (P.poly_path(c, value), c.fill())),
                   P.mask_of(W, H, lambda c: (P.poly_path(c, caption), c.fill())))
    P.multiply(img, (0.55, 0.62, 0.62), np.clip(np.roll(np.roll(P.blur(m, 5), 4, 0), 3, 1) - m, 0, 1) * 0.8)
    tex = P.fbm(H, W, rng, (60, 20, 6, 2), (0.3, 0.3, 0.25, 0.15))
    paper = np.array((0.085, 0.092, 0.095), np.float32)[None, None] * (1 + 0.12 * tex[..., None])
    P.over(img, paper, m * 0.9)
    edge = np.clip(m - P.blur(m, 1.2) ** 3, 0, 1)
    P.over(img, (0.70, 0.70, 0.66), edge * 0.5)


def card(img, rng, outline):
    m = P.mask_of(W, H, lambda c: (P.poly_path(c, outline), c.fill()))
    # shadow
    sh = np.roll(np.roll(P.blur(m, 10), 9, 0), 7, 1)
    P.multiply(img, (0.35, 0.42, 0.42), sh * 0.8)
    tex = P.fbm(H, W, rng, (200, 70, 20, 6, 2), (0.3, 0.25, 0.2, 0.15, 0.1))
    fib = P.fibres(H, W, rng, 5000)
    inner = P.blur(m, 28)
    age = np.clip(1 - (inner - 0.5) * 2, 0, 1) * m    # darker toward the edges
    col = np.array(CREAM, np.float32)[None, None] * (1 + 0.035 * tex[..., None] + 0.03 * fib[..., None])
    col = col * (1 - 0.12 * age[..., None]) + np.array((0.03, 0.0, -0.05)) * age[..., None]
    P.over(img, col, m)
    # light falls from the upper left; a few watercolour blooms soak the paper
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    light = np.clip(((xx - 118) * 0.6 + (yy - 240)) / 900.0, 0, 1)
    P.multiply(img, (0.90, 0.90, 0.93), light * m * 0.6)
    for (bx, by, br, bc, op) in ((700, 300, 100, (0.97, 0.88, 0.70), 0.18),):
        blob = P.wobble(P.ellipse_pts(bx, by, br, br * 0.75, 80, P.TILT), 14, rng, True, 4, 5)
        bm = P.mask_of(W, H, lambda c, b=blob: (P.poly_path(c, b), c.fill())) * m
        P.wash(img, bm, bc, rng, opacity=op, edge=2.6, gran=0.10, warp=8, mode="multiply", cell=30)
    # torn white core along the edge
    core = np.clip(m - P.blur(m, 1.5) * 1.0, 0, 1)
    P.over(img, (1, 1, 0.97), core * 1.5)
    return m


def card_marks(img, rng):
    """Pencil guides, the eyebrow and the lamp rail on the card."""
    def draw(ctx):
        # ruled guide lines along the tilt
        for y0 in (300, 960):
            pts = [(x, tilt_y(x, y0, 118)) for x in np.linspace(150, 760, 30)]
            P.pencil(ctx, pts, rng, (0.45, 0.5, 0.52), 1.0, 0.35, 1, 0.5)
        # eyebrow: a soft brushed arc above the eye
        brow = P.smooth_open([(200, 372), (260, 300), (350, 262), (450, 252), (560, 268), (655, 318)], 10)
        P.ink(ctx, brow, rng, P.mix(INK, TEAL_D, 0.35), 15, 0.88, taper=True, dry=0.25, paper=CREAM)
        P.bristle(ctx, brow, rng, P.mix(INK, TEAL_D, 0.5), 17, 0.35, hairs=12)
        # construction circle round the knob and a few sketchy guides
        cx, cy = KNOB_C
        P.pencil(ctx, P.ellipse_pts(cx, cy, KNOB_R + 32, KNOB_R + 32, 120), rng, (0.45, 0.48, 0.5), 1.0, 0.35, 2,
                 0.8, closed=True)
        for (x0, x1, yb) in ((190, 420, 700), (480, 715, 660)):
            pts = [(x, tilt_y(x, yb, x0)) for x in np.linspace(x0, x1, 20)]
            P.pencil(ctx, pts, rng, (0.45, 0.48, 0.5), 1.0, 0.3, 1, 0.6)
        # lid crease, pencil
        crease = P.smooth_open([(238, 372), (300, 318), (380, 292), (460, 292), (560, 315), (640, 372)], 10)
        P.pencil(ctx, crease, rng, P.mix(INK, CORAL, 0.3), 2.0, 0.55, 2, 0.7)
    P.over_layer(img, P.layer_of(W, H, draw))
