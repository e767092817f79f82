"""Shared pieces of the desktop session tests: a session's runtime folder, a headless Wayland
compositor, a sound server whose only sink is recorded, and the X bells an X server rings.

Like x11harness, everything started here dies with the test process and is stopped on the way out
of every test. Only the Python standard library is used, and the programs weston, pulseaudio and
parec (pulseaudio-utils); the X bells are counted through libX11 itself.
"""

import array
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
import x11harness as x  # noqa: E402

# The sound theme's bell as the program should play it: the freedesktop theme's own file.
THEME_BELL = "/usr/share/sounds/freedesktop/stereo/bell.oga"

# The recording: mono 16-bit at 8 kHz is plenty to tell a sound from silence.
RATE = 8000
LOUD = 200  # a sample louder than this is sound; the null sink's silence is exact zeros
QUIET_GAP = 0.25  # seconds of silence that end a sound (the bell itself has no gap this long)


class RuntimeFolder:
    """A session's XDG_RUNTIME_DIR of its own (mode 0700, as a login makes it), where the
    compositor and the sound server put their sockets, and a HOME and data folders beside it, so
    that nothing of the caller's own session is found."""

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="itanarabe-session-")
        self.runtime = os.path.join(self.root, "runtime")
        self.home = os.path.join(self.root, "home")
        self.empty = os.path.join(self.root, "empty")
        for folder in (self.runtime, self.home, self.empty):
            os.mkdir(folder, 0o700)
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.root, ignore_errors=True)
        return False

    def env(self):
        """What every program of the session gets."""
        return {"XDG_RUNTIME_DIR": self.runtime, "HOME": self.home,
                "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
                "XDG_CONFIG_HOME": os.path.join(self.home, ".config")}


class Display:
    """The environment of a program under a display (an x11harness.XServer or a Compositor) in
    this session: what x11harness.App asks for, with the session's folders and extra settings."""

    def __init__(self, server, folder, extra=None):
        self.server = server
        self.folder = folder
        self.extra = dict(extra or {})

    def env(self, extra=None):
        env = self.server.env(self.folder.env())
        env.update(self.extra)
        env.update(extra or {})
        return env


def wayland_client_env(socket, extra=None):
    """The environment of a Wayland client of the compositor on socket alone: no X display to fall
    back to, none of the scale, decoration or shell settings of the test's own session, and extra."""
    env = dict(os.environ)
    for name in ("DISPLAY", "XAUTHORITY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
                 "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING",
                 "QT_WAYLAND_DECORATION", "QT_WAYLAND_SHELL_INTEGRATION", "SESSION_MANAGER",
                 "ITANARABE_UNPACED", "KWIN_WAYLAND_NO_PERMISSION_CHECKS"):
        env.pop(name, None)
    env["WAYLAND_DISPLAY"] = socket
    env["QT_QPA_PLATFORM"] = "wayland"
    x.add_sanitizer_options(env)
    env.update(extra or {})
    return env


class Compositor(x.ServerLog):
    """A private weston on its headless backend, its socket in the session's runtime folder."""

    SOCKET = "wayland-itanarabe"

    def __init__(self, folder, start_timeout=20.0):
        self.folder = folder
        self.start_timeout = start_timeout
        self.proc = None

    def __enter__(self):
        x.require_tools("weston")
        self._open_log()
        socket = os.path.join(self.folder.runtime, self.SOCKET)
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"):
            env.pop(name, None)
        env.update(self.folder.env())
        # Weston before 12 knows its backends only by their module names; later ones know both.
        for backend in ("headless-backend.so", "headless"):
            self.proc = subprocess.Popen(
                ["weston", f"--backend={backend}", f"--socket={self.SOCKET}", "--idle-time=0"],
                env=env, stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT,
                preexec_fn=x._die_with_parent)
            deadline = time.monotonic() + self.start_timeout
            while not os.path.exists(socket) and self.proc.poll() is None and time.monotonic() < deadline:
                time.sleep(0.05)
            if os.path.exists(socket):
                return self
            x._stop(self.proc)
        log = self.log()
        self.__exit__(None, None, None)
        raise x.TestFailure("weston did not start on a headless backend: " + log[-3000:])

    def __exit__(self, *exc):
        if self.proc is not None:
            x._stop(self.proc)
            self.proc = None
        self._close_log()
        return False

    def env(self, extra=None):
        return wayland_client_env(self.SOCKET, extra)


