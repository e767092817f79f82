#!/usr/bin/env python3
"""X11 test of the search's pace: a person can watch it.

    pace_test.py --program build/bin/itanarabe

The program is started in its own folder under a private Xvfb. After Run, screenshots taken at
least 50 ms apart must show the board changing again and again on the way to the first pattern,
which is hundreds of frames away at the display's pace; unpaced, it would come within
milliseconds of Run. The first pattern must then be the one the reference search finds. How many
frames the search takes and how little of a core it uses while paced are the benches' to measure
(itanarabe-pace-bench, bench/paced-under-xvfb.sh); the frames' moves are counted on a fake clock
in the Qt tests. The switch that unpaces the search, ITANARABE_UNPACED, must refuse a value other
than 0 or 1 at start-up.
"""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11harness as x  # noqa: E402

PATTERN_TIMEOUT = 90.0
SHOT_GAP = 0.05  # seconds at least between two screenshots compared
# Changes seen on the way: the first pattern comes several seconds after Run at the display's
# pace, in which even a slow screenshot is taken ten times over.
LEAST_CHANGES = 5

ARGS = None


def board_inside(image, frame):
    """The pixels inside the board frame, row by row."""
    left, top, right, bottom = frame
    rows = []
    for y in range(top + 3, bottom - 3):
        start = 3 * (y * image.width + left + 3)
        rows.append(image.pixels[start:start + 3 * (right - left - 5)])
    return b"".join(rows)


class Pace(unittest.TestCase):
    def setUp(self):
        x.require_tools("Xvfb", "xdotool", "import")

    def test_the_board_changes_on_the_screen_on_the_way_to_the_first_pattern(self):
        folder = os.path.dirname(os.path.abspath(ARGS.program))
        with x.XServer() as server, x.App(server, ARGS.program, folder) as app:
            window = server.find_window("Form1", app=app)
            shot = x.wait_for_run_button(server, window, app)
            server.click_on(shot, shot.run_button)  # Run is pressed as the button comes up

            def frame_drawn():
                image = server.screenshot(window)
                return image, x.find_board_frame(image)

            image, frame = x.wait_for("board frame", frame_drawn, 10, interval=0.05, app=app)
            board = board_inside(image, frame)
            shots, changes = 1, 0
            started = last_shot = time.monotonic()
            while x.find_pattern_panel(image) is None:
                if time.monotonic() - started > PATTERN_TIMEOUT:
                    raise x.TestFailure(f"no pattern {PATTERN_TIMEOUT} s after Run")
                if app.exited():
                    raise x.TestFailure(f"the program ended ({app.describe_status()}) before the first pattern")
                time.sleep(max(0.0, last_shot + SHOT_GAP - time.monotonic()))
                last_shot = time.monotonic()
                image = server.screenshot(window)
                shots += 1
                before, board = board, board_inside(image, frame)
                changes += board != before
            x.check_first_pattern(image)
            print(f"{changes} of {shots - 1} screenshots on the way showed a board unlike the one before",
                  file=sys.stderr)
            self.assertGreaterEqual(changes, LEAST_CHANGES,
                                    f"of {shots} screenshots at least {SHOT_GAP} s apart from Run to the first "
                                    f"pattern, {changes} showed a board unlike the one before")

    def test_the_switch_takes_0_or_1_and_any_other_value_ends_the_program_with_a_message(self):
        folder = os.path.dirname(os.path.abspath(ARGS.program))
        for value in ("yes", "2", " 1", "1" * 100000):
            with self.subTest(value=value[:8]):
                env = dict(os.environ, ITANARABE_UNPACED=value, QT_QPA_PLATFORM="offscreen")
                done = subprocess.run([ARGS.program], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                      capture_output=True, timeout=30)
                self.assertEqual(done.returncode, 1, done.stderr)
                lines = done.stderr.decode(errors="replace").splitlines()
                refusals = [line for line in lines if line.startswith("itanarabe: ")]
                self.assertEqual(len(refusals), 1, lines)
                self.assertIn("ITANARABE_UNPACED", refusals[0])
                self.assertLess(len(refusals[0]), 300, "the value is quoted in part")


if __name__ == "__main__":
    x.run_cases(__doc__)
