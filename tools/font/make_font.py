#!/usr/bin/python3
"""Builds resources/VorlenScribble.ttf from the stroke skeletons in strokes.py.

    /usr/bin/python3 tools/font/make_font.py [--sample]

Each skeleton is jittered (fixed seeds), expanded with an elliptical pencil
nib by FontForge, merged, converted to TrueType quadratics and finished with
fontTools (names, metrics, a 'calt' feature with alternates, fixed dates).
"""
import math
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import strokes as S  # noqa: E402
from hand import hand, beziers  # noqa: E402

ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(ROOT, "resources", "VorlenScribble.ttf")

UPM = 1000
NIB_MAJOR, NIB_MINOR, NIB_ANGLE = 90.0, 68.0, 35.0
SB = 54                     # side bearing beyond the inked stroke
SPACE = 300
FIXED_DATE = 3850000000     # seconds since 1904 (a fixed moment, not 'now')
FAMILY, STYLE, PSNAME = "Vorlen Scribble", "Regular", "VorlenScribble-Regular"
VERSION = "1.000"


def draw_strokes(glyph, strokes):
    pen = glyph.glyphPen()
    for s in strokes:
        segs = beziers(s)
        if not segs:
            continue
        pen.moveTo(tuple(segs[0][0]))
        for (_, c1, c2, p1) in segs:
            pen.curveTo(tuple(c1), tuple(c2), tuple(p1))
        pen.endPath()
    pen = None