class SoundServer(x.ServerLog):
    """PulseAudio with one null sink, listening where a session's clients look for it (the
    runtime folder's pulse/native), and a recording of that sink's monitor from the start."""

    SINK = "itanarabe_bells"

    def __init__(self, folder, start_timeout=20.0):
        self.folder = folder
        self.start_timeout = start_timeout
        self.proc = None
        self.recorder = None
        self._samples = bytearray()
        self._lock = threading.Lock()
        self._reader = None
        # How far sounds() has looked, what it found, and the sound it is in the middle of.
        self._scanned = 0
        self._found = []
        self._start = self._last = None
        self._energy = 0.0

    def _env(self):
        env = dict(os.environ)
        for name in ("PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "PULSE_COOKIE", "PULSE_CLIENTCONFIG", "DISPLAY"):
            env.pop(name, None)
        env.update(self.folder.env())
        return env

    def __enter__(self):
        x.require_tools("pulseaudio", "parec", "pactl")
        self._open_log()
        socket = os.path.join(self.folder.runtime, "pulse", "native")
        try:
            self.proc = subprocess.Popen(
                ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                 "--log-target=stderr", "-L", f"module-null-sink sink_name={self.SINK} rate=48000",
                 "-L", "module-native-protocol-unix auth-anonymous=1"],
                env=self._env(), stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT,
                preexec_fn=x._die_with_parent)
            x.wait_for("the sound server's socket", lambda: self._exited_or(os.path.exists(socket)),
                       self.start_timeout, interval=0.05)
            self.recorder = subprocess.Popen(
                ["parec", f"--device={self.SINK}.monitor", "--raw", "--format=s16le", "--channels=1",
                 f"--rate={RATE}", "--latency-msec=20"],
                env=self._env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self._log,
                preexec_fn=x._die_with_parent)
            self._reader = threading.Thread(target=self._read, daemon=True)
            self._reader.start()
            # Recording once the server has the recorder's stream and sends it samples.
            x.wait_for("the recording of the sink's monitor", lambda: self._exited_or(len(self._samples) > 0),
                       self.start_timeout, interval=0.05)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _exited_or(self, ready):
        for proc in (self.proc, self.recorder):
            if proc is not None and proc.poll() is not None:
                raise x.TestFailure(f"{proc.args[0]} ended ({proc.returncode}): {self.log()[-3000:]}")
        return ready

    def _read(self):
        while True:
            chunk = self.recorder.stdout.read1(4096)
            if not chunk:
                return
            with self._lock:
                self._samples += chunk

    def __exit__(self, *exc):
        for proc in (self.recorder, self.proc):
            if proc is not None:
                x._stop(proc)
        if self._reader is not None:
            self._reader.join(timeout=5)
        if self.recorder is not None:
            self.recorder.stdout.close()
        self.recorder = self.proc = self._reader = None
        self._close_log()
        return False

    def play_file(self, path):
        """Plays a sound file on the sink with paplay, as a reference of what one sound records."""
        x.require_tools("paplay")
        done = subprocess.run(["paplay", path], env=self._env(), capture_output=True, timeout=30,
                              preexec_fn=x._die_with_parent)
        if done.returncode != 0:
            raise x.TestFailure(f"paplay {path} failed: {done.stderr.decode(errors='replace')}")

    def sounds(self):
        """The sounds recorded so far, each (start in seconds, length in seconds, energy): runs of
        loud samples that a gap of QUIET_GAP seconds of silence ends. A sound still going on, or
        one whose silence after it is not yet QUIET_GAP long, is not counted yet."""
        with self._lock:
            data = bytes(self._samples[self._scanned * 2:len(self._samples) // 2 * 2])
        values = array.array("h")
        values.frombytes(data)
        if sys.byteorder != "little":
            values.byteswap()
        gap = int(QUIET_GAP * RATE)
        for offset, v in enumerate(values):
            i = self._scanned + offset
            if abs(v) > LOUD:
                if self._start is None:
                    self._start, self._energy = i, 0.0
                self._last = i
            if self._start is not None:
                self._energy += float(v) * v
                if i - self._last >= gap:
                    self._found.append((self._start / RATE, (self._last - self._start + 1) / RATE, self._energy))
                    self._start = None
        self._scanned += len(values)
        return list(self._found)

    def wait_for_sounds(self, count, timeout, app=None):
        """Waits until count whole sounds are on the recording and returns them."""

        def enough():
            sounds = self.sounds()
            if len(sounds) > count:
                raise x.TestFailure(f"{len(sounds)} sounds instead of {count}: {sounds}")
            return sounds if len(sounds) == count else None

        return x.wait_for(f"{count} sound(s) on the sound server", enough, timeout, interval=0.05, app=app)

    def seconds_recorded(self):
        with self._lock:
            return len(self._samples) / 2 / RATE

    def wait_recorded(self, seconds, timeout=30.0):
        """Waits until the recording reaches that length, in seconds from its start: whatever the
        server mixed before then is on it."""
        x.wait_for(f"{seconds:.2f} s of recording", lambda: self._exited_or(self.seconds_recorded() >= seconds),
                   timeout, interval=0.05)


# --- X bells ------------------------------------------------------------------------------------

class _XkbAnyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("time", ctypes.c_ulong), ("xkb_type", ctypes.c_int),
                ("device", ctypes.c_uint)]


class _XEvent(ctypes.Union):
    _fields_ = [("any", _XkbAnyEvent), ("pad", ctypes.c_long * 24)]


_XKB_USE_CORE_KBD = 0x0100
_XKB_BELL_NOTIFY = 8
_XKB_BELL_NOTIFY_MASK = 1 << 8


class XBells:
    """Counts the bells an X server rings, from any client, through the XKB extension's bell
    notifications (a core Bell request rings through XKB too)."""

    def __init__(self, display):
        self.display_name = display
        self.count = 0
        self._dpy = None
        self._x = None

    def __enter__(self):
        name = ctypes.util.find_library("X11")
        if name is None:
            raise x.TestFailure("libX11 not found")
        lib = ctypes.CDLL(name)
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for f in ("XCloseDisplay", "XPending"):
            getattr(lib, f).argtypes = [ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        lib.XkbQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 5
        lib.XkbSelectEvents.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        self._x = lib
        self._dpy = lib.XOpenDisplay(self.display_name.encode())
        if not self._dpy:
            raise x.TestFailure(f"cannot open the X display {self.display_name}")
        opcode, self._event_base, error_base = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        major, minor = ctypes.c_int(1), ctypes.c_int(0)
        if not lib.XkbQueryExtension(self._dpy, ctypes.byref(opcode), ctypes.byref(self._event_base),
                                     ctypes.byref(error_base), ctypes.byref(major), ctypes.byref(minor)):
            self.__exit__(None, None, None)
            raise x.TestFailure(f"the X server {self.display_name} has no XKB extension")
        lib.XkbSelectEvents(self._dpy, _XKB_USE_CORE_KBD, _XKB_BELL_NOTIFY_MASK, _XKB_BELL_NOTIFY_MASK)
        lib.XSync(self._dpy, 0)
        return self

    def __exit__(self, *exc):
        if self._dpy:
            self._x.XCloseDisplay(self._dpy)
            self._dpy = None
        return False

    def rung(self):
        """How many bells the server has rung since this counter started: a round trip first, so
        every bell of a request the server handled before this call is in."""
        self._x.XSync(self._dpy, 0)
        event = _XEvent()
        while self._x.XPending(self._dpy):
            self._x.XNextEvent(self._dpy, ctypes.byref(event))
            if event.any.type == self._event_base.value and event.any.xkb_type == _XKB_BELL_NOTIFY:
                self.count += 1
        return self.count
