"""The desktops' own compositors for the session tests: GNOME's mutter (headless) and Plasma's KWin
(virtual backend), each with its own focus handling and a keyboard the test types on; and sway
(wlroots' headless backend), a tiling desktop, whose layout the test reads.

Keys go in through what each compositor itself offers for remote input, so they reach the focused
Wayland window exactly as a keyboard's do, with the compositor's own focus changes in between:
mutter through its RemoteDesktop D-Bus service (a session of it on the test's session bus),
KWin through its fake-input Wayland protocol (KWIN_WAYLAND_NO_PERMISSION_CHECKS lets a client
of the test's bind it). AT-SPI's key synthesis would not do: it types into X only.

kwin_wayland carries a file capability (cap_sys_resource), and a container without that
capability may not run it at all ("Operation not permitted"): it is run from a copy in the
session's folder, which has none, named kwin_wayland as KWin's platform plugin requires. An
atspi.Session must be open first: both compositors need its session bus.
"""

import ctypes
import ctypes.util
import glob
import json
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
import desktopharness as d  # noqa: E402
import x11harness as x  # noqa: E402

# Linux input key codes (linux/input-event-codes.h) and the X keysyms of the same keys.
KEYS = {
    "F10": (68, 0xFFC7),
    "Right": (106, 0xFF53),
    "Left": (105, 0xFF51),
    "Down": (108, 0xFF54),
    "Return": (28, 0xFF0D),
    "Tab": (15, 0xFF09),
    "Escape": (1, 0xFF1B),
    "Shift": (42, 0xFFE1),
    "Alt": (56, 0xFFE9),
    "F4": (62, 0xFFC1),
}
KEY_GAP = 0.2  # seconds between keys, as a quick hand types them


class _Compositor(x.ServerLog):
    SOCKET = "wayland-itanarabe"
    NAME = "?"

    def __init__(self, folder, start_timeout=30.0):
        self.folder = folder
        self.start_timeout = start_timeout
        self.proc = None

    def _start(self, args, extra_env=None):
        self._open_log()
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "QT_PLUGIN_PATH"):
            env.pop(name, None)
        env.update(self.folder.env())
        env.update(extra_env or {})
        self.proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=self._log,
                                     stderr=subprocess.STDOUT, preexec_fn=x._die_with_parent)
        socket = os.path.join(self.folder.runtime, self.SOCKET)
        try:
            x.wait_for(f"{self.NAME}'s socket", lambda: self._alive_and(os.path.exists(socket)), self.start_timeout,
                       interval=0.05)
        except BaseException:
            self.__exit__(None, None, None)
            raise

    def _alive_and(self, ready):
        if self.proc.poll() is not None:
            raise x.TestFailure(f"{self.NAME} ended ({self.proc.returncode}): {self.log()[-3000:]}")
        return ready

    def __exit__(self, *exc):
        self._close_keyboard()
        if self.proc is not None:
            x._stop(self.proc)
            self.proc = None
        self._close_log()
        return False

    def _close_keyboard(self):
        pass

    def env(self, extra=None):
        """The environment of a Wayland client of this compositor alone."""
        return d.wayland_client_env(self.SOCKET, extra)

    def key(self, *names):
        """Types the keys one after another, each pressed and released."""
        for name in names:
            if name not in KEYS:
                raise x.TestFailure(f"no key {name!r} known to the test")
            self._key(KEYS[name], True)
            self._key(KEYS[name], False)
            time.sleep(KEY_GAP)

    def chord(self, *names):
        """The keys held down together, as Alt+F4: pressed in order, released the other way round."""
        for name in names:
            if name not in KEYS:
                raise x.TestFailure(f"no key {name!r} known to the test")
        for name in names:
            self._key(KEYS[name], True)
        for name in reversed(names):
            self._key(KEYS[name], False)
        time.sleep(KEY_GAP)


