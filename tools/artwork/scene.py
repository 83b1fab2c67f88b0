"""The Quorvane scene: a cream paper card with a painted eye, a row of glass
lamps and the macro knob, pasted onto a turquoise landscape with a rainbow.

render() returns (background RGBA, eye/text plate RGB, rainbow highlight RGBA)
as uint8 arrays, all registered on the same 1536 x 1024 grid.
"""
import math

import numpy as np
from scipy import ndimage

import paint as P

W, H = 1536, 1024
S = P.SLOPE

EYE_CONTOUR = [(202, 452), (220, 427), (247, 398), (280, 356), (310, 334), (351, 320), (386, 316),
               (426, 311), (460, 319), (500, 331), (535, 345), (570, 361), (607, 381), (637, 399),
               (651, 410), (631, 425), (610, 448), (579, 470), (548, 492), (512, 512), (475, 521),
               (438, 530), (398, 528), (358, 517), (320, 507), (285, 492), (251, 474), (221, 463),
               (202, 452)]
EYE_OUTLINE = [(427 + 1.04 * (x - 427), 420 + 1.06 * (y - 420)) for x, y in EYE_CONTOUR]
LAMPS = [(242, 672), (283, 665), (324, 660), (366, 652), (534, 631), (576, 624), (617, 619), (661, 612)]
KNOB_C, KNOB_R = (473.0, 803.0), 75.0
MACRO_SWEEP_DEGREES = 144.0            # the pointer turns this far either side of straight up
MACRO_TICKS = 11
CAPTION = (370, 838, 699, 934)        # x0, y0, x1, y1 inclusive
RAINBOW_BOX = (650, 76, 1535, 685)
RB_C = (1235.0, 745.0)               # rainbow centre (before tilt)
RB_R0, RB_R1 = 395.0, 565.0          # inner / outer radius
KEEP_CLEAR = [(1233, 565, 1540, 821), (985, 840, 1505, 942)]

INK = (0.105, 0.14, 0.16)
CREAM = (0.925, 0.885, 0.79)
TURQ = P.hexrgb(0x379F8C)
TEAL_D = (0.07, 0.27, 0.255)
CORAL = (0.86, 0.41, 0.32)
OCHRE = (0.89, 0.67, 0.31)


def closed_y(x):
    return 452 + (x - 202) * (-42.0 / 449.0)


def tilt_y(x, y0, x0=0.0):
    return y0 + (x - x0) * S


# ---------------------------------------------------------------- masks
def outline_mask():
    return P.mask_of(W, H, lambda c: (P.poly_path(c, EYE_OUTLINE), c.fill()))


def caption_mask():
    m = np.zeros((H, W), np.float32)
    x0, y0, x1, y1 = CAPTION
    m[y0:y1 + 1, x0:x1 + 1] = 1
    return m


def plate_region_mask():
    return ((outline_mask() > 0) | (caption_mask() > 0)).astype(np.uint8)


def card_outline(rng):
    # tilted rectangle, corners a little uneven, edges torn
    tl, tr = (118, tilt_y(118, 262, 118) + 6), (776, tilt_y(776, 262, 118) - 4)
    br, bl = (792, tilt_y(792, 1000, 118)), (104, 1012)
    pts = []
    for a, b in ((tl, tr), (tr, br), (br, bl), (bl, tl)):
        for t in np.linspace(0, 1, 40, endpoint=False):
            pts.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
    return P.torn(pts, rng, amp=2.2, fine=1.0)


# ---------------------------------------------------------------- pieces
def sky(rng):
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    top = np.array([0.46, 0.76, 0.69], np.float32)
    mid = np.array(TURQ, np.float32)
    low = np.array([0.13, 0.45, 0.41], np.float32)
    t = np.clip((yy - xx * S * 0.6) / H, 0, 1)[..., None]
    img = np.where(t < 0.55, top + (mid - top) * (t / 0.55), mid + (low - mid) * ((t - 0.55) / 0.45))
    # a soft light behind the rainbow
    d = np.hypot(xx - 1180, yy - 330) / 700
    img = img + (0.07 * np.clip(1 - d, 0, 1) ** 2)[..., None]
    # broad wash strokes along the tilt
    def strokes(ctx):
        for i in range(160):
            y = rng.uniform(-40, H)
            x = rng.uniform(-200, W)
            ln = rng.uniform(250, 700)
            pts = [(x + k * ln / 6, y + k * ln / 6 * S + rng.normal(0, 4)) for k in range(7)]
            pts = P.smooth_open(pts, 6)
            col = P.mix(TURQ, (1, 1, 0.95) if rng.random() < 0.5 else TEAL_D, rng.uniform(0.1, 0.35))
            P.bristle(ctx, pts, rng, col, rng.uniform(30, 90), rng.uniform(0.04, 0.10), hairs=18)
    lay = P.layer_of(W, H, strokes)
    P.over_layer(img, lay)
    for (bx, by, br, col, op) in ((300, 60, 260, (0.75, 0.9, 0.85), 0.18), (1000, 120, 300, (0.8, 0.93, 0.88), 0.16),
                                  (40, 560, 240, (0.1, 0.35, 0.33), 0.22), (1450, 40, 200, (0.1, 0.35, 0.33), 0.2)):
        blob = P.wobble(P.ellipse_pts(bx, by, br, br * 0.6, 80, P.TILT), 22, rng, True, 5, 6)
        bm = P.mask_of(W, H, lambda c, b=blob: (P.poly_path(c, b), c.fill()))
        P.wash(img, bm, col, rng, opacity=op, edge=1.5, gran=0.1, warp=20, cell=40)
    return img


