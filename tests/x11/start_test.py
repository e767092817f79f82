#!/usr/bin/env python3
"""X11 tests of how the real program starts: closed standard streams, its command line, and its
window's first place on screens too small for it.

    start_test.py --program build/bin/itanarabe --data data/ita_data2.txt --version 1.0
                  [-k streams|command_line|place]

streams: started with standard error closed (a shell's 2>&-), or all three standard streams, the
program must still show its failure box for a missing data file and end with status 1 once it is
dismissed, and with a good file open its window (with no XDG_RUNTIME_DIR, so that Qt warns as it
starts), run to the first pattern and end with status 0 on Abort.

command_line: --help and --version print on stdout and end with status 0 without a display;
every other argument, Qt's own options among them, ends the program at once with status 2 and
one line on stderr naming it and --help, before Qt or the data file is touched. Qt's settings by
environment still apply.

place: on screens of several sizes, without a window manager, the window opens at its usual
place (133, 127) when it fits, else moved just onto the screen, its top-left corner first.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11harness as x  # noqa: E402

BOX_TIMEOUT = 15.0       # with room for a sanitizer build on a loaded machine
PATTERN_TIMEOUT = 90.0
EXIT_TIMEOUT = 10.0
USUAL_PLACE = (133, 127)  # where Form1 opens when it fits

ARGS = None


def folder_with_data():
    """A temporary folder holding a copy of the shipped ita_data2.txt."""
    folder = tempfile.TemporaryDirectory(prefix="itanarabe-start-")
    shutil.copy(ARGS.data, os.path.join(folder.name, "ita_data2.txt"))
    return folder


def visible_part(server, window):
    """The part of the window on the screen, cut from a picture of the whole screen: a window
    that reaches past the screen's edges cannot be pictured alone."""
    left, top, width, height = server.geometry(window)
    screen = x.Image.from_ppm(server.run(["import", "-window", "root", "-depth", "8", "ppm:-"]))
    x0, y0 = max(left, 0), max(top, 0)
    x1, y1 = min(left + width, screen.width), min(top + height, screen.height)
    if x1 <= x0 or y1 <= y0:
        raise x.TestFailure(f"the window {left, top, width, height} is not on the screen")
    rows = [screen.pixels[3 * (y * screen.width + x0):3 * (y * screen.width + x1)] for y in range(y0, y1)]
    part = x.Image(x1 - x0, y1 - y0, b"".join(rows))
    part.origin = (x0, y0)
    return part


def quit_from_the_menu(server, app):
    """Quit, the last of the menu bar's four items (after the size, speed and picture menus), ends the program with status 0."""
    window = server.find_window("Form1", app=app)
    found = {}

    def bar_painted():
        found["shot"] = visible_part(server, window)
        found["items"] = x.menu_bar_items(found["shot"])
        return len(found["items"]) == 4

    x.wait_for("menu bar with four items", bar_painted, 20, app=app)
    server.click_on(found["shot"], found["items"][3])
    status = app.wait(EXIT_TIMEOUT)
    if status != 0:
        raise x.TestFailure(f"Quit ended the program with {app.describe_status()}; stderr: {app.stderr()!r}")


# --- streams ---------------------------------------------------------------------------------------

# name, the standard descriptors closed, whether the folder holds the shipped file.
STREAMS = [
    ("missing_file_with_stderr_closed", (2,), False),
    ("missing_file_with_all_three_closed", (0, 1, 2), False),
    ("good_file_with_stderr_closed", (2,), True),
    ("good_file_with_all_three_closed", (0, 1, 2), True),
]