class Mutter(_Compositor):
    """mutter on its headless backend with one virtual monitor, without Xwayland."""

    NAME = "mutter"

    def __enter__(self):
        x.require_tools("mutter")
        self._start(["mutter", "--headless", "--wayland", "--no-x11", f"--wayland-display={self.SOCKET}",
                     "--virtual-monitor", "1024x768"])
        self._remote = None
        # mutter makes the session's virtual keyboard with its first key, and that key is lost:
        # Shift, now, long before any window of the test's has the keyboard.
        try:
            self._key(KEYS["Shift"], True)
            self._key(KEYS["Shift"], False)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _keyboard(self):
        if self._remote is None:
            from gi.repository import Gio, GLib
            bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

            def call(path, interface, method, args=None, reply=None):
                return bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, interface, method, args,
                                     GLib.VariantType.new(reply) if reply else None, Gio.DBusCallFlags.NONE,
                                     int(self.start_timeout * 1000), None)

            path = x.wait_for("mutter's remote desktop service", lambda: self._alive_and(self._create(call)),
                              self.start_timeout, interval=0.1)
            call(path, "org.gnome.Mutter.RemoteDesktop.Session", "Start")
            self._remote = (call, path, GLib)
        return self._remote

    @staticmethod
    def _create(call):
        try:
            return call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession",
                        reply="(o)").unpack()[0]
        except Exception as error:  # not on the bus yet
            raise x.TestFailure(str(error)) from None

    def _key(self, key, pressed):
        call, path, glib = self._keyboard()
        call(path, "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeysym",
             glib.Variant("(ub)", (key[1], pressed)))

    def _close_keyboard(self):
        remote = getattr(self, "_remote", None)
        if remote is not None and self.proc is not None and self.proc.poll() is None:
            call, path, _ = remote
            try:
                call(path, "org.gnome.Mutter.RemoteDesktop.Session", "Stop")
            except Exception:  # noqa: BLE001 - the compositor is being stopped anyway
                pass
        self._remote = None


# --- KWin's fake input, through libwayland-client -----------------------------------------------

class _Message(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("signature", ctypes.c_char_p), ("types", ctypes.c_void_p)]


class _Interface(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("version", ctypes.c_int), ("method_count", ctypes.c_int),
                ("methods", ctypes.POINTER(_Message)), ("event_count", ctypes.c_int),
                ("events", ctypes.POINTER(_Message))]


# org_kde_kwin_fake_input version 4, its requests in their order; keyboard_key is the last.
_FAKE_INPUT_REQUESTS = [(b"authenticate", b"ss"), (b"pointer_motion", b"ff"), (b"button", b"uu"),
                        (b"axis", b"uf"), (b"touch_down", b"uff"), (b"touch_motion", b"uff"), (b"touch_up", b"u"),
                        (b"touch_cancel", b""), (b"touch_frame", b""), (b"pointer_motion_absolute", b"2ff"),
                        (b"keyboard_key", b"4uu")]
_AUTHENTICATE = 0
_BUTTON = 2
_POINTER_MOTION_ABSOLUTE = 9
_KEYBOARD_KEY = 10
BTN_LEFT = 0x110

_GLOBAL = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32, ctypes.c_char_p, ctypes.c_uint32)
_GLOBAL_REMOVE = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32)


class _RegistryListener(ctypes.Structure):
    _fields_ = [("global_", _GLOBAL), ("global_remove", _GLOBAL_REMOVE)]