def hills(img, rng):
    ridges = [
        (700, 0.5, (0.16, 0.52, 0.47), 30),
        (810, 0.75, (0.10, 0.38, 0.35), 22),
        (905, 1.0, (0.06, 0.27, 0.26), 16),
    ]
    for base, k, col, amp in ridges:
        xs = np.linspace(-20, W + 20, 60)
        ys = [tilt_y(x, base, 700) + amp * math.sin(x / (180 + 90 * k) + base) +
              rng.normal(0, amp * 0.25) for x in xs]
        pts = P.smooth_open(list(zip(xs, ys)), 8) + [(W + 20, H + 20), (-20, H + 20)]
        pts = P.wobble(pts, 1.2, rng, True, 3, 3)
        m = P.mask_of(W, H, lambda c: (P.poly_path(c, pts), c.fill()))
        shade = P.fbm(H, W, rng, (180, 60, 20), (0.6, 0.3, 0.1))
        colimg = np.array(col, np.float32) * (1 + 0.06 * shade[..., None])
        # light along the ridge
        edge = np.clip(m - P.blur(m, 10), 0, 1)
        mm = P.wash(img, m, colimg, rng, opacity=0.97, edge=0.25, gran=0.15, warp=1.5, cell=10)
        edge = np.clip(mm - P.blur(mm, 10), 0, 1)
        P.over(img, P.mix(col, (0.85, 0.95, 0.85), 0.3), edge * 1.1)
        # dry-brush texture inside the hill
        def tex(ctx):
            ctx.save()
            P.poly_path(ctx, pts)
            ctx.clip()
            for i in range(60):
                x = rng.uniform(-100, W)
                y = tilt_y(x, base + rng.uniform(0, 200), 700)
                ln = rng.uniform(120, 400)
                sp = [(x + j * ln / 4, y + j * ln / 4 * S + rng.normal(0, 3)) for j in range(5)]
                P.bristle(ctx, P.smooth_open(sp, 5), rng, P.mix(col, (0, 0, 0), 0.3) if i % 2 else
                          P.mix(col, (1, 1, 1), 0.2), rng.uniform(14, 40), 0.12, hairs=10)
            ctx.restore()
        P.over_layer(img, P.layer_of(W, H, tex))

        def grass(ctx, base=base, k=k):
            for x in np.arange(700 + rng.uniform(0, 20), W, rng.uniform(14, 22)):
                i = int(np.clip(np.searchsorted(xs, x), 1, len(xs) - 1))
                y = ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / (xs[i] - xs[i - 1]) + rng.uniform(4, 30)
                for j in range(3):
                    ang = -math.pi / 2 + rng.normal(0, 0.3)
                    ln = rng.uniform(5, 11) * (0.6 + k * 0.5)
                    ctx.set_source_rgba(0.75, 0.9, 0.8, 0.18) if j else ctx.set_source_rgba(0.02, 0.15, 0.15, 0.25)
                    ctx.set_line_width(1.2)
                    ctx.move_to(x + j * 3, y)
                    ctx.line_to(x + j * 3 + math.cos(ang) * ln, y + math.sin(ang) * ln)
                    ctx.stroke()
        gl = P.layer_of(W, H, grass)
        gl[..., 3] *= m
        P.over_layer(img, gl)


