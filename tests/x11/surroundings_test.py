#!/usr/bin/env python3
"""Tests of the real program in hostile surroundings: settings by environment that leave no usable
window, servers of the session that accept and never answer, a window manager that keeps the
window out of sight, standard output a closed pipe, no Japanese font.

    surroundings_test.py --program build/bin/itanarabe --data data/ita_data2.txt
                         [-k settings|servers|window_manager|messages|pipe|font]

settings: a scale factor or font resolution outside what gives a usable window, or a platform with
no screen or none that shows widgets, ends the program at once with status 1 and one line of its
own naming the setting and its value; never an abort, never a process without a window.

servers: a session D-Bus bus, an accessibility bus or a Wayland socket that accepts the connection
and never answers (or answers garbage, or closes at once): the program ends with status 1 within
its start's deadline (shortened here by ITANARABE_START_SECONDS) and says in one line what it was
waiting for; a message Qt prints before ending the program itself reaches stderr.

window_manager: a window manager that starts the window minimised or on another virtual desktop,
where the window is never painted: the program's start is over once the window is handed to the
X server, and it runs on past its deadline.

messages: with every debug message of Qt's on, the flood is counted, and Qt's last word when the
X server goes is printed.

pipe: --help and --version into a pipe nobody reads end with status 1 and say so on stderr.

font: without any Japanese font the program says so once on stderr, naming the package to install;
with one it says nothing.
"""

import contextlib
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11harness as x  # noqa: E402

EXIT_TIMEOUT = 30.0  # for a program that ends at once; room for a sanitizer build on a loaded machine
START_SECONDS = 5  # the start's deadline the server cases give the program
START_MARGIN = 10 * START_SECONDS  # how much later than its deadline the program may end

# What the program's line about a missing Japanese font holds; a machine without one (a package's
# build root, say) gets that line in every case that starts Qt.
FONT_LINE = "日本語のフォント"

ARGS = None


def folder_with_data():
    folder = tempfile.TemporaryDirectory(prefix="itanarabe-surroundings-")
    shutil.copy(ARGS.data, os.path.join(folder.name, "ita_data2.txt"))
    return folder


@contextlib.contextmanager
def runtime_folder():
    """A session's runtime folder, as a login makes it, so that Qt has nothing to say about it."""
    with tempfile.TemporaryDirectory(prefix="itanarabe-runtime-") as folder:
        os.chmod(folder, 0o700)
        yield folder


