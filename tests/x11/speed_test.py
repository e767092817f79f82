#!/usr/bin/env python3
"""X11 test of the speed menu's keys, typed as a keyboard types them: slower, faster, fastest, hold, one move.

    speed_test.py --program build/bin/itanarabe

The program is started in its own folder under a private Xvfb.
- The speeds: four programs side by side, each on an Xvfb of its own, with -, nothing, + and 4
  typed before Run, and Run pressed in that order, slowest first: their first patterns must show
  in the opposite order, 最速 first, then はやく, ふつう and ゆっくり (10, 30 and 100 moves a frame,
  and no frames at all, so that a program that starts later still comes first), and at ゆっくり
  the board keeps changing between screenshots on the way.
- Hold: P while the search runs, and the board stands still from one screenshot to the next, two
  seconds over. The full stop then changes exactly the five cells of one placement or removal;
  P again and the search goes on.
The order is the test's; how long each speed takes, and how little of a core the hold uses, are
itanarabe-pace-bench's to measure.
"""

import contextlib
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11harness as x  # noqa: E402

PATTERN_TIMEOUT = 120.0
KEY_TIMEOUT = 10.0
HELD_WATCH = 2.0
SHOT_GAP = 0.2  # seconds at least between screenshots that must agree
# The keys typed before Run, slowest first, and the speed each gives.
SPEEDS = (("minus", "ゆっくり"), (None, "ふつう"), ("plus", "はやく"), ("4", "最速"))

ARGS = None


def board_cells(image, frame):
    """The colour of each playing cell's centre, by (column, row)."""
    return {cell: image.pixel(*point) for cell, point in x.cell_centres(frame).items()}


class Speeds(unittest.TestCase):
    def setUp(self):
        x.require_tools("Xvfb", "xdotool", "import")
        self.folder = os.path.dirname(os.path.abspath(ARGS.program))

    def ready(self, server, app, keys):
        """Types keys into the window before Run; returns the window and the screenshot with Run."""
        window = server.find_window("Form1", app=app)
        shot = x.wait_for_run_button(server, window, app)
        server.focus(window)  # no window manager gives it the keyboard
        for key in keys:
            server.key(key)
        return window, shot

    def run_and_find_the_frame(self, server, window, shot, app):
        server.click_on(shot, shot.run_button)

        def frame_drawn():
            image = server.screenshot(window)
            return image, x.find_board_frame(image)

        _, frame = x.wait_for("board frame", frame_drawn, KEY_TIMEOUT, interval=0.05, app=app)
        return frame

    def still(self, server, window, frame):
        """A probe for wait_for: the board once it stands still, five screenshots in a row alike, a
        second. The search, going, comes back now and then to a board it showed a few frames
        before, never twice running."""
        boards = []

        def standing():
            boards.append(board_cells(server.screenshot(window), frame))
            time.sleep(SHOT_GAP)
            return boards[-1] if len(boards) >= 5 and all(b == boards[-1] for b in boards[-5:]) else None

        return standing

    def test_the_speeds_bring_the_first_pattern_in_their_order(self):
        with contextlib.ExitStack() as stack:
            sessions = []
            for keys, name in SPEEDS:
                server = stack.enter_context(x.XServer())
                app = stack.enter_context(x.App(server, ARGS.program, self.folder))
                sessions.append((name, server, app, keys))
            started = []
            for name, server, app, keys in sessions:
                window, shot = self.ready(server, app, [keys] if keys else [])
                started.append((name, server, app, window, shot))
            going = []
            for name, server, app, window, shot in started:
                server.click_on(shot, shot.run_button)
                going.append({"name": name, "server": server, "app": app, "window": window, "board": None,
                              "changes": 0})
            arrived = []
            start = time.monotonic()
            while len(arrived) < len(going):
                if time.monotonic() - start > PATTERN_TIMEOUT:
                    raise x.TestFailure(f"first patterns after {PATTERN_TIMEOUT} s: {arrived}")
                for run in going:
                    if run["name"] in arrived:
                        continue
                    image = run["server"].screenshot(run["window"])
                    if x.find_pattern_panel(image) is not None:
                        x.check_first_pattern(image)
                        arrived.append(run["name"])
                        continue
                    frame = x.find_board_frame(image)
                    if frame is None:
                        continue
                    board = board_cells(image, frame)
                    run["changes"] += run["board"] is not None and board != run["board"]
                    run["board"] = board
        changes = {run["name"]: run["changes"] for run in going}
        print(f"first patterns in the order {arrived}; board changes seen on the way {changes}", file=sys.stderr)
        self.assertEqual(arrived, [name for _, name in reversed(SPEEDS)], "the order the first patterns showed in")
        self.assertGreater(changes["ゆっくり"], 5, "the board stood still at ゆっくり")

    def test_hold_stands_still_and_a_step_is_one_move(self):
        with x.XServer() as server, x.App(server, ARGS.program, self.folder) as app:
            window, shot = self.ready(server, app, [])
            frame = self.run_and_find_the_frame(server, window, shot, app)
            going = board_cells(server.screenshot(window), frame)
            x.wait_for("the search going", lambda: board_cells(server.screenshot(window), frame) != going, KEY_TIMEOUT,
                       interval=0.05, app=app)
            server.key("p")
            first = x.wait_for("the board standing still after P", self.still(server, window, frame), KEY_TIMEOUT,
                               interval=0, app=app)
            time.sleep(HELD_WATCH)
            second = board_cells(server.screenshot(window), frame)
            self.assertEqual(first, second, "the board changed while held")

            before = second
            for step in range(1, 4):
                server.key("period")

                def stepped():
                    cells = board_cells(server.screenshot(window), frame)
                    return cells if cells != before else None

                x.wait_for(f"step {step} on the screen", stepped, KEY_TIMEOUT, interval=0.05, app=app)
                after = x.wait_for(f"step {step} drawn whole", self.still(server, window, frame), KEY_TIMEOUT,
                                   interval=0, app=app)
                moved = sorted(cell for cell in after if after[cell] != before[cell])
                self.assertEqual(len(moved), 5, f"step {step} changed the cells {moved}")
                before = after

            server.key("p")
            x.wait_for("the search going on after the hold",
                       lambda: board_cells(server.screenshot(window), frame) != before, KEY_TIMEOUT, interval=0.05,
                       app=app)


if __name__ == "__main__":
    x.run_cases(__doc__)
