"""Stroke skeletons of the Vorlen Scribble hand.

Each glyph is a list of strokes; a stroke is a list of (x, y) points in font
units (baseline y = 0, x-height 470, caps 690, ascenders 730, descenders
-220).  The same skeletons are inked into the TrueType font and painted as
lettering in the artwork, so both share one hand.
"""
import math

XH, CH, ASC, DESC = 470, 690, 730, -220


def arc(cx, cy, rx, ry, a0, a1, step=8.0):
    """Points on an elliptical arc from angle a0 to a1 (degrees, y up)."""
    n = max(3, int(abs(a1 - a0) / step) + 1)
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / (n - 1))),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / (n - 1)))) for i in range(n)]


def ell(cx, cy, rx, ry, start=100, over=16, grow=0.05):
    """A closed loop drawn the way a hand does it: it runs a little past its
    start and ends slightly wider, so the join never quite matches."""
    pts = arc(cx, cy, rx, ry, start, start + 360 + over)
    n = len(pts) - 1
    out = []
    for i, (x, y) in enumerate(pts):
        k = 1.0 + grow * max(0.0, (i / n - 0.8) / 0.2)
        out.append((cx + (x - cx) * k, cy + (y - cy) * k))
    return out


def curve(pts, per=8):
    """Catmull-Rom through control points (open)."""
    p = [pts[0]] + list(pts) + [pts[-1]]
    out = []
    for i in range(1, len(p) - 2):
        p0, p1, p2, p3 = p[i - 1], p[i], p[i + 1], p[i + 2]
        for k in range(per):
            t = k / per
            out.append(tuple(0.5 * ((2 * p1[j]) + (-p0[j] + p2[j]) * t +
                                    (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t * t +
                                    (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * t ** 3) for j in (0, 1)))
    out.append(p[-2])
    return out


def dot(x, y):
    return [(x - 9, y - 11), (x + 9, y + 11)]


def shift(strokes, dx=0, dy=0, sx=1.0, sy=1.0):
    return [[(x * sx + dx, y * sy + dy) for x, y in s] for s in strokes]


def mirror(strokes):
    return [[(-x, y) for x, y in s] for s in strokes]


G = {}

# ---------------------------------------------------------------- capitals
G["A"] = [[(0, 0), (150, CH), (305, 0)], [(58, 250), (250, 250)]]
G["B"] = [[(0, 0), (0, CH)],
          [(0, CH), (130, CH)] + arc(130, 530, 130, 160, 90, -90) + [(0, 370)],
          [(0, 370), (160, 370)] + arc(160, 185, 145, 185, 90, -90) + [(0, 0)]]
G["C"] = [arc(205, 345, 205, 345, 48, 312)]
G["D"] = [[(0, 0), (0, CH)], [(0, CH), (110, CH)] + arc(110, 345, 220, 345, 90, -90) + [(0, 0)]]
G["E"] = [[(270, CH), (0, CH), (0, 0), (280, 0)], [(0, 360), (215, 360)]]
G["F"] = [[(270, CH), (0, CH), (0, 0)], [(0, 370), (210, 370)]]
G["G"] = [arc(215, 345, 215, 345, 52, 338) + [(420, 330), (260, 330)]]
G["H"] = [[(0, 0), (0, CH)], [(330, 0), (330, CH)], [(0, 360), (330, 360)]]
G["I"] = [[(0, 0), (0, CH)], [(-75, CH), (75, CH)], [(-75, 0), (75, 0)]]
G["J"] = [[(70, CH), (300, CH)], [(300, CH), (300, 190)] + arc(160, 190, 140, 190, 0, -168)]
G["K"] = [[(0, 0), (0, CH)], [(305, CH), (0, 280)], [(105, 405), (325, 0)]]
G["L"] = [[(0, CH), (0, 0), (265, 0)]]
G["M"] = [[(0, 0), (20, CH), (215, 220), (410, CH), (430, 0)]]
G["N"] = [[(0, 0), (0, CH), (335, 0), (335, CH)]]
G["O"] = [ell(215, 345, 215, 345)]
G["P"] = [[(0, 0), (0, CH)], [(0, CH), (140, CH)] + arc(140, 510, 145, 180, 90, -90) + [(0, 330)]]
G["Q"] = [ell(215, 345, 215, 345), [(240, 170), (420, -70)]]
G["R"] = [[(0, 0), (0, CH)], [(0, CH), (140, CH)] + arc(140, 515, 145, 175, 90, -90) + [(0, 340)],
          [(130, 340), (320, 0)]]
G["S"] = [arc(160, 520, 150, 170, 28, 270) + arc(165, 175, 165, 175, 90, -152)]
G["T"] = [[(0, CH), (330, CH)], [(165, CH), (165, 0)]]
G["U"] = [[(0, CH), (0, 210)] + arc(170, 210, 170, 210, 180, 360) + [(340, CH)]]
G["V"] = [[(0, CH), (165, 0), (330, CH)]]
G["W"] = [[(0, CH), (115, 0), (235, 470), (355, 0), (470, CH)]]
G["X"] = [[(0, CH), (325, 0)], [(325, CH), (0, 0)]]
G["Y"] = [[(0, CH), (170, 350), (340, CH)], [(170, 350), (170, 0)]]
G["Z"] = [[(0, CH), (320, CH), (0, 0), (335, 0)]]

# ---------------------------------------------------------------- small letters
G["a"] = [arc(150, 235, 150, 235, 25, 385), [(300, XH), (300, 45), (335, 0)]]
G["b"] = [[(0, ASC), (0, 0)], ell(150, 235, 150, 235, 180)]
G["c"] = [arc(160, 235, 160, 235, 45, 318)]
G["d"] = [ell(150, 235, 150, 235, 0), [(300, ASC), (300, 0)]]
G["e"] = [[(12, 245), (305, 245)] + arc(160, 240, 148, 235, 0, 322)]
G["f"] = [arc(165, 610, 75, 110, 30, 180) + [(90, 610), (90, 0)], [(5, XH - 10), (200, XH - 10)]]
G["g"] = [ell(150, 265, 150, 205, 0), [(300, XH), (300, -50)] + arc(150, -50, 150, 165, 0, -165)]
G["h"] = [[(0, ASC), (0, 0)], [(0, 300)] + arc(150, 300, 150, 170, 180, 0) + [(300, 0)]]
G["i"] = [[(0, XH), (0, 0)], dot(0, 640)]
G["j"] = [[(100, XH), (100, -70)] + arc(0, -70, 100, 140, 0, -155), dot(100, 640)]
G["k"] = [[(0, ASC), (0, 0)], [(265, XH), (0, 195)], [(85, 275), (285, 0)]]
G["l"] = [[(0, ASC), (0, 60)] + arc(70, 60, 70, 60, 180, 300)]
G["m"] = [[(0, XH), (0, 0)], [(0, 330)] + arc(122, 330, 122, 140, 180, 0) + [(244, 0)],
          [(244, 330)] + arc(366, 330, 122, 140, 180, 0) + [(488, 0)]]
G["n"] = [[(0, XH), (0, 0)], [(0, 300)] + arc(150, 300, 150, 170, 180, 0) + [(300, 0)]]
G["o"] = [ell(160, 235, 160, 235)]
G["p"] = [[(0, XH), (0, DESC)], ell(150, 235, 150, 235, 180)]
G["q"] = [ell(150, 235, 150, 235, 0), [(300, XH), (300, DESC), (345, -185)]]
G["r"] = [[(0, XH), (0, 0)], [(0, 280)] + arc(150, 280, 150, 185, 180, 58)]
G["s"] = [arc(130, 355, 118, 115, 32, 270) + arc(132, 120, 128, 120, 90, -152)]
G["t"] = [[(80, 660), (80, 60)] + arc(150, 60, 70, 60, 180, 300), [(0, 445), (235, 445)]]
G["u"] = [[(0, XH), (0, 175)] + arc(150, 175, 150, 175, 180, 360) + [(300, XH)], [(300, XH), (300, 0)]]
G["v"] = [[(0, XH), (145, 0), (290, XH)]]
G["w"] = [[(0, XH), (100, 0), (205, 340), (310, 0), (410, XH)]]
G["x"] = [[(0, XH), (285, 0)], [(285, XH), (0, 0)]]
G["y"] = [[(0, XH), (155, 35)], [(305, XH), (150, 30), (90, -130)] + arc(30, -130, 60, 85, 0, -120)]
G["z"] = [[(0, XH), (285, XH), (0, 0), (295, 0)]]

# ---------------------------------------------------------------- figures
G["0"] = [ell(175, 345, 175, 345)]
G["1"] = [[(20, 555), (150, CH), (150, 0)]]
G["2"] = [arc(160, 505, 155, 185, 160, -22) + [(0, 0), (325, 0)]]
G["3"] = [arc(150, 525, 140, 165, 152, -90) + arc(150, 182, 168, 182, 90, -150)]
G["4"] = [[(245, 0), (245, CH), (0, 215), (345, 215)]]
G["5"] = [[(300, CH), (45, CH), (25, 395)] + arc(165, 230, 168, 215, 135, -150)]
G["6"] = [curve([(300, CH), (160, 590), (50, 420), (12, 230)]), ell(175, 215, 163, 215, 180)]
G["7"] = [[(0, CH), (335, CH), (115, 0)]]
G["8"] = [ell(170, 530, 140, 160, 270), ell(170, 185, 172, 185, 90)]
G["9"] = [ell(165, 475, 163, 215, 0), curve([(328, 475), (305, 260), (250, 100), (170, 0)])]

# ---------------------------------------------------------------- marks
G["space"] = []
G["exclam"] = [[(0, CH), (0, 210)], dot(0, 8)]
G["quotedbl"] = [[(0, CH), (0, 520)], [(120, CH), (120, 520)]]
G["numbersign"] = [[(90, 610), (45, 70)], [(235, 610), (190, 70)], [(0, 445), (295, 445)], [(-15, 235), (280, 235)]]
G["dollar"] = shift(G["S"], 0, 0, 0.9, 0.9) + [[(148, 740), (148, -90)]]
G["percent"] = [ell(85, 560, 82, 118), ell(330, 125, 82, 118), [(355, CH), (60, 0)]]
G["ampersand"] = [curve([(350, 0), (120, 370), (65, 520), (110, 660), (205, 685), (255, 600), (225, 500),
                         (40, 290), (30, 120), (125, 0), (250, 20), (340, 240)])]
G["quotesingle"] = [[(0, CH), (0, 520)]]
G["parenleft"] = [arc(260, 300, 240, 460, 128, 232)]
G["parenright"] = [arc(0, 300, 240, 460, 52, -52)]
G["asterisk"] = [[(110, 700), (110, 440)], [(0, 635), (220, 505)], [(220, 635), (0, 505)]]
G["plus"] = [[(0, 300), (330, 300)], [(165, 135), (165, 465)]]
G["comma"] = [[(40, 45), (0, -120)]]
G["hyphen"] = [[(0, 285), (240, 278)]]
G["period"] = [dot(0, 8)]
G["slash"] = [[(0, -60), (300, ASC)]]
G["colon"] = [dot(0, 8), dot(0, 420)]
G["semicolon"] = [[(40, 45), (0, -120)], dot(40, 420)]
G["less"] = [[(300, 540), (0, 305), (300, 70)]]
G["equal"] = [[(0, 395), (310, 395)], [(0, 210), (310, 210)]]
G["greater"] = [[(0, 540), (300, 305), (0, 70)]]
G["question"] = [arc(150, 530, 150, 160, 162, -78) + [(165, 300), (160, 200)], dot(160, 8)]
G["at"] = [ell(235, 300, 100, 130, 0),
           [(335, 430), (335, 200)] + curve([(335, 200), (390, 150), (460, 230), (470, 350)]) +
           arc(250, 330, 220, 330, 0, 325)[1:]]
G["bracketleft"] = [[(120, 760), (0, 760), (0, -130), (120, -130)]]
G["backslash"] = [[(0, ASC), (300, -60)]]
G["bracketright"] = [[(0, 760), (120, 760), (120, -130), (0, -130)]]
G["asciicircum"] = [[(0, 440), (145, CH), (290, 440)]]
G["underscore"] = [[(0, -110), (380, -110)]]
G["grave"] = [[(0, 705), (85, 600)]]
G["braceleft"] = [curve([(170, 770), (85, 720), (85, 390), (0, 320), (85, 250), (85, -90), (170, -135)])]
G["bar"] = [[(0, 770), (0, -150)]]
G["braceright"] = mirror(G["braceleft"])
G["asciitilde"] = [curve([(0, 290), (75, 360), (165, 300), (255, 245), (330, 315)])]

NAMES = {0x20: "space", 0x21: "exclam", 0x22: "quotedbl", 0x23: "numbersign", 0x24: "dollar",
         0x25: "percent", 0x26: "ampersand", 0x27: "quotesingle", 0x28: "parenleft", 0x29: "parenright",
         0x2A: "asterisk", 0x2B: "plus", 0x2C: "comma", 0x2D: "hyphen", 0x2E: "period", 0x2F: "slash",
         0x3A: "colon", 0x3B: "semicolon", 0x3C: "less", 0x3D: "equal", 0x3E: "greater", 0x3F: "question",
         0x40: "at", 0x5B: "bracketleft", 0x5C: "backslash", 0x5D: "bracketright", 0x5E: "asciicircum",
         0x5F: "underscore", 0x60: "grave", 0x7B: "braceleft", 0x7C: "bar", 0x7D: "braceright",
         0x7E: "asciitilde"}
DIGITS = {0x30 + i: n for i, n in enumerate("zero one two three four five six seven eight nine".split())}


def glyph_name(cp):
    if cp in NAMES:
        return NAMES[cp]
    if cp in DIGITS:
        return DIGITS[cp]
    return chr(cp)


def skeleton(ch):
    """Strokes for a character (digits are stored under their figure)."""
    return G[ch] if ch in G else G[glyph_name(ord(ch))]


# letters with a second drawing, used so repeated letters don't look stamped
ALTS = list("AEOINRSTLMCH") + list("aeolnrstimucdh") + ["0", "1"]
