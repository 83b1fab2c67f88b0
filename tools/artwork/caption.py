"""The product name hand-lettered on the card, with its coral swash.
"""
import paint as P
from layout import CORAL, H, INK, S, W, caption_mask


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
