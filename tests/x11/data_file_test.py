#!/usr/bin/env python3
"""X11 tests of the program on orientation files it must reject, and on ones it must read alike.

    data_file_test.py --program build/bin/itanarabe --data data/ita_data2.txt [-k rejected|accepted]

Each case runs the program in a fresh temporary folder that holds only that case's
ita_data2.txt (or none), made from the shipped file, under its own Xvfb.

A rejected file must bring up the failure box (window title "itanarabe") within seconds, at
start-up or, for values that only go wrong in the search, after Run; stderr must name the
failure; Return dismisses the box and the program ends with status 1, not by a signal.

An accepted file must give the window, a Run that reaches the first pattern, that pattern as the
search gives it for the case's values, and an Abort that ends the program with status 0.
"""

import argparse
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11harness as x  # noqa: E402

BOX_TIMEOUT = 15.0      # "within a few seconds", with room for a sanitizer build
PATTERN_TIMEOUT = 90.0
EXIT_TIMEOUT = 10.0

ARGS = None


def records(values):
    return [list(values[i:i + 11]) for i in range(0, len(values), 11)]


def lines(recs, newline="\n", separator=","):
    return newline.join(separator.join(r) for r in recs) + newline


def with_value(values, index, text):
    changed = list(values)
    changed[index] = text
    return lines(records(changed))


def piece_zero_off_the_first_pattern(values):
    """An orientation the first tiling does not use gets piece number 0: never placed, so the
    first pattern stays the same."""
    used = set(x.first_tiling(values).values())
    unused = max(n for n in range(1, 64) if n not in used)
    return with_value(values, (unused - 1) * 11, "0")


def walk_off_the_grid(values):
    # Cell 1 of the first orientation twelve columns right of the anchor: the first fit test, at
    # (1, 1), reads column 13 of a grid that ends at 11.
    recs = records(values)
    recs[0] = [recs[0][0], "0", "0", "12", "0", "1", "0", "2", "0", "3", "0"]
    return lines(recs)


# name, the file's text made from the shipped values (None: no file), when it fails
# ("start" or "run"), and fragments the failure message must hold.
REJECTED = [
    ("no_file", lambda v: None, "start", ["ita_data2.txt"]),
    ("empty_file", lambda v: "", "start", ["ita_data2.txt", "693"]),
    ("692_values", lambda v: lines(records(v[:692])), "start", ["ita_data2.txt", "692"]),
    ("word_for_a_number", lambda v: with_value(v, 16, "abc"), "start", ["ita_data2.txt", '"abc"']),
    ("fraction", lambda v: with_value(v, 16, "1.5"), "start", ["ita_data2.txt", '"1.5"']),
    ("beyond_32_bits", lambda v: with_value(v, 16, "2147483648"), "start", ["ita_data2.txt", '"2147483648"']),
    ("piece_13", lambda v: with_value(v, 0, "13"), "run", ["PieceLeft[13]"]),
    ("piece_minus_1", lambda v: with_value(v, 0, "-1"), "run", ["PieceLeft[-1]"]),
    ("walk_leaves_the_grid", walk_off_the_grid, "run", ["Board["]),
]

ACCEPTED = [
    ("one_value_per_line", lambda v: "\n".join(v) + "\n"),
    ("all_on_one_line", lambda v: ",".join(v) + "\n"),
    ("crlf_line_ends", lambda v: lines(records(v), newline="\r\n")),
    ("spaces_around_values", lambda v: lines(records(v), separator=" , ").replace("\n", " \n")),
    ("values_after_the_693rd", lambda v: lines(records(v)) + "1,2,3\nnot read\n"),
    ("piece_number_0", piece_zero_off_the_first_pattern),
]


class DataFileCase(unittest.TestCase):
    def setUp(self):
        x.require_tools("Xvfb", "xdotool", "import")
        self.shipped = x.read_values(ARGS.data)
        self.folder = tempfile.TemporaryDirectory(prefix="itanarabe-data-")
        self.addCleanup(self.folder.cleanup)

    def write_case(self, text):
        if text is not None:
            with open(os.path.join(self.folder.name, "ita_data2.txt"), "w", encoding="ascii", newline="") as f:
                f.write(text)

    def check_rejected(self, make, when, fragments):
        self.write_case(make(self.shipped))
        with x.XServer() as server, x.App(server, ARGS.program, self.folder.name) as app:
            if when == "run":
                form = server.find_window("Form1", app=app)
                shot = x.wait_for_run_button(server, form, app)
                if app.exited() or "itanarabe:" in app.stderr():
                    raise x.TestFailure(f"failed before Run: {app.stderr()!r}")
                server.click_on(shot, shot.run_button)
            box = server.find_window("itanarabe", timeout=BOX_TIMEOUT, app=app)
            message = x.wait_for("failure on stderr", lambda: _failure_line(app.stderr()), 5, app=app)
            for fragment in fragments:
                self.assertIn(fragment, message, "the failure message does not name the failure")
            if app.exited():
                raise x.TestFailure(f"the program ended ({app.describe_status()}) with its failure box still up")
            if when == "start":
                self.assertEqual(server.visible_windows("Form1"), [], "the window showed after a failed start-up")
            server.focus(box)
            server.key("Return")
            status = app.wait(EXIT_TIMEOUT)
            self.assertGreaterEqual(status, 0, f"ended by a signal: {app.describe_status()}")
            self.assertEqual(status, 1, f"{app.describe_status()}; stderr: {app.stderr()!r}")
            self.assertEqual(app.stderr().count("itanarabe:"), 1, "the failure is reported once")

    def check_accepted(self, make):
        text = make(self.shipped)
        self.write_case(text)
        values = x.read_values(os.path.join(self.folder.name, "ita_data2.txt"))
        with x.XServer() as server, x.App(server, ARGS.program, self.folder.name) as app:
            _, image, panel = x.run_to_first_pattern(server, app, PATTERN_TIMEOUT)
            x.check_first_pattern(image, values)
            x.abort_and_expect_success(server, app, image, panel)


def _failure_line(stderr):
    for line in stderr.splitlines():
        if line.startswith("itanarabe:"):
            return line
    return None


def _add_cases():
    for name, make, when, fragments in REJECTED:
        def test(self, make=make, when=when, fragments=fragments):
            self.check_rejected(make, when, fragments)
        test.__doc__ = f"rejected: {name.replace('_', ' ')} (fails at {when})"
        setattr(DataFileCase, f"test_rejected_{name}", test)
    for name, make in ACCEPTED:
        def test(self, make=make):
            self.check_accepted(make)
        test.__doc__ = f"accepted: {name.replace('_', ' ')}"
        setattr(DataFileCase, f"test_accepted_{name}", test)


_add_cases()


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built itanarabe")
    parser.add_argument("--data", required=True, help="the shipped ita_data2.txt the cases are made from")
    ARGS, rest = parser.parse_known_args()
    ARGS.program = os.path.abspath(ARGS.program)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
