#!/usr/bin/env python3
"""X11 test of the speed menu's keys, typed as a keyboard types them: slower, faster, hold, one move, fastest.

    speed_test.py --program build/bin/itanarabe

The program is started in its own folder under a private Xvfb, which Qt takes for a 60 Hz screen.
- Slower and faster: with - typed before Run the first pattern comes more than twice as late as
  at the start's speed, with + typed it comes in less than half the time (the speeds are 10, 30
  and 100 moves a frame); the board keeps changing between screenshots at each speed.
- Hold: P while the search runs; two screenshots a second apart show the same board, and the
  program uses next to no processor time and wakes seldom. The full stop then changes exactly
  the five cells of one placement or removal; P again and the search goes on.
- Fastest: 4 typed before Run, and the first pattern is on the screen at once (within ten times
  the second it is meant to take at the most).
Times are compared with each other or with generous bounds, never to the frame.
"""

import glob
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11harness as x  # noqa: E402

PATTERN_TIMEOUT = 120.0
KEY_TIMEOUT = 10.0
FASTEST_FIRST_PATTERN = 10.0  # seconds after Run: the goal is one, on a loaded machine ten
HELD_WATCH = 2.0
# While held the program sleeps as at a pause: a share of a core and wake-ups a second well above
# what a sleeping program takes, far below a loop that polls.
HELD_MOST_CPU_SHARE = 0.02
HELD_MOST_WAKEUPS = 50.0

ARGS = None


def cpu_seconds(pid):
    """User and system time the process has used, from /proc/PID/stat."""
    with open(f"/proc/{pid}/stat", encoding="ascii") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wakeups(pid):
    """Context switches the process's threads have made, waiting or taken off the processor."""
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status, encoding="ascii") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total


def board_cells(image, frame):
    """The colour of each playing cell's centre, by (column, row)."""
    return {cell: image.pixel(*point) for cell, point in x.cell_centres(frame).items()}


class Speeds(unittest.TestCase):
    def setUp(self):
        x.require_tools("Xvfb", "xdotool", "import")
        self.folder = os.path.dirname(os.path.abspath(ARGS.program))

    def start(self, server, app, keys):
        """Types keys into the window before Run, presses Run; returns the window, the time Run
        was pressed and the board frame."""
        window = server.find_window("Form1", app=app)
        shot = x.wait_for_run_button(server, window, app)
        server.focus(window)  # no window manager gives it the keyboard
        for key in keys:
            server.key(key)
        server.click_on(shot, shot.run_button)
        pressed = time.monotonic()

        def frame_drawn():
            image = server.screenshot(window)
            return image, x.find_board_frame(image)

        _, frame = x.wait_for("board frame", frame_drawn, KEY_TIMEOUT, interval=0.05, app=app)
        return window, pressed, frame

    def time_to_first_pattern(self, keys):
        """Seconds from Run to the first pattern on the screen with keys typed before Run, and how
        many of the screenshots on the way showed a board unlike the one before."""
        with x.XServer() as server, x.App(server, ARGS.program, self.folder) as app:
            window, pressed, frame = self.start(server, app, keys)
            changed, before = 0, None
            while True:
                image = server.screenshot(window)
                if x.find_pattern_panel(image) is not None:
                    seconds = time.monotonic() - pressed
                    x.check_first_pattern(image)
                    return seconds, changed
                if time.monotonic() - pressed > PATTERN_TIMEOUT:
                    raise x.TestFailure(f"no pattern {PATTERN_TIMEOUT} s after Run with {keys} typed")
                cells = board_cells(image, frame)
                changed += before is not None and cells != before
                before = cells
                time.sleep(0.1)

    def test_slower_and_faster_move_the_first_pattern_later_and_sooner(self):
        normal, normal_changes = self.time_to_first_pattern([])
        slow, slow_changes = self.time_to_first_pattern(["minus"])
        fast, _ = self.time_to_first_pattern(["plus"])
        print(f"first pattern after Run: ゆっくり {slow:.2f} s, ふつう {normal:.2f} s, はやく {fast:.2f} s",
              file=sys.stderr)
        self.assertGreater(slow, 2 * normal, f"ゆっくり {slow:.2f} s, ふつう {normal:.2f} s to the first pattern")
        self.assertLess(fast, normal / 2, f"はやく {fast:.2f} s, ふつう {normal:.2f} s to the first pattern")
        self.assertGreater(slow_changes, 5, "the board stood still at ゆっくり")
        self.assertGreater(normal_changes, 5, "the board stood still at ふつう")

    def test_fastest_shows_the_first_pattern_at_once(self):
        seconds, _ = self.time_to_first_pattern(["4"])
        print(f"最速: first pattern {seconds:.2f} s after Run", file=sys.stderr)
        self.assertLess(seconds, FASTEST_FIRST_PATTERN)

    def test_hold_stands_still_asleep_and_a_step_is_one_move(self):
        with x.XServer() as server, x.App(server, ARGS.program, self.folder) as app:
            window, _, frame = self.start(server, app, [])
            time.sleep(0.5)
            server.key("p")
            time.sleep(0.5)  # the key on its way, the hold's board shown
            first = board_cells(server.screenshot(window), frame)
            cpu, woken, start = cpu_seconds(app.proc.pid), wakeups(app.proc.pid), time.monotonic()
            time.sleep(HELD_WATCH)
            cpu, woken = cpu_seconds(app.proc.pid) - cpu, wakeups(app.proc.pid) - woken
            held = time.monotonic() - start
            second = board_cells(server.screenshot(window), frame)
            self.assertEqual(first, second, "the board changed while held")
            print(f"held: {100 * cpu / held:.2f} % of a core, {woken / held:.1f} wake-ups a second", file=sys.stderr)
            self.assertLess(cpu / held, HELD_MOST_CPU_SHARE, f"{cpu:.2f} s of processor time in {held:.2f} s held")
            self.assertLess(woken / held, HELD_MOST_WAKEUPS, f"{woken} wake-ups in {held:.2f} s held")

            before = second
            for step in range(1, 4):
                server.key("period")

                def stepped():
                    cells = board_cells(server.screenshot(window), frame)
                    return cells if cells != before else None

                after = x.wait_for(f"step {step} on the screen", stepped, KEY_TIMEOUT, interval=0.05, app=app)
                time.sleep(0.3)  # nothing more comes
                after = board_cells(server.screenshot(window), frame)
                moved = sorted(cell for cell in after if after[cell] != before[cell])
                self.assertEqual(len(moved), 5, f"step {step} changed the cells {moved}")
                before = after

            server.key("p")
            x.wait_for("the search going on after the hold",
                       lambda: board_cells(server.screenshot(window), frame) != before, KEY_TIMEOUT, interval=0.05,
                       app=app)


if __name__ == "__main__":
    x.run_cases(__doc__)
