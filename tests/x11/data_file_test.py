#!/usr/bin/env python3
"""X11 tests of the program on orientation files it must reject, and on ones it must read alike.

    data_file_test.py --program build/bin/itanarabe --data data/ita_data2.txt [-k rejected|accepted]

Each case runs the program in a fresh temporary folder that holds only that case's
ita_data2.txt (or none), made from the shipped file, under its own Xvfb, with the search unpaced:
these cases are about the file, and pace_test.py is about the pace.

A rejected file must bring up the failure box (window title "itanarabe") within seconds, at
start-up or, for values that only go wrong in the search, after Run; stderr must name the
failure (and, for a file that cannot be opened, the folder it was looked up in); Return
dismisses the box and the program ends with status 1, not by a signal.

An accepted file must give the window, a Run that reaches the first pattern, that pattern as the
search gives it for the case's values, and an Abort that ends the program with status 0.

Large files are made in the case's folder as it runs (sparse where they can be); for those the
program's peak resident size must stay near that of a start-up that finds no file at all.

Without a usable display (DISPLAY unset, or naming a server that is not there) the program must
print one line saying so and end with status 1, not by a signal.
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11harness as x  # noqa: E402

BOX_TIMEOUT = 15.0      # "within a few seconds", with room for a sanitizer build
PATTERN_TIMEOUT = 90.0
EXIT_TIMEOUT = 10.0
# How far above a start-up without a file the peak resident size may go while the program reads
# a large file; reading one whole would take hundreds of megabytes.
MEMORY_ALLOWANCE = 64 << 20

ARGS = None


class Special:
    """A data file that is not just text: made by create(path)."""

    def __init__(self, create):
        self.create = create


def fifo(_values):
    return Special(os.mkfifo)


def link_to(target):
    return lambda _values: Special(lambda path: os.symlink(target, path))


def with_tail(text, size):
    """The text, then zero bytes up to size: a sparse file, nothing of it written."""
    def create(path):
        with open(path, "wb") as f:
            f.write(text.encode("ascii"))
        os.truncate(path, size)
    return Special(create)


def repeated(piece, size):
    def create(path):
        with open(path, "wb") as f:
            block = piece.encode("ascii") * (1 << 20)
            for _ in range(size // len(block)):
                f.write(block)
    return Special(create)


def records(values):
    return [list(values[i:i + 11]) for i in range(0, len(values), 11)]


def lines(recs, newline="\n", separator=","):
    return newline.join(separator.join(r) for r in recs) + newline


def with_value(values, index, text):
    changed = list(values)
    changed[index] = text
    return lines(records(changed))


def unused_orientation():
    """An orientation the shipped table's first pattern does not use."""
    used = set(x.pattern_orientations(1).values())
    return max(n for n in range(1, 64) if n not in used)


def piece_zero_off_the_first_pattern(values):
    """An orientation the first tiling does not use gets piece number 0: never placed, so the
    first pattern stays the same."""
    return with_value(values, (unused_orientation() - 1) * 11, "0")


def offsets_at_the_limits_off_the_first_pattern(values):
    """The same, with cell 1 of that orientation at offsets 2147483647 and -2147483648: start-up
    takes any 32-bit value, and an orientation that is never placed is never added to a cell."""
    first = (unused_orientation() - 1) * 11
    changed = list(values)
    changed[first] = "0"
    changed[first + 3] = "2147483647"
    changed[first + 4] = "-2147483648"
    return lines(records(changed))


def walk_off_the_grid(values):
    # Cell 1 of the first orientation twelve columns right of the anchor: the first fit test, at
    # (1, 1), reads column 13 of a grid that ends at 11.
    recs = records(values)
    recs[0] = [recs[0][0], "0", "0", "12", "0", "1", "0", "2", "0", "3", "0"]
    return lines(recs)


def cannot_open(reason):
    """The failure of a file that cannot be opened, which names the case's folder, quoted."""
    return lambda folder: f'フォルダ {x.quoted(folder)} のファイル "ita_data2.txt" を開けません: {reason}'


