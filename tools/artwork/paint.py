"""Small painting toolkit shared by the Quorvane artwork generators.

Everything is procedural and seeded: cairo draws masks and strokes, numpy
adds paper grain and pigment texture.  Colours are floats 0..1.
"""
import math

import cairo
import numpy as np
from scipy import ndimage

SLOPE = -42.0 / 449.0          # the scene's tilt: y drops ~9.35 px per 100 px
TILT = math.atan(SLOPE)        # radians (negative = rising to the right)


def hexrgb(v):
    return ((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


# ---------------------------------------------------------------- noise
def value_noise(h, w, cell, rng):
    """Smooth noise in -1..1 with feature size ~cell pixels."""
    gh, gw = h // cell + 4, w // cell + 4
    g = rng.standard_normal((gh, gw)).astype(np.float32)
    z = ndimage.zoom(g, cell, order=3, mode="reflect", prefilter=False)
    z = z[cell:cell + h, cell:cell + w]
    z -= z.mean()
    s = z.std()
    return z / (s if s > 1e-6 else 1.0)


def fbm(h, w, rng, cells=(256, 96, 32, 10, 3), gains=(0.45, 0.3, 0.15, 0.07, 0.03), scale=1):
    """At scale 2 the same noise as at 1 (the same random draws), sampled twice as finely."""
    out = np.zeros((h * scale, w * scale), np.float32)
    for c, gnn in zip(cells, gains):
        out += gnn * value_noise(h * scale, w * scale, c * scale, rng)
    return out / sum(gains)


def fibres(h, w, rng, count, length=(6, 30), alpha=0.25, scale=1):
    """Paper fibres: short faint curved hairs, returned as a -1..1 field."""
    surf, ctx = new_surface(w, h, scale)
    for _ in range(count):
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        a = rng.uniform(0, math.pi)
        ln = rng.uniform(*length)
        bend = rng.uniform(-0.4, 0.4)
        ctx.set_line_width(rng.uniform(0.5, 1.3))
        light = rng.random() < 0.6
        ctx.set_source_rgba(1, 1, 1, alpha) if light else ctx.set_source_rgba(0, 0, 0, alpha)
        ctx.move_to(x, y)
        mx, my = x + math.cos(a + bend) * ln / 2, y + math.sin(a + bend) * ln / 2
        ctx.curve_to(mx, my, mx, my, x + math.cos(a) * ln, y + math.sin(a) * ln)
        ctx.stroke()
    rgba = surface_rgba(surf)
    return (rgba[..., 0] - 0.5 * rgba[..., 3]) * 2.0  # white positive, black negative


# ---------------------------------------------------------------- cairo glue
def new_surface(w, h, scale=1):
    """A w x h drawing space on a surface of scale times as many pixels each way."""
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, w * scale, h * scale)
    ctx = cairo.Context(surf)
    if scale != 1:
        ctx.scale(scale, scale)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    return surf, ctx


def surface_rgba(surf):
    """Un-premultiplied float RGBA array from a cairo ARGB32 surface."""
    surf.flush()
    w, h, st = surf.get_width(), surf.get_height(), surf.get_stride()
    buf = np.frombuffer(surf.get_data(), np.uint8).reshape(h, st)[:, :w * 4]
    b = buf.reshape(h, w, 4).astype(np.float32) / 255.0
    a = b[..., 3:4]
    rgb = np.where(a > 0, b[..., 2::-1] / np.maximum(a, 1e-6), 0.0)
    return np.concatenate([np.clip(rgb, 0, 1), a], axis=2)


def mask_of(w, h, draw, scale=1):
    """Render draw(ctx) in opaque white and return its coverage 0..1."""
    surf, ctx = new_surface(w, h, scale)
    ctx.set_source_rgba(1, 1, 1, 1)
    draw(ctx)
    return surface_rgba(surf)[..., 3]


def layer_of(w, h, draw, scale=1):
    surf, ctx = new_surface(w, h, scale)
    draw(ctx)
    return surface_rgba(surf)


def poly_path(ctx, pts, close=True):
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    if close:
        ctx.close_path()


# ---------------------------------------------------------------- compositing
def over(canvas, rgb, alpha):
    """Paint colour (tuple or HxWx3) with coverage alpha (HxW) onto canvas (HxWx3)."""
    a = np.clip(alpha, 0, 1)[..., None]
    canvas *= (1 - a)
    canvas += np.asarray(rgb, np.float32) * a
    return canvas


def over_layer(canvas, layer, opacity=1.0):
    return over(canvas, layer[..., :3], layer[..., 3] * opacity)


def multiply(canvas, rgb, alpha):
    a = np.clip(alpha, 0, 1)[..., None]
    canvas *= (1 - a) + a * np.asarray(rgb, np.float32)
    return canvas


def blur(a, sigma):
    if a.ndim == 3:
        return np.stack([ndimage.gaussian_filter(a[..., i], sigma) for i in range(a.shape[2])], 2)
    return ndimage.gaussian_filter(a, sigma)


def to_u8(a):
    return (np.clip(a, 0, 1) * 255.0 + 0.5).astype(np.uint8)


# ---------------------------------------------------------------- hand-made lines
def _catmull_rom_segment(p0, p1, p2, p3, samples):
    """Points of the Catmull-Rom curve from p1 towards p2 (p2 itself excluded)."""
    out = []
    for k in range(samples):
        t = k / samples
        t2, t3 = t * t, t * t * t
        x = 0.5 * ((2 * p1[0]) + (-p0[0] + p2[0]) * t + (2 * p0[0] - 5 * p1[0] + 4 * p2[0] - p3[0]) * t2
                   + (-p0[0] + 3 * p1[0] - 3 * p2[0] + p3[0]) * t3)
        y = 0.5 * ((2 * p1[1]) + (-p0[1] + p2[1]) * t + (2 * p0[1] - 5 * p1[1] + 4 * p2[1] - p3[1]) * t2
                   + (-p0[1] + 3 * p1[1] - 3 * p2[1] + p3[1]) * t3)
        out.append((x, y))
    return out


def smooth_closed(pts, samples_per_seg=12):
    """Catmull-Rom through a closed list of points (last point may repeat first)."""
    p = [tuple(q) for q in pts]
    if p[0] == p[-1]:
        p = p[:-1]
    n = len(p)
    out = []
    for i in range(n):
        p0, p1, p2, p3 = p[i - 1], p[i], p[(i + 1) % n], p[(i + 2) % n]
        out.extend(_catmull_rom_segment(p0, p1, p2, p3, samples_per_seg))
    return out


def smooth_open(pts, samples_per_seg=12):
    p = [tuple(q) for q in pts]
    p = [p[0]] + p + [p[-1]]
    out = []
    for i in range(1, len(p) - 2):
        p0, p1, p2, p3 = p[i - 1], p[i], p[i + 1], p[i + 2]
        out.extend(_catmull_rom_segment(p0, p1, p2, p3, samples_per_seg))
    out.append(p[-2])
    return out


def resample(pts, step, closed=False):
    p = np.asarray(pts, np.float64)
    if closed:
        p = np.vstack([p, p[:1]])
    d = np.hypot(*np.diff(p, axis=0).T)
    s = np.concatenate([[0], np.cumsum(d)])
    n = max(2, int(s[-1] / step) + 1)
    t = np.linspace(0, s[-1], n)
    out = np.stack([np.interp(t, s, p[:, 0]), np.interp(t, s, p[:, 1])], 1)
    if closed:
        out = out[:-1]
    return out


def wobble(pts, amp, rng, closed=True, step=3.0, corr=10):
    """Displace a path along its normals by smooth random noise (hand-cut edge)."""
    p = resample(pts, step, closed)
    n = len(p)
    pad = int(math.ceil(corr * 3))
    noise = rng.standard_normal(n + 2 * pad)
    noise = ndimage.gaussian_filter1d(noise, corr, mode="wrap" if closed else "nearest")
    noise = noise[pad:pad + n]
    noise = noise / (noise.std() + 1e-9) * amp
    if closed:
        tang = np.roll(p, -1, 0) - np.roll(p, 1, 0)
    else:
        tang = np.gradient(p, axis=0)
    tl = np.hypot(tang[:, 0], tang[:, 1])[:, None] + 1e-9
    nrm = np.stack([-tang[:, 1], tang[:, 0]], 1) / tl
    return p + nrm * noise[:, None]


def torn(pts, rng, amp=2.5, fine=1.2, step=2.0):
    """Torn paper edge: a coarse wobble plus a jagged fine one."""
    p = wobble(pts, amp, rng, True, step, 14)
    p = wobble(p, fine, rng, True, step / 2, 1.5)
    return p


def pencil(ctx, pts, rng, color, width=1.6, alpha=0.8, passes=2, jitter=0.8, closed=False):
    """A pencil line: a few light, slightly different passes with grainy breaks."""
    for k in range(passes):
        q = wobble(pts, jitter, rng, closed, 4.0, 6)
        segs = len(q)
        i = 0
        while i < segs - 1:
            run = int(rng.integers(8, 40))
            j = min(segs - 1, i + run)
            ctx.set_source_rgba(*color, alpha * rng.uniform(0.55, 1.0) / (1 + 0.4 * k))
            ctx.set_line_width(width * rng.uniform(0.75, 1.15))
            ctx.move_to(*q[i])
            for t in range(i + 1, j + 1):
                ctx.line_to(*q[t])
            ctx.stroke()
            i = j - 1 if rng.random() < 0.85 else j + int(rng.integers(0, 3))
            if i >= segs - 1:
                break


def bristle(ctx, pts, rng, color, width, alpha, hairs=14, dry=0.25):
    """A dry-brush stroke along pts made of many thin hairs."""
    p = resample(pts, 3.0)
    tang = np.gradient(p, axis=0)
    tl = np.hypot(tang[:, 0], tang[:, 1])[:, None] + 1e-9
    nrm = np.stack([-tang[:, 1], tang[:, 0]], 1) / tl
    n = len(p)
    taper = np.sin(np.linspace(0.15, math.pi - 0.15, n)) ** 0.5
    for h in range(hairs):
        off = rng.uniform(-0.5, 0.5) * width
        a = alpha * rng.uniform(0.4, 1.0)
        lw = width / hairs * rng.uniform(1.0, 2.6)
        start = int(rng.integers(0, max(1, n // 6)))
        end = n - int(rng.integers(0, max(1, n // 5)))
        col = tuple(min(1, max(0, c + rng.uniform(-0.04, 0.04))) for c in color)
        ctx.set_source_rgba(*col, a)
        ctx.set_line_width(lw)
        drawing = False
        for i in range(start, end):
            q = p[i] + nrm[i] * off * taper[i]
            if rng.random() < dry * 0.08:
                if drawing:
                    ctx.stroke()
                drawing = False
                continue
            if not drawing:
                ctx.move_to(*q)
                drawing = True
            else:
                ctx.line_to(*q)
        if drawing:
            ctx.stroke()


def ellipse_pts(cx, cy, rx, ry, n=90, rot=0.0):
    t = np.linspace(0, 2 * math.pi, n, endpoint=False)
    x, y = rx * np.cos(t), ry * np.sin(t)
    c, s = math.cos(rot), math.sin(rot)
    return np.stack([cx + x * c - y * s, cy + x * s + y * c], 1)


def save_png(path, arr_u8, mode):
    from PIL import Image
    im = Image.fromarray(arr_u8, mode)
    im.save(path, format="PNG", optimize=False, compress_level=9)


def save_png_quick_to_decode(path, arr_u8, mode):
    """A PNG whose every row is filtered against the row above ("up"). The encoder's adaptive
    choice picks the Paeth filter for most rows of a painted scene, whose undoing is about a
    third of what decoding the picture costs; "up" is nearly free to undo and compresses
    almost as well."""
    import struct
    import zlib
    channels = {"RGB": 3, "RGBA": 4}[mode]
    h, w = arr_u8.shape[:2]
    rows = arr_u8.reshape(h, w * channels)
    up = rows.copy()
    up[1:] = rows[1:] - rows[:-1]           # uint8 arithmetic wraps modulo 256, as PNG wants
    raw = np.concatenate([np.full((h, 1), 2, np.uint8), up], 1).tobytes()

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    colour_type = {"RGB": 2, "RGBA": 6}[mode]
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


# ---------------------------------------------------------------- paint media
def wash(img, mask, color, rng, opacity=0.85, edge=0.45, gran=0.12, warp=2.5, mode="over", cell=14):
    """Lay a watercolour/gouache wash: ragged edges, pigment pooling at the
    border and granulation inside."""
    h, w = mask.shape
    n = 0.6 * value_noise(h, w, cell, rng) + 0.4 * value_noise(h, w, max(2, cell // 4), rng)
    soft = blur(mask, warp) if warp > 0 else mask
    m = np.clip((soft - 0.5 + 0.16 * n) * 3.0 + 0.5, 0, 1) * np.clip(soft * 4, 0, 1)
    e = np.clip(m - blur(m, 5), 0, 1)
    g = 0.5 * value_noise(h, w, 3, rng) + 0.5 * value_noise(h, w, 7, rng)
    a = np.clip(m * opacity * (1 + gran * g), 0, 1)
    col = np.asarray(color, np.float32)
    if mode == "multiply":
        a = np.clip(a * (1 + edge * e * 2.5), 0, 1)
        multiply(img, col, a)
    else:
        shade = (1 - edge * 0.5 * np.clip(e * 2.5, 0, 1))[..., None]
        if col.ndim == 1:
            col = col[None, None] * shade
        else:
            col = col * shade
        over(img, col, a)
    return m


def ink(ctx, pts, rng, color, width, alpha=0.95, taper=True, dry=0.12, paper=(0.93, 0.9, 0.82)):
    """A brush-pen ink stroke with pressure variation and faint dry streaks."""
    q = resample(pts, 1.5)
    n = len(q)
    if n < 2:
        return
    ph = rng.uniform(0, 6.3)
    for i in range(n - 1):
        t = i / (n - 1)
        pr = 0.85 + 0.18 * math.sin(t * 5.0 + ph)
        if taper:
            pr *= 0.45 + 0.55 * min(1.0, math.sin(math.pi * min(1.0, max(0.0, t))) * 2.2)
        ctx.set_source_rgba(*color, alpha)
        ctx.set_line_width(max(0.6, width * pr))
        ctx.move_to(*q[i])
        ctx.line_to(*q[i + 1])
        ctx.stroke()
    if dry > 0 and width > 3:
        tang = np.gradient(q, axis=0)
        tl = np.hypot(tang[:, 0], tang[:, 1])[:, None] + 1e-9
        nrm = np.stack([-tang[:, 1], tang[:, 0]], 1) / tl
        for k in range(2):
            off = rng.uniform(-0.3, 0.3) * width
            a0 = int(rng.integers(0, max(1, n // 2)))
            a1 = min(n, a0 + int(rng.integers(max(2, n // 4), max(3, n))))
            ctx.set_source_rgba(*paper, dry)
            ctx.set_line_width(max(0.5, width * 0.12))
            ctx.move_to(*(q[a0] + nrm[a0] * off))
            for i in range(a0 + 1, a1):
                ctx.line_to(*(q[i] + nrm[i] * off))
            ctx.stroke()
