"""The rainbow: its painted arc in the landscape and the glowing highlight the editor
lays over it while the bloom is on.
"""
import math

import numpy as np

import paint as P
from layout import H, RAINBOW_BOX, RB_C, RB_R0, RB_R1, W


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