def offscreen_env(extra=None):
    """The offscreen platform, where the program with a good data file would run with no window
    for ever: a case that lets it through is seen to hang."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                        "QT_FONT_DPI", "ITANARABE_START_SECONDS")}
    env["QT_QPA_PLATFORM"] = "offscreen"
    x.add_sanitizer_options(env)
    env.update(extra or {})
    return env


def run(args, env, cwd, timeout=EXIT_TIMEOUT, stdout=subprocess.PIPE):
    start = time.monotonic()
    try:
        done = subprocess.run([ARGS.program, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired as expired:
        raise x.TestFailure(f"the program did not end within {timeout} s; stderr: "
                            f"{(expired.stderr or b'').decode(errors='replace')[-2000:]!r}") from None
    return done.returncode, done.stderr.decode(errors="replace"), time.monotonic() - start


def own_lines(stderr):
    return [line for line in stderr.splitlines() if line.startswith("itanarabe:")]


# --- settings ----------------------------------------------------------------------------------------

# name, the environment added, the text the program's line must hold.
REFUSED_SETTINGS = [
    ("scale_zero", {"QT_SCALE_FACTOR": "0"}, 'QT_SCALE_FACTOR="0"'),
    ("scale_nan", {"QT_SCALE_FACTOR": "nan"}, 'QT_SCALE_FACTOR="nan"'),
    ("scale_infinity", {"QT_SCALE_FACTOR": "inf"}, 'QT_SCALE_FACTOR="inf"'),
    ("scale_negative", {"QT_SCALE_FACTOR": "-1"}, 'QT_SCALE_FACTOR="-1"'),
    ("scale_thousand", {"QT_SCALE_FACTOR": "1000"}, 'QT_SCALE_FACTOR="1000"'),
    ("screen_scale_zero", {"QT_SCREEN_SCALE_FACTORS": "0"}, 'QT_SCREEN_SCALE_FACTORS="0"'),
    ("font_dpi_hundred_thousand", {"QT_FONT_DPI": "100000"}, 'QT_FONT_DPI="100000"'),
    ("font_dpi_negative", {"QT_FONT_DPI": "-5"}, 'QT_FONT_DPI="-5"'),
    ("font_dpi_octal_as_qt_reads_it", {"QT_FONT_DPI": "050"}, 'QT_FONT_DPI="050" (Qt の読みでは 40)'),
    # Each within its range, unusable together: the scale Qt makes of them is bounded once it has
    # the screen, before the window is made.
    ("scales_eight_by_eight", {"QT_SCALE_FACTOR": "8", "QT_SCREEN_SCALE_FACTORS": "8"}, "(倍率 64)"),
    ("scale_eight_with_a_font_dpi_of_480", {"QT_SCALE_FACTOR": "8", "QT_FONT_DPI": "480"}, "(倍率 40)"),
    ("scales_four_by_four", {"QT_SCALE_FACTOR": "4", "QT_SCREEN_SCALE_FACTORS": "4"}, "(倍率 16)"),
    # Qt 6.8 takes a screen's factor below 1 as 1, so the half is made with the texts' resolution.
    ("scale_half_with_a_font_dpi_of_48", {"QT_SCALE_FACTOR": "0.5", "QT_FONT_DPI": "48"}, "文字は 3 ピクセル"),
    ("start_seconds_zero", {"ITANARABE_START_SECONDS": "0"}, 'ITANARABE_START_SECONDS="0"'),
    ("start_seconds_longer", {"ITANARABE_START_SECONDS": "3600"}, 'ITANARABE_START_SECONDS="3600"'),
]


class Settings(unittest.TestCase):
    def check_refused(self, extra, named):
        with folder_with_data() as folder, runtime_folder() as runtime:
            status, err, _ = run([], offscreen_env(dict(extra, XDG_RUNTIME_DIR=runtime)), folder)
        self.assertEqual(status, 1, err)
        lines = own_lines(err)
        self.assertEqual(len(lines), 1, err)
        self.assertIn(named, lines[0])
        self.assertEqual(err.count("\n"), 1, f"more than the one line: {err!r}")

    def check_platform_without_a_window(self, platform, named):
        with folder_with_data() as folder:
            status, err, _ = run([], offscreen_env({"QT_QPA_PLATFORM": platform}), folder)
        self.assertEqual(status, 1, f"{status}; stderr: {err!r}")
        lines = own_lines(err)
        self.assertEqual(len(lines), 1, err)
        self.assertIn(named, lines[0])
        self.assertLess(len(err), 2000, "stderr is not bounded")

    def test_settings_linuxfb_without_a_framebuffer_ends_with_a_line(self):
        self.check_platform_without_a_window("linuxfb:fb=/nonexistent/fb0", '"linuxfb"')

    def test_settings_vkkhrdisplay_which_shows_no_widgets_ends_with_a_line(self):
        # It makes the window and paints it, and nothing ever reaches a screen.
        self.check_platform_without_a_window("vkkhrdisplay", '"vkkhrdisplay"')

    def test_settings_an_x_resolution_past_any_screen_is_refused(self):
        # Any client of the display may set the X resource Xft.dpi, which Qt turns into a scale of
        # its own (1041 at 100000): a window of 32767 pixels and gigabytes, never answering.
        with x.XServer() as server, folder_with_data() as folder, runtime_folder() as runtime:
            with tempfile.NamedTemporaryFile("w", suffix=".Xresources") as resources:
                resources.write("Xft.dpi: 100000\n")
                resources.flush()
                server.run(["xrdb", "-nocpp", "-merge", resources.name])
            env = server.env({"XDG_RUNTIME_DIR": runtime})
            env.pop("ITANARABE_START_SECONDS", None)
            status, err, _ = run([], env, folder)
        self.assertEqual(status, 1, err)
        lines = [line for line in own_lines(err) if FONT_LINE not in line]
        self.assertEqual(len(lines), 1, err)
        self.assertTrue(lines[0].startswith("itanarabe: 表示の設定 ("), lines[0])
        self.assertIn("使えません", lines[0])
        self.assertEqual([line for line in err.splitlines() if not line.startswith("itanarabe:")], [], err)

    def test_settings_a_usual_x_resolution_still_applies(self):
        # Twice the usual 96: the window opens, twice as large on the screen.
        with x.XServer() as server, folder_with_data() as folder, runtime_folder() as runtime:
            with tempfile.NamedTemporaryFile("w", suffix=".Xresources") as resources:
                resources.write("Xft.dpi: 192\n")
                resources.flush()
                server.run(["xrdb", "-nocpp", "-merge", resources.name])
            with x.App(server, ARGS.program, folder, env=server.env({"XDG_RUNTIME_DIR": runtime})) as app:
                window = server.find_window("Form1", app=app)
                _, _, width, height = server.geometry(window)
                self.assertEqual(width, 2 * 663, f"{width} x {height}")
                self.assertEqual([line for line in own_lines(app.stderr()) if FONT_LINE not in line], [],
                                 app.stderr())

    def test_settings_usual_values_still_apply(self):
        # A scale within the range is Qt's to apply: the program starts, and fails only at its file.
        with tempfile.TemporaryDirectory(prefix="itanarabe-surroundings-") as empty:
            status, err, _ = run([], offscreen_env({"QT_SCALE_FACTOR": "1.5", "QT_FONT_DPI": "120"}), empty)
        self.assertEqual(status, 1, err)
        self.assertEqual([line for line in own_lines(err) if "ita_data2.txt" not in line and FONT_LINE not in line],
                         [], err)


def _add_settings_cases():
    for name, extra, named in REFUSED_SETTINGS:
        def test(self, extra=extra, named=named):
            self.check_refused(extra, named)
        test.__doc__ = f"settings: {name.replace('_', ' ')} is refused"
        setattr(Settings, f"test_settings_refuses_{name}", test)


_add_settings_cases()


# --- servers that never answer -----------------------------------------------------------------------

class SilentServer:
    """A local socket that accepts every connection and then, by its kind: never answers
    ("silent"), closes it at once ("closing"), or sends garbage and stays silent ("garbage")."""

    def __init__(self, path, kind="silent"):
        self.path = path
        self.kind = kind
        self.sock = None
        self.conns = []
        self._thread = None

    def __enter__(self):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(self.path)
        self.sock.listen(16)
        self._thread = threading.Thread(target=self._accept, daemon=True)
        self._thread.start()
        return self

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            if self.kind == "closing":
                conn.close()
                continue
            if self.kind == "garbage":
                try:
                    conn.sendall(bytes(range(256)) * 16)
                except OSError:
                    pass
            self.conns.append(conn)

    def __exit__(self, *exc):
        for conn in self.conns:
            conn.close()
        self.sock.close()
        return False


class Servers(unittest.TestCase):
    def setUp(self):
        self.folder = folder_with_data()
        self.addCleanup(self.folder.cleanup)
        self.runtime = tempfile.mkdtemp(prefix="itanarabe-runtime-")
        os.chmod(self.runtime, 0o700)
        self.addCleanup(shutil.rmtree, self.runtime, True)

    def check_gives_up(self, env, named):
        """The program ends with status 1 within its deadline and a margin, its last line saying
        that the window could not be shown and naming what it waited for."""
        env["ITANARABE_START_SECONDS"] = str(START_SECONDS)
        status, err, seconds = run([], env, self.folder.name, timeout=START_SECONDS + START_MARGIN)
        self.assertEqual(status, 1, f"{status}; stderr: {err!r}")
        lines = [line for line in own_lines(err) if FONT_LINE not in line]
        self.assertEqual(len(lines), 1, err)
        self.assertTrue(lines[0].startswith(f"itanarabe: 起動から {START_SECONDS} 秒たっても窓を出せません ("), lines[0])
        self.assertIn(named, lines[0])
        self.assertGreaterEqual(seconds, START_SECONDS - 0.5, "it ended before its deadline")
        return err

    def silent(self, name, kind="silent"):
        return SilentServer(os.path.join(self.runtime, name), kind)

    def test_servers_session_bus_that_never_answers(self):
        with x.XServer() as server, self.silent("bus") as bus:
            env = server.env({"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + bus.path, "XDG_RUNTIME_DIR": self.runtime})
            env.pop("AT_SPI_BUS_ADDRESS", None)
            self.check_gives_up(env, "DBUS_SESSION_BUS_ADDRESS=")
            self.assertEqual(server.visible_windows("Form1"), [])

    def test_servers_accessibility_bus_that_never_answers(self):
        with x.XServer() as server, self.silent("at-spi-bus") as bus:
            env = server.env({"AT_SPI_BUS_ADDRESS": "unix:path=" + bus.path, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                              "XDG_RUNTIME_DIR": self.runtime})
            self.check_gives_up(env, "AT_SPI_BUS_ADDRESS=")

    def wayland_env(self, name):
        env = offscreen_env({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": name, "XDG_RUNTIME_DIR": self.runtime})
        return env

    def test_servers_wayland_socket_that_never_answers(self):
        with self.silent("wayland-silent"):
            self.check_gives_up(self.wayland_env("wayland-silent"), 'ディスプレイ WAYLAND_DISPLAY="wayland-silent"')

    def test_servers_wayland_socket_named_with_controls_is_named_escaped(self):
        # A CSI of C1, a right-to-left override and an escape: each would move or turn the rest
        # of a terminal's line.
        name = "wayland-\u009b2J\u202e\x1b"
        with self.silent(name):
            err = self.check_gives_up(self.wayland_env(name), 'WAYLAND_DISPLAY="wayland-\\u009B2J\\u202E\\x1B"')
        line = [line for line in own_lines(err) if FONT_LINE not in line][0]
        self.assertTrue(line.isprintable(), f"not escaped: {line!r}")

    def test_servers_wayland_socket_that_answers_garbage(self):
        with self.silent("wayland-garbage", "garbage"):
            status, err, _ = run([], self.wayland_env("wayland-garbage"), self.folder.name,
                                 timeout=START_SECONDS + START_MARGIN)
        # Qt ends the program itself on a broken connection, or the start's deadline does: either
        # way with status 1 and a word on stderr.
        self.assertEqual(status, 1, f"{status}; stderr: {err!r}")
        self.assertNotEqual(err.strip(), "")
        self.assertLess(len(err), 4000, "stderr is not bounded")

    def test_servers_wayland_socket_that_closes_at_once(self):
        with self.silent("wayland-closing", "closing"):
            status, err, _ = run([], self.wayland_env("wayland-closing"), self.folder.name,
                                 timeout=START_SECONDS + START_MARGIN)
        self.assertEqual(status, 1, f"{status}; stderr: {err!r}")
        # Qt 6.4 connects, finds the connection closed, and says so before it ends the program with
        # _exit; Qt 6.8 finds it closed while its Wayland plugin starts, so no plugin starts and the
        # program's own line names the display that was tried.
        no_display = 'itanarabe: ディスプレイを開けません (試したもの: "wayland", WAYLAND_DISPLAY="wayland-closing")'
        self.assertTrue("Wayland" in err or no_display in err.splitlines(), f"stderr: {err!r}")
        self.assertLess(len(err), 4000, "stderr is not bounded")


# --- a window manager that keeps the window out of sight -----------------------------------------

# The program's own deadline, many times what a loaded machine with a sanitizer build takes to
# show its window; the program must still run once it has passed.
SHOWN_SECONDS = 20
AFTER_THE_DEADLINE = SHOWN_SECONDS + 3  # with room for a watchdog's line and its end

OPENBOX_RULES = """<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <desktops><number>2</number></desktops>
  <applications><application class="*">{rule}</application></applications>
