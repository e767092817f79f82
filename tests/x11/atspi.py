"""The program's window as a screen reader sees it: its accessibility tree over AT-SPI.

    with atspi.Session(display=server.display) as bus, x.App(server, program, folder) as app:
        window = bus.application(app)
        run = atspi.find(window, atspi.PUSH_BUTTON, "実行")
        atspi.press(run)
        next_button = atspi.find(window, atspi.PUSH_BUTTON, "次へ")
        atspi.wait_until("Next shown", lambda: atspi.showing(next_button), 90, app)

A Session starts a private D-Bus session bus and points this process and every program it starts
afterwards at it (the AT-SPI bus and registry are started from it on demand, as in a desktop
session), with Qt's accessibility switched on. pyatspi is loaded only then: it keeps to the first
bus it finds for the rest of the process, so a test process has one Session. Run the tests with
Debian's own Python (pyatspi is python3-pyatspi); at-spi2-core and dbus-daemon must be installed.

Every wait is bounded polling of what the tree shows (pyatspi reads over D-Bus on each call when
no GLib loop runs, so nothing is cached and stale), never a sleep in place of an event.
"""

import contextlib
import os
import select
import shutil
import subprocess
import tempfile
import time
import warnings

import x11harness as x

# PyGObject's importer warns that it is an old-style one.
warnings.filterwarnings("ignore", category=ImportWarning)

pyatspi = None  # loaded by Session, once its bus is in place
GLib = None

# Roles by pyatspi's constants: the names AT-SPI prints for them change between releases (a push
# button is "push button" in at-spi2-core 2.46, "button" in 2.56), and Qt maps some widgets to
# other roles in other versions (the pattern panel, a QFrame, is a frame in Qt 6.4, a panel in 6.8).
PUSH_BUTTON = "ROLE_PUSH_BUTTON"
MENU_ITEM = "ROLE_MENU_ITEM"
TEXT = "ROLE_TEXT"
LABEL = "ROLE_LABEL"
FILLER = "ROLE_FILLER"
# The items of a drop-down menu: the window gives its checkable ones the roles of a radio button
# (one of a group) and a check box, the nearest that Qt's AT-SPI bridge has.
MENU_ITEMS = (MENU_ITEM, "ROLE_RADIO_BUTTON", "ROLE_CHECK_BOX")

# Buttons and menu items name the action that presses them differently across toolkits and
# versions; these are tried in order, then the object's first action.
_PRESS_ACTIONS = ("press", "click", "activate")


class Session:
    """A private D-Bus session bus for this test process and the programs it starts.

    display is the X display the programs run on, or None under Wayland: AT-SPI looks for its bus
    on the X display first, so no desktop of the caller's may show through either way."""

    def __init__(self, display=None, start_timeout=20.0):
        self.display = display
        self.start_timeout = start_timeout
        self.proc = None
        self._log = None
        self._saved = {}
        self._runtime = None

    def __enter__(self):
        global pyatspi, GLib
        if pyatspi is not None:
            raise x.TestFailure("one AT-SPI session per test process: pyatspi keeps the first bus it finds")
        x.require_tools("dbus-daemon")
        # The AT-SPI bus launcher, started by the session bus with its environment, puts its socket
        # in the runtime folder, or in ~/.cache where there is none: one that is the session's own
        # keeps sessions that run side by side apart.
        self._runtime = tempfile.mkdtemp(prefix="itanarabe-atspi-")
        env = dict(os.environ, XDG_RUNTIME_DIR=self._runtime)
        read_end, write_end = os.pipe()
        self._log = tempfile.TemporaryFile()
        try:
            self.proc = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={write_end}"],
                pass_fds=(write_end,), env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=self._log, preexec_fn=x._die_with_parent)
        finally:
            os.close(write_end)
        try:
            address = self._read_address(read_end)
        finally:
            os.close(read_end)
        self._set_environment(address)
        try:
            import pyatspi as loaded
            from gi.repository import Atspi, Gio
            from gi.repository import GLib as glib
        except ImportError as failure:
            self.__exit__(None, None, None)
            raise x.TestFailure(f"pyatspi cannot be loaded ({failure}): install python3-pyatspi and run the test "
                                f"with Debian's python3") from None
        pyatspi, GLib = loaded, glib
        try:
            self._start_registry(Gio)
        except GLib.Error as error:
            log = self.bus_log()
            self.__exit__(None, None, None)
            raise x.TestFailure(f"the AT-SPI bus and registry did not start: {error.message}; {log}") from None
        # libatspi gives up on a call after 0.8 s and on an application's first answer after 15 s;
        # a sanitizer build on a loaded machine can take longer, and every wait here is bounded anyway.
        Atspi.set_timeout(int(self.start_timeout * 1000), int(self.start_timeout * 1000))
        return self

    def _start_registry(self, gio):
        """Starts the AT-SPI bus and its registry through the session bus and waits for both.
        libatspi would start them on its first call too, but within its own short timeout, and it
        keeps a desktop that failed to answer then for the rest of the process."""
        timeout = int(self.start_timeout * 1000)
        session = gio.bus_get_sync(gio.BusType.SESSION, None)
        reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                  GLib.VariantType.new("(s)"), gio.DBusCallFlags.NONE, timeout, None)
        flags = gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        bus = gio.DBusConnection.new_for_address_sync(reply.unpack()[0], flags, None, None)
        bus.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.freedesktop.DBus.Peer", "Ping",
                      None, None, gio.DBusCallFlags.NONE, timeout, None)
        bus.close_sync(None)

    def _read_address(self, read_end):
        text = b""
        deadline = time.monotonic() + self.start_timeout
        while not text.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(deadline - time.monotonic(), 0))
            chunk = os.read(read_end, 256) if ready else b""
            if not chunk:
                log = self.bus_log()
                self.__exit__(None, None, None)
                raise x.TestFailure("dbus-daemon did not start: " + log)
            text += chunk
        return text.decode().strip()

    def _set_environment(self, address):
        values = {
            "DBUS_SESSION_BUS_ADDRESS": address,
            "AT_SPI_BUS_ADDRESS": None,  # or the tree would be looked for on that bus instead
            "DISPLAY": self.display,
            # Qt serves its tree over AT-SPI only when asked; a desktop asks through its settings.
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        }
        for name, value in values.items():
            self._saved[name] = os.environ.get(name)
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value

    def __exit__(self, *exc):
        # The bus's own children (the AT-SPI bus launcher, its bus and the registry) end with it.
        if self.proc is not None:
            x._stop(self.proc)
            self.proc = None
        for name, value in self._saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        self._saved = {}
        if self._log is not None:
            self._log.close()
            self._log = None
        if self._runtime is not None:
            shutil.rmtree(self._runtime, ignore_errors=True)
            self._runtime = None
        return False

    def bus_log(self):
        if self._log is None:
            return ""
        self._log.seek(0)
        return self._log.read().decode(errors="replace")

    def application(self, app, timeout=30.0):
        """The accessible application of the started program (x11harness.App), found by its process
        id among those on the bus, waiting until it has registered."""
        pid = app.proc.pid

        def registered():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                with contextlib.suppress(GLib.Error):
                    child = desktop.getChildAtIndex(i)
                    if child is not None and child.get_process_id() == pid:
                        return child
            raise x.TestFailure(f"{desktop.childCount} applications on the bus, none of process {pid}")

        return wait_until(f"the program's accessibility tree (process {pid})", registered, timeout, app)