class ClosedStreams(unittest.TestCase):
    def setUp(self):
        x.require_tools("Xvfb", "xdotool", "import")

    def check_streams(self, closed, good_file):
        folder = folder_with_data() if good_file else tempfile.TemporaryDirectory(prefix="itanarabe-start-")
        self.addCleanup(folder.cleanup)
        with x.XServer() as server:
            env = server.env()
            # Qt warns on standard error as it starts when there is no runtime folder: the first
            # text written there, which once went into the display's connection.
            env.pop("XDG_RUNTIME_DIR", None)
            with x.App(server, ARGS.program, folder.name, env=env, closed=closed) as app:
                if good_file:
                    _, image, panel = x.run_to_first_pattern(server, app, PATTERN_TIMEOUT)
                    x.check_first_pattern(image)
                    x.abort_and_expect_success(server, app, image, panel)
                    return
                box = server.find_window("itanarabe", timeout=BOX_TIMEOUT, app=app)
                self.assertEqual(server.visible_windows("Form1"), [], "the window showed after a failed start-up")
                server.focus(box)
                server.key("Return")
                status = app.wait(EXIT_TIMEOUT)
                self.assertEqual(status, 1, app.describe_status())
                if 1 not in closed:
                    self.assertEqual(app.stderr(), "", "a closed standard error was written to a file")


def _add_stream_cases():
    for name, closed, good_file in STREAMS:
        def test(self, closed=closed, good_file=good_file):
            self.check_streams(closed, good_file)
        test.__doc__ = f"streams: {name.replace('_', ' ')}"
        setattr(ClosedStreams, f"test_streams_{name}", test)


_add_stream_cases()


# --- command line ----------------------------------------------------------------------------------