</openbox_config>
"""


class OpenboxWithRule(x.ServerLog):
    """openbox on the server, with one rule for every window it manages."""

    def __init__(self, server, rule):
        self.server = server
        self.rule = rule
        self.proc = None
        self.folder = None

    def __enter__(self):
        x.require_tools("openbox", "xdotool")
        self.folder = tempfile.TemporaryDirectory(prefix="itanarabe-openbox-")
        config = os.path.join(self.folder.name, "rc.xml")
        with open(config, "w", encoding="ascii") as f:
            f.write(OPENBOX_RULES.format(rule=self.rule))
        env = self.server.env({"XDG_CONFIG_HOME": self.folder.name, "XDG_CACHE_HOME": self.folder.name})
        self._open_log()
        self.proc = subprocess.Popen(["openbox", "--sm-disable", "--config-file", config], env=env,
                                     stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT,
                                     preexec_fn=x._die_with_parent)
        # Once it manages the screen, openbox tells the desktops it keeps.
        x.wait_for("openbox in charge of the screen", self._running, 20.0, interval=0.05)
        return self

    def _running(self):
        if self.proc.poll() is not None:
            raise x.TestFailure(f"openbox ended ({self.proc.returncode}): {self.log()[-2000:]}")
        return self.server.run(["xdotool", "get_num_desktops"], check=False).strip() == b"2"

    def __exit__(self, *exc):
        if self.proc is not None:
            x._stop(self.proc)
        self._close_log()
        if self.folder is not None:
            self.folder.cleanup()
        return False


class WindowManager(unittest.TestCase):
    def check_still_runs(self, rule, where):
        """The window is made and handed to the server, which the rule keeps out of sight: no paint
        is asked for, and the program's start is over all the same."""
        with folder_with_data() as folder, x.XServer() as server, OpenboxWithRule(server, rule):
            env = server.env({"ITANARABE_START_SECONDS": str(SHOWN_SECONDS)})
            with x.App(server, ARGS.program, folder, env=env) as app:
                started = time.monotonic()
                x.wait_for("the window made", lambda: server.run(["xdotool", "search", "--name", "^Form1$"],
                                                                 check=False).split(), 20.0, app=app)
                self.assertEqual(server.visible_windows("Form1"), [], f"the rule did not keep the window {where}")
                time.sleep(max(0.0, started + AFTER_THE_DEADLINE - time.monotonic()))
                self.assertFalse(app.exited(), f"{app.describe_status()}; stderr: {app.stderr()!r}")
                self.assertEqual([line for line in own_lines(app.stderr()) if FONT_LINE not in line], [])

    def test_window_manager_starts_the_window_minimised(self):
        self.check_still_runs("<iconic>yes</iconic>", "minimised")

    def test_window_manager_starts_the_window_on_another_desktop(self):
        self.check_still_runs("<desktop>2</desktop>", "on the second desktop")


