#!/usr/bin/python3
"""Builds the plug-in's pixel font from the glyph bitmaps in glyphs.txt.

One font pixel is 128 units; the em is 8 pixels (ascent 7, descent 1), so the font drawn at a
height of 8 puts each font pixel on one screen pixel. Descenders and the accents of capitals
reach past the em; single-line displays have room for them. Characters without a glyph show
the missing-glyph box, since an embedded typeface has no fallback.

Usage: make_font.py [output.ttf]   (default: resources/PressStart2P-Regular.ttf)
"""

import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNIT = 128
ASCENT_ROWS = 7
DESCENT_ROWS = 1
FAMILY = "Pallastra Pixel"

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUTPUT = os.path.join(HERE, "..", "..", "resources", "PressStart2P-Regular.ttf")

# Accents as rows over a base letter; a positive gap leaves empty rows between accent and letter.
ACCENTS = {
    "grave": ["#.", ".#"],
    "acute": [".#", "#."],
    "circumflex": [".#.", "#.#"],
    "tilde": [".#.#", "#.#."],
    "diaeresis": ["#.#"],
    "ring": [".#.", "#.#", ".#."],
}

# Latin-1 letters made of a base glyph and an accent above, or a cedilla below.
COMPOSED = {
    "À": ("A", "grave"), "Á": ("A", "acute"), "Â": ("A", "circumflex"), "Ã": ("A", "tilde"),
    "Ä": ("A", "diaeresis"), "Å": ("A", "ring"), "Ç": ("C", "cedilla"),
    "È": ("E", "grave"), "É": ("E", "acute"), "Ê": ("E", "circumflex"), "Ë": ("E", "diaeresis"),
    "Ì": ("I", "grave"), "Í": ("I", "acute"), "Î": ("I", "circumflex"), "Ï": ("I", "diaeresis"),
    "Ñ": ("N", "tilde"), "Ò": ("O", "grave"), "Ó": ("O", "acute"), "Ô": ("O", "circumflex"),
    "Õ": ("O", "tilde"), "Ö": ("O", "diaeresis"), "Ù": ("U", "grave"), "Ú": ("U", "acute"),
    "Û": ("U", "circumflex"), "Ü": ("U", "diaeresis"), "Ý": ("Y", "acute"),
    "à": ("a", "grave"), "á": ("a", "acute"), "â": ("a", "circumflex"), "ã": ("a", "tilde"),
    "ä": ("a", "diaeresis"), "å": ("a", "ring"), "ç": ("c", "cedilla"),
    "è": ("e", "grave"), "é": ("e", "acute"), "ê": ("e", "circumflex"), "ë": ("e", "diaeresis"),
    "ì": ("dotlessi", "grave"), "í": ("dotlessi", "acute"), "î": ("dotlessi", "circumflex"),
    "ï": ("dotlessi", "diaeresis"), "ñ": ("n", "tilde"), "ò": ("o", "grave"), "ó": ("o", "acute"),
    "ô": ("o", "circumflex"), "õ": ("o", "tilde"), "ö": ("o", "diaeresis"), "ù": ("u", "grave"),
    "ú": ("u", "acute"), "û": ("u", "circumflex"), "ü": ("u", "diaeresis"), "ý": ("y", "acute"),
    "ÿ": ("y", "diaeresis"),
}

NO_BREAK_SPACE = "\u00a0"


class Bitmap:
    """Ink cells of one glyph: rows counted from the cap top (row 0), may be negative."""

    def __init__(self, width, cells):
        self.width = width
        self.cells = set(cells)

    @staticmethod
    def from_rows(rows, top=0):
        width = max((len(r) for r in rows), default=0)
        cells = {(x, top + y) for y, row in enumerate(rows) for x, c in enumerate(row) if c == "#"}
        return Bitmap(width, cells)


def read_glyphs(path):
    """Reads "glyph" blocks; a block's rows run up to the next blank line, comments lie outside."""
    glyphs = {}
    name, rows = None, None

    def finish():
        if name is None:
            return
        if not rows or len({len(r) for r in rows}) != 1:
            raise ValueError("rows of glyph %r are missing or differ in length" % name)
        glyphs[name] = Bitmap.from_rows(rows)

    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("glyph "):
                finish()
                key = line[len("glyph "):]
                name = chr(int(key[2:], 16)) if key.startswith("U+") else key
                rows = []
            elif line.strip() == "":
                finish()
                name, rows = None, None
            elif rows is not None:
                if set(line) - {"#", "."}:
                    raise ValueError("bad row %r in glyph %r" % (line, name))
                rows.append(line)
            elif not line.startswith("#"):
                raise ValueError("unexpected line %r" % line)
    finish()
    return glyphs


