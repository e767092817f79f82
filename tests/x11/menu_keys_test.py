#!/usr/bin/env python3
"""X11 test of the size menu from the keyboard at a pattern's pause, with real keys.

    menu_keys_test.py --program build/bin/itanarabe

At the first pattern the size menu is opened from the keyboard (F10, or Alt and then Down, each
key on its own); it must still be open a second later, while the pause goes on waiting; Down and
Return choose 30; Return then presses Next, where the focus has gone back, and every cell the
search paints on the way to the second pattern must be drawn at size 30 (the frame and the cells
painted before stay as they were).

Also at the first pattern, the menu 「速度」 opened with the pointer and closed with Escape: the
keyboard must be back on Next, so that Return presses it and the second pattern comes, with no
menu opened again.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi  # noqa: E402
import x11harness as x  # noqa: E402

# Generous for a sanitizer build on a loaded machine; a release build shows it in about a second.
PATTERN_TIMEOUT = 90.0
KEY_TIMEOUT = 10.0
WHITE = (255, 255, 255)

ARGS = None


def cells_painted_between(size):
    """{(left, top, right, bottom): colour} in canvas units of every cell the search paints from
    the first pattern's pause to the second pattern, with the colour it is painted last, for cells
    painted at the given size."""
    last = {}
    for (cx, cy), piece in x.painted_between_the_first_patterns().items():
        left, top = x.BOARD_LEFT + (cx - 1) * size, x.BOARD_TOP + (cy - 1) * size
        last[(left, top, left + size, top + size)] = x.PIECE_COLOURS[piece] if piece else WHITE
    return last


def canvas_point(frame, lx, ly):
    """The screen point of a point in canvas units, from where the board frame is on the screen."""
    left, top, right, bottom = frame
    scale_x = (right - left + 1) / (x.FRAME_RIGHT - x.FRAME_LEFT + 1)
    scale_y = (bottom - top + 1) / (x.FRAME_BOTTOM - x.FRAME_TOP + 1)
    return round(left + (lx - x.FRAME_LEFT) * scale_x), round(top + (ly - x.FRAME_TOP) * scale_y)


class SizeMenuAtAPause(unittest.TestCase):
    def setUp(self):
        x.require_tools("Xvfb", "xdotool", "import")

    def open_menus(self, server, app):
        """The program's visible windows other than Form1: its open menus."""
        ids = server.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.proc.pid)], check=False).split()
        return [i.decode() for i in ids if i.decode() != self.window]

    def check_opens_stays_open_and_chooses_30(self, opening):
        folder = os.path.dirname(os.path.abspath(ARGS.program))
        expected = cells_painted_between(30)
        with x.XServer() as server, x.App(server, ARGS.program, folder) as app:
            self.window, image, panel = x.run_to_first_pattern(server, app, PATTERN_TIMEOUT)
            x.check_first_pattern(image)
            frame = x.find_board_frame(image)
            # No window manager gives the window the keyboard: the test does.
            server.focus(self.window)
            # One key at a time, as a hand types them: the pause handles each as it comes and goes
            # on waiting in between. (Fusion shows no mark on the bar after Alt alone to wait for.)
            for key in opening:
                server.key(key)
            menus = x.wait_for("the size menu open", lambda: self.open_menus(server, app), KEY_TIMEOUT, app=app)
            # The pause runs on meanwhile, and must leave the menu alone.
            time.sleep(1.0)
            self.assertEqual(self.open_menus(server, app), menus, "the size menu closed by itself within a second")
            server.key("Down")
            server.key("Return")
            x.wait_for("the size menu closed after Return", lambda: not self.open_menus(server, app), KEY_TIMEOUT,
                       app=app)
            server.key("Return")  # Next, which has the focus again

            def second_pattern_drawn_at_30():
                shot = server.screenshot(self.window)
                if x.find_pattern_panel(shot) is None:
                    raise x.TestFailure("the pattern panel is hidden")
                wrong = []
                for (left, top, right, bottom), colour in sorted(expected.items()):
                    seen = shot.pixel(*canvas_point(frame, (left + right) / 2, (top + bottom) / 2))
                    if seen != colour:
                        wrong.append(f"cell at ({left}, {top}) size 30: {seen} instead of {colour}")
                if wrong:
                    raise x.TestFailure(f"{len(wrong)} of {len(expected)} cells: " + "; ".join(wrong[:6]))
                return shot

            image = x.wait_for("the second pattern with its new cells at size 30", second_pattern_drawn_at_30,
                               PATTERN_TIMEOUT, app=app)
            x.abort_and_expect_success(server, app, image, x.find_pattern_panel(image))

    def test_a_menu_the_pointer_opened_and_escape_closed_leaves_return_to_next(self):
        folder = os.path.dirname(os.path.abspath(ARGS.program))
        with x.XServer() as server, atspi.Session(display=server.display) as bus, \
                x.App(server, ARGS.program, folder, env=server.env(x.UNPACED)) as app:
            tree = bus.application(app)
            self.window = server.find_window("Form1", app=app)
            server.focus(self.window)
            number = atspi.find(tree, atspi.TEXT)
            next_button = atspi.find(tree, atspi.PUSH_BUTTON, "次へ")
            atspi.press(atspi.find(tree, atspi.PUSH_BUTTON, "実行"))
            atspi.wait_until("pattern 1 with Next focused", lambda: atspi.text(number).strip() == "1"
                             and atspi.focused(next_button), PATTERN_TIMEOUT, app)
            with atspi._quiet():
                extents = atspi.find(tree, atspi.MENU_ITEM, "速度").queryComponent().getExtents(
                    atspi.pyatspi.DESKTOP_COORDS)
            server.click(extents.x + extents.width // 2, extents.y + extents.height // 2)
            x.wait_for("「速度」 open", lambda: self.open_menus(server, app), KEY_TIMEOUT, app=app)
            server.key("Escape")
            x.wait_for("「速度」 closed by Escape", lambda: not self.open_menus(server, app), KEY_TIMEOUT, app=app)
            atspi.wait_until("the keyboard back on Next", lambda: atspi.focused(next_button), KEY_TIMEOUT, app)
            server.key("Return")

            def second_pattern():
                if self.open_menus(server, app):
                    raise x.TestFailure("Return opened a menu again")
                return atspi.text(number).strip() == "2"

            atspi.wait_until("pattern 2 after Return", second_pattern, PATTERN_TIMEOUT, app)
            atspi.press(atspi.find(tree, atspi.PUSH_BUTTON, "中止"))
            self.assertEqual(app.wait(KEY_TIMEOUT), 0, f"Abort ended the program with {app.describe_status()}")

    def test_f10(self):
        self.check_opens_stays_open_and_chooses_30(["F10"])

    def test_alt_then_down(self):
        self.check_opens_stays_open_and_chooses_30(["alt", "Down"])


if __name__ == "__main__":
    x.run_cases(__doc__)
