"""The turquoise landscape behind the card: sky, sun, clouds, birds, hills and trees.
"""
import math

import numpy as np

import paint as P
from layout import CORAL, H, INK, OCHRE, S, TEAL_D, TURQ, W, tilt_y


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