def build_glyph(font, name, cp, strokes_, seed):
    import fontforge  # noqa: F401
    g = font.createChar(cp, name) if cp is not None else font.createChar(-1, name)
    g.clear()
    if not strokes_:
        g.width = SPACE
        return g
    # FontForge's overlap removal occasionally trips on a join; nudge the nib
    # (and, failing that, the hand) and retry -- deterministic either way
    for attempt in range(30):
        sk = hand(strokes_, seed + (attempt // 6) * 1009)
        xs = [x for st in sk for x, _ in st]
        ys = [y for st in sk for _, y in st]
        m = NIB_MAJOR / 2 + 6
        box = (min(xs) - m, min(ys) - m, max(xs) + m, max(ys) + m)
        g.clear()
        ang = NIB_ANGLE + (0, 6, -6, 12, -12, 18)[attempt % 6]
        for st in sk:
            tmp = font.createChar(-1, "__tmp")
            tmp.clear()
            draw_strokes(tmp, [st])
            tmp.stroke("elliptical", NIB_MAJOR, NIB_MINOR, math.radians(ang), "round", "round")
            tmp.removeOverlap()
            g.layers[1] += tmp.layers[1]
        g.removeOverlap()
        g.simplify(1.2, ("mergelines",))
        g.round()
        g.correctDirection()
        bb = g.boundingBox()
        if bb[0] >= box[0] and bb[1] >= box[1] and bb[2] <= box[2] and bb[3] <= box[3] and len(g.foreground):
            break
    else:
        raise RuntimeError("could not ink " + name)
    g.left_side_bearing = SB
    g.right_side_bearing = SB
    return g


def seed_of(name, alt=0):
    return sum((i + 1) * ord(c) for i, c in enumerate(name)) * 7919 + alt * 104729 + 12345


def build():
    import fontforge
    font = fontforge.font()
    font.encoding = "UnicodeFull"
    font.em = UPM
    font.fontname, font.familyname, font.fullname = PSNAME, FAMILY, FAMILY + " " + STYLE
    font.weight = "Regular"
    font.version = VERSION
    font.copyright = "Copyright (c) Vorlen Plugins. Drawn for Quorvane."
    font.ascent, font.descent = 780, 220

    nd = font.createChar(-1, ".notdef")
    pen = nd.glyphPen()
    for (x0, y0, x1, y1, d) in ((60, 0, 440, 690, 1), (120, 60, 380, 630, -1)):
        pts = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)] if d < 0 else [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
        pen.moveTo(pts[0])
        for p in pts[1:]:
            pen.lineTo(p)
        pen.closePath()
    pen = None
    nd.width = 500

    for cp in range(0x20, 0x7F):
        name = S.glyph_name(cp)
        build_glyph(font, name, cp, S.skeleton(chr(cp)), seed_of(name))
    sp = font.createChar(0xA0, "uni00A0")
    sp.width = SPACE
    alts = []
    for ch in S.ALTS:
        name = S.glyph_name(ord(ch))
        build_glyph(font, name + ".alt", None, S.skeleton(ch), seed_of(name, 1))
        alts.append(name)
    font.removeGlyph("__tmp")
    return font, alts


def finish(tmp_ttf, alts):
    from fontTools.ttLib import TTFont
    from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
    f = TTFont(tmp_ttf, recalcTimestamp=False)
    for t in ("FFTM", "GDEF", "GPOS", "GSUB"):
        if t in f:
            del f[t]
    order = f.getGlyphOrder()
    base = [g for g in order if not g.startswith(".")]
    fea = ["languagesystem DFLT dflt;", "languagesystem latn dflt;",
           "@Any = [%s];" % " ".join(base), "", "lookup altsub {"]
    for a in alts:
        fea.append("  sub %s by %s.alt;" % (a, a))
    fea.append("} altsub;")
    fea.append("feature calt {")
    for a in alts:
        # repeated letter (directly or one letter apart) takes its alternate drawing
        fea.append("  sub %s %s' lookup altsub;" % (a, a))
        fea.append("  sub %s @Any %s' lookup altsub;" % (a, a))
    fea.append("} calt;")
    addOpenTypeFeaturesFromString(f, "\n".join(fea))

    head = f["head"]
    head.created = head.modified = FIXED_DATE
    head.unitsPerEm = UPM
    head.fontRevision = float(VERSION)
    os2 = f["OS/2"]
    os2.usWeightClass = 400
    os2.usWidthClass = 5
    os2.fsSelection = (os2.fsSelection & ~0b1100001) | 0b11000000   # REGULAR, USE_TYPO_METRICS
    os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap = 920, -300, 0   # same as hhea and win
    os2.usWinAscent, os2.usWinDescent = 920, 300
    os2.achVendID = "VRLN"
    os2.sxHeight, os2.sCapHeight = S.XH, S.CH
    hhea = f["hhea"]
    hhea.ascent, hhea.descent, hhea.lineGap = 920, -300, 0
    f["post"].formatType = 2.0
    f["post"].italicAngle = 0

    name = f["name"]
    name.names = []
    recs = {0: "Copyright (c) Vorlen Plugins. Drawn for Quorvane.", 1: FAMILY, 2: STYLE,
            3: "VorlenPlugins: %s %s: %s" % (FAMILY, STYLE, VERSION), 4: FAMILY + " " + STYLE,
            5: "Version " + VERSION, 6: PSNAME, 8: "Vorlen Plugins",
            13: "Made for the Quorvane plug-in by Vorlen Plugins."}
    for nid, s in recs.items():
        name.setName(s, nid, 3, 1, 0x409)
        name.setName(s, nid, 1, 0, 0)
    f.save(OUT, reorderTables=True)


def verify():
    from fontTools.ttLib import TTFont
    f = TTFont(OUT)
    assert f.sfntVersion == "\x00\x01\x00\x00" and "glyf" in f
    n = f["name"]
    assert n.getDebugName(1) == FAMILY and n.getDebugName(2) == STYLE and n.getDebugName(6) == PSNAME
    assert f["head"].unitsPerEm == 1000 and f["OS/2"].usWeightClass == 400
    cmap = f.getBestCmap()
    need = list(range(0x20, 0x7F)) + [0xA0]
    missing = [hex(c) for c in need if c not in cmap]
    assert not missing, missing
    assert f["hmtx"][cmap[0xA0]][0] == f["hmtx"][cmap[0x20]][0]
    assert "GSUB" in f and any(fr.FeatureTag == "calt" for fr in f["GSUB"].table.FeatureList.FeatureRecord)
    glyf = f["glyf"]
    ymin = min(glyf[g].yMin for g in f.getGlyphOrder() if hasattr(glyf[g], "yMin") and glyf[g].numberOfContours)
    ymax = max(glyf[g].yMax for g in f.getGlyphOrder() if hasattr(glyf[g], "yMax") and glyf[g].numberOfContours)
    assert ymax <= f["hhea"].ascent and -ymin <= -f["hhea"].descent, (ymin, ymax)
    print("VorlenScribble.ttf: %d glyphs, y %d..%d" % (len(f.getGlyphOrder()), ymin, ymax))


def sample(path):
    from PIL import Image, ImageDraw, ImageFont
    lines = ["WIDTH  HARMONICS  MICRO DELAY  DEPTH  GLUE", "Rainbow Amount  MONO BELOW  120 Hz  45.5%  -3.2",
             "MONO COMPATIBILITY: SAFE  CHECK  PHASE RISK  ORIGINAL",
             "The quick brown fox jumps over the lazy dog.",
             "ABCDEFGHIJKLMNOPQRSTUVWXYZ  0123456789", "abcdefghijklmnopqrstuvwxyz  !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
             "Quorvane  Vorlen  aaa eee ooo lll 000 1111"]
    im = Image.new("RGB", (1200, 740), (20, 24, 26))
    d = ImageDraw.Draw(im)
    y = 8
    for px in (16, 20, 24, 40):
        fnt = ImageFont.truetype(OUT, px, layout_engine=ImageFont.Layout.RAQM
                                 if ImageFont.core.HAVE_RAQM else ImageFont.Layout.BASIC)
        for ln in (lines if px < 40 else lines[3:5] + lines[6:]):
            d.text((10, y), ln, font=fnt, fill=(240, 240, 235))
            y += int(px * 1.35)
        y += 8
    im.save(path)
    print("sample:", path)


def main():
    font, alts = build()
    with tempfile.TemporaryDirectory() as td:
        tmp = os.path.join(td, "scribble.ttf")
        font.generate(tmp, flags=("opentype", "no-FFTM-table", "omit-instructions"))
        font.close()
        finish(tmp, alts)
    verify()
    if "--sample" in sys.argv:
        os.makedirs(os.path.join(ROOT, "tools", "artwork", "preview"), exist_ok=True)
        sample(os.path.join(ROOT, "tools", "artwork", "preview", "font_sample.png"))


if __name__ == "__main__":
    main()