def run_program(args, env, cwd, stdout=subprocess.PIPE):
    done = subprocess.run([ARGS.program, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=EXIT_TIMEOUT)
    return done.returncode, (done.stdout or b"").decode(errors="replace"), done.stderr.decode(errors="replace")


def without_display():
    """An environment in which Qt could open no display: a program that tried would end with 1."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
    env["QT_QPA_PLATFORM"] = "xcb"
    return env


# Arguments the program refuses, and the one its message must name.
REFUSED = [
    ("qt_style_sheet_of_dev_zero", ["-stylesheet", "/dev/zero"], "-stylesheet"),
    ("qt_platform", ["-platform", "offscreen"], "-platform"),
    ("qt_display", ["-display", ":0"], "-display"),
    ("qt_style", ["-style", "fusion"], "-style"),
    ("qt_reverse", ["-reverse"], "-reverse"),
    ("qt_window_geometry", ["-qwindowgeometry", "1x1+0+0"], "-qwindowgeometry"),
    ("short_help", ["-h"], "-h"),
    ("unknown_option", ["--full-screen"], "--full-screen"),
    ("a_file_name", ["ita_data2.txt"], "ita_data2.txt"),
    ("empty", [""], ""),
    ("help_then_a_wrong_one", ["--help", "--bogus"], "--bogus"),
    ("terminal_escape", ["\x1b]0;owned\x07\x1b[2J"], None),
    ("long", ["y" * 100000], None),
]


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="itanarabe-start-")
        self.addCleanup(self.folder.cleanup)

    def test_command_line_help_without_a_display(self):
        status, out, err = run_program(["--help"], without_display(), self.folder.name)
        self.assertEqual((status, err), (0, ""), out)
        for part in ("itanarabe [--help | --version]", "--version", '"ita_data2.txt"',
                     f'今のフォルダ: "{os.path.realpath(self.folder.name)}"\n', "終了ステータス",
                     "  2  ", "man 6 itanarabe"):
            self.assertIn(part, out)
        self.assertEqual(os.listdir(self.folder.name), [], "the program left something behind")

    def test_command_line_help_names_a_long_folder_whole(self):
        # Into a pipe, as a script reads it: the folder is the program's own, past any bound on
        # quotes of outside text.
        deep = os.path.join(self.folder.name, "板並べ" * 20, "x" * 200)
        os.makedirs(deep)
        status, out, err = run_program(["--help"], without_display(), deep)
        self.assertEqual((status, err), (0, ""), out)
        self.assertIn(f'今のフォルダ: "{os.path.realpath(deep)}"\n', out)

    def test_command_line_version_without_a_display(self):
        status, out, err = run_program(["--version"], without_display(), self.folder.name)
        self.assertEqual((status, out, err), (0, f"itanarabe {ARGS.version}\n", ""))

    def test_command_line_help_on_a_full_disk_fails(self):
        with open("/dev/full", "wb") as full:
            status, _, err = run_program(["--help"], without_display(), self.folder.name, stdout=full)
        self.assertEqual(status, 1, err)
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertTrue(err.startswith("itanarabe: 標準出力に書き込めません: "), err)

    def check_refused(self, args, named):
        # Under a real display, in a folder with a good file: had the program gone on, it would
        # have opened its window and waited. QT_DEBUG_PLUGINS makes Qt talk as soon as it starts.
        with folder_with_data() as folder, x.XServer() as server:
            status, out, err = run_program(args, server.env({"QT_DEBUG_PLUGINS": "1"}), folder)
            self.assertEqual(server.visible_windows("Form1"), [])
        self.assertEqual(status, 2, err)
        self.assertEqual(out, "")
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, f"not one line: {err[:2000]!r}")
        self.assertTrue(lines[0].startswith("itanarabe: 引数 "), lines[0])
        self.assertIn("itanarabe --help", lines[0])
        self.assertLess(len(lines[0]), 200, "the line is not bounded")
        if named is not None:
            self.assertIn(x.quoted(named), lines[0])
        else:
            self.assertTrue(lines[0].isprintable(), f"the argument is not escaped: {lines[0]!r}")

    def test_command_line_qt_settings_by_environment_still_apply(self):
        # The offscreen platform, asked for by QT_QPA_PLATFORM, shows no box: the failure goes to
        # stderr alone and the program ends at once.
        env = without_display()
        env["QT_QPA_PLATFORM"] = "offscreen"
        status, _, err = run_program([], env, self.folder.name)
        self.assertEqual(status, 1, err)
        self.assertIn('のファイル "ita_data2.txt" を開けません', err)

    def test_command_line_qt_scale_factor_still_applies(self):
        sizes = {}
        with folder_with_data() as folder:
            for factor in ("1", "2"):
                with x.XServer(width=2048, height=1536) as server, \
                        x.App(server, ARGS.program, folder, env=server.env({"QT_SCALE_FACTOR": factor})) as app:
                    window = server.find_window("Form1", app=app)
                    sizes[factor] = server.geometry(window)[2:]
                    quit_from_the_menu(server, app)
        for one, two in zip(sizes["1"], sizes["2"]):
            self.assertAlmostEqual(two / one, 2.0, delta=0.1, msg=f"sizes {sizes}")


def _add_refused_cases():
    for name, args, named in REFUSED:
        def test(self, args=args, named=named):
            self.check_refused(args, named)
        test.__doc__ = f"command line: {name.replace('_', ' ')} is refused with status 2"
        setattr(CommandLine, f"test_command_line_refuses_{name}", test)


_add_refused_cases()


# --- the window's place -----------------------------------------------------------------------------

# Screen sizes, without a window manager (so no panels: the whole screen is available).
SCREENS = [(1024, 768), (700, 768), (1024, 500), (640, 480), (320, 240)]


def expected_start(usual, size, screen):
    """Where a span of the window starts: its usual place if it fits, else just inside the
    screen, or at its edge when larger than it."""
    if usual + size <= screen:
        return usual
    return max(0, screen - size)


class WindowPlace(unittest.TestCase):
    def setUp(self):
        x.require_tools("Xvfb", "xdotool", "import")

    def check_place(self, width, height):
        with folder_with_data() as folder, x.XServer(width=width, height=height) as server, \
                x.App(server, ARGS.program, folder) as app:
            window = server.find_window("Form1", app=app)
            left, top, w, h = server.geometry(window)
            expected = (expected_start(USUAL_PLACE[0], w, width), expected_start(USUAL_PLACE[1], h, height))
            self.assertEqual((left, top), expected, f"a {w} x {h} window on a {width} x {height} screen")
            self.assertTrue(0 <= left < width and 0 <= top < height, "the top-left corner is off the screen")
            quit_from_the_menu(server, app)


def _add_place_cases():
    for width, height in SCREENS:
        def test(self, width=width, height=height):
            self.check_place(width, height)
        test.__doc__ = f"place: on a {width} x {height} screen"
        setattr(WindowPlace, f"test_place_on_{width}x{height}", test)


_add_place_cases()


def options(parser):
    parser.add_argument("--data", required=True, help="the shipped ita_data2.txt")
    parser.add_argument("--version", required=True, help="the version --version must print")


if __name__ == "__main__":
    x.run_cases(__doc__, options)
