"""The Quorvane scene: a cream paper card with a painted eye, a row of glass
lamps and the macro knob, pasted onto a turquoise landscape with a rainbow.

render() returns (background RGBA, eye/text plate RGB, rainbow highlight RGBA)
as uint8 arrays, all registered on the same 1536 x 1024 grid. Each piece is
painted by the module named for it; this one lays them on in order.
"""
import numpy as np

import paint as P
from caption import caption
from card import card, card_marks, card_outline, sixth_control_backing, tape
from controls import knob, lamp_rail, lamps
from eye import eye_closed, eye_mask, eye_open, eye_wing, lid_shading, lid_shadow
from landscape import birds, clouds, hills, sky, sun, trees
from layout import H, W, caption_mask, outline_mask
from rainbow import rainbow, rainbow_flash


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
