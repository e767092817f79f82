#!/usr/bin/env python3
"""X11 test of the program as a user meets it: Run, the first pattern drawn, Return on Next, Abort.

    click_test.py --program build/bin/itanarabe [--screenshot first-pattern.png]

The program is started in its own folder, which holds its ita_data2.txt, under a private Xvfb.
The test presses the red Run button, waits for the pattern panel, checks the board against the
first tiling that file gives (as the reference search found it, first-patterns.txt) and the
number box, presses
Return, which presses the focused Next, and waits for the second tiling, then presses Abort,
which must end the program at once with status 0. With --screenshot the window at the first
pattern is saved there (any format ImageMagick writes, by the file's extension).
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11harness as x  # noqa: E402

# Generous for a sanitizer build on a loaded machine; at the display's pace the first pattern comes
# after about six seconds, and the second soon after it.
PATTERN_TIMEOUT = 90.0

ARGS = None


class RunAndAbort(unittest.TestCase):
    def setUp(self):
        x.require_tools("Xvfb", "xdotool", "import")

    def test_run_shows_the_first_pattern_next_the_second_and_abort_ends_with_status_0(self):
        folder = os.path.dirname(os.path.abspath(ARGS.program))
        with x.XServer() as server, x.App(server, ARGS.program, folder) as app:
            window, image, panel = x.run_to_first_pattern(server, app, PATTERN_TIMEOUT)
            if ARGS.screenshot:
                server.save_screenshot(window, ARGS.screenshot)
            x.check_first_pattern(image)
            x.check_pattern_number_box(image, panel)

            # Return presses Next, which the pause gives the focus: the search goes on to the second
            # pattern and pauses there. No window manager gives the window the keyboard: the test does.
            server.focus(window)
            server.key("Return")

            def second_pattern_shown():
                shot = server.screenshot(window)
                if x.find_pattern_panel(shot) is None:
                    raise x.TestFailure("the pattern panel is hidden")
                x.check_pattern(shot, 2)
                return shot

            image = x.wait_for("second pattern after Next", second_pattern_shown, PATTERN_TIMEOUT, app=app)
            panel = x.find_pattern_panel(image)
            x.check_pattern_number_box(image, panel)
            x.abort_and_expect_success(server, app, image, panel)


def options(parser):
    parser.add_argument("--screenshot", help="where to save the window at the first pattern")


if __name__ == "__main__":
    x.run_cases(__doc__, options)
