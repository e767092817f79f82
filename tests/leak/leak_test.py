#!/usr/bin/env python3
"""Checks the LeakSanitizer set-up of the sanitizer build with a small Qt program: what Qt keeps
until exit is suppressed, and a leak of the program's own, made from inside Qt's event loop, still
fails the run and is named in the report. Under Xvfb (as the X11 tests run) and offscreen (as the
Qt tests run), with the suppressions and options the suite itself runs with.

    leak_test.py --probe build-sanitize/bin/itanarabe_leak_probe
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
import x11harness as x  # noqa: E402

ARGS = None
RUN_TIMEOUT = 120.0
REPORT = "ERROR: LeakSanitizer: detected memory leaks"


def offscreen_env():
    env = dict(os.environ)
    env["QT_QPA_PLATFORM"] = "offscreen"
    return x.add_sanitizer_options(env)


def run_probe(platform, args):
    """The probe's exit status and standard error, on "xcb" (a private Xvfb) or "offscreen"."""
    with tempfile.TemporaryDirectory(prefix="itanarabe-leak-") as folder:
        if platform == "xcb":
            with x.XServer() as server, x.App(server, ARGS.probe, folder, args) as app:
                status = app.wait(RUN_TIMEOUT)
                return status, app.stderr()
        done = subprocess.run([ARGS.probe, *args], cwd=folder, env=offscreen_env(), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=RUN_TIMEOUT)
        return done.returncode, done.stderr


class LeakCheck(unittest.TestCase):
    PLATFORMS = ("xcb", "offscreen")

    def test_what_qt_keeps_until_exit_is_suppressed(self):
        for platform in self.PLATFORMS:
            with self.subTest(platform=platform):
                status, stderr = run_probe(platform, [])
                self.assertNotIn("LeakSanitizer", stderr)
                self.assertEqual(status, 0, stderr[-4000:])

    def test_a_leak_of_the_programs_own_fails_the_run_and_is_named(self):
        for platform in self.PLATFORMS:
            with self.subTest(platform=platform):
                status, stderr = run_probe(platform, ["--leak"])
                self.assertIn(REPORT, stderr, f"no leak report; status {status}")
                self.assertIn("loseAnObjectOfTheProgram", stderr, "the report does not name the leaking function")
                self.assertNotEqual(status, 0, "the leak did not fail the run")


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--probe", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.probe = os.path.abspath(ARGS.probe)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
