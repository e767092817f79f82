"""Shared pieces of the X11 tests: a private Xvfb, the program under it, xdotool, screenshots.

Everything a test starts is tied to the test's own process: children get SIGKILL when it dies
(whatever kills it, a CTest timeout included), and the context managers below stop them on the
way out of every test, failed or not. Only the Python standard library is used.
"""

import argparse
import contextlib
import ctypes
import fnmatch
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

# The window's colours, (red, green, blue).
RUN_BUTTON = (255, 0, 0)
PATTERN_PANEL = (255, 192, 128)
BLACK = (0, 0, 0)
NUMBER_BOX = (192, 255, 192)
HEADING = (255, 255, 128)
PIECE_COLOURS = {
    1: (255, 0, 0), 2: (0, 255, 0), 3: (0, 0, 255), 4: (255, 255, 0),
    5: (255, 0, 255), 6: (0, 255, 255), 7: (150, 150, 0), 8: (150, 0, 150),
    9: (0, 150, 150), 10: (150, 0, 0), 11: (0, 150, 0), 12: (0, 0, 150),
}

# The board frame in the canvas's logical units: outer corners, and the playing area inside it.
FRAME_LEFT, FRAME_TOP, FRAME_RIGHT, FRAME_BOTTOM = 98, 68, 602, 373
BOARD_LEFT, BOARD_TOP, CELL = 100, 70, 50

# The pattern panel's size and its buttons' places in it (left, top, width, height), in the
# window's pixels.
PANEL_PIXELS = (313, 41)
ABORT_PIXELS = (264, 8, 41, 25)
NEXT_PIXELS = (200, 8, 41, 25)

_PR_SET_PDEATHSIG = 1
DOUBLE_CLICK_GAP = 0.8  # seconds between two clicks of a test
CLICK_HOLD = 0.15  # seconds the button stays down in a click


def _lsan_suppressions():
    """tools/lsan-suppressions-qtX.Y.txt for the Qt of this machine, as build.sh picks it."""
    try:
        version = subprocess.run(["qtpaths6", "--qt-version"], capture_output=True, text=True, timeout=30).stdout
    except OSError:
        version = ""
    name = "lsan-suppressions-qt" + ".".join(version.strip().split(".")[:2]) + ".txt"
    return os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", name))


LSAN_SUPPRESSIONS = _lsan_suppressions()


def add_sanitizer_options(env):
    """What a sanitizer build of the program needs under a display server of its own.

    It reports leaks at exit, and a report changes the exit status: what Qt's and the system's
    libraries keep until exit is no leak of the program's. Qt is built without frame pointers, so
    only whole stacks reach the functions of Qt's that the suppressions name; slow, so only for
    the programs started here, where the platform integrations' leaks are. The count of
    suppressed leaks stays off standard error, which some tests expect to be empty."""
    if "suppressions=" not in env.get("LSAN_OPTIONS", ""):
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), "suppressions=" + LSAN_SUPPRESSIONS]))
    if "print_suppressions=" not in env.get("LSAN_OPTIONS", ""):
        env["LSAN_OPTIONS"] += ":print_suppressions=0"
    if "fast_unwind_on_malloc=" not in env.get("ASAN_OPTIONS", ""):
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "fast_unwind_on_malloc=0"]))
    return env


class TestFailure(AssertionError):
    """A check of the test failed; the message says which and what was seen."""


def _die_with_parent():
    # Runs in the child between fork and exec: if the test process dies, so does the child.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
    os.setpgid(0, 0)


def _stop(proc, grace=3.0):
    """Ends a child and everything in its process group, politely first."""
    if proc.poll() is None:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(proc.pid, signal.SIGTERM)
        try:
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            pass
    with contextlib.suppress(ProcessLookupError):
        os.killpg(proc.pid, signal.SIGKILL)
    with contextlib.suppress(subprocess.TimeoutExpired):
        proc.wait(timeout=grace)


def require_tools(*names):
    """Fails at once, naming them, if programs the test drives are not installed."""
    missing = [n for n in names if shutil.which(n) is None]
    if missing:
        raise TestFailure("missing tools: " + ", ".join(missing))