class FakeInput:
    """A Wayland client of KWin's bound to org_kde_kwin_fake_input, typing keys by their codes."""

    def __init__(self, socket, runtime, timeout):
        name = ctypes.util.find_library("wayland-client")
        if name is None:
            raise x.TestFailure("libwayland-client not found")
        lib = ctypes.CDLL(name)
        self._lib = lib
        lib.wl_display_connect.restype = ctypes.c_void_p
        lib.wl_display_connect.argtypes = [ctypes.c_char_p]
        lib.wl_display_roundtrip.argtypes = [ctypes.c_void_p]
        lib.wl_display_flush.argtypes = [ctypes.c_void_p]
        lib.wl_display_disconnect.argtypes = [ctypes.c_void_p]
        lib.wl_proxy_marshal_constructor.restype = ctypes.c_void_p
        lib.wl_proxy_marshal_constructor_versioned.restype = ctypes.c_void_p
        lib.wl_proxy_add_listener.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
        # The request tables live as long as this object: libwayland keeps pointers into them.
        self._nulls = (ctypes.c_void_p * 4)()
        self._messages = (_Message * len(_FAKE_INPUT_REQUESTS))(
            *[_Message(n, s, ctypes.cast(self._nulls, ctypes.c_void_p)) for n, s in _FAKE_INPUT_REQUESTS])
        self._interface = _Interface(b"org_kde_kwin_fake_input", 4, len(_FAKE_INPUT_REQUESTS), self._messages,
                                     0, None)
        os.environ["XDG_RUNTIME_DIR"], saved = runtime, os.environ.get("XDG_RUNTIME_DIR")
        try:
            self._display = lib.wl_display_connect(socket.encode())
        finally:
            if saved is None:
                os.environ.pop("XDG_RUNTIME_DIR")
            else:
                os.environ["XDG_RUNTIME_DIR"] = saved
        if not self._display:
            raise x.TestFailure(f"cannot connect to the Wayland display {socket}")
        registry_interface = _Interface.in_dll(lib, "wl_registry_interface")
        self._registry = lib.wl_proxy_marshal_constructor(ctypes.c_void_p(self._display), ctypes.c_uint32(1),
                                                          ctypes.byref(registry_interface), None)
        self._found = None

        def on_global(_data, _registry, name, interface, version):
            if interface == b"org_kde_kwin_fake_input":
                self._found = (name, min(version, 4))

        self._listener = _RegistryListener(_GLOBAL(on_global), _GLOBAL_REMOVE(lambda *_: None))
        lib.wl_proxy_add_listener(self._registry, ctypes.byref(self._listener), None)
        lib.wl_display_roundtrip(self._display)
        if self._found is None or self._found[1] < 4:
            self.close()
            raise x.TestFailure(f"KWin offers no org_kde_kwin_fake_input of version 4 (found {self._found})")
        name, version = self._found
        self._fake = lib.wl_proxy_marshal_constructor_versioned(
            ctypes.c_void_p(self._registry), ctypes.c_uint32(0), ctypes.byref(self._interface), ctypes.c_uint32(version),
            ctypes.c_uint32(name), ctypes.c_char_p(b"org_kde_kwin_fake_input"), ctypes.c_uint32(version), None)
        lib.wl_proxy_marshal(ctypes.c_void_p(self._fake), ctypes.c_uint32(_AUTHENTICATE),
                             ctypes.c_char_p(b"itanarabe tests"), ctypes.c_char_p(b"the session test types keys"))
        lib.wl_display_roundtrip(self._display)

    def key(self, code, pressed):
        self._lib.wl_proxy_marshal(ctypes.c_void_p(self._fake), ctypes.c_uint32(_KEYBOARD_KEY), ctypes.c_uint32(code),
                                   ctypes.c_uint32(1 if pressed else 0))
        self._lib.wl_display_roundtrip(self._display)

    def click(self, x_pos, y_pos):
        """The pointer moved to (x_pos, y_pos) of the output, its left button pressed and released
        there. Positions go as Wayland's fixed-point numbers, 1/256 of a pixel."""
        self._lib.wl_proxy_marshal(ctypes.c_void_p(self._fake), ctypes.c_uint32(_POINTER_MOTION_ABSOLUTE),
                                   ctypes.c_int32(round(x_pos * 256)), ctypes.c_int32(round(y_pos * 256)))
        self._lib.wl_display_roundtrip(self._display)
        for pressed in (1, 0):
            self._lib.wl_proxy_marshal(ctypes.c_void_p(self._fake), ctypes.c_uint32(_BUTTON), ctypes.c_uint32(BTN_LEFT),
                                       ctypes.c_uint32(pressed))
            self._lib.wl_display_roundtrip(self._display)
            time.sleep(KEY_GAP)

    def close(self):
        if self._display:
            self._lib.wl_display_disconnect(self._display)
            self._display = None


