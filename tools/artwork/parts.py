"""The smaller pieces: the eye knob face, the torn black control panel and
the turquoise paper backing strip."""
import math

import numpy as np

import paint as P

KNOB_MARK = 0.75762755          # value mark, radians clockwise from straight up
INK = (0.105, 0.14, 0.16)
CREAM = (0.95, 0.91, 0.80)
TURQ = P.hexrgb(0x379F8C)


def eye_knob():
    n = 512
    rng = np.random.default_rng(512)
    c = n / 2
    yy, xx = np.mgrid[0:n, 0:n].astype(np.float32)
    img = np.zeros((n, n, 3), np.float32)
    alpha = np.zeros((n, n), np.float32)
    R = 236.0
    # shadow ring
    disc = P.wobble(P.ellipse_pts(c, c, R, R, 240), 0.8, rng)
    m = P.mask_of(n, n, lambda x: (P.poly_path(x, disc), x.fill()))
    d = np.hypot(xx - c, yy - c) / R
    lite = np.clip(1 - np.hypot(xx - (c - 80), yy - (c - 90)) / (R * 1.5), 0, 1)
    tex = P.fbm(n, n, rng, (60, 20, 6, 2), (0.4, 0.3, 0.2, 0.1))
    body = np.array((0.10, 0.30, 0.29), np.float32)[None, None] * (0.7 + 1.0 * lite[..., None] + 0.07 * tex[..., None])
    P.over(img, body, np.ones((n, n)))
    alpha = m.copy()

    def swirl(ctx):
        for i in range(70):
            rr = rng.uniform(40, R - 14)
            a0 = rng.uniform(0, 2 * math.pi)
            a1 = a0 + rng.uniform(0.4, 1.4)
            pts = [(c + math.cos(t) * rr, c + math.sin(t) * rr) for t in np.linspace(a0, a1, 24)]
            P.bristle(ctx, pts, rng, (0.55, 0.8, 0.74) if i % 2 else (0.0, 0.12, 0.12), rng.uniform(8, 20), 0.10,
                      hairs=6)
    P.over_layer(img, P.layer_of(n, n, swirl))
    # the eye, its long axis along the value mark
    ax = KNOB_MARK - math.pi / 2      # angle in image coords (x right, y down)
    ca, sa = math.cos(ax), math.sin(ax)
    u = (xx - c) * ca + (yy - c) * sa
    v = -(xx - c) * sa + (yy - c) * ca
    # The lens's pointed end is the mark's tip: pointing straight up it must stay below the
    # caption that the editor lays over the top of each knob (about 0.62 of the radius).
    L, Hh = 156.0, 100.0
    lens = (np.abs(v) < Hh * (1 - (u / L) ** 2)) & (np.abs(u) < L)
    lens_m = P.blur(lens.astype(np.float32), 1.0)
    P.over(img, (0.96, 0.94, 0.88), lens_m)
    shade = np.clip(1 - P.blur(lens_m, 16) * 1.6, 0, 1) * lens_m
    P.multiply(img, (0.7, 0.75, 0.78), shade)
    # iris looks along the mark
    icx, icy = c + ca * 34, c + sa * 34
    di = np.hypot(xx - icx, yy - icy) / 78.0
    ang = np.arctan2(yy - icy, xx - icx)
    rays = np.sin(ang * 31 + 2 * np.sin(ang * 7)) * 0.5
    iris_m = np.clip((1 - di) * 60, 0, 1) * lens_m
    t = np.clip(di, 0, 1)[..., None]
    iris = np.array((0.21, 0.62, 0.55))[None, None] * (1 - t) + np.array((0.05, 0.28, 0.28))[None, None] * t
    iris = np.where(t < 0.5, np.array((0.86, 0.64, 0.27)) * (1 - t / 0.5) + iris * (t / 0.5), iris)
    iris = iris * (1 + 0.12 * rays[..., None])
    P.over(img, iris, iris_m)
    P.over(img, (0.03, 0.13, 0.14), np.clip(1 - np.abs(di - 0.97) / 0.06, 0, 1) * lens_m)
    P.over(img, (0.03, 0.05, 0.07), np.clip((0.42 - di) * 60, 0, 1) * lens_m)
    P.over(img, (1, 1, 1), np.clip(1 - np.hypot((xx - icx + 24) / 16, (yy - icy + 26) / 12), 0, 1) ** 0.6 * lens_m)

    def lines(ctx):
        # lid outlines, bold so they read at 108 px
        for sgn in (1, -1):
            pts = []
            for uu in np.linspace(-L, L, 60):
                vv = sgn * Hh * (1 - (uu / L) ** 2)
                pts.append((c + uu * ca - vv * sa, c + uu * sa + vv * ca))
            ctx.set_source_rgba(*INK, 1)
            ctx.set_line_width(15 if sgn < 0 else 9)
            P.poly_path(ctx, pts, False)
            ctx.stroke()
        # value mark: a bold cream wedge at the eye's outer corner, short of the rim
        def wedge(r0, r1, w0, w1):
            sx, sy = math.sin(KNOB_MARK), -math.cos(KNOB_MARK)
            px, py = math.cos(KNOB_MARK), math.sin(KNOB_MARK)
            b = (c + sx * r0, c + sy * r0)
            t = (c + sx * r1, c + sy * r1)
            ctx.move_to(b[0] - px * w0, b[1] - py * w0)
            ctx.line_to(t[0] - px * w1, t[1] - py * w1)
            ctx.line_to(t[0] + px * w1, t[1] + py * w1)
            ctx.line_to(b[0] + px * w0, b[1] + py * w0)
            ctx.close_path()
        ctx.set_source_rgba(*INK, 1)
        wedge(L - 28, L + 12, 30, 12)
        ctx.fill()
        ctx.set_source_rgba(*CREAM, 1)
        wedge(L - 10, L + 1, 16, 5)
        ctx.fill()
        # rim
        ctx.set_source_rgba(*INK, 1)
        ctx.set_line_width(12)
        P.poly_path(ctx, P.ellipse_pts(c, c, R - 6, R - 6, 200))
        ctx.stroke()
        ctx.set_source_rgba(0.6, 0.85, 0.78, 0.5)
        ctx.set_line_width(3)
        ctx.arc(c, c, R - 20, math.radians(190), math.radians(280))
        ctx.stroke()
    P.over_layer(img, P.layer_of(n, n, lines))
    out = np.concatenate([P.to_u8(img), P.to_u8(alpha)[..., None]], 2)
    out[out[..., 3] == 0] = 0
    return out


