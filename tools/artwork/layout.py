"""Where things are on the scene's 1536 x 1024 grid, the palette, and the masks of
the plate's regions: shared by the painters, the checks and the previews.
"""
import numpy as np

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


def outline_mask():
    return P.mask_of(W, H, lambda c: (P.poly_path(c, EYE_OUTLINE), c.fill()))


def caption_mask():
    m = np.zeros((H, W), np.float32)
    x0, y0, x1, y1 = CAPTION
    m[y0:y1 + 1, x0:x1 + 1] = 1
    return m


def plate_region_mask():
    return ((outline_mask() > 0) | (caption_mask() > 0)).astype(np.uint8)