# --- Qt's messages ----------------------------------------------------------------------------------

# Every debug category of Qt's on, each line starting with the time: a start that makes Qt say
# hundreds of things, each line new.
EVERY_DEBUG_MESSAGE = {"QT_LOGGING_RULES": "*.debug=true"}
TIMED_LINES = {"QT_MESSAGE_PATTERN": "%{time process} %{if-category}%{category}: %{endif}%{message}"}


class Messages(unittest.TestCase):
    def test_messages_every_debug_category_on_is_counted_not_flooded(self):
        with tempfile.TemporaryDirectory(prefix="itanarabe-surroundings-") as empty:
            status, err, _ = run([], offscreen_env({**EVERY_DEBUG_MESSAGE, **TIMED_LINES}), empty)
        self.assertEqual(status, 1, err[-2000:])
        lines = err.splitlines()
        self.assertTrue(any(line.startswith("itanarabe: ほかのデバッグと情報のメッセージが ") for line in lines),
                        f"nothing was counted: {err[-2000:]!r}")
        # Each of Qt's messages, less its time; the lines of a message of several go with it.
        theirs = [m.group(1) for m in map(re.compile(r"\s*[0-9]+\.[0-9]+ (.*)").fullmatch, lines) if m]
        most = max(theirs.count(line) for line in theirs)
        self.assertLessEqual(most, 3, f"a message printed {most} times: {err[-2000:]!r}")
        self.assertEqual(len([line for line in lines if "ita_data2.txt" in line]), 1, err[-2000:])

    def check_last_line_when_the_x_server_dies(self, extra):
        """Qt's last word, once the X server under the window has gone, is on stderr however
        much it said before."""
        with folder_with_data() as folder, x.XServer() as server:
            env = server.env(extra)
            # Qt ends the program with exit() from inside its event loop: what every library holds
            # then is no leak of the program's, and a sanitizer build's leak report would change
            # the status.
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
            with x.App(server, ARGS.program, folder, env=env) as app:
                server.find_window("Form1", app=app)
                x._stop(server.proc)
                status = app.wait(EXIT_TIMEOUT)
                err = app.stderr()
        self.assertEqual(status, 1, err[-2000:])
        lines = err.splitlines()
        # Xlib's own report of the broken connection, which the library writes straight to stderr
        # when one of its calls meets it during Qt's exit, may follow Qt's word: it is not a
        # message that passes through the program.
        while lines and (not lines[-1].strip() or lines[-1].startswith("XIO:")
                         or re.fullmatch(r"\s+after [0-9]+ requests .*", lines[-1])):
            lines.pop()
        self.assertTrue(lines, err[-2000:])
        self.assertIn("X11 connection broke", lines[-1], err[-2000:])

    def test_messages_the_last_when_the_x_server_dies_with_every_debug_message(self):
        self.check_last_line_when_the_x_server_dies(EVERY_DEBUG_MESSAGE)

    def test_messages_the_last_when_the_x_server_dies_with_timed_lines(self):
        self.check_last_line_when_the_x_server_dies({**EVERY_DEBUG_MESSAGE, **TIMED_LINES})