def torn_rect(w, h, margin, rng, amp=3.0):
    pts = []
    corners = [(margin, margin), (w - margin, margin), (w - margin, h - margin), (margin, h - margin)]
    for a, b in zip(corners, corners[1:] + corners[:1]):
        for t in np.linspace(0, 1, 60, endpoint=False):
            pts.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
    return P.torn(pts, rng, amp=amp, fine=1.4, step=1.5)


def torn_paper_masks(w, h, outline, rng, core_wobble, core_step, core_blur, scale=1):
    """The sheet inside a torn outline, and its core a little way in from the tear."""
    m = P.mask_of(w, h, lambda c: (P.poly_path(c, outline), c.fill()), scale)
    core = P.wobble(outline, core_wobble, rng, True, core_step, 2)
    inner = P.mask_of(w, h, lambda c: (P.poly_path(c, core), c.fill()), scale)
    return m, np.minimum(inner, P.blur(m, core_blur * scale) ** 3)


def black_panel(scale=1):
    """The panel, 752 x 231 pixels; at scale 2 the same sheet with its tear drawn at twice the
    resolution, for high-density displays."""
    w, h = 752, 231
    s = scale
    rng = np.random.default_rng(752231)
    outline = torn_rect(w, h, 11, rng, 2.2)
    outline = np.stack([np.clip(outline[:, 0], 3, w - 3), np.clip(outline[:, 1], 3, h - 3)], 1)
    # the paper's pale core shows a little along the tear
    m, inner = torn_paper_masks(w, h, outline, rng, 1.4, 1.5, 1.2, s)
    tex = P.fbm(h, w, rng, (120, 40, 12, 4, 1), (0.3, 0.25, 0.2, 0.15, 0.1), s)
    fib = P.fibres(h, w, rng, 700, (4, 16), 0.08, s)
    img = np.zeros((h * s, w * s, 3), np.float32) + np.array((0.085, 0.092, 0.095))
    img = img * (1 + 0.10 * tex[..., None] + 0.06 * fib[..., None])
    yy, xx = np.mgrid[0:h * s, 0:w * s].astype(np.float32) / s
    img = img * (1 + 0.10 * np.clip(1 - yy / h, 0, 1))[..., None]
    # faint chalky smears, a darker rim where the paper curls
    def smears(ctx):
        for i in range(40):
            y = rng.uniform(10, h - 10)
            x = rng.uniform(-100, w)
            ln = rng.uniform(120, 380)
            pts = [(x + k * ln / 4, y + rng.normal(0, 2)) for k in range(5)]
            P.bristle(ctx, P.smooth_open(pts, 6), rng, (0.6, 0.62, 0.62), rng.uniform(10, 30), 0.016, hairs=8)
    P.over_layer(img, P.layer_of(w, h, smears, s))
    curl = np.clip(1 - P.blur(m, 9 * s) * 1.15, 0, 1) * m
    P.multiply(img, (0.6, 0.6, 0.6), curl)
    edge = np.clip(m - inner, 0, 1)
    P.over(img, (0.78, 0.77, 0.72), edge * 0.9)
    out = np.concatenate([P.to_u8(img), P.to_u8(m)[..., None]], 2)
    out[out[..., 3] == 0] = 0
    a = out[..., 3]
    e = 2 * s
    assert a[:e].max() == 0 and a[-e:].max() == 0 and a[:, :e].max() == 0 and a[:, -e:].max() == 0, "tear must stay inside"
    return out