def wait_until(description, probe, timeout, app=None, interval=0.05):
    """x11harness.wait_for for the accessibility tree: a probe that meets an object that went away
    meanwhile (a D-Bus error) tries again at the next poll."""

    def tolerant():
        try:
            return probe()
        except GLib.Error as error:
            raise x.TestFailure(f"AT-SPI: {error.message}") from None

    return x.wait_for(description, tolerant, timeout, interval=interval, app=app)


def children(accessible):
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield child


def descendants(root):
    """Every object under root, breadth first."""
    queue = [root]
    while queue:
        node = queue.pop(0)
        for child in children(node):
            yield child
            queue.append(child)


def has_role(accessible, role):
    """Whether the object has that role: one of the constants above (a name of pyatspi's ROLE_
    constants), a tuple of them for any of them, or None for any role."""
    if role is None:
        return True
    roles = (role,) if isinstance(role, str) else role
    for name in roles:
        if not name.startswith("ROLE_") or not hasattr(pyatspi, name):
            raise x.TestFailure(f"role {name!r}: name roles by pyatspi's constants (atspi.PUSH_BUTTON, "
                                f"\"ROLE_PANEL\"), not by the names AT-SPI prints, which differ between releases")
    return accessible.getRole() in tuple(getattr(pyatspi, name) for name in roles)


def find_all(root, role=None, name=None):
    return [a for a in descendants(root) if has_role(a, role) and (name is None or a.name == name)]


def find(root, role=None, name=None):
    """The first object under root with that role and name (None matches any); TestFailure naming
    what the tree holds when there is none."""
    for accessible in descendants(root):
        if has_role(accessible, role) and (name is None or accessible.name == name):
            return accessible
    raise x.TestFailure(f"no {role or 'object'} named {name!r} in the tree:\n{outline(root)}")


def outline(root, depth=0, limit=200):
    """The tree as indented lines of role, name and states, for failure messages."""
    lines = []

    def walk(node, level):
        if len(lines) >= limit:
            return
        try:
            lines.append("  " * level + f"{node.getRoleName()} {node.name!r} {sorted(state_names(node))}")
            for child in children(node):
                walk(child, level + 1)
        except GLib.Error as error:
            lines.append("  " * level + f"(gone: {error.message})")

    walk(root, depth)
    return "\n".join(lines)


def state_names(accessible):
    return {pyatspi.stateToString(s) for s in accessible.getState().getStates()}


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def focused(accessible):
    return accessible.getState().contains(pyatspi.STATE_FOCUSED)


@contextlib.contextmanager
def _quiet():
    """pyatspi's wrappers call names that libatspi has since deprecated, and which of them warn
    differs between releases; unittest shows every such warning, whatever filters were set."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        yield


def text(accessible):
    """What a text object (the number box, say) holds."""
    with _quiet():
        return accessible.queryText().getText(0, -1)


def action_names(accessible):
    with _quiet():
        actions = accessible.queryAction()
        return [actions.getName(i) for i in range(actions.nActions)]


def press(accessible, may_end_program=False):
    """Does the object's press action, as a screen reader's user does. A button presses itself a
    moment later; a menu item acts before the call returns, so one that ends the program (Quit)
    may never answer it: with may_end_program, a call left unanswered is no failure."""
    with _quiet():
        actions = accessible.queryAction()
        names = [actions.getName(i).lower() for i in range(actions.nActions)]
    if not names:
        raise x.TestFailure(f"{accessible.getRoleName()} {accessible.name!r} has no action")
    index = next((names.index(n) for n in _PRESS_ACTIONS if n in names), 0)
    try:
        done = actions.doAction(index)
    except GLib.Error:
        if may_end_program:
            return
        raise
    if not done:
        raise x.TestFailure(f"{accessible.getRoleName()} {accessible.name!r} refused its action {names[index]!r}")