def sun(img, rng):
    cx, cy, r = 560.0, 128.0, 56.0
    glow = P.mask_of(W, H, lambda c: (c.arc(cx, cy, r * 1.7, 0, 2 * math.pi), c.fill()))
    P.over(img, (1.0, 0.93, 0.7), P.blur(glow, 34) * 0.35)
    disc = P.wobble(P.ellipse_pts(cx, cy, r, r, 120), 1.2, rng)
    m = P.mask_of(W, H, lambda c: (P.poly_path(c, disc), c.fill()))
    yy, xx = np.mgrid[0:H, 0:W]
    hl = np.clip(1 - np.hypot(xx - (cx - 18), yy - (cy - 20)) / (r * 1.3), 0, 1)
    col = np.array(OCHRE, np.float32)[None, None] * (0.92 + 0.2 * hl[..., None])
    P.wash(img, m, col, rng, opacity=0.96, edge=0.5, gran=0.10, warp=1.5, cell=8)

    def swirl(ctx):
        for i in range(40):
            rr = rng.uniform(8, r - 6)
            a0 = rng.uniform(0, 2 * math.pi)
            pts = [(cx + math.cos(t) * rr, cy + math.sin(t) * rr) for t in np.linspace(a0, a0 + rng.uniform(0.6, 1.8), 20)]
            col_ = (1.0, 0.88, 0.55) if i % 3 else (0.85, 0.48, 0.25)
            P.bristle(ctx, pts, rng, col_, rng.uniform(5, 12), 0.22, hairs=5)
    sw = P.layer_of(W, H, swirl)
    sw[..., 3] *= m
    P.over_layer(img, sw)

    def rays(ctx):
        for i in range(12):
            a = i / 12 * 2 * math.pi + rng.normal(0, 0.05) + 0.13
            r0, r1 = r + 12, r + rng.uniform(34, 50)
            wd = rng.uniform(0.07, 0.1)
            tip = (cx + math.cos(a) * r1, cy + math.sin(a) * r1)
            ctx.set_source_rgba(*P.mix(OCHRE, CORAL, 0.35), 0.85)
            ctx.move_to(cx + math.cos(a - wd) * r0, cy + math.sin(a - wd) * r0)
            ctx.curve_to(cx + math.cos(a - wd * 0.5) * (r0 + r1) / 2, cy + math.sin(a - wd * 0.5) * (r0 + r1) / 2,
                         tip[0], tip[1], tip[0], tip[1])
            ctx.curve_to(tip[0], tip[1], cx + math.cos(a + wd * 0.5) * (r0 + r1) / 2,
                         cy + math.sin(a + wd * 0.5) * (r0 + r1) / 2, cx + math.cos(a + wd) * r0, cy + math.sin(a + wd) * r0)
            ctx.close_path()
            ctx.fill()
        P.pencil(ctx, disc, rng, P.mix(OCHRE, INK, 0.45), 1.4, 0.5, 2, 0.5, closed=True)
    P.over_layer(img, P.layer_of(W, H, rays))


def rainbow_bands():
    """Per-band coverage arrays (outer to inner) of the tilted rainbow arc."""
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    c, s = math.cos(-P.TILT), math.sin(-P.TILT)
    dx, dy = xx - RB_C[0], yy - RB_C[1]
    u, v = dx * c - dy * s, dx * s + dy * c
    r = np.hypot(u, v)
    cols = [(0.87, 0.40, 0.34), (0.94, 0.62, 0.36), (0.96, 0.86, 0.56),
            (0.60, 0.80, 0.52), (0.40, 0.66, 0.80), (0.57, 0.48, 0.71)]
    n = len(cols)
    edges = np.linspace(RB_R1, RB_R0, n + 1)
    above = np.clip((-v + 10) / 20, 0, 1)        # only the upper half of the circle
    bands = []
    for i in range(n):
        a = np.clip((edges[i] - r) / 2.0 + 0.5, 0, 1) * np.clip((r - edges[i + 1]) / 2.0 + 0.5, 0, 1)
        bands.append(a * above)
    return bands, cols, r, u, v


def rainbow_warp():
    """The painted wobble of the band edges (shared by the arc and its highlight)."""
    return P.value_noise(H, W, 40, np.random.default_rng(4242)) * 4.0


def rainbow(img, rng):
    bands, cols, r, u, v = rainbow_bands()
    grain = P.fbm(H, W, rng, (60, 20, 6, 2), (0.35, 0.3, 0.2, 0.15))
    # painted wobble of the band edges
    warp = rainbow_warp()
    rr = r + warp
    edges = np.linspace(RB_R1, RB_R0, len(cols) + 1)
    above = np.clip((-v + 10) / 20, 0, 1)
    # fade the feet (towards the horizon) so clouds can take over
    feet = np.clip((-v - 105) / 130, 0, 1)
    total = np.zeros((H, W), np.float32)
    for i, col in enumerate(cols):
        a = np.clip((edges[i] - rr) / 3.0 + 0.5, 0, 1) * np.clip((rr - edges[i + 1]) / 3.0 + 0.5, 0, 1)
        a = a * above * feet
        c = np.array(col, np.float32)[None, None] * (1 + 0.06 * grain[..., None])
        P.wash(img, a, c, rng, opacity=0.82, edge=0.35, gran=0.10, warp=1.5, cell=10)
        total += a
    # brush hairs along the arc
    def hairs(ctx):
        for i in range(90):
            rad = rng.uniform(RB_R0 + 3, RB_R1 - 3)
            a0 = rng.uniform(math.pi * 1.02, math.pi * 1.9)
            a1 = a0 + rng.uniform(0.1, 0.35)
            pts = []
            for t in np.linspace(a0, a1, 30):
                x, y = math.cos(t) * rad, math.sin(t) * rad
                cx, sx = math.cos(P.TILT), math.sin(P.TILT)
                pts.append((RB_C[0] + x * cx - y * sx, RB_C[1] + x * sx + y * cx))
            P.bristle(ctx, pts, rng, (1, 1, 0.95) if i % 3 else (0.2, 0.2, 0.3), rng.uniform(6, 16),
                      0.10, hairs=6)
    lay = P.layer_of(W, H, hairs)
    lay[..., 3] *= np.clip(total, 0, 1)
    P.over_layer(img, lay)
    return np.clip(total, 0, 1)