# name, the file's text made from the shipped values (None: no file), when it fails
# ("start" or "run"), and fragments the failure message must hold (or makes of the case's folder).
REJECTED = [
    ("no_file", lambda v: None, "start", [cannot_open("No such file or directory")]),
    ("empty_file", lambda v: "", "start", ["ita_data2.txt", "693"]),
    ("692_values", lambda v: lines(records(v[:692])), "start", ["ita_data2.txt", "692"]),
    ("word_for_a_number", lambda v: with_value(v, 16, "abc"), "start", ["ita_data2.txt", '"abc"']),
    ("fraction", lambda v: with_value(v, 16, "1.5"), "start", ["ita_data2.txt", '"1.5"']),
    ("beyond_32_bits", lambda v: with_value(v, 16, "2147483648"), "start", ["ita_data2.txt", '"2147483648"']),
    ("piece_13", lambda v: with_value(v, 0, "13"), "run", ["PieceLeft[13]"]),
    ("piece_minus_1", lambda v: with_value(v, 0, "-1"), "run", ["PieceLeft[-1]"]),
    ("walk_leaves_the_grid", walk_off_the_grid, "run", ["Board["]),
    ("named_pipe", fifo, "start", [cannot_open("通常のファイルではなく名前付きパイプ (FIFO)です")]),
    ("link_to_dev_zero", link_to("/dev/zero"), "start", [cannot_open("通常のファイルではなくキャラクタデバイスです")]),
    ("folder", lambda v: Special(os.mkdir), "start", [cannot_open("通常のファイルではなくディレクトリです")]),
    # The program's own memory: a regular file to open, whose first read fails.
    ("read_fails", link_to("/proc/self/mem"), "start", ['"ita_data2.txt" を読み込めません']),
    ("value_of_8_mb", lambda v: with_value(v, 16, "9" * (8 << 20)), "start", ['"' + "9" * 32 + '…" (65536 バイト超)']),
    ("markup_in_a_value", lambda v: with_value(v, 16, '<img src="x.png"><br><br><br>'), "start",
     ['"<img src="x.png"><br><br><br>" は整数ではありません']),
    ("nul_and_control_bytes", lambda v: with_value(v, 16, "1\0\x1b[2J\x7f"), "start", ['"1\\x00\\x1B[2J\\x7F"']),
    ("separators_only", lambda v: repeated(",\n", 64 << 20), "start", ["693", " 0 "]),
    ("sparse_file_of_zero_bytes", lambda v: with_tail("", 100 << 30), "start", ["\\x00\\x00", "バイト超"]),
]

# Cases that read a large file: the program's memory is checked against a start-up without one.
LARGE = {"value_of_8_mb", "separators_only", "sparse_file_of_zero_bytes", "junk_tail_of_1_gb"}

ACCEPTED = [
    ("one_value_per_line", lambda v: "\n".join(v) + "\n"),
    ("all_on_one_line", lambda v: ",".join(v) + "\n"),
    ("crlf_line_ends", lambda v: lines(records(v), newline="\r\n")),
    ("spaces_around_values", lambda v: lines(records(v), separator=" , ").replace("\n", " \n")),
    ("values_after_the_693rd", lambda v: lines(records(v)) + "1,2,3\nnot read\n"),
    ("piece_number_0", piece_zero_off_the_first_pattern),
    ("junk_tail_of_1_gb", lambda v: with_tail(lines(records(v)), 1 << 30)),
    ("offsets_at_the_32_bit_limits", offsets_at_the_limits_off_the_first_pattern),
]


