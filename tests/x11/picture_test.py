#!/usr/bin/env python3
"""X11 test of the board's picture: at patterns 1 to 5, at each speed, the canvas on the screen is,
pixel for pixel, what painting the frame and every cell in order gives.

    picture_test.py --program build/bin/itanarabe [Pictures.test_slow ...]

One case for each speed, its key typed before Run (1 ゆっくり, 2 ふつう, 3 はやく, 4 最速). At a
pattern every cell of the board has been painted, the last time in its piece's colour, so the
picture painted one rectangle at a time is the white canvas, the frame's three outlines and the
pattern's sixty cells (as the reference search found them, first-patterns.txt). It is worked out
here with the canvas's own rule (a pixel belongs to an area when its centre lies inside it) and
compared with the canvas's part of the window's screenshot, found by the frame's corner. Return
presses Next at each pattern, Abort ends the run.
"""

import math
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11harness as x  # noqa: E402

# ゆっくり draws 10 moves a frame, and pattern 5 comes some 36,000 moves after Run: a minute at
# 60 Hz. Ten times that, for a loaded machine.
PATTERN_TIMEOUT = 600.0
PATTERNS = 5
CANVAS_PIXELS = (600, 369)  # the canvas widget's size in the window's pixels
LOGICAL = (640, 400)
FRAME_OUTLINES = [(99, 69, 601, 371), (98, 68, 602, 372), (98, 68, 602, 373)]
WHITE = (255, 255, 255)

ARGS = None


def edge(c, pixels, extent):
    """The pixel edge of a logical coordinate: halves round down, so that a pixel whose centre lies
    on a shared edge belongs to the area after it."""
    v = c * pixels / extent
    if not v > -1.0:
        return -1
    if v > pixels + 1.0:
        return pixels + 1
    return math.ceil(v - 0.5)


def ex(c):
    return edge(c, CANVAS_PIXELS[0], LOGICAL[0])


def ey(c):
    return edge(c, CANVAS_PIXELS[1], LOGICAL[1])


class Picture:
    """Rows of RGB pixels of the canvas, painted as the canvas paints."""

    def __init__(self):
        width, height = CANVAS_PIXELS
        self.rows = [bytearray(bytes(WHITE) * width) for _ in range(height)]

    def fill(self, x1, y1, x2, y2, colour):
        width, height = CANVAS_PIXELS
        x1, x2 = max(x1, 0), min(x2, width)
        y1, y2 = max(y1, 0), min(y2, height)
        if x1 >= x2:
            return
        for y in range(max(y1, 0), min(y2, height)):
            self.rows[y][3 * x1:3 * x2] = bytes(colour) * (x2 - x1)

    def filled(self, x1, y1, x2, y2, colour):
        self.fill(ex(x1), ey(y1), ex(x2), ey(y2), colour)

    def outline(self, x1, y1, x2, y2, colour):
        left, top, right, bottom = ex(x1), ey(y1), ex(x2), ey(y2)
        inner_left = max(ex(x1 + 1), left + 1)
        inner_right = min(ex(x2 - 1), right - 1)
        inner_top = max(ey(y1 + 1), top + 1)
        inner_bottom = min(ey(y2 - 1), bottom - 1)
        self.fill(left, top, right, inner_top, colour)
        self.fill(left, inner_bottom, right, bottom, colour)
        self.fill(left, top, inner_left, bottom, colour)
        self.fill(inner_right, top, right, bottom, colour)


def expected_picture(pattern):
    picture = Picture()
    for rect in FRAME_OUTLINES:
        picture.outline(*rect, x.BLACK)
    for (cx, cy), colour in x.expected_colours(pattern).items():
        left, top = x.BOARD_LEFT + (cx - 1) * x.CELL, x.BOARD_TOP + (cy - 1) * x.CELL
        picture.filled(left, top, left + x.CELL, top + x.CELL, colour)
    return picture


def picture_difference(shot, picture):
    """Empty when the canvas's part of the screenshot is the picture; else what differs."""
    frame = x.find_board_frame(shot)
    origin = (frame[0] - ex(FRAME_OUTLINES[1][0]), frame[1] - ey(FRAME_OUTLINES[1][1]))
    width, height = CANVAS_PIXELS
    if origin[0] < 0 or origin[1] < 0 or origin[0] + width > shot.width or origin[1] + height > shot.height:
        return f"the canvas at {origin} is not all inside the {shot.width} x {shot.height} screenshot"
    wrong, first = 0, None
    for y in range(height):
        start = 3 * ((origin[1] + y) * shot.width + origin[0])
        seen = shot.pixels[start:start + 3 * width]
        if seen == picture.rows[y]:
            continue
        for px in range(width):
            if seen[3 * px:3 * px + 3] != picture.rows[y][3 * px:3 * px + 3]:
                wrong += 1
                if first is None:
                    first = (px, y, tuple(seen[3 * px:3 * px + 3]), tuple(picture.rows[y][3 * px:3 * px + 3]))
    if wrong == 0:
        return ""
    px, y, seen, wanted = first
    return f"{wrong} pixels differ, the first at ({px}, {y}) of the canvas: {seen} instead of {wanted}"


class Pictures(unittest.TestCase):
    def setUp(self):
        x.require_tools("Xvfb", "xdotool", "import")

    def each_pattern_is_the_picture_painted_in_order(self, key):
        folder = os.path.dirname(ARGS.program)
        with x.XServer() as server, x.App(server, ARGS.program, folder) as app:
            window = server.find_window("Form1", app=app)
            shot = x.wait_for_run_button(server, window, app)
            server.focus(window)  # no window manager gives it the keyboard
            server.key(key)
            server.click_on(shot, shot.run_button)
            for pattern in range(1, PATTERNS + 1):
                if pattern > 1:
                    server.focus(window)
                    server.key("Return")  # Next has the focus at a pause

                def pattern_shown():
                    shot = server.screenshot(window)
                    if x.find_pattern_panel(shot) is None:
                        raise x.TestFailure("the pattern panel is hidden")
                    x.check_pattern(shot, pattern)
                    return shot

                shot = x.wait_for(f"pattern {pattern}", pattern_shown, PATTERN_TIMEOUT, interval=0.25, app=app)
                self.assertEqual(picture_difference(shot, expected_picture(pattern)), "", f"pattern {pattern}")
            x.abort_and_expect_success(server, app, shot, x.find_pattern_panel(shot))

    def test_slow(self):
        self.each_pattern_is_the_picture_painted_in_order("1")

    def test_normal(self):
        self.each_pattern_is_the_picture_painted_in_order("2")

    def test_fast(self):
        self.each_pattern_is_the_picture_painted_in_order("3")

    def test_fastest(self):
        self.each_pattern_is_the_picture_painted_in_order("4")


if __name__ == "__main__":
    x.run_cases(__doc__)