# --- standard output a closed pipe -------------------------------------------------------------------

class Pipe(unittest.TestCase):
    def check_closed_pipe(self, option):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            with tempfile.TemporaryDirectory(prefix="itanarabe-surroundings-") as folder:
                status, err, _ = run([option], offscreen_env(), folder, stdout=write_end)
        finally:
            os.close(write_end)
        self.assertEqual(status, 1, f"{status}; stderr: {err!r}")
        self.assertEqual(own_lines(err), err.splitlines(), err)
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertTrue(err.startswith("itanarabe: 標準出力に書き込めません: "), err)

    def test_pipe_help_into_a_closed_pipe(self):
        self.check_closed_pipe("--help")

    def test_pipe_version_into_a_closed_pipe(self):
        self.check_closed_pipe("--version")


@contextlib.contextmanager
def full_pipe():
    """A pipe filled to the brim, whose reader stays open and never reads: what a program's
    standard error is when whoever started it stopped reading. The write end blocks, as a pipe
    a shell makes does."""
    read_end, write_end = os.pipe()
    try:
        os.set_blocking(write_end, False)
        with contextlib.suppress(BlockingIOError):
            while True:
                os.write(write_end, b"x" * 65536)
        os.set_blocking(write_end, True)
        yield write_end
    finally:
        os.close(write_end)
        os.close(read_end)