def clouds(img, rng, centres):
    masks = []
    yy = np.arange(H, dtype=np.float32)[:, None]
    xx = np.arange(W, dtype=np.float32)[None, :]
    for (cx, cy, sc) in centres:
        def puff(ctx, cx=cx, cy=cy, sc=sc):
            for i in range(11):
                f = (i - 5) / 5.0
                x = cx + f * 130 * sc + rng.normal(0, 5)
                y = cy + f * 130 * sc * S - (1 - f * f) * 40 * sc + rng.normal(0, 4)
                rr = sc * (24 + 30 * (1 - f * f)) * rng.uniform(0.85, 1.15)
                P.poly_path(ctx, P.wobble(P.ellipse_pts(x, y, rr, rr * 0.8, 60), 1.0, rng))
                ctx.fill()
        m = P.mask_of(W, H, puff)
        base = cy + (xx - cx) * S + 14 * sc
        m = m * np.clip((base - yy) / 6, 0, 1)
        shade = np.clip((yy - (cy - 70 * sc)) / (90 * sc), 0, 1)
        col = np.array((0.98, 0.96, 0.90), np.float32)[None, None] * (1 - 0.10 * shade[..., None])
        col = col + np.array((-0.10, -0.03, 0.0), np.float32) * shade[..., None] ** 2
        mm = P.wash(img, m, col, rng, opacity=0.95, edge=0.22, gran=0.04, warp=2.0, cell=8)

        def brush(ctx, cx=cx, cy=cy, sc=sc):
            for i in range(26):
                f = rng.uniform(-1, 1)
                x = cx + f * 120 * sc
                y = cy + f * 120 * sc * S + rng.uniform(-45, 10) * sc
                ln = rng.uniform(30, 80) * sc
                pts = [(x - ln / 2 + k * ln / 4, y + (k - 2) ** 2 * 1.5 * sc) for k in range(5)]
                lo = y > cy - 5 * sc
                P.bristle(ctx, pts, rng, (0.70, 0.80, 0.82) if lo else (1.0, 1.0, 0.97), rng.uniform(8, 18) * sc,
                          0.22 if lo else 0.35, hairs=7)
        bl = P.layer_of(W, H, brush)
        bl[..., 3] *= mm
        P.over_layer(img, bl)
        def rim(ctx, m_=m):
            pass
        edge = np.clip(mm - P.blur(mm, 2.5), 0, 1) * np.clip((cy - yy) / 40 + 1.0, 0, 1)
        P.over(img, P.mix(TEAL_D, INK, 0.2), edge * 0.35)
        masks.append(mm)
    return np.clip(sum(masks), 0, 1)


def birds(img, rng):
    def draw(ctx):
        for (x, y, s_) in ((730, 150, 1.0), (770, 128, 0.8), (812, 160, 0.65), (1380, 110, 0.7)):
            w = 16 * s_
            pts_l = [(x - w, y - w * 0.25), (x - w * 0.5, y - w * 0.55), (x, y)]
            pts_r = [(x, y), (x + w * 0.5, y - w * 0.6), (x + w, y - w * 0.35)]
            P.ink(ctx, P.smooth_open(pts_l, 6), rng, P.mix(INK, TEAL_D, 0.3), 3.2 * s_ + 0.6, 0.8)
            P.ink(ctx, P.smooth_open(pts_r, 6), rng, P.mix(INK, TEAL_D, 0.3), 3.2 * s_ + 0.6, 0.8)
    P.over_layer(img, P.layer_of(W, H, draw))