class DataFileCase(unittest.TestCase):
    def setUp(self):
        x.require_tools("Xvfb", "xdotool", "import")
        self.shipped = x.read_values(ARGS.data)
        self.folder = tempfile.TemporaryDirectory(prefix="itanarabe-data-")
        self.addCleanup(self.folder.cleanup)

    def write_case(self, case):
        path = os.path.join(self.folder.name, "ita_data2.txt")
        if isinstance(case, Special):
            case.create(path)
        elif case is not None:
            with open(path, "wb") as f:
                f.write(case.encode("utf-8"))

    def check_rejected(self, name, make, when, fragments):
        self.write_case(make(self.shipped))
        with x.XServer() as server, x.App(server, ARGS.program, self.folder.name, env=server.env(x.UNPACED)) as app:
            if when == "run":
                form = server.find_window("Form1", app=app)
                shot = x.wait_for_run_button(server, form, app)
                if app.exited() or "itanarabe:" in app.stderr():
                    raise x.TestFailure(f"failed before Run: {app.stderr()!r}")
                server.click_on(shot, shot.run_button)
            box = server.find_window("itanarabe", timeout=BOX_TIMEOUT, app=app)
            message = x.wait_for("failure on stderr", lambda: _failure_line(app.stderr()), 5, app=app)
            folder = os.path.realpath(self.folder.name)
            for fragment in (f(folder) if callable(f) else f for f in fragments):
                self.assertIn(fragment, message, "the failure message does not name the failure")
            if app.exited():
                raise x.TestFailure(f"the program ended ({app.describe_status()}) with its failure box still up")
            if when == "start":
                self.assertEqual(server.visible_windows("Form1"), [], "the window showed after a failed start-up")
            if name in LARGE:
                self.check_memory(app)
            # Plain text, a quote of bounded length: the box fits well on the screen.
            _, _, _, height = server.geometry(box)
            self.assertLess(height, server.height // 2, "the failure box is too tall")
            server.focus(box)
            server.key("Return")
            status = app.wait(EXIT_TIMEOUT)
            self.assertGreaterEqual(status, 0, f"ended by a signal: {app.describe_status()}")
            self.assertEqual(status, 1, f"{app.describe_status()}; stderr: {app.stderr()!r}")
            self.assertEqual(app.stderr().count("itanarabe:"), 1, "the failure is reported once")

    def check_accepted(self, name, make):
        self.write_case(make(self.shipped))
        with x.XServer() as server, x.App(server, ARGS.program, self.folder.name, env=server.env(x.UNPACED)) as app:
            _, image, panel = x.run_to_first_pattern(server, app, PATTERN_TIMEOUT)
            x.check_first_pattern(image)
            if name in LARGE:
                self.check_memory(app, searching=True)
            x.abort_and_expect_success(server, app, image, panel)

    _baseline = None

    def check_memory(self, app, searching=False):
        """The program's peak resident size is near that of a start-up without a file (and, once
        it searches, of its window with the search drawn on it)."""
        peak = _peak_resident_bytes(app.proc.pid)
        allowance = MEMORY_ALLOWANCE * (3 if searching else 1)
        self.assertLess(peak, self.baseline() + allowance,
                        f"peak resident size {peak >> 20} MB, against {self.baseline() >> 20} MB without a file")

    def baseline(self):
        if DataFileCase._baseline is None:
            with tempfile.TemporaryDirectory(prefix="itanarabe-data-") as empty, x.XServer() as server, \
                    x.App(server, ARGS.program, empty) as app:
                server.find_window("itanarabe", timeout=BOX_TIMEOUT, app=app)
                DataFileCase._baseline = _peak_resident_bytes(app.proc.pid)
        return DataFileCase._baseline


class NoDisplay(unittest.TestCase):
    """rejected: no display to open, with DISPLAY unset or naming a server that is not there."""

    def run_without_display(self, display):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
        env["QT_QPA_PLATFORM"] = "xcb"
        if display is not None:
            env["DISPLAY"] = display
        with tempfile.TemporaryDirectory(prefix="itanarabe-nodisplay-") as folder:
            start = time.monotonic()
            done = subprocess.run([ARGS.program], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=EXIT_TIMEOUT)
            seconds = time.monotonic() - start
            self.assertEqual(os.listdir(folder), [], "the program left something behind (a core dump?)")
        errors = done.stderr.decode(errors="replace")
        self.assertGreaterEqual(done.returncode, 0, f"ended by signal {-done.returncode}; stderr: {errors!r}")
        self.assertEqual(done.returncode, 1, errors)
        lines_out = errors.splitlines()
        self.assertEqual(len(lines_out), 1, f"not one line: {errors!r}")
        self.assertTrue(lines_out[0].startswith("itanarabe: ディスプレイを開けません"), errors)
        self.assertIn("xcb", lines_out[0])
        self.assertLess(seconds, EXIT_TIMEOUT)
        return lines_out[0]

    def test_rejected_display_unset(self):
        line = self.run_without_display(None)
        self.assertIn("DISPLAY は設定されていません", line)

    def test_rejected_display_of_no_server(self):
        number = next(n for n in range(917, 2000) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        line = self.run_without_display(f":{number}")
        self.assertIn(f'DISPLAY=":{number}"', line)


def _peak_resident_bytes(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise x.TestFailure("no VmHWM in /proc/{pid}/status")


def _failure_line(stderr):
    for line in stderr.splitlines():
        if line.startswith("itanarabe:"):
            return line
    return None


def _add_cases():
    for name, make, when, fragments in REJECTED:
        def test(self, name=name, make=make, when=when, fragments=fragments):
            self.check_rejected(name, make, when, fragments)
        test.__doc__ = f"rejected: {name.replace('_', ' ')} (fails at {when})"
        setattr(DataFileCase, f"test_rejected_{name}", test)
    for name, make in ACCEPTED:
        def test(self, name=name, make=make):
            self.check_accepted(name, make)
        test.__doc__ = f"accepted: {name.replace('_', ' ')}"
        setattr(DataFileCase, f"test_accepted_{name}", test)


_add_cases()


def options(parser):
    parser.add_argument("--data", required=True, help="the shipped ita_data2.txt the cases are made from")


if __name__ == "__main__":
    x.run_cases(__doc__, options)
