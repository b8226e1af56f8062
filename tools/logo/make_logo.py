#!/usr/bin/python3
"""Writes the maker's logo as plain SVG paths: a flame of five spectral bars with a spark,
then the letters BWK. Everything the editor tints is filled opaque black (the editor swaps
that exact colour for its own); the spark keeps its colour.

Usage: make_logo.py [output.svg]   (default: resources/bwk_logo.svg)
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUTPUT = os.path.join(HERE, "..", "..", "resources", "bwk_logo.svg")

BASELINE = 92
BAR_WIDTH = 8
BAR_GAP = 5
BAR_HEIGHTS = [30, 52, 72, 56, 36]  # a flame's outline, tallest left of centre
LETTER_TOP = 20
TEXT_X = 78


def bar(x, height):
    """A vertical bar with a round top."""
    r = BAR_WIDTH / 2
    top = BASELINE - height
    return ("M{x0},{b} V{t1} A{r},{r} 0 0 1 {x1},{t1} V{b} Z"
            .format(x0=x, x1=x + BAR_WIDTH, b=BASELINE, t1=top + r, r=r))


def letters(x):
    """B, W and K as filled outlines; the counters of the B are cut out by the even-odd rule."""
    t, b = LETTER_TOP, BASELINE
    B = ("M{0},{t} H{1} A17,15.5 0 0 1 {1},{m1} A19,20.5 0 0 1 {1},{b} H{0} Z "
         "M{2},{u0} H{3} A5,5.5 0 0 1 {3},{u1} H{2} Z "
         "M{2},{l0} H{4} A8,10 0 0 1 {4},{l1} H{2} Z").format(
        x, x + 26, x + 12, x + 26, x + 27, t=t, b=b, m1=t + 31, u0=t + 11, u1=t + 22, l0=t + 41, l1=b - 11)
    wx = x + 52
    W = ("M{0},{t} H{1} L{2},{v} L{3},{m} H{4} L{5},{v} L{6},{t} H{7} L{8},{b} H{9} L{10},{m2} L{11},{b} H{12} Z").format(
        wx, wx + 12, wx + 19, wx + 27, wx + 37, wx + 45, wx + 52, wx + 64, wx + 51, wx + 39, wx + 32, wx + 25, wx + 13,
        t=t, b=b, v=b - 24, m=t + 22, m2=t + 42)
    kx = wx + 72
    K = ("M{0},{t} H{1} V{m} L{2},{t} H{3} L{4},{k} L{5},{b} H{6} L{7},{k2} L{1},{k3} V{b} H{0} Z").format(
        kx, kx + 12, kx + 36, kx + 51, kx + 25, kx + 52, kx + 37, kx + 17, t=t, b=b, m=t + 31, k=t + 33, k2=t + 43,
        k3=t + 48)
    return B + " " + W + " " + K, kx + 52


def build():
    bars = " ".join(bar(i * (BAR_WIDTH + BAR_GAP), h) for i, h in enumerate(BAR_HEIGHTS))
    text, right = letters(TEXT_X)
    spark_x = 2 * (BAR_WIDTH + BAR_GAP) + BAR_WIDTH / 2
    spark_y = BASELINE - BAR_HEIGHTS[2] - 9
    width = right
    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 {w} 100" width="{w}" height="100">'.format(w=width),
        '  <path fill="#000000" d="{}"/>'.format(bars),
        '  <path fill="#000000" fill-rule="evenodd" d="{}"/>'.format(text),
        '  <circle fill="#00D8FF" cx="{}" cy="{}" r="4.5"/>'.format(spark_x, spark_y),
        '</svg>',
        '',
    ])


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUTPUT
    with open(out, "w", encoding="utf-8") as f:
        f.write(build())
    print("wrote", os.path.normpath(out))