def trees(img, rng):
    spots = [(860, 782, 1.0), (905, 774, 0.8), (1118, 752, 0.9), (1150, 748, 0.7), (1190, 742, 1.1)]
    for (x, y, s_) in spots:
        hgt, wid = 58 * s_, 15 * s_
        pts = [(x, y - hgt)] + [(x + wid * math.sin(t) * (1 - 0.2 * math.cos(t)), y - hgt * (0.5 + 0.5 * math.cos(t)))
                                for t in np.linspace(0.15, math.pi, 14)]
        pts = pts + [(2 * x - px, py) for px, py in pts[::-1]]
        pts = [(px, py - 8 * s_) for px, py in P.wobble(pts, 0.8, rng, True, 2, 3)]
        m = P.mask_of(W, H, lambda c: (P.poly_path(c, pts), c.fill()))
        trunk = P.mask_of(W, H, lambda c: (c.set_line_width(3.2 * s_), c.move_to(x, y + 4), c.line_to(x + 1, y - hgt * 0.4),
                                           c.stroke()))
        P.over(img, (0.18, 0.14, 0.1), trunk * 0.85)
        P.wash(img, m, (0.05, 0.22, 0.21), rng, opacity=0.92, edge=0.4, gran=0.2, warp=1.0, cell=6)
        hl = P.mask_of(W, H, lambda c: (c.save(), c.translate(x - wid * 0.35, y - hgt * 0.55),
                                        c.scale(wid * 0.3, hgt * 0.32), c.arc(0, 0, 1, 0, 6.283), c.restore(), c.fill()))
        P.over(img, (0.25, 0.5, 0.45), P.blur(hl, 2) * m * 0.5)
        sh = P.mask_of(W, H, lambda c: (c.save(), c.translate(x + 10 * s_, y + 2), c.scale(22 * s_, 4 * s_),
                                        c.arc(0, 0, 1, 0, 6.283), c.restore(), c.fill()))
        P.multiply(img, (0.6, 0.7, 0.7), P.blur(sh, 2) * 0.6)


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


def lamp_rail(img, rng):
    groups = [LAMPS[:4], LAMPS[4:]]
    for g in groups:
        (x0, y0), (x1, y1) = g[0], g[-1]
        dx, dy = x1 - x0, y1 - y0
        ln = math.hypot(dx, dy)
        ux, uy = dx / ln, dy / ln
        nx, ny = -uy, ux
        ext, hw = 38, 27
        # a capsule-shaped plate, ends rounded, edges a little uneven
        ang0 = math.atan2(uy, ux)
        pts = []
        for (ex, ey, a0) in ((x1 + ux * (ext - hw), y1 + uy * (ext - hw), ang0 - math.pi / 2),
                             (x0 - ux * (ext - hw), y0 - uy * (ext - hw), ang0 + math.pi / 2)):
            for t in np.linspace(0, math.pi, 24):
                pts.append((ex + math.cos(a0 + t) * hw, ey + math.sin(a0 + t) * hw))
        pts = P.wobble(pts, 1.0, rng, True, 3, 5)
        m = P.mask_of(W, H, lambda c: (P.poly_path(c, pts), c.fill()))
        P.multiply(img, (0.5, 0.5, 0.5), np.roll(P.blur(m, 5), 5, 0) * 0.5)
        tex = P.fbm(H, W, rng, (50, 15, 4), (0.4, 0.35, 0.25))
        col = np.array(P.mix(TEAL_D, INK, 0.55), np.float32) * (1 + 0.18 * tex[..., None])
        P.over(img, col, m)
        rim = np.clip(P.blur(m, 2) - P.blur(m, 6), 0, 1)
        P.over(img, (0.55, 0.7, 0.65), rim * 0.5)
    # screws
    def screws(ctx):
        for g in groups:
            (x0, y0), (x1, y1) = g[0], g[-1]
            for (x, y) in ((x0 - 24, y0 + 2), (x1 + 24, y1 - 2)):
                ctx.set_source_rgba(0.7, 0.66, 0.52, 1)
                ctx.arc(x, y, 4.5, 0, 2 * math.pi)
                ctx.fill()
                ctx.set_source_rgba(*INK, 1)
                ctx.set_line_width(1.4)
                ctx.move_to(x - 3, y + 1.5)
                ctx.line_to(x + 3, y - 1.5)
                ctx.stroke()
    P.over_layer(img, P.layer_of(W, H, screws))


# The editor's lamp colours: red, except the two green ones nearest the middle.
LAMP_RGB = [0xFF391E, 0xFF391E, 0xFF391E, 0x9DD923, 0x9DD923, 0xFF391E, 0xFF391E, 0xFF391E]


