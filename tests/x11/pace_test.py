#!/usr/bin/env python3
"""X11 test of the search's pace: a person can watch it, and it costs the machine little.

    pace_test.py --program build/bin/itanarabe

The program is started in its own folder under a private Xvfb, which Qt takes for a 60 Hz screen.
After Run the board must keep changing between screenshots taken at least 50 ms apart (drawn frame
by frame, not all at once), the program must use a small share of a core while it goes at that pace
(it sleeps between frames, from /proc/PID/stat), and the first pattern, 10,508 placements and
removals away at 30 a frame, must come after about 350 frames: no sooner than half of that, and
well within a bound that allows for a loaded machine and a sanitizer build. The switch that
unpaces the search, ITANARABE_UNPACED, must refuse a value other than 0 or 1 at start-up.
"""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11harness as x  # noqa: E402

FRAME_RATE = 60.0  # what Qt reports for Xvfb's screen
MOVES_TO_FIRST_PATTERN = 10508
MOVES_PER_FRAME = 30
FRAMES_TO_FIRST_PATTERN = MOVES_TO_FIRST_PATTERN / MOVES_PER_FRAME
EARLIEST_FIRST_PATTERN = 0.5 * FRAMES_TO_FIRST_PATTERN / FRAME_RATE  # seconds after Run
LATEST_FIRST_PATTERN = 4 * FRAMES_TO_FIRST_PATTERN / FRAME_RATE
PATTERN_TIMEOUT = 90.0
SHOT_GAP = 0.05  # seconds at least between two screenshots compared
WATCH_SECONDS = 2.0  # how long the screenshots and the processor time are taken
# The share of one core the program may use while paced: it sleeps between frames, where a wait
# that spun would take all of one.
MOST_CPU_SHARE = 0.35

ARGS = None


def cpu_seconds(pid):
    """User and system time the process has used, from /proc/PID/stat."""
    with open(f"/proc/{pid}/stat", encoding="ascii") as f:
        # The command's name, in parentheses, may hold spaces: the fields counted start after it.
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime, stime: fields 14 and 15 of the whole line
    return ticks / os.sysconf("SC_CLK_TCK")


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

    def test_the_search_goes_at_the_displays_pace_and_sleeps_between_frames(self):
        folder = os.path.dirname(os.path.abspath(ARGS.program))
        with x.XServer() as server, x.App(server, ARGS.program, folder) as app:
            window = server.find_window("Form1", app=app)
            shot = x.wait_for_run_button(server, window, app)
            server.click_on(shot, shot.run_button)  # Run is pressed as the button comes up
            pressed = time.monotonic()

            def frame_drawn():
                image = server.screenshot(window)
                return image, x.find_board_frame(image)

            image, frame = x.wait_for("board frame", frame_drawn, 10, interval=0.05, app=app)
            boards = [board_inside(image, frame)]
            cpu_start, wall_start = cpu_seconds(app.proc.pid), time.monotonic()
            last_shot = wall_start
            while time.monotonic() - wall_start < WATCH_SECONDS:
                time.sleep(max(0.0, last_shot + SHOT_GAP - time.monotonic()))
                last_shot = time.monotonic()
                image = server.screenshot(window)
                if x.find_pattern_panel(image) is not None:
                    raise x.TestFailure(f"the first pattern came {last_shot - pressed:.2f} s after Run, before the "
                                        f"board had been watched for {WATCH_SECONDS} s")
                boards.append(board_inside(image, frame))
            cpu_used, wall = cpu_seconds(app.proc.pid) - cpu_start, time.monotonic() - wall_start

            # The search may come back to a board it showed a few frames before, having placed and
            # taken back the same pieces in between, so now and then two screenshots agree. A board
            # drawn all at once, or not shown while the search runs, agrees in every pair.
            alike = [i for i in range(1, len(boards)) if boards[i] == boards[i - 1]]
            stood = [i for i in alike if i - 1 in alike]
            self.assertFalse(stood, f"of {len(boards)} screenshots at least {SHOT_GAP} s apart, these showed the "
                                    f"same board as the two before: {stood}")
            self.assertLessEqual(len(alike), (len(boards) - 1) // 4,
                                 f"of {len(boards)} screenshots at least {SHOT_GAP} s apart, these showed the "
                                 f"same board as the one before: {alike}")
            self.assertLess(cpu_used / wall, MOST_CPU_SHARE,
                            f"{cpu_used:.2f} s of processor time in {wall:.2f} s while paced")

            x.wait_for("pattern panel", lambda: x.find_pattern_panel(server.screenshot(window)), PATTERN_TIMEOUT,
                       interval=0.1, app=app)
            seconds = time.monotonic() - pressed
            expected = f"{FRAMES_TO_FIRST_PATTERN:.0f} frames at {FRAME_RATE:.0f} Hz being " \
                       f"{FRAMES_TO_FIRST_PATTERN / FRAME_RATE:.1f} s"
            self.assertGreater(seconds, EARLIEST_FIRST_PATTERN,
                               f"the first pattern came {seconds:.2f} s after Run, {expected}")
            self.assertLess(seconds, LATEST_FIRST_PATTERN, f"the first pattern came {seconds:.2f} s after Run, {expected}")
            print(f"first pattern {seconds:.2f} s after Run; {100 * cpu_used / wall:.1f} % of a core while paced; "
                  f"{len(alike)} of {len(boards) - 1} screenshots like the one before", file=sys.stderr)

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
