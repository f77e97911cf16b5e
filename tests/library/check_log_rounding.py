#!/usr/bin/python3
"""Reads "x y" lines of hex doubles from standard input and counts the y
that are not ln(x) correctly rounded (mpmath at 200 bits). Exits 1 when any
is not. Needs python3-mpmath."""
import sys

import mpmath

mpmath.mp.prec = 200
total = wrong = 0
for line in sys.stdin:
    x_text, y_text = line.split()
    x = float.fromhex(x_text)
    y = float.fromhex(y_text)
    total += 1
    if float(mpmath.log(mpmath.mpf(x))) != y:
        wrong += 1
        if wrong <= 10:
            print("not correctly rounded: ln(%s) = %s" % (x_text, y_text))
print("natural log: %d inputs, %d not correctly rounded" % (total, wrong))
sys.exit(1 if wrong or not total else 0)