def lamps(img, rng):
    """Glass lamps in their lamps' own colour, set in thin dark sockets on the dark rail.
    The editor darkens the glass of a dark lamp to a seventh and lays its glow over a lit one;
    coloured glass keeps a lit lamp vivid, and the dark metal round it lets the glow show."""
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    for (cx, cy), rgb in zip(LAMPS, LAMP_RGB):
        colour = np.array(P.hexrgb(rgb), np.float32)
        d = np.hypot((xx - cx) / 14, (yy - cy) / 15)
        # socket: a blackened metal ring with a thin bevel catching the light at its top left
        sock = P.mask_of(W, H, lambda c: (c.save(), c.translate(cx, cy), c.scale(18.5, 19.5), c.arc(0, 0, 1, 0, 6.2832),
                                          c.restore(), c.fill()))
        P.multiply(img, (0.45, 0.45, 0.45), np.roll(np.roll(P.blur(sock, 2.5), 2, 0), 1, 1) * 0.7)
        P.over(img, P.mix(INK, (0, 0, 0), 0.35), sock)
        lit = np.clip(1 - np.hypot(xx - cx + 9, yy - cy + 10) / 18, 0, 1)
        bevel = np.clip(sock - np.clip((1.0 - np.hypot((xx - cx) / 17, (yy - cy) / 18)) * 8, 0, 1), 0, 1)
        P.over(img, (0.62, 0.66, 0.62), bevel * lit * 0.9)
        # glass: deep at its rim, hot toward the middle, with a few facets
        glass = P.mask_of(W, H, lambda c: (c.save(), c.translate(cx, cy), c.scale(14, 15), c.arc(0, 0, 1, 0, 6.2832),
                                           c.restore(), c.fill()))
        hot = np.clip(1 - d, 0, 1) ** 1.4
        ang = np.arctan2(yy - cy, xx - cx)
        facets = 0.06 * np.sin(ang * 7 + 0.5) * np.clip(d, 0, 1)
        rim_col = colour * np.array((0.62, 0.42, 0.45), np.float32)
        core_col = np.clip(colour * 0.7 + 0.42, 0, 1)
        gcol = rim_col[None, None] + (core_col - rim_col)[None, None] * hot[..., None] + facets[..., None]
        P.over(img, gcol, glass)
        ring = np.clip(glass - np.clip((1 - d) * 10, 0, 1), 0, 1)
        P.over(img, (0.05, 0.05, 0.05), ring * 0.7)
        hl = np.clip(1 - np.hypot((xx - cx + 5) / 5, (yy - cy + 6) / 3.5), 0, 1)
        P.over(img, (1, 1, 1), hl * 0.55)


def knob(img, rng):
    cx, cy = KNOB_C
    r = KNOB_R
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    # the scale in pencil round the knob: it spans the pointer's whole sweep, its end ticks at
    # the pointer's end angles; the ends are bolder, the top one longer (short ticks keep the
    # bottom ones clear of the lettering)
    def ticks(ctx):
        arc = [(cx + math.cos(a) * (r + 9), cy + math.sin(a) * (r + 9))
               for a in np.radians(np.linspace(-MACRO_SWEEP_DEGREES, MACRO_SWEEP_DEGREES, 120)) - math.pi / 2]
        P.pencil(ctx, arc, rng, INK, 1.6, 0.7, 2, 0.3)
        for i in range(MACRO_TICKS):
            angle = MACRO_SWEEP_DEGREES * (2 * i / (MACRO_TICKS - 1) - 1)
            a = math.radians(angle) - math.pi / 2
            end = i in (0, MACRO_TICKS - 1)
            r0, r1 = r + 9, r + (22 if angle == 0 else 16)
            pts = [(cx + math.cos(a) * rr, cy + math.sin(a) * rr) for rr in np.linspace(r0, r1, 4)]
            P.ink(ctx, pts, rng, INK, 4.5 if end or angle == 0 else 3.2, 0.9, taper=False, dry=0)
    P.over_layer(img, P.layer_of(W, H, ticks))
    # cast shadow
    sh = P.mask_of(W, H, lambda c: (c.arc(cx + 8, cy + 10, r, 0, 2 * math.pi), c.fill()))
    P.multiply(img, (0.45, 0.45, 0.45), P.blur(sh, 7) * 0.8)
    body = P.wobble(P.ellipse_pts(cx, cy, r - 1, r - 1, 160), 0.7, rng)
    m = P.mask_of(W, H, lambda c: (P.poly_path(c, body), c.fill()))
    dd = np.hypot(xx - cx, yy - cy) / r
    lite = np.clip(1 - np.hypot(xx - (cx - 28), yy - (cy - 30)) / (r * 1.4), 0, 1)
    tex = P.fbm(H, W, rng, (30, 10, 3), (0.4, 0.35, 0.25))
    base = np.array(P.mix(TEAL_D, INK, 0.35), np.float32)
    col = base[None, None] * (0.8 + 0.9 * lite[..., None] + 0.08 * tex[..., None])
    P.over(img, col, m)
    # edge bevel ring
    bev = np.clip(1 - np.abs(dd - 0.86) / 0.05, 0, 1) * m
    P.over(img, (0.55, 0.78, 0.72), bev * 0.35)
    rim = np.clip((dd - 0.93) / 0.05, 0, 1) * m
    P.over(img, INK, rim * 0.9)
    # knurled grip strokes
    def grip(ctx):
        for i in range(48):
            a = i / 48 * 2 * math.pi
            pts = [(cx + math.cos(a) * rr, cy + math.sin(a) * rr) for rr in (r * 0.88, r * 0.95)]
            ctx.set_source_rgba(0.02, 0.05, 0.06, 0.55)
            ctx.set_line_width(2.2)
            ctx.move_to(*pts[0])
            ctx.line_to(*pts[1])
            ctx.stroke()
        P.pencil(ctx, body, rng, INK, 2.0, 0.8, 2, 0.5, closed=True)
    P.over_layer(img, P.layer_of(W, H, grip))
    # glossy highlight
    hl = np.clip(1 - np.hypot((xx - (cx - 26)) / 26, (yy - (cy - 32)) / 14), 0, 1) ** 1.3
    P.over(img, (0.9, 0.97, 0.93), hl * 0.5 * m)


