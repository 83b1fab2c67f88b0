"""The controls painted on the card: the lamp rails, the glass lamps and the macro knob
with its scale.
"""
import math

import numpy as np

import paint as P
from layout import H, INK, KNOB_C, KNOB_R, LAMPS, MACRO_SWEEP_DEGREES, MACRO_TICKS, TEAL_D, W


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
