"""Registration and window previews (written to tools/artwork/preview/, not shipped)."""
import os

import numpy as np
from PIL import Image, ImageDraw

import layout

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
RES = os.path.join(ROOT, "resources")
OUT = os.path.join(HERE, "preview")


def load(name):
    return Image.open(os.path.join(RES, name))


def registration():
    bg = load("OrvalumeBackground.png").convert("RGBA")
    fl = load("RainbowFlash.png")
    a = np.asarray(fl)[..., 3]
    ov = Image.new("RGBA", bg.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(ov)
    d.line(layout.EYE_CONTOUR, fill=(255, 0, 255, 255), width=2)
    d.line(layout.EYE_OUTLINE, fill=(255, 255, 0, 255), width=1)
    d.rectangle((190, 295, 669, 539), outline=(255, 128, 0, 255))
    d.line([(202, 452), (651, 410)], fill=(255, 0, 0, 255))
    for (x, y) in layout.LAMPS:
        d.ellipse((x - 14, y - 15, x + 14, y + 15), outline=(255, 0, 0, 255))
        d.line([(x - 3, y), (x + 3, y)], fill=(255, 0, 0, 255))
    d.rectangle((397, 727, 549, 879), outline=(0, 255, 255, 255))
    d.rectangle(layout.CAPTION, outline=(0, 255, 0, 255))
    d.rectangle(layout.RAINBOW_BOX, outline=(255, 255, 255, 255))
    for r in layout.KEEP_CLEAR:
        d.rectangle(r, outline=(255, 60, 60, 255), width=2)
    m = Image.fromarray(((a > 32) * 90).astype(np.uint8))
    ov.paste(Image.new("RGBA", bg.size, (255, 255, 255, 255)), (0, 0), m)
    Image.alpha_composite(bg, ov).save(os.path.join(OUT, "registration.png"))


def window(plate_on=True, flash_on=False, name="window.png"):
    W, H = 750, 730
    win = Image.new("RGBA", (W, H), (55, 159, 140, 255))
    bg = load("OrvalumeBackground.png").convert("RGBA")
    scene = bg.copy()
    if plate_on:
        plate = load("QuorvaneEyeTextPlate.png").convert("RGBA")
        mask = Image.fromarray((layout.plate_region_mask() * 255).astype(np.uint8))
        scene.paste(plate, (0, 0), mask)
    if flash_on:
        fl = np.asarray(load("RainbowFlash.png")).copy()
        fl[..., 3] = (fl[..., 3].astype(np.float32) * 0.341).astype(np.uint8)
        scene = Image.alpha_composite(scene, Image.fromarray(fl))
    if plate_on:
        # the editor strokes a faint lower-lid curve over the closed eye
        lid = Image.new("RGBA", scene.size, (0, 0, 0, 0))
        pts = [((1 - t) ** 2 * 202 + 2 * (1 - t) * t * 430 + t * t * 651,
                (1 - t) ** 2 * 452 + 2 * (1 - t) * t * 480 + t * t * 410) for t in np.linspace(0, 1, 60)]
        ImageDraw.Draw(lid).line(pts, fill=(0xBE, 0xB7, 0xAA, 0x73), width=3)
        scene = Image.alpha_composite(scene, lid)
    # lamps as the editor paints them: some lit (glow), the rest dark
    lamps = Image.new("RGBA", scene.size, (0, 0, 0, 0))
    ld = ImageDraw.Draw(lamps)
    for i, (x, y) in enumerate(layout.LAMPS):
        if i in (0, 1, 3):
            col = (0x9D, 0xD9, 0x23) if i in (3, 4) else (0xFF, 0x39, 0x1E)
            for k in range(6, 0, -1):
                rx, ry = 14 + 10 * k / 6, 15 + 10 * k / 6
                ld.ellipse((x - rx, y - ry, x + rx, y + ry), fill=col + (int(255 * (1 - k / 7) ** 1.5),))
        else:
            ld.ellipse((x - 14, y - 15, x + 14, y + 15), fill=(0, 0, 0, 150))
    scene = Image.alpha_composite(scene, lamps)
    win.paste(scene.resize((750, 500), Image.LANCZOS), (0, 0))
    row = bg.crop((0, 1023, 1536, 1024)).resize((750, 230), Image.BILINEAR)
    win.paste(row, (0, 500))
    back = load("TurquoiseBacking.png").resize((900, 300), Image.LANCZOS)
    tmp = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    tmp.paste(back.crop((75, 0, 825, 300)), (0, 460))
    win = Image.alpha_composite(win, tmp)
    pan = load("BlackControlPanel.png")
    pw, ph = round(752 * 0.995671), round(231 * 0.995671)
    pan = pan.resize((pw, ph), Image.LANCZOS)
    tmp = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    tmp.paste(pan, ((750 - pw) // 2, 500 + (230 - ph) // 2))
    win = Image.alpha_composite(win, tmp)
    d = ImageDraw.Draw(win)
    from PIL import ImageFont
    f = ImageFont.truetype(os.path.join(RES, "VorlenScribble.ttf"), 16)
    f2 = ImageFont.truetype(os.path.join(RES, "VorlenScribble.ttf"), 13)
    knob = load("EyeKnob.png").resize((108, 108), Image.LANCZOS)
    for i, lab in enumerate(["WIDTH", "HARMONICS", "MICRO DELAY", "DEPTH", "GLUE"]):
        cx = 75 + i * 125
        k = knob.rotate(-((i - 2) * 40), Image.BICUBIC)
        win.alpha_composite(k, (cx - 54, 535))
        tw = d.textlength(lab, font=f)
        d.text((cx - tw / 2, 650), lab, font=f, fill=(245, 245, 240))
        d.text((cx - 14, 672), "%d%%" % (20 + 15 * i), font=f2, fill=(200, 200, 195))
    d.rectangle((60, 700, 690, 706), outline=(230, 230, 225))
    # sixth knob and mono text, code-drawn over the scene
    x6, y6 = 1233 * 750 / 1536, 565 * 500 / 1024
    win.alpha_composite(knob, (int(x6 + 20), int(y6 + 10)))
    d.text((x6 + 14, y6 + 110), "Rainbow Amount", font=f2, fill=(245, 245, 240))
    d.text((985 * 750 / 1536, 850 * 500 / 1024), "MONO COMPATIBILITY: SAFE", font=f, fill=(245, 245, 240))
    # macro pointer
    import math
    cx, cy = 473 * 750 / 1536, 803 * 500 / 1024
    a = math.radians(30)
    d.line([(cx + 3 * math.sin(a), cy - 3 * math.cos(a)), (cx + 19 * math.sin(a), cy - 19 * math.cos(a))],
           fill=(240, 230, 200), width=3)
    win.convert("RGB").save(os.path.join(OUT, name))


def main():
    os.makedirs(OUT, exist_ok=True)
    registration()
    window(True, False, "window.png")
    window(False, True, "window_open_flash.png")
    load("QuorvaneEyeTextPlate.png").crop((150, 250, 760, 960)).save(os.path.join(OUT, "plate_crop.png"))
    load("OrvalumeBackground.png").crop((150, 250, 760, 960)).save(os.path.join(OUT, "bg_crop.png"))
    print("previews in tools/artwork/preview/")


if __name__ == "__main__":
    main()
