#!/usr/bin/env python3
"""X11 test of the whole search going on by itself at 最速, to the end and the totals, and Run again.

    end_test.py --program build/bin/itanarabe

The program is started in its own folder under a private Xvfb (a 60 Hz screen to Qt), its
accessibility tree read over AT-SPI on a private session bus, as a screen reader reads it.
4 and A are typed before Run: 最速, and each pattern goes on by itself after one frame. The
search runs to its end with nobody pressing anything; then the window is still there and its
status bar says 「すべて調べました」 with the totals of the shipped file: 9,356 patterns, 2,339
distinct tilings. A turns going on by itself off, Run starts the search again from the start:
its first pattern waits, numbered 1 and told as the first new tiling, and Abort ends the program
with status 0. The whole search takes about three minutes, one frame for each pattern.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi  # noqa: E402
import x11harness as x  # noqa: E402

# The search to its end at 最速 takes three minutes, nearly all of it the frame each of the 9,356
# patterns stands for (docs/performance.md); ten times that bounds a hung one.
END_TIMEOUT = 1800.0
POLL = 2.0
KEY_TIMEOUT = 30.0
EXIT_TIMEOUT = 30.0

ARGS = None


def labels(window):
    """The names of the status bar's fields."""
    bar = atspi.find(window, "ROLE_STATUS_BAR")
    return [child.name for child in atspi.children(bar)]


class TheEnd(unittest.TestCase):
    def test_the_whole_search_by_itself_at_fastest_ends_with_the_totals_and_runs_again(self):
        x.require_tools("Xvfb", "xdotool")
        folder = os.path.dirname(os.path.abspath(ARGS.program))
        with x.XServer() as server, atspi.Session(display=server.display) as bus, \
                x.App(server, ARGS.program, folder) as app:
            window = bus.application(app)
            server.focus(server.find_window("Form1", app=app))  # no window manager gives the keyboard
            server.key("4", "a")
            atspi.wait_until("最速 and 自動 in the status bar", lambda: "最速 自動" in labels(window), KEY_TIMEOUT, app)
            start = time.monotonic()
            atspi.press(atspi.find(window, atspi.PUSH_BUTTON, "実行"))
            fields = atspi.wait_until("the end of the search", lambda: "すべて調べました" in labels(window) and labels(window),
                                      END_TIMEOUT, app, interval=POLL)
            seconds = time.monotonic() - start
            print(f"the whole search at 最速 going on by itself: {seconds:.1f} s", file=sys.stderr)
            self.assertFalse(app.exited(), f"the program ended at the end of the search ({app.describe_status()})")
            self.assertIn("パターン 9,356", fields)
            self.assertIn("敷き詰め 2,339", fields)
            self.assertIn("手数 51,697,830", fields)
            server.find_window("Form1", app=app)

            server.key("a")
            atspi.wait_until("自動 off", lambda: "最速" in labels(window), KEY_TIMEOUT, app)
            atspi.press(atspi.find(window, atspi.PUSH_BUTTON, "実行"))
            told = "パターン番号 1、新しい敷き詰め (1 番目)"
            atspi.wait_until("the first pattern of the second run", lambda: any(
                atspi.showing(n) and n.name == told for n in atspi.find_all(window, "ROLE_NOTIFICATION")),
                KEY_TIMEOUT, app)
            fields = labels(window)
            self.assertIn("パターン 1", fields, "the second run counts anew")
            self.assertIn("敷き詰め 1", fields)
            atspi.press(atspi.find(window, atspi.PUSH_BUTTON, "中止"))
            self.assertEqual(app.wait(EXIT_TIMEOUT), 0, app.describe_status())


if __name__ == "__main__":
    x.run_cases(__doc__)