class KWin(_Compositor):
    """kwin_wayland on its virtual backend, one output, no lock screen; with global_shortcuts its
    own keys, such as Alt+F4 to close the active window, else none of them."""

    NAME = "KWin"

    def __init__(self, folder, start_timeout=30.0, global_shortcuts=False):
        super().__init__(folder, start_timeout)
        self.global_shortcuts = global_shortcuts

    def __enter__(self):
        installed = shutil.which("kwin_wayland")
        if installed is None:
            raise x.TestFailure("missing tools: kwin_wayland")
        folder = os.path.join(self.folder.root, "kwin")
        os.makedirs(folder, exist_ok=True)
        copy = os.path.join(folder, "kwin_wayland")
        shutil.copy(installed, copy)  # without the file capability: see the module's text
        self._fake = None
        shortcuts = [] if self.global_shortcuts else ["--no-global-shortcuts"]
        # Its scripts' print() goes to its log only with their logging on (see window_origin).
        self._start([copy, "--virtual", "--socket", self.SOCKET, "--width", "1024", "--height", "768",
                     "--no-lockscreen", *shortcuts, "--no-kactivities"],
                    {"KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1", "QT_LOGGING_RULES": "kwin_scripting.debug=true"})
        # As with mutter: the keyboard made, and a Shift typed, before any window of the test's.
        try:
            self._key(KEYS["Shift"], True)
            self._key(KEYS["Shift"], False)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _key(self, key, pressed):
        self._input().key(key[0], pressed)

    def _input(self):
        if self._fake is None:
            self._fake = FakeInput(self.SOCKET, self.folder.runtime, self.start_timeout)
        return self._fake

    def window_origin(self, resource_class):
        """Where the surface of the window of that class (Qt's is the program's file name) stands
        on the output, as KWin itself has it: a script of KWin's prints it to KWin's log."""
        from gi.repository import Gio, GLib
        marker = f"itanarabe-window-origin-{time.monotonic_ns()}"
        script = os.path.join(self.folder.root, "kwin", f"{marker}.js")
        with open(script, "w", encoding="utf-8") as f:
            # KWin 6 lists its windows with windowList(), KWin 5 with clientList().
            f.write("(workspace.windowList ? workspace.windowList() : workspace.clientList()).forEach(function (c) {\n"
                    f"    if (c.resourceClass == {resource_class!r})\n"
                    f"        print({marker!r} + ' ' + c.bufferGeometry.x + ' ' + c.bufferGeometry.y);\n"
                    "});\n")
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        for method, args in (("loadScript", GLib.Variant("(ss)", (script, marker))), ("start", None)):
            bus.call_sync("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", method, args, None,
                          Gio.DBusCallFlags.NONE, int(self.start_timeout * 1000), None)

        def printed():
            lines = [line.split(marker, 1)[1].split() for line in self.log().splitlines() if marker + " " in line]
            return tuple(int(float(v)) for v in lines[0][:2]) if lines else None

        return x.wait_for(f"KWin's script telling where the {resource_class} window is", printed, self.start_timeout,
                          interval=0.1)

    def click(self, x_pos, y_pos):
        """A click of the left button at (x_pos, y_pos) of the output."""
        self._input().click(x_pos, y_pos)

    @staticmethod
    def major_version():
        """The installed KWin's major version, from its package (the binary itself runs only as
        the copy __enter__ makes)."""
        done = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "kwin-wayland"], capture_output=True, text=True)
        match = re.fullmatch(r"(?:[0-9]+:)?([0-9]+)\..*", done.stdout.strip())
        return int(match.group(1)) if match else None

    def _close_keyboard(self):
        fake = getattr(self, "_fake", None)
        if fake is not None:
            fake.close()
        self._fake = None