# ---------------------------------------------------------------- eye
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


# ---------------------------------------------------------------- caption
def caption(img, rng, strength):
    """The product name, hand-lettered from the font skeletons, with a coral swash.
    Painted at full strength and then faded, so a faint version stays even."""
    import lettering
    # the word dips under the knob in a gentle smile, so that the ends of the knob's scale,
    # which reach down on both sides of it, stay well clear of the letters
    lay = lettering.paint_word(W, H, "Quorvane", (376, 924), 44.0, S, rng, INK, 1.0, bend=8.7e-4, lowest=119)

    def swash(ctx):
        pts = P.smooth_open([(478, 932), (540, 928), (598, 917), (646, 903)], 10)
        P.ink(ctx, pts, rng, CORAL, 7.0, 0.85, taper=True, dry=0.2)
    cm = caption_mask()
    sw = P.layer_of(W, H, swash)
    sw[..., 3] *= cm * strength
    P.over_layer(img, sw)
    lay[..., 3] *= cm * strength
    P.over_layer(img, lay)


# ---------------------------------------------------------------- finish
def finish(img, rng_seed):
    rng = np.random.default_rng(rng_seed)
    g = P.fbm(H, W, rng, (8, 3, 1), (0.4, 0.35, 0.25))
    out = img * (1 + 0.03 * g[..., None])
    # cold-press paper tooth, lit from the upper left
    tooth = P.fbm(H, W, rng, (14, 6, 3), (0.5, 0.35, 0.15))
    gy, gx = np.gradient(tooth)
    relief = np.clip(-(gx * 0.7 + gy * 0.7) * 3.0, -1, 1)
    out = out * (1 + 0.07 * relief[..., None])
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    vig = np.hypot((xx - W / 2) / (W * 0.7), (yy - H * 0.45) / (H * 0.75))
    out = out * (1 - 0.22 * np.clip(vig - 0.45, 0, 1)[..., None])
    # bottom rows: one calm dark turquoise, so its stretch below the scene is seamless
    band = np.array((0.07, 0.27, 0.255), np.float32)
    tb = np.clip((yy - 990) / 26, 0, 1)[..., None]
    out = out * (1 - tb) + band * tb
    return np.clip(out, 0, 1)


def paint_card_face(img, rng):
    """Everything on the card in front of the paper: the lamps, the macro knob, the eye (open
    in the background, closed on the plate) and the caption. Returns the background as RGBA
    and the plate as RGB, both 8-bit."""
    lamp_rail(img, rng)
    lamps(img, rng)
    knob(img, rng)
    lid_shadow(img, rng)
    lid_shading(img, np.random.default_rng(11))

    # Each eye differs from the bare lids only inside the eye mask, so the ring between contour
    # and outline that the plate covers until the eye is fully open is the same in both.
    m = eye_mask()[..., None]
    bg = img.copy()
    eye_open(bg, np.random.default_rng(7))
    bg = img + (bg - img) * m
    pl = img.copy()
    eye_closed(pl, np.random.default_rng(10))
    pl = img + (pl - img) * m
    eye_wing(bg, np.random.default_rng(8))
    caption(bg, np.random.default_rng(9), 0.12)
    eye_wing(pl, np.random.default_rng(8))
    caption(pl, np.random.default_rng(9), 1.0)
    bg = finish(bg, 99)
    pl = finish(pl, 99)

    bg8 = P.to_u8(bg)
    pl8 = P.to_u8(pl)
    om = outline_mask()[..., None]
    plate = P.to_u8(bg * (1 - om) + pl * om)
    plate = np.where(om > 0, plate, bg8)
    cm = caption_mask()[..., None] > 0
    plate = np.where(cm, pl8, plate)
    return np.concatenate([bg8, np.full((H, W, 1), 255, np.uint8)], 2), plate