class FullStandardError(unittest.TestCase):
    """Writing a message never keeps the program from going on or from ending."""

    def setUp(self):
        self.folder = folder_with_data()
        self.addCleanup(self.folder.cleanup)
        self.runtime = tempfile.mkdtemp(prefix="itanarabe-runtime-")
        os.chmod(self.runtime, 0o700)
        self.addCleanup(shutil.rmtree, self.runtime, True)

    def start(self, env, stderr):
        proc = subprocess.Popen([ARGS.program], cwd=self.folder.name, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=stderr, preexec_fn=x._die_with_parent)
        self.addCleanup(x._stop, proc)
        return proc

    def test_pipe_stderr_full_the_watchdog_still_ends_a_hang(self):
        with full_pipe() as stderr, SilentServer(os.path.join(self.runtime, "wayland-silent")):
            env = offscreen_env({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-silent",
                                 "XDG_RUNTIME_DIR": self.runtime, "ITANARABE_START_SECONDS": str(START_SECONDS)})
            proc = self.start(env, stderr)
            try:
                status = proc.wait(timeout=START_SECONDS + START_MARGIN)
            except subprocess.TimeoutExpired:
                raise x.TestFailure("the program did not end: stuck writing its line") from None
        self.assertEqual(status, 1)

    def test_pipe_stderr_full_with_every_debug_message_the_window_still_shows(self):
        with full_pipe() as stderr, x.XServer() as server:
            proc = self.start(server.env({"QT_LOGGING_RULES": "*.debug=true", "XDG_RUNTIME_DIR": self.runtime}),
                              stderr)
            server.find_window("Form1", timeout=60.0)
            self.assertIsNone(proc.poll(), f"the program ended with {proc.returncode}")