def turquoise_backing():
    w, h = 2048, 682
    rng = np.random.default_rng(2048682)
    xs = np.linspace(-10, w + 10, 140)
    top = [(x, 34 + 14 * math.sin(x / 210.0) + 8 * math.sin(x / 67.0 + 1) + rng.normal(0, 2)) for x in xs]
    bot = [(x, h - 30 + 8 * math.sin(x / 150.0)) for x in xs[::-1]]
    outline = P.torn(top + bot, rng, amp=2.5, fine=1.6, step=2.0)
    m, inner = torn_paper_masks(w, h, outline, rng, 2.0, 2.0, 2.0)
    tex = P.fbm(h, w, rng, (300, 90, 25, 7, 2), (0.3, 0.25, 0.2, 0.15, 0.1))
    fib = P.fibres(h, w, rng, 3000, (6, 30), 0.12)
    base = np.array(P.mix(TURQ, (0.05, 0.2, 0.2), 0.25), np.float32)
    img = base[None, None] * (1 + 0.07 * tex[..., None] + 0.06 * fib[..., None])
    img = np.broadcast_to(img, (h, w, 3)).copy()

    def washes(ctx):
        for i in range(120):
            y = rng.uniform(0, h)
            x = rng.uniform(-200, w)
            ln = rng.uniform(300, 900)
            pts = [(x + k * ln / 5, y + rng.normal(0, 5)) for k in range(6)]
            col = P.mix(base, (1, 1, 1) if i % 2 else (0, 0, 0), 0.18)
            P.bristle(ctx, P.smooth_open(pts, 6), rng, col, rng.uniform(30, 80), 0.08, hairs=14)
    P.over_layer(img, P.layer_of(w, h, washes))
    edge = np.clip(m - inner, 0, 1)
    P.over(img, (0.93, 0.95, 0.9), edge)
    # the strip casts a soft shadow onto the scene above its torn edge
    sh = np.clip(np.roll(P.blur(m, 7), -5, 0) * 1.2, 0, 1) * 0.42
    a = m + sh * (1 - m)
    img = (img * m[..., None] + np.array((0.02, 0.08, 0.08)) * (sh * (1 - m))[..., None]) / np.maximum(a, 1e-6)[..., None]
    out = np.concatenate([P.to_u8(img), P.to_u8(a)[..., None]], 2)
    out[out[..., 3] == 0] = 0
    return out
