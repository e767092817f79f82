"""Orca in a test's session, and an X window manager for it: what a screen reader's user has.

Orca speaks only what reaches it over AT-SPI, and without a window manager no window is active,
so it says nothing at all: an X session here has openbox. Orca keeps a debug log of its own,
which has every utterance it sends to the speech server as a line "SPEECH OUTPUT: '...'"; the
log is read back once Orca has stopped (it writes the file through a buffer). Whatever speech
server Orca finds or starts is of no concern: the log has the utterances either way.

Orca will not start while another Orca of the same user runs anywhere ("Another screen reader
process is already running"): tests that start one must not run side by side (CTest's
RESOURCE_LOCK orca). Like x11harness, everything started here dies with the test process and is
stopped on the way out of every test.
"""

import ctypes
import ctypes.util
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
import atspi  # noqa: E402
import x11harness as x  # noqa: E402

# "SPEECH OUTPUT: 'text'" and the voice it was spoken in, if any: "{'established': False}".
# A whole test of another run's is over well within this.
OTHER_ORCA_TIMEOUT = 300.0

_SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(\{.*)?$")


def _selection_owned(display, selection):
    """Whether a client of the X display owns the selection, asked through libX11 itself."""
    name = ctypes.util.find_library("X11")
    if name is None:
        raise x.TestFailure("libX11 not found")
    lib = ctypes.CDLL(name)
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XGetSelectionOwner.restype = ctypes.c_ulong
    lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = lib.XOpenDisplay(display.encode())
    if not dpy:
        raise x.TestFailure(f"cannot open the X display {display}")
    try:
        return lib.XGetSelectionOwner(dpy, lib.XInternAtom(dpy, selection.encode(), 0)) != 0
    finally:
        lib.XCloseDisplay(dpy)


class WindowManager(x.ServerLog):
    """openbox on an X server, managing and focusing windows as a desktop's window manager does."""

    def __init__(self, server, folder, start_timeout=20.0):
        self.server = server
        self.folder = folder
        self.start_timeout = start_timeout
        self.proc = None

    def __enter__(self):
        x.require_tools("openbox", "xdotool")
        self._open_log()
        env = self.server.env(self.folder.env())
        self.proc = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                                     stdout=self._log, stderr=subprocess.STDOUT, preexec_fn=x._die_with_parent)
        # A manager in charge of the screen owns its WM_S0 selection.
        x.wait_for("openbox in charge of the screen", self._running, self.start_timeout, interval=0.05)
        return self

    def _running(self):
        if self.proc.poll() is not None:
            raise x.TestFailure(f"openbox ended ({self.proc.returncode}): {self.log()[-2000:]}")
        return _selection_owned(self.server.display, "WM_S0")

    def __exit__(self, *exc):
        if self.proc is not None:
            x._stop(self.proc)
            self.proc = None
        self._close_log()
        return False

    def active_window(self):
        out = self.server.run(["xdotool", "getactivewindow"], check=False).split()
        return out[0].decode() if out else None


class Orca(x.ServerLog):
    """Orca on the session's display and AT-SPI bus (an atspi.Session must be open), with a debug
    log in the session's folder. env is the environment of a client of the display."""

    def __init__(self, folder, env, start_timeout=60.0):
        self.folder = folder
        self.env = dict(env)
        self.start_timeout = start_timeout
        self.proc = None
        self.debug_log = os.path.join(folder.root, "orca-debug.log")

    def __enter__(self):
        x.require_tools("orca", "pgrep")
        # Another test's Orca, of another run on the machine: this one waits its turn.
        x.wait_for("no other Orca of this user running", self._no_other_orca, OTHER_ORCA_TIMEOUT, interval=0.5)
        self._open_log()
        env = dict(self.env)
        env.update(self.folder.env())
        # Orca's own messages in English, its settings in memory, nothing of a desktop's.
        env.update({"LANG": "C.UTF-8", "LANGUAGE": "", "LC_ALL": "C.UTF-8", "GSETTINGS_BACKEND": "memory"})
        # Nothing of Orca's is heard: a speech server it starts would play its voice, or its dummy
        # output's recording, on the session's sound server, among the sounds a test counts.
        env["PULSE_SERVER"] = "unix:" + os.path.join(self.folder.root, "no-sound-server-for-orca")
        for name in ("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "LSAN_OPTIONS", "ASAN_OPTIONS"):
            env.pop(name, None)
        self.proc = subprocess.Popen(["orca", "--debug-file", self.debug_log], env=env, stdin=subprocess.DEVNULL,
                                     stdout=self._log, stderr=subprocess.STDOUT, preexec_fn=x._die_with_parent)
        try:
            atspi.wait_until("Orca on the AT-SPI bus", self._registered, self.start_timeout)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    @staticmethod
    def _no_other_orca():
        found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True)
        if found.stdout.split():
            raise x.TestFailure(f"Orca runs as process {' '.join(found.stdout.split())}")
        return True

    def _registered(self):
        if self.proc.poll() is not None:
            raise x.TestFailure(f"Orca ended ({self.proc.returncode}): {self.log()[-3000:]}")
        desktop = atspi.pyatspi.Registry.getDesktop(0)
        names = []
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None:
                names.append(child.name)
        if "orca" not in names:
            raise x.TestFailure(f"applications on the bus: {names}")
        return True

    def stop(self):
        """Stops Orca, which writes the rest of its log as it goes, and returns the log."""
        if self.proc is not None:
            x._stop(self.proc, grace=10.0)
            self.proc = None
        try:
            with open(self.debug_log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def __exit__(self, *exc):
        self.stop()
        self._close_log()
        return False


def utterances(debug_log):
    """What Orca spoke, in order, from its debug log."""
    return [m.group(1) for m in map(_SPOKEN.search, debug_log.splitlines()) if m]


def failures(debug_log):
    """Where Orca failed on what it was sent: content it could not speak, or a Python error raised
    while it handled an event (the braille and speech servers it finds missing fail too, in
    errors of their own, which are no concern here)."""
    found = []
    lines = debug_log.splitlines()
    for i, line in enumerate(lines):
        if "bad content sent to speak" in line:
            found.append(line)
        elif line.startswith("Traceback (most recent call last)"):
            block = [line]
            for later in lines[i + 1:]:
                block.append(later)
                if not later.startswith(" "):
                    break
            if any("/orca/scripts/" in b or "event_manager.py" in b for b in block):
                found.append("\n".join(block))
    return found