# --- fonts ---------------------------------------------------------------------------------------------


class Font(unittest.TestCase):
    def run_with_fonts(self, fontconfig_file):
        extra = {} if fontconfig_file is None else {"FONTCONFIG_FILE": fontconfig_file}
        with tempfile.TemporaryDirectory(prefix="itanarabe-surroundings-") as empty:
            status, err, _ = run([], offscreen_env(extra), empty)
        self.assertEqual(status, 1, err)
        self.assertEqual(len([line for line in own_lines(err) if "ita_data2.txt" in line]), 1, err)
        return err

    def test_font_none_at_all_is_said_once_with_the_package(self):
        with tempfile.TemporaryDirectory(prefix="itanarabe-fonts-") as root:
            fonts = os.path.join(root, "fonts")
            os.mkdir(fonts)
            config = os.path.join(root, "fonts.conf")
            with open(config, "w", encoding="ascii") as f:
                f.write(f'<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>'
                        f"<dir>{fonts}</dir><cachedir>{root}/cache</cachedir></fontconfig>\n")
            err = self.run_with_fonts(config)
        told = [line for line in own_lines(err) if FONT_LINE in line]
        self.assertEqual(len(told), 1, err)
        self.assertIn("fonts-ipafont-gothic", told[0])

    def test_font_installed_is_not_mentioned(self):
        if not subprocess.run(["fc-list", ":lang=ja"], capture_output=True, text=True).stdout.strip():
            self.skipTest("this machine has no Japanese font")
        err = self.run_with_fonts(None)
        self.assertEqual([line for line in own_lines(err) if FONT_LINE in line], [], err)


def options(parser):
    parser.add_argument("--data", required=True, help="the shipped ita_data2.txt")


if __name__ == "__main__":
    x.run_cases(__doc__, options)