class Sway(x.ServerLog):
    """sway with one 1024 x 768 output and no Xwayland, its windows tiled side by side as they
    come. sway will not run as root: a test run as root starts it as nobody, in a runtime folder of
    that user's own, and its clients reach it by the socket's whole path. tree() is its layout."""

    NAME = "sway"
    OUTPUT = (1024, 768)

    def __init__(self, folder, start_timeout=30.0):
        self.folder = folder
        self.start_timeout = start_timeout
        self.proc = None
        self.root = None
        self.socket = None

    def __enter__(self):
        x.require_tools("sway", "swaymsg")
        self._open_log()
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        self.root = tempfile.mkdtemp(prefix="itanarabe-sway-")
        runtime = os.path.join(self.root, "runtime")
        os.mkdir(runtime, 0o700)
        config = os.path.join(self.root, "config")
        with open(config, "w", encoding="ascii") as f:
            f.write(f"output HEADLESS-1 resolution {self.OUTPUT[0]}x{self.OUTPUT[1]}\nxwayland disable\n")
        user = None
        if os.geteuid() == 0:
            user = pwd.getpwnam("nobody")
            for path in (self.root, runtime, config):
                os.chown(path, user.pw_uid, user.pw_gid)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.root, "XDG_RUNTIME_DIR": runtime,
               "WLR_BACKENDS": "headless", "WLR_HEADLESS_OUTPUTS": "1", "WLR_LIBINPUT_NO_DEVICES": "1",
               "WLR_RENDERER": "pixman"}

        def start_child():
            if user is not None:
                os.setgroups([])
                os.setgid(user.pw_gid)
                os.setuid(user.pw_uid)
            # After the change of user, which clears it.
            x._die_with_parent()

        self.proc = subprocess.Popen(["sway", "-c", config], env=env, stdin=subprocess.DEVNULL, stdout=self._log,
                                     stderr=subprocess.STDOUT, preexec_fn=start_child)

        def ready():
            if self.proc.poll() is not None:
                raise x.TestFailure(f"sway ended ({self.proc.returncode}): {self.log()[-3000:]}")
            sockets = [p for p in glob.glob(os.path.join(runtime, "wayland-*")) if not p.endswith(".lock")]
            ipc = glob.glob(os.path.join(runtime, "sway-ipc.*.sock"))
            return (sockets[0], ipc[0]) if sockets and ipc else None

        self.socket, self.ipc = x.wait_for("sway's sockets", ready, self.start_timeout, interval=0.05)

    def __exit__(self, *exc):
        if self.proc is not None:
            x._stop(self.proc)
            self.proc = None
        if self.root is not None:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None
        self._close_log()
        return False

    def env(self, extra=None):
        """The environment of a Wayland client of this compositor alone."""
        return d.wayland_client_env(self.socket, extra)

    def tree(self):
        done = subprocess.run(["swaymsg", "-s", self.ipc, "-r", "-t", "get_tree"], capture_output=True, text=True,
                              timeout=30)
        if done.returncode != 0:
            raise x.TestFailure(f"swaymsg failed: {done.stderr}")
        return json.loads(done.stdout)

    def windows(self):
        """Every window of a client: its process, whether it floats, the part of it that shows
        (window_rect) and the size the client made it (geometry), each (x, y, width, height)."""
        found = []

        def walk(node, floating):
            if node.get("pid"):
                rect = lambda r: (r["x"], r["y"], r["width"], r["height"])  # noqa: E731
                found.append({"pid": node["pid"], "floating": floating, "shown": rect(node["window_rect"]),
                              "made": rect(node["geometry"])})
            for child in node.get("nodes", []):
                walk(child, floating)
            for child in node.get("floating_nodes", []):
                walk(child, True)

        walk(self.tree(), False)
        return found