class ServerLog:
    """A server's own output kept in a temporary file, read back for the message when it fails."""

    _log = None

    def _open_log(self):
        self._log = tempfile.TemporaryFile()
        return self._log

    def _close_log(self):
        if self._log is not None:
            self._log.close()
            self._log = None

    def log(self):
        if self._log is None:
            return ""
        self._log.seek(0)
        return self._log.read().decode(errors="replace")


class XServer(ServerLog):
    """A private Xvfb on a display it picks itself (-displayfd), so parallel tests never meet."""

    def __init__(self, width=1024, height=768, start_timeout=20.0):
        self.width = width
        self.height = height
        self.start_timeout = start_timeout
        self.proc = None
        self.display = None
        self._last_click = -DOUBLE_CLICK_GAP

    def __enter__(self):
        require_tools("Xvfb")
        read_end, write_end = os.pipe()
        self._open_log()
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.width}x{self.height}x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=self._log, preexec_fn=_die_with_parent)
        finally:
            os.close(write_end)
        try:
            number = b""
            deadline = time.monotonic() + self.start_timeout
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                ready, _, _ = select.select([read_end], [], [], max(left, 0))
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    log = self.log()
                    self.__exit__(None, None, None)
                    raise TestFailure("Xvfb did not start: " + log)
                number += chunk
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()
        return self

    def __exit__(self, *exc):
        if self.proc is not None:
            _stop(self.proc)
        self._close_log()
        return False

    def env(self, extra=None):
        """The environment for a client of this server: nothing of the caller's desktop leaks in."""
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
                     "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING",
                     "SESSION_MANAGER", "ITANARABE_UNPACED"):
            env.pop(name, None)
        env["DISPLAY"] = self.display
        env["QT_QPA_PLATFORM"] = "xcb"
        add_sanitizer_options(env)
        env.update(extra or {})
        return env

    def run(self, args, timeout=15.0, check=True):
        """Runs an X client (xdotool, import, xclip) to completion and returns its stdout."""
        try:
            done = subprocess.run(args, env=self.env(), stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=timeout, preexec_fn=_die_with_parent)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"{' '.join(args)} did not finish within {timeout} s") from None
        if check and done.returncode != 0:
            raise TestFailure(f"{' '.join(args)} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
        return done.stdout

    # --- windows and input -------------------------------------------------------------------

    def find_window(self, name, timeout=20.0, app=None):
        """The id of the first visible window whose whole title is name, waiting up to timeout.

        With app given, gives up as soon as that program has ended, saying how."""
        deadline = time.monotonic() + timeout
        pattern = "^" + name + "$"
        while True:
            out = self.run(["xdotool", "search", "--onlyvisible", "--name", pattern], check=False)
            ids = out.split()
            if ids:
                return ids[0].decode()
            if app is not None and app.exited():
                raise TestFailure(f"the program ended ({app.describe_status()}) before a window "
                                  f"{name!r} appeared; stderr: {app.stderr()!r}")
            if time.monotonic() > deadline:
                raise TestFailure(f"no window {name!r} within {timeout} s")
            time.sleep(0.1)

    def visible_windows(self, name):
        pattern = "^" + name + "$"
        return self.run(["xdotool", "search", "--onlyvisible", "--name", pattern], check=False).split()

    def geometry(self, window):
        out = self.run(["xdotool", "getwindowgeometry", "--shell", window]).decode()
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def click(self, x, y):
        # Two clicks closer together than the double-click interval (Qt's default is 400 ms) make
        # a double click, which Qt hands to the widget of the first click: a user's separate
        # clicks are further apart.
        wait = self._last_click + DOUBLE_CLICK_GAP - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        # Held like a user's click, so that the program's event pump runs between the press and
        # the release, as it does for a hand on a mouse. XTEST requests are handled in order: the
        # button goes down where the pointer went.
        self.run(["xdotool", "mousemove", str(x), str(y), "mousedown", "1"])
        time.sleep(CLICK_HOLD)
        self.run(["xdotool", "mouseup", "1"])
        self._last_click = time.monotonic()

    def focus(self, window):
        # There is no window manager: focus is set on the window directly.
        self.run(["xdotool", "windowfocus", "--sync", window])

    def key(self, *keys):
        self.run(["xdotool", "key", "--clearmodifiers", *keys])

    # --- screenshots -------------------------------------------------------------------------

    def screenshot(self, window):
        """The window's picture, which knows where the window is, so points on it can be clicked.

        Only the window is looked at: the bare root of an X server without a desktop is black,
        like the board frame."""
        x, y, _, _ = self.geometry(window)
        image = Image.from_ppm(self.run(["import", "-window", window, "-depth", "8", "ppm:-"]))
        image.origin = (x, y)
        return image

    def click_on(self, image, point):
        """Clicks the point of a window's screenshot."""
        self.click(image.origin[0] + point[0], image.origin[1] + point[1])

    def save_screenshot(self, window, path):
        self.run(["import", "-window", window, path])


class Image:
    """An RGB picture as import writes it (binary PPM), with the few searches the tests need."""

    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self.pixels = pixels
        self.origin = (0, 0)  # where the picture's top-left corner is on the screen

    @classmethod
    def from_ppm(cls, data):
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        pos += 1  # the single blank after the maximum value
        magic, width, height, maximum = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
        if magic != b"P6" or maximum != 255:
            raise TestFailure(f"screenshot is not an 8-bit PPM: {fields!r}")
        pixels = data[pos:pos + 3 * width * height]
        if len(pixels) != 3 * width * height:
            raise TestFailure("screenshot is truncated")
        return cls(width, height, pixels)

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise TestFailure(f"pixel ({x}, {y}) is outside the {self.width} x {self.height} screenshot")
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def find(self, colour):
        """Every (x, y) of exactly this colour."""
        needle = bytes(colour)
        points = []
        pos = self.pixels.find(needle)
        while pos >= 0:
            if pos % 3 == 0:
                p = pos // 3
                points.append((p % self.width, p // self.width))
                pos = self.pixels.find(needle, pos + 3)
            else:
                pos = self.pixels.find(needle, pos + 1)
        return points

    def regions(self, colour):
        """Connected areas (8-neighbour) of exactly this colour, largest bounding box first, each
        as (left, top, right, bottom, pixel count)."""
        todo = set(self.find(colour))
        found = []
        while todo:
            start = todo.pop()
            stack = [start]
            left = right = start[0]
            top = bottom = start[1]
            count = 0
            while stack:
                x, y = stack.pop()
                count += 1
                left, right = min(left, x), max(right, x)
                top, bottom = min(top, y), max(bottom, y)
                for dx in (-1, 0, 1):
                    for dy in (-1, 0, 1):
                        n = (x + dx, y + dy)
                        if n in todo:
                            todo.remove(n)
                            stack.append(n)
            found.append((left, top, right, bottom, count))
        found.sort(key=lambda r: (r[2] - r[0] + 1) * (r[3] - r[1] + 1), reverse=True)
        return found


# For the program's environment: the search as fast as it goes, for tests that are not about its
# pace (App(..., env=server.env(UNPACED))).
UNPACED = {"ITANARABE_UNPACED": "1"}


class App:
    """The program under test, started in its own folder with stdout and stderr kept in files.

    env replaces the server's environment for it; closed lists standard descriptors (0, 1, 2) it
    starts with closed, as a shell's 2>&- leaves them."""

    def __init__(self, server, program, cwd, args=(), env=None, closed=()):
        self.server = server
        self.program = program
        self.cwd = cwd
        self.args = list(args)
        self.env = env
        self.closed = tuple(closed)
        self.proc = None
        self._out = None
        self._err = None

    def __enter__(self):
        self._out = tempfile.TemporaryFile()
        self._err = tempfile.TemporaryFile()
        closed = self.closed

        def start_child():
            _die_with_parent()
            for fd in closed:
                os.close(fd)

        self.proc = subprocess.Popen([self.program, *self.args], cwd=self.cwd,
                                     env=self.server.env() if self.env is None else self.env,
                                     stdin=subprocess.DEVNULL, stdout=self._out, stderr=self._err,
                                     preexec_fn=start_child)
        return self

    def __exit__(self, *exc):
        if self.proc is not None:
            _stop(self.proc)
        for f in (self._out, self._err):
            f.close()
        return False

    def exited(self):
        return self.proc.poll() is not None

    def wait(self, timeout):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"the program did not end within {timeout} s; stderr: {self.stderr()[-2000:]!r}") from None

    def describe_status(self):
        code = self.proc.poll()
        if code is None:
            return "still running"
        if code < 0:
            return f"killed by signal {signal.Signals(-code).name}"
        return f"exit status {code}"

    def stderr(self):
        self._err.seek(0)
        return self._err.read().decode(errors="replace")

    def own_stderr(self):
        """stderr less the lines Qt's libraries write about a session server's own doings (see
        QT_SESSION_NOTES), and less the program's counts of those lines when they repeat: what is
        left is the program's, or Qt's about the program."""
        kept, after_a_note = [], False
        for line in self.stderr().splitlines(keepends=True):
            counted = TALLY_COUNT.match(line)
            if (_session_note(line) or (counted and _session_note(counted.group(1)))
                    or (after_a_note and line.startswith(TALLY_FROM_NOW_ON))):
                after_a_note = True
                continue
            after_a_note = False
            kept.append(line)
        return "".join(kept)


# What Qt 6.8's libraries print about the session's servers, which nothing the program does causes
# or could prevent; each with why. Anything else on stderr fails a test that wants it empty.
QT_SESSION_NOTES = [
    (re.compile(r"qt\.qpa\.wayland\.textinput: .*zwp_text_input_v3_leave.* Got leave event for surface 0x0 "),
     "mutter sends text-input leave for a popup's surface after Qt has destroyed it (a menu closed), "
     "and Qt's Wayland plugin warns of the surface it no longer has"),
    (re.compile(r'qt\.accessibility\.atspi: Subscription string not handled: "[A-Za-z]+:[A-Za-z]*:?"$'),
     "a newer screen reader (Orca 48) asks the AT-SPI bridge for events of a kind Qt's bridge does not "
     "know, and the bridge says so"),
    (re.compile(r'QSpiApplication::keyEventError +"org\.freedesktop\.DBus\.Error\.[A-Za-z.]+" '),
     "Qt's AT-SPI bridge offers each key to the screen readers first and waits a moment for their answer; "
     "a screen reader that is slow to answer (Orca on a loaded machine) makes the bridge say so, and it "
     "then gives the key to the window as ever"),
]


# The program's words on a message that repeats: after its third time in full, and at its 10th,
# 100th, ... time.
TALLY_FROM_NOW_ON = "itanarabe: このメッセージがまた来ても、"
TALLY_COUNT = re.compile(r"itanarabe: 同じメッセージが \d+ 回来ました: (.*)")


def _session_note(line):
    return any(note.match(line) for note, _ in QT_SESSION_NOTES)


def quoted(text):
    """Printable text as the program's messages quote outside text: in double quotes, past 32
    characters cut, with "…" and its length in bytes."""
    if any(not c.isprintable() or c == "\\" for c in text):
        raise TestFailure(f"quoted() knows only printable text without backslashes: {text!r}")
    if len(text) <= 32:
        return f'"{text}"'
    return f'"{text[:32]}…" (全 {len(text.encode())} バイト)'


def wait_for(description, probe, timeout, interval=0.2, app=None):
    """Calls probe until it returns something true, which is returned; fails after timeout.

    A probe may raise TestFailure to say why it is not there yet; the last reason is reported."""
    deadline = time.monotonic() + timeout
    reason = ""
    while True:
        try:
            result = probe()
        except TestFailure as failure:
            result, reason = None, f": {failure}"
        if result:
            return result
        if app is not None and app.exited():
            raise TestFailure(f"the program ended ({app.describe_status()}) while waiting for {description}; "
                              f"stderr: {app.stderr()!r}")
        if time.monotonic() > deadline:
            raise TestFailure(f"no {description} within {timeout} s{reason}")
        time.sleep(interval)


# --- the window's parts on a screenshot ---------------------------------------------------------

def find_run_button(image):
    """Centre of the Run button: the largest solid red area (the heading's red text is thin)."""
    regions = sorted(image.regions(RUN_BUTTON), key=lambda r: r[4], reverse=True)
    if not regions or regions[0][4] < 300:
        raise TestFailure(f"no button with the background {RUN_BUTTON} on the window; the largest areas of "
                          f"that colour (left, top, right, bottom, pixels): {regions[:3]}")
    left, top, right, bottom, _ = regions[0]
    return (left + right) // 2, (top + bottom) // 2


def find_pattern_panel(image):
    """(left, top, right, bottom) of the pattern panel, or None while it is hidden."""
    regions = image.regions(PATTERN_PANEL)
    if not regions or regions[0][4] < 500:
        return None
    return regions[0][:4]


def panel_button_centre(panel, button):
    """The screen point of the middle of a button of the panel found on the screen."""
    left, top, right, bottom = panel
    scale_x = (right - left + 1) / PANEL_PIXELS[0]
    scale_y = (bottom - top + 1) / PANEL_PIXELS[1]
    bx, by, bw, bh = button
    return round(left + (bx + bw / 2) * scale_x), round(top + (by + bh / 2) * scale_y)


def find_board_frame(image):
    """(left, top, right, bottom) of the black board frame: the black area with the largest box."""
    regions = image.regions(BLACK)
    if not regions:
        raise TestFailure("no black frame on the screen")
    left, top, right, bottom, count = regions[0]
    width, height = right - left + 1, bottom - top + 1
    expected = (FRAME_RIGHT - FRAME_LEFT + 1) / (FRAME_BOTTOM - FRAME_TOP + 1)
    if width < 100 or abs(width / height - expected) > 0.1 or count > 2 * (width + height) * 6:
        raise TestFailure(f"the largest black area is no board frame: {regions[0]}")
    return left, top, right, bottom


def cell_centres(frame):
    """Screen point in the middle of each playing cell (x 1..10, y 1..6) for a frame drawn at
    cell size 50, mapping the frame's logical corners onto its screen box."""
    left, top, right, bottom = frame
    scale_x = (right - left + 1) / (FRAME_RIGHT - FRAME_LEFT + 1)
    scale_y = (bottom - top + 1) / (FRAME_BOTTOM - FRAME_TOP + 1)
    centres = {}
    for x in range(1, 11):
        for y in range(1, 7):
            lx = BOARD_LEFT + (x - 0.5) * CELL
            ly = BOARD_TOP + (y - 0.5) * CELL
            centres[(x, y)] = (round(left + (lx - FRAME_LEFT) * scale_x), round(top + (ly - FRAME_TOP) * scale_y))
    return centres


# --- the orientation file and its first patterns -------------------------------------------------

def read_values(path):
    with open(path, encoding="ascii") as f:
        text = f.read()
    return [v.strip() for line in text.splitlines() for v in line.split(",") if v.strip()]


FIRST_PATTERNS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "first-patterns.txt")


def _first_patterns():
    """The sections of first-patterns.txt, which the reference search wrote: {title: [line]}."""
    sections = {}
    with open(FIRST_PATTERNS, encoding="ascii") as f:
        for line in f:
            if line.startswith("#"):
                continue
            if line[0].isalpha():
                title = line.strip()
                sections[title] = []
            else:
                sections[title].append([int(n) for n in line.split()])
    return sections


def _board(rows):
    return {(x + 1, y + 1): n for y, row in enumerate(rows) for x, n in enumerate(row)}


def pattern_orientations(pattern=1):
    """{(x, y): orientation number} of the shipped table's pattern 1 to 5."""
    return _board(_first_patterns()[f"orientations {pattern}"])


def expected_colours(pattern=1):
    """{(x, y): colour} of the shipped table's pattern 1 to 5."""
    return {cell: PIECE_COLOURS[piece] for cell, piece in _board(_first_patterns()[f"pieces {pattern}"]).items()}


def painted_between_the_first_patterns():
    """{(x, y): piece} of every cell the search paints from the first pattern's pause to the
    second pattern, with the piece it is painted with last (0: a removal, white)."""
    return {(x, y): piece for x, y, piece in _first_patterns()["painted 1 2"]}


def check_pattern(image, pattern=1):
    """The screenshot shows the black frame and, inside it, the shipped table's pattern 1 to 5
    cell by cell."""
    frame = find_board_frame(image)
    centres = cell_centres(frame)
    wrong = []
    for cell, colour in sorted(expected_colours(pattern).items()):
        seen = image.pixel(*centres[cell])
        if seen != colour:
            wrong.append(f"cell {cell}: {seen} instead of {colour}")
    if wrong:
        raise TestFailure(f"the board inside the frame {frame} is not pattern {pattern}: " + "; ".join(wrong[:8]))
    return frame


def check_first_pattern(image):
    return check_pattern(image, 1)


def run_to_first_pattern(server, app, pattern_timeout):
    """Finds Form1, presses Run and waits for the first pattern's panel; returns (window, image,
    panel) with image the window's screenshot that shows the panel."""
    window = server.find_window("Form1", app=app)
    shot = wait_for_run_button(server, window, app)
    server.click_on(shot, shot.run_button)
    found = {}

    def panel_shown():
        shot = server.screenshot(window)
        found["image"], found["panel"] = shot, find_pattern_panel(shot)
        return found["panel"]

    wait_for("pattern panel", panel_shown, pattern_timeout, interval=0.25, app=app)
    return window, found["image"], found["panel"]


def wait_for_run_button(server, window, app):
    """A screenshot of the window that shows the Run button, with its centre as .run_button.
    The window can be mapped a moment before its first paint."""

    def probe():
        image = server.screenshot(window)
        image.run_button = find_run_button(image)
        return image

    return wait_for("Run button", probe, 10, app=app)


def abort_and_expect_success(server, app, image, panel, timeout=10.0):
    """Clicks Abort in the panel of the screenshot; the program must end at once with status 0."""
    server.click_on(image, panel_button_centre(panel, ABORT_PIXELS))
    try:
        status = app.wait(timeout)
    except TestFailure as failure:
        raise TestFailure(f"Abort was clicked (button held {CLICK_HOLD} s) but {failure}") from None
    if status != 0:
        raise TestFailure(f"Abort ended the program with {app.describe_status()}; stderr: {app.stderr()!r}")


def check_pattern_number_box(image, panel):
    """The number box inside the panel holds a red number at its right edge (right-aligned)."""
    left, top, right, bottom = panel
    boxes = [r for r in image.regions(NUMBER_BOX) if left <= r[0] and r[2] <= right and top <= r[1] and r[3] <= bottom]
    if not boxes:
        raise TestFailure(f"no number box (background {NUMBER_BOX}) inside the pattern panel {panel}")
    box_left, box_top, box_right, box_bottom, _ = boxes[0]
    inked = [x for y in range(box_top, box_bottom + 1) for x in range(box_left, box_right + 1)
             if _reddish(image.pixel(x, y))]
    if not inked:
        raise TestFailure(f"the number box {boxes[0][:4]} shows no red text")
    middle = (box_left + box_right) / 2
    if min(inked) < middle:
        raise TestFailure(f"the number in the box {boxes[0][:4]} is not at its right edge: text from x {min(inked)}")


def _reddish(colour):
    red, green, blue = colour
    return red > 150 and red - green > 60 and red - blue > 60


def menu_bar_items(image):
    """Centres of the menu bar's items, left to right, from the gaps between their texts.

    The bar is the band above the heading (the client area starts with it at the top)."""
    heading = image.regions(HEADING)
    if not heading:
        raise TestFailure("no heading (background (255, 255, 128)) on the window")
    bar_bottom = heading[0][1] - 1
    if bar_bottom < 8:
        raise TestFailure(f"no menu bar above the heading (heading at y {heading[0][1]})")
    counts = {}
    for y in range(bar_bottom):
        for x in range(image.width):
            counts[image.pixel(x, y)] = counts.get(image.pixel(x, y), 0) + 1
    background = max(counts, key=counts.get)
    dark = sum(background) - 240
    columns = sorted({x for y in range(bar_bottom) for x in range(image.width) if sum(image.pixel(x, y)) < dark})
    items = []
    for x in columns:
        if items and x - items[-1][1] <= 8:  # letters of one item are closer than this
            items[-1][1] = x
        else:
            items.append([x, x])
    return [((a + b) // 2, bar_bottom // 2) for a, b in items]


# --- a test file's cases --------------------------------------------------------------------------

def takes_turns(resource):
    """Marks a case that must not run beside another case that takes turns at the same resource
    (CTest's RESOURCE_LOCK): Orca will not start while another Orca of the same user runs."""
    def mark(test):
        test.takes_turns = resource
        return test
    return mark


def _cases(module):
    """[(Class.test_name, the resource it takes turns at or None)] of every case of the module."""
    found = []

    def walk(suite):
        for test in suite:
            if isinstance(test, unittest.TestSuite):
                walk(test)
            else:
                method = getattr(type(test), test._testMethodName)
                found.append((f"{type(test).__name__}.{test._testMethodName}", getattr(method, "takes_turns", None)))

    walk(unittest.defaultTestLoader.loadTestsFromModule(module))
    methods = [name.split(".", 1)[1] for name, _ in found]
    twice = sorted({m for m in methods if methods.count(m) > 1})
    if twice:
        sys.exit(f"cases of the same name in two classes, which CTest could not tell apart: {', '.join(twice)}")
    return found


def _selected(name, patterns):
    """Whether unittest's -k patterns select the case (a pattern without a wildcard matches a part)."""
    method = name.split(".", 1)[1]
    return not patterns or any(
        fnmatch.fnmatchcase(full, p if "*" in p else f"*{p}*") for p in patterns for full in (name, method))


def run_cases(doc, add_options=None, program=True, own_process=False):
    """The main of every test file under tests/x11 and tests/desktop.

    --list prints each case, Class.test_name and the resource it takes turns at if any, one a
    line: tests/PythonCases.cmake registers each as a CTest test of its own. Otherwise the file's
    options go to the file's ARGS: --program (the built itanarabe, made absolute) unless program
    is false, and what add_options(parser) adds. The cases named (Class.test_name) or picked with
    -k run as unittest runs them; all of them when none are. With own_process each runs in a
    process of its own unless just one is picked: a process keeps the first AT-SPI session it
    meets (see atspi.py)."""
    main = sys.modules["__main__"]
    if sys.argv[1:] == ["--list"]:
        for name, resource in _cases(main):
            print(name if resource is None else f"{name} {resource}")
        return
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    if program:
        parser.add_argument("--program", required=True, help="the built itanarabe")
    if add_options:
        add_options(parser)
    args, rest = parser.parse_known_args()
    if program:
        args.program = os.path.abspath(args.program)
    main.ARGS = args
    if own_process:
        patterns = [a for i, a in enumerate(rest) if i > 0 and rest[i - 1] == "-k"]
        named = [a for i, a in enumerate(rest) if not a.startswith("-") and a not in patterns]
        cases = named or [name for name, _ in _cases(main) if _selected(name, patterns)]
        if len(cases) != 1:
            argv = sys.argv[1:]
            options = [a for i, a in enumerate(argv)
                       if a != "-k" and (i == 0 or argv[i - 1] != "-k") and a not in named]
            failed = [case for case in cases
                      if subprocess.run([sys.executable, os.path.abspath(main.__file__), *options, case]).returncode != 0]
            print(f"{len(cases) - len(failed)} passed, {len(failed)} failed" + "".join(f"\n  {c}" for c in failed))
            sys.exit(1 if failed else 0)
        rest = [a for i, a in enumerate(rest) if a.startswith("-") and a != "-k" and (i == 0 or rest[i - 1] != "-k")]
        rest += cases
    unittest.main(module=main, argv=[sys.argv[0], *rest], verbosity=2)
