#!/usr/bin/python3
"""Paints the Quorvane scene and its companion images into resources/.

    /usr/bin/python3 tools/artwork/make_artwork.py [--preview]

Deterministic: every random choice comes from fixed seeds, PNGs are written
without metadata, so each run produces identical bytes.
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layout  # noqa: E402
import paint as P  # noqa: E402
import parts  # noqa: E402
import scene  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RES = os.path.join(ROOT, "resources")


def main():
    os.makedirs(RES, exist_ok=True)
    bg, plate, flash = scene.render()
    # The three scene-sized pictures are what opening the first editor waits for.
    P.save_png_quick_to_decode(os.path.join(RES, "OrvalumeBackground.png"), bg, "RGBA")
    P.save_png_quick_to_decode(os.path.join(RES, "QuorvaneEyeTextPlate.png"), plate, "RGB")
    P.save_png_quick_to_decode(os.path.join(RES, "RainbowFlash.png"), flash, "RGBA")
    P.save_png(os.path.join(RES, "EyeKnob.png"), parts.eye_knob(), "RGBA")
    P.save_png(os.path.join(RES, "BlackControlPanel.png"), parts.black_panel(), "RGBA")
    P.save_png(os.path.join(RES, "BlackControlPanel2x.png"), parts.black_panel(2), "RGBA")
    P.save_png_quick_to_decode(os.path.join(RES, "TurquoiseBacking.png"), parts.turquoise_backing(), "RGBA")
    check()
    if "--preview" in sys.argv:
        import preview
        preview.main()


def check():
    """Cheap guards on the things the editor relies on."""
    from PIL import Image
    want = {
        "OrvalumeBackground.png": ((1536, 1024), "RGBA"),
        "RainbowFlash.png": ((1536, 1024), "RGBA"),
        "QuorvaneEyeTextPlate.png": ((1536, 1024), "RGB"),
        "EyeKnob.png": ((512, 512), "RGBA"),
        "BlackControlPanel.png": ((752, 231), "RGBA"),
        "BlackControlPanel2x.png": ((1504, 462), "RGBA"),
        "TurquoiseBacking.png": ((2048, 682), "RGBA"),
    }
    ims = {}
    for name, (size, mode) in want.items():
        im = Image.open(os.path.join(RES, name))
        assert im.size == size and im.mode == mode, (name, im.size, im.mode)
        assert os.path.getsize(os.path.join(RES, name)) < 4 * 1024 * 1024, name
        ims[name] = np.asarray(im)
    bg = ims["OrvalumeBackground.png"]
    assert (bg[..., 3] == 255).all(), "background must be opaque"
    fa = ims["RainbowFlash.png"][..., 3]
    ys, xs = np.nonzero(fa > 32)
    assert len(xs) and xs.min() >= 650 and xs.max() <= 1535 and ys.min() >= 76 and ys.max() <= 685, \
        (xs.min(), xs.max(), ys.min(), ys.max())
    plate = ims["QuorvaneEyeTextPlate.png"]
    diff = (plate.astype(int) != bg[..., :3].astype(int)).any(2)
    allowed = layout.plate_region_mask() > 0
    assert not (diff & ~allowed).any(), "plate differs from the background outside eye/caption"
    k = ims["EyeKnob.png"][..., 3]
    assert k[0, 0] == 0 and k[256, 256] == 255
    print("rainbow highlight alpha>32 bbox: x %d..%d, y %d..%d" % (xs.min(), xs.max(), ys.min(), ys.max()))


if __name__ == "__main__":
    main()
