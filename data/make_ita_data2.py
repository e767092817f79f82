#!/usr/bin/env python3
"""Writes ita_data2.txt: the twelve pentominoes in every distinct rotation and reflection.

Each orientation is one line of eleven comma-separated numbers: its piece number, then five
(column offset, row offset) pairs. Cell 0 is the anchor, the orientation's first cell in the
search's scan order (down each column, then the next column to the right), so it is (0, 0) and
every other cell lies after it. Cells 1..4 follow in breadth-first order from the anchor, so each
touches an earlier one by an edge.

Usage: make_ita_data2.py > ita_data2.txt
"""

import sys

# Piece shapes as rows of a small picture; '#' is a cell. The order gives the piece numbers.
PIECES = [
    ("F", [".##", "##.", ".#."]),
    ("I", ["#####"]),
    ("L", ["####", "#..."]),
    ("N", ["##..", ".###"]),
    ("P", ["##", "##", "#."]),
    ("T", ["###", ".#.", ".#."]),
    ("U", ["#.#", "###"]),
    ("V", ["#..", "#..", "###"]),
    ("W", ["#..", "##.", ".##"]),
    ("X", [".#.", "###", ".#."]),
    ("Y", ["####", ".#.."]),
    ("Z", ["##.", ".#.", ".##"]),
]


def cells_of(picture):
    return {(x, y) for y, row in enumerate(picture) for x, c in enumerate(row) if c == "#"}


def normalised(cells):
    mx = min(x for x, _ in cells)
    my = min(y for _, y in cells)
    return frozenset((x - mx, y - my) for x, y in cells)


def orientations(cells):
    """Distinct shapes under the four rotations and their mirror images, in a fixed order."""
    seen = []
    shape = cells
    for _ in range(2):
        for _ in range(4):
            n = normalised(shape)
            if n not in seen:
                seen.append(n)
            shape = {(-y, x) for x, y in shape}  # a quarter turn
        shape = {(-x, y) for x, y in shape}  # mirror
    return seen


def scan_key(cell):
    x, y = cell
    return (x, y)  # column first, then row: the search's scan order


def record(piece_number, shape):
    anchor = min(shape, key=scan_key)
    rel = {(x - anchor[0], y - anchor[1]) for x, y in shape}
    order = [(0, 0)]
    while len(order) < len(rel):
        # The next cell in scan order among those touching a cell already listed.
        touching = [c for c in rel if c not in order
                    and any(abs(c[0] - o[0]) + abs(c[1] - o[1]) == 1 for o in order)]
        order.append(min(touching, key=scan_key))
    values = [piece_number] + [v for cell in order for v in cell]
    return ",".join(str(v) for v in values)


def main():
    lines = []
    for number, (_, picture) in enumerate(PIECES, start=1):
        for shape in orientations(cells_of(picture)):
            lines.append(record(number, shape))
    assert len(lines) == 63, len(lines)
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