def render():
    rng = np.random.default_rng(20260412)
    img = sky(rng)
    sun(img, rng)
    rb_total = rainbow(img, rng)
    birds(img, rng)
    cl = clouds(img, rng, [(880, 650, 1.25), (1020, 680, 0.85), (1470, 515, 0.75), (150, 150, 0.7)])
    hills(img, rng)
    trees(img, rng)
    outline = card_outline(rng)
    card_m = card(img, rng, outline)
    card_marks(img, rng)
    tape(img, rng)
    sixth_control_backing(img, np.random.default_rng(606))
    bg_rgba, plate = paint_card_face(img, rng)
    flash = rainbow_flash(card_m, cl)
    return bg_rgba, plate, flash


def rainbow_flash(card_m, cloud_m):
    """The arc's glowing highlight on a transparent canvas."""
    bands, cols, r, u, v = rainbow_bands()
    rng = np.random.default_rng(777)
    rr = r + rainbow_warp()
    # Drawn at a third of full strength over the painted arc, the highlight must carry purer and
    # brighter colours than the arc itself to read as the arc lighting up, not as a pale wash.
    hi = [(1.0, 0.34, 0.14), (1.0, 0.70, 0.04), (1.0, 1.0, 0.22), (0.42, 1.0, 0.18), (0.22, 0.80, 1.0),
          (0.82, 0.46, 1.0)]
    feet = np.clip((-v - 105) / 130, 0, 1)
    above = np.clip((-v + 10) / 20, 0, 1)
    edges = np.linspace(RB_R1, RB_R0, len(hi) + 1)
    rgb = np.zeros((H, W, 3), np.float32)
    a = np.zeros((H, W), np.float32)
    for i, c in enumerate(hi):
        b = np.clip((edges[i] - rr) / 3.0 + 0.5, 0, 1) * np.clip((rr - edges[i + 1]) / 3.0 + 0.5, 0, 1) * above
        rgb += np.array(c, np.float32) * b[..., None]
        a += b
    a = np.clip(a, 0, 1)
    rgb = rgb / np.maximum(a, 1e-6)[..., None]
    # a hot white core line along the middle of the arc, and a soft halo round it
    mid = (RB_R0 + RB_R1) / 2
    core = np.clip(1 - np.abs(rr - mid) / 40, 0, 1) ** 2
    rgb = rgb * (1 - 0.2 * core[..., None]) + 0.2 * core[..., None]
    glow = P.blur(a, 20)
    halo_rgb = np.array((1.0, 0.98, 0.88), np.float32)
    alpha = np.clip(a + glow * 0.7 * (1 - a), 0, 1)
    rgb = (rgb * a[..., None] + halo_rgb * (glow * 0.7 * (1 - a))[..., None]) / np.maximum(alpha, 1e-6)[..., None]
    # sparkles riding the arc
    def sparkles(ctx):
        for k in range(9):
            t = math.pi * (1.08 + 0.1 * k) + rng.normal(0, 0.02)
            rad = rng.uniform(RB_R0 + 20, RB_R1 - 20)
            x, y = math.cos(t) * rad, math.sin(t) * rad
            cx_, sx_ = math.cos(P.TILT), math.sin(P.TILT)
            px, py = RB_C[0] + x * cx_ - y * sx_, RB_C[1] + x * sx_ + y * cx_
            sz = rng.uniform(9, 18)
            ctx.set_source_rgba(1, 1, 0.95, 1)
            ctx.move_to(px, py - sz)
            for ang in range(1, 8):
                rad2 = sz if ang % 2 == 0 else sz * 0.22
                th = ang * math.pi / 4
                ctx.line_to(px + math.sin(th) * rad2, py - math.cos(th) * rad2)
            ctx.close_path()
            ctx.fill()
    sp = P.layer_of(W, H, sparkles)
    sp_a = np.clip(sp[..., 3] + P.blur(sp[..., 3], 4) * 0.8, 0, 1)
    rgb = rgb * (1 - sp_a[..., None]) + np.array((1, 1, 0.96), np.float32) * sp_a[..., None]
    alpha = np.maximum(alpha, sp_a)
    # only where the arc is seen: not behind the card, not under the clouds
    vis = np.clip(1 - card_m * 1.2, 0, 1) * np.clip(1 - cloud_m * 1.1, 0, 1)
    alpha *= vis * feet
    # keep the clickable shape inside its box
    x0, y0, x1, y1 = RAINBOW_BOX
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    box = (np.clip((xx - x0) / 12, 0, 1) * np.clip((x1 + 1 - xx) / 2, 0, 1) *
           np.clip((yy - y0) / 12, 0, 1) * np.clip((y1 - yy) / 12, 0, 1))
    alpha *= box
    out = np.concatenate([P.to_u8(rgb), P.to_u8(alpha)[..., None]], 2)
    out[out[..., 3] == 0] = 0
    return out