def compose(base, accent_name, lowercase):
    """Places an accent centred over (or a cedilla under) a base glyph."""
    if accent_name == "cedilla":
        mark = Bitmap.from_rows([".#", "#."], top=7)
    else:
        rows = ACCENTS[accent_name]
        if lowercase:
            bottom = 0 if accent_name != "ring" else 1  # above the x-height, one row free
        else:
            bottom = -2 if accent_name != "ring" else -1  # above the cap top, one row free
        mark = Bitmap.from_rows(rows, top=bottom - len(rows) + 1)

    width = max(base.width, mark.width)
    base_x = (width - base.width) // 2
    leans_right = accent_name in ("acute",)
    mark_x = (width - mark.width + (1 if leans_right else 0)) // 2
    cells = {(x + base_x, y) for x, y in base.cells} | {(x + mark_x, y) for x, y in mark.cells}
    return Bitmap(width, cells)


def rectangles(bitmap):
    """Covers the ink with few rectangles: horizontal runs, merged downwards when equal."""
    runs = {}
    for y in sorted({y for _, y in bitmap.cells}):
        xs = sorted(x for x, yy in bitmap.cells if yy == y)
        start = None
        for i, x in enumerate(xs):
            if start is None:
                start = x
            if i + 1 == len(xs) or xs[i + 1] != x + 1:
                runs.setdefault(y, []).append((start, x + 1))
                start = None

    rects = []  # (x0, x1, y0, y1) in rows, y1 exclusive
    open_rects = {}
    for y in sorted(runs):
        next_open = {}
        for run in runs[y]:
            if run in open_rects and open_rects[run][3] == y:
                x0, x1, y0, _ = open_rects[run]
                next_open[run] = (x0, x1, y0, y + 1)
            else:
                next_open[run] = (run[0], run[1], y, y + 1)
        for run, rect in open_rects.items():
            if run not in next_open or next_open[run][2] != rect[2]:
                rects.append(rect)
        open_rects = next_open
    rects.extend(open_rects.values())
    return rects


def draw(bitmap):
    pen = TTGlyphPen(None)
    for x0, x1, y0, y1 in rectangles(bitmap):
        # Rows grow downwards from the cap top; font units grow upwards from the baseline.
        left, right = x0 * UNIT, x1 * UNIT
        top, bottom = (ASCENT_ROWS - y0) * UNIT, (ASCENT_ROWS - y1) * UNIT
        # TrueType outer contours run clockwise.
        pen.moveTo((left, bottom))
        pen.lineTo((left, top))
        pen.lineTo((right, top))
        pen.lineTo((right, bottom))
        pen.closePath()
    return pen.glyph()


def glyph_name(char):
    return "uni%04X" % ord(char)


def build(glyph_file, output):
    bitmaps = read_glyphs(glyph_file)
    for char, (base, accent) in COMPOSED.items():
        bitmaps[char] = compose(bitmaps[base], accent, lowercase=base[0].islower())
    bitmaps[NO_BREAK_SPACE] = bitmaps[" "]

    chars = [chr(c) for c in list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))]
    missing = [c for c in chars if c not in bitmaps]
    if missing:
        raise ValueError("no glyph for: " + " ".join("U+%04X" % ord(c) for c in missing))

    order = [".notdef"] + [glyph_name(c) for c in chars]
    glyf = {".notdef": draw(bitmaps["notdef"])}
    metrics = {".notdef": ((bitmaps["notdef"].width + 1) * UNIT, 0)}
    for c in chars:
        b = bitmaps[c]
        glyf[glyph_name(c)] = draw(b)
        xs = [x for x, _ in b.cells]
        metrics[glyph_name(c)] = ((b.width + 1) * UNIT, min(xs) * UNIT if xs else 0)

    fb = FontBuilder(unitsPerEm=(ASCENT_ROWS + DESCENT_ROWS) * UNIT, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord(c): glyph_name(c) for c in chars})
    fb.setupGlyf(glyf)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT_ROWS * UNIT, descent=-DESCENT_ROWS * UNIT)
    fb.setupNameTable({"familyName": FAMILY, "styleName": "Regular", "uniqueFontIdentifier": FAMILY + " Regular",
                       "fullName": FAMILY + " Regular", "psName": "PallastraPixel-Regular", "version": "Version 1.000"})
    # The Windows metrics cover the accents and descenders that reach past the em.
    fb.setupOS2(sTypoAscender=ASCENT_ROWS * UNIT, sTypoDescender=-DESCENT_ROWS * UNIT, sTypoLineGap=2 * UNIT,
                usWinAscent=(ASCENT_ROWS + 3) * UNIT, usWinDescent=2 * UNIT, achVendID="BWK ")
    fb.setupPost()
    fb.setupHead(unitsPerEm=(ASCENT_ROWS + DESCENT_ROWS) * UNIT, created=0, modified=0)
    fb.save(output)


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUTPUT
    build(os.path.join(HERE, "glyphs.txt"), out)
    print("wrote", os.path.normpath(out))
