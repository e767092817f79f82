#!/usr/bin/env python3
"""The real program under GNOME's and Plasma's own compositors, mutter (headless) and KWin
(virtual backend), each with its own focus handling, typed on through the compositor itself; and
under sway, a tiling desktop.

    compositor_test.py --program build/bin/itanarabe [-k kwin_menu_quit_at_a_pause]

Every case picked (all without -k) runs in a process of its own. Each case starts its own session: a
runtime folder, the compositor, a D-Bus session bus with AT-SPI and, where the case has one,
PulseAudio with a null sink whose monitor is recorded and Orca with its debug log. Run is pressed
through AT-SPI; every other key comes from the compositor's keyboard (see compositors.py).

- The menu before Run, while the search runs and at a pause: F10, Right, Right, Right, Return (to
  「終了」 through the open 「速度」 and 「画像」 menus) must end the program with status 0. KWin gives a menu the
  keyboard only with the next key, and takes it from the window for a moment as a menu closes.
- 「最速」 chosen from the keyboard (F10, Right, Down three times, Return) is checked, and the
  window obeys the menus' keys afterwards.
- The same with a launch token the compositor never gave: the window shows and obeys as ever; and
  with one too long for the protocol, left unused with one line.
- At a pause under KWin, 「速度」 opened with a click on the bar (where KWin's own script says the
  window is) and closed with Escape: Return then presses Next.
- Alt+F4 before Run and at a pause, through the compositor's own shortcut (KWin with its global
  shortcuts on), must end the program with status 0.
- Under sway, a tiling desktop, beside a window open already: the window shows whole.
- Patterns 1 to 3, Return for Next: exactly one sound of the theme's bell per pattern on the
  sound server, each number in exactly one utterance of Orca's, then Tab, Return on Abort.

Run it with Debian's python3, which has pyatspi.
"""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
import atspi  # noqa: E402
import compositors  # noqa: E402
import desktopharness as d  # noqa: E402
import screenreader  # noqa: E402
import x11harness as x  # noqa: E402

# Generous for a sanitizer build on a loaded machine.
PATTERN_TIMEOUT = 90.0
FOCUS_TIMEOUT = 20.0
SOUND_TIMEOUT = 20.0
EXIT_TIMEOUT = 20.0
# As in orca_test: Orca's time for what a pause sends it, before a key that would cut its speech
# short; its log, written through a buffer, cannot be watched for it.
ORCA_GAP = 2.0
# A user's pause once a pattern shows, before Alt+F4.
ALT_F4_GAP = 2.0

ARGS = None

COMPOSITORS = {"mutter": compositors.Mutter, "kwin": compositors.KWin}


class ActivationWatch:
    """Whether a window of the program has told over AT-SPI that it became active since the watch
    began: the keyboard came to it."""

    EVENT = "window:activate"

    def __init__(self):
        self.count = 0
        atspi.pyatspi.Registry.registerEventListener(self._keep, self.EVENT)

    def _keep(self, event):
        self.count += 1

    def seen(self):
        # Delivered only while the GLib loop runs: each poll runs it for what has come.
        context = atspi.GLib.MainContext.default()
        while context.iteration(False):
            pass
        return self.count > 0

    def close(self):
        atspi.pyatspi.Registry.deregisterEventListener(self._keep, self.EVENT)


class Session(unittest.TestCase):
    def setUp(self):
        self.program = os.path.abspath(ARGS.program)
        self.folder_path = os.path.dirname(self.program)

    def shown(self, bus, app):
        """The program's window, shown and with the keyboard."""
        window = bus.application(app)
        run = atspi.find(window, atspi.PUSH_BUTTON, "実行")
        atspi.wait_until("Run shown", lambda: atspi.showing(run), PATTERN_TIMEOUT, app)
        # The compositor's own focus handling gives the new window the keyboard.
        atspi.wait_until("the window active", lambda: "active" in atspi.state_names(atspi.find(window, "ROLE_FRAME")),
                         FOCUS_TIMEOUT, app)
        return window

    def start(self, bus, app):
        """The program's window with the keyboard, Run pressed."""
        window = self.shown(bus, app)
        atspi.press(atspi.find(window, atspi.PUSH_BUTTON, "実行"))
        return window

    @staticmethod
    def wait_for_pattern(window, pattern, app):
        number = atspi.find(window, atspi.TEXT)
        next_button = atspi.find(window, atspi.PUSH_BUTTON, "次へ")
        atspi.wait_until(f"pattern {pattern} with Next focused",
                         lambda: atspi.text(number).strip() == str(pattern) and atspi.focused(next_button),
                         PATTERN_TIMEOUT, app)

    # The first item of each menu on the bar, from the left; 「終了」 has none.
    MENU_FIRST_ITEMS = ("２０", "ゆっくり", "画像を保存...")

    @classmethod
    def type_into_the_menus(cls, compositor, window, app, *keys):
        """The keys as a user types them who watches the menus: F10, Left and Right each once the
        menu they move to shows (or none shows, on 「終了」). On a loaded machine a burst of keys can
        come before the popup that the compositor maps for the one before, which no user's keys do.
        KWin's late keyboard for a popup comes with the key after it whatever the gap, so these
        waits keep the case that needs the menus to stay open along the bar."""
        roles = atspi.MENU_ITEMS
        firsts = [atspi.find(window, roles, name) for name in cls.MENU_FIRST_ITEMS]
        bar = len(cls.MENU_FIRST_ITEMS) + 1  # the menus and 「終了」
        place = None  # on the bar, from the left, while the menus have the keyboard
        for key in keys:
            # Along the bar from a menu to 「終了」 the menu closes, and under mutter the keyboard comes
            # back to the window only once mutter has seen the menu's surface go: a key it sends
            # before goes to that surface, and Qt drops a key for a surface it has destroyed. The
            # window tells it is active once the keyboard is back. (KWin moves the keyboard only
            # with the next key, as above, and the window's activation comes with that key.)
            leaving = isinstance(compositor, compositors.Mutter) and place is not None and place < len(firsts) \
                and key in ("Left", "Right") and (place + (1 if key == "Right" else -1)) % bar == len(firsts)
            activated = ActivationWatch() if leaving else None
            try:
                compositor.key(key)
                if key == "F10":
                    place = 0
                elif key in ("Left", "Right") and place is not None:
                    place = (place + (1 if key == "Right" else -1)) % bar
                else:
                    continue
                want = [i == place for i in range(len(firsts))]
                atspi.wait_until(f"after {key}, the menus shown {want}",
                                 lambda want=want: [atspi.showing(f) for f in firsts] == want, FOCUS_TIMEOUT, app)
                if activated is not None:
                    atspi.wait_until(f"after {key} onto 「終了」, the window active again", activated.seen,
                                     FOCUS_TIMEOUT, app)
            finally:
                if activated is not None:
                    activated.close()

    # Where the user is when choosing 「終了」: before Run, while the search runs (at its own pace,
    # pattern 1 seconds away), at the pause of pattern 1 (unpaced, reached at once).
    WHEN = ("before_run", "while_running", "at_a_pause")

    def menu_quit(self, kind, when="at_a_pause", extra_env=None, said=None):
        """F10, Right, Right, Right, Return: from 「板サイズ」 through the open 「速度」 and 「画像」 menus to
        「終了」. With said, the program's one line on stderr starts so; else it writes nothing there."""
        with d.RuntimeFolder() as folder, atspi.Session() as bus, COMPOSITORS[kind](folder) as compositor:
            env = dict(x.UNPACED if when == "at_a_pause" else {}, **(extra_env or {}))
            with x.App(d.Display(compositor, folder, env), self.program, self.folder_path) as app:
                window = self.shown(bus, app)
                if when != "before_run":
                    atspi.press(atspi.find(window, atspi.PUSH_BUTTON, "実行"))
                if when == "at_a_pause":
                    self.wait_for_pattern(window, 1, app)
                self.type_into_the_menus(compositor, window, app, "F10", "Right", "Right", "Right", "Return")
                try:
                    status = app.wait(EXIT_TIMEOUT)
                except x.TestFailure:
                    shown = atspi.text(atspi.find(window, atspi.TEXT)).strip()
                    raise x.TestFailure(f"「終了」 from the keyboard {when} did not end the program; the number box "
                                        f"shows {shown!r}; the window:\n{atspi.outline(window)}\n"
                                        f"{app.stderr()[-2000:]!r}") from None
                self.assertEqual(status, 0, f"「終了」 ended the program with {app.describe_status()}")
                if said is None:
                    self.assertEqual(app.own_stderr(), "", "the program wrote to standard error")
                else:
                    lines = app.own_stderr().splitlines()
                    self.assertEqual(len(lines), 1, f"stderr: {app.own_stderr()!r}")
                    self.assertTrue(lines[0].startswith(said), f"stderr: {app.own_stderr()!r}")

    def alt_f4(self, kind, when):
        """Alt+F4, the desktop's own key for closing the active window, before Run or at a pause:
        the compositor closes the window, and the program ends with status 0 as on 「終了」. KWin
        runs with its global shortcuts here, which are its keys for that."""
        make = (lambda folder: compositors.KWin(folder, global_shortcuts=True)) if kind == "kwin" else COMPOSITORS[kind]
        with d.RuntimeFolder() as folder, atspi.Session() as bus, make(folder) as compositor:
            env = x.UNPACED if when == "at_a_pause" else {}
            with x.App(d.Display(compositor, folder, env), self.program, self.folder_path) as app:
                window = self.shown(bus, app)
                if when == "at_a_pause":
                    atspi.press(atspi.find(window, atspi.PUSH_BUTTON, "実行"))
                    self.wait_for_pattern(window, 1, app)
                    time.sleep(ALT_F4_GAP)
                compositor.chord("Alt", "F4")
                try:
                    status = app.wait(EXIT_TIMEOUT)
                except x.TestFailure:
                    raise x.TestFailure(f"Alt+F4 {when} did not end the program; {compositor.NAME}'s log: "
                                        f"{compositor.log()[-2000:]!r}") from None
                self.assertEqual(status, 0, f"Alt+F4 ended the program with {app.describe_status()}")
                self.assertEqual(app.own_stderr(), "", "the program wrote to standard error")

    def test_kwin_a_menu_the_pointer_opened_and_escape_closed_gives_the_keyboard_back(self):
        """At a pause, 「速度」 opened with a click on the bar and closed with Escape: the keyboard is
        back on Next, and Return presses it (the second pattern comes, no menu opens again)."""
        if (compositors.KWin.major_version() or 0) >= 6:
            # The click of KWin 6's fake input opens no menu of the bar, while its keys reach the
            # window as KWin 5's do; the keyboard's return after Escape is proved offscreen and in X.
            self.skipTest("KWin 6's fake pointer opens no menu")
        with d.RuntimeFolder() as folder, atspi.Session() as bus, compositors.KWin(folder) as compositor:
            with x.App(d.Display(compositor, folder, x.UNPACED), self.program, self.folder_path) as app:
                window = self.start(bus, app)
                self.wait_for_pattern(window, 1, app)
                first = atspi.find(window, atspi.MENU_ITEMS, "ゆっくり")
                with atspi._quiet():
                    item = atspi.find(window, atspi.MENU_ITEM, "速度").queryComponent().getExtents(
                        atspi.pyatspi.WINDOW_COORDS)
                left, top = compositor.window_origin(os.path.basename(self.program))
                compositor.click(left + item.x + item.width / 2, top + item.y + item.height / 2)
                atspi.wait_until("「速度」 open", lambda: atspi.showing(first), FOCUS_TIMEOUT, app)
                compositor.key("Escape")
                atspi.wait_until("「速度」 closed", lambda: not atspi.showing(first), FOCUS_TIMEOUT, app)
                # KWin gives the window the keyboard back only with the next key: Return, which
                # must reach Next.
                compositor.key("Return")
                number = atspi.find(window, atspi.TEXT)

                def second_pattern():
                    if atspi.showing(first):
                        raise x.TestFailure("Return opened 「速度」 again")
                    return atspi.text(number).strip() == "2"

                atspi.wait_until("pattern 2 after Return", second_pattern, PATTERN_TIMEOUT, app)
                atspi.press(atspi.find(window, atspi.PUSH_BUTTON, "中止"))
                self.assertEqual(app.wait(EXIT_TIMEOUT), 0, f"Abort ended the program with {app.describe_status()}")

    def speed_from_the_keyboard(self, kind):
        """F10, Right into 「速度」 (its first item highlighted), Down to 「最速」, Return: checked."""
        with d.RuntimeFolder() as folder, atspi.Session() as bus, COMPOSITORS[kind](folder) as compositor:
            with x.App(d.Display(compositor, folder, {}), self.program, self.folder_path) as app:
                window = self.shown(bus, app)
                roles = atspi.MENU_ITEMS
                fastest = atspi.find(window, roles, "最速")
                normal = atspi.find(window, roles, "ふつう")
                self.type_into_the_menus(compositor, window, app, "F10", "Right", "Down", "Down", "Down", "Return")
                atspi.wait_until("「最速」 checked and 「ふつう」 not",
                                 lambda: "checked" in atspi.state_names(fastest)
                                 and "checked" not in atspi.state_names(normal), FOCUS_TIMEOUT, app)
                # The menu closed and the window obeys the keyboard as before: the menus again, on to 「終了」.
                self.type_into_the_menus(compositor, window, app, "F10", "Left", "Return")
                self.assertEqual(app.wait(EXIT_TIMEOUT), 0, f"「終了」 ended the program with {app.describe_status()}")
                self.assertEqual(app.own_stderr(), "", "the program wrote to standard error")

    def sounds_and_numbers(self, kind, patterns=3):
        # Orca 43 reads the keyboard's layout from an X display (xkbcomp $DISPLAY) and will not
        # start without one, as in a desktop's session, which has Xwayland. A private Xvfb stands
        # in: Orca's speech comes from what the program tells it over AT-SPI, whatever X it has.
        with d.RuntimeFolder() as folder, atspi.Session() as bus, COMPOSITORS[kind](folder) as compositor, \
                d.SoundServer(folder) as sound, x.XServer() as orca_x, \
                screenreader.Orca(folder, dict(compositor.env(), DISPLAY=orca_x.display)) as orca:
            sound.play_file(d.THEME_BELL)
            reference = sound.wait_for_sounds(1, SOUND_TIMEOUT)[0]
            with x.App(d.Display(compositor, folder, x.UNPACED), self.program, self.folder_path) as app:
                window = self.start(bus, app)
                for pattern in range(1, patterns + 1):
                    self.wait_for_pattern(window, pattern, app)
                    heard = sound.wait_for_sounds(1 + pattern, SOUND_TIMEOUT, app)[-1]
                    self.assertLess(abs(heard[1] - reference[1]), 0.05, f"the sound at pattern {pattern}: {heard}")
                    time.sleep(ORCA_GAP)
                    compositor.key("Return" if pattern < patterns else "Tab")
                atspi.wait_until("Abort focused by Tab", lambda: atspi.focused(atspi.find(window, atspi.PUSH_BUTTON,
                                                                                           "中止")), FOCUS_TIMEOUT, app)
                compositor.key("Return")
                status = app.wait(EXIT_TIMEOUT)
                self.assertEqual(status, 0, f"Abort ended the program with {app.describe_status()}; "
                                            f"stderr: {app.stderr()[-4000:]!r}")
            sound.wait_recorded(sound.seconds_recorded() + 2 * d.QUIET_GAP)
            self.assertEqual(len(sound.sounds()) - 1, patterns, f"sounds in the whole run: {sound.sounds()}")
            log = orca.stop()
        self.assertEqual(screenreader.failures(log), [], "Orca failed on what it was sent")
        spoken = screenreader.utterances(log)
        for pattern in range(1, patterns + 1):
            told = [u for u in spoken if f"パターン番号 {pattern}" in u]
            self.assertEqual(len(told), 1, f"pattern {pattern} spoken {len(told)} times; Orca spoke {spoken}")

    def test_sway_the_window_is_whole_beside_a_tiled_window(self):
        """A tiling desktop with a window open already: the next one comes beside it, in a tile of
        half the screen (508 pixels wide) where the program's window needs 663. The window must show
        whole, every pixel it made (and so Run and Abort) on the screen."""
        with d.RuntimeFolder() as folder, atspi.Session(), compositors.Sway(folder) as sway:
            x.require_tools("weston-terminal")
            filler = subprocess.Popen(["weston-terminal"], env=sway.env(dict(folder.env(), SHELL="/bin/sh")),
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      preexec_fn=x._die_with_parent)
            try:
                def window_of(pid):
                    return next((w for w in sway.windows() if w["pid"] == pid and w["made"][2] > 0), None)

                x.wait_for("the first window on sway", lambda: window_of(filler.pid), PATTERN_TIMEOUT)
                with x.App(d.Display(sway, folder, {}), self.program, self.folder_path) as app:
                    window = x.wait_for("the program's window on sway", lambda: window_of(app.proc.pid),
                                        PATTERN_TIMEOUT, app=app)
                    _, _, shown_width, shown_height = window["shown"]
                    _, _, made_width, made_height = window["made"]
                    self.assertTrue(shown_width >= made_width and shown_height >= made_height,
                                    f"sway shows {shown_width} x {shown_height} of the window's "
                                    f"{made_width} x {made_height}: {sway.windows()}")
                    self.assertFalse(window_of(filler.pid)["floating"], f"the first window tiled: {sway.windows()}")
                    self.assertEqual(app.own_stderr(), "", "the program wrote to standard error")
            finally:
                x._stop(filler)

    # A token the compositor never gave, as a hostile environment may hold: the window asks with
    # it, is refused, and runs and obeys as ever.
    BOGUS_TOKEN = {"XDG_ACTIVATION_TOKEN": "not-a-token-of-this-compositor\x7f" + "x" * 4000}

    # A token longer than one Wayland message carries: sent, it would end the program with Qt's
    # "Data too big for buffer"; left unused, the window shows and obeys as without one.
    LONG_TOKEN = {"XDG_ACTIVATION_TOKEN": "x" * 5000}
    LONG_TOKEN_LINE = "itanarabe: 環境変数 XDG_ACTIVATION_TOKEN (5000 バイト) は"

    def test_kwin_a_launch_token_too_long_for_the_protocol_is_left_unused(self):
        self.menu_quit("kwin", extra_env=self.LONG_TOKEN, said=self.LONG_TOKEN_LINE)

    def test_mutter_a_launch_token_too_long_for_the_protocol_is_left_unused(self):
        self.menu_quit("mutter", extra_env=self.LONG_TOKEN, said=self.LONG_TOKEN_LINE)

    def test_kwin_a_bogus_launch_token_changes_nothing(self):
        self.menu_quit("kwin", extra_env=self.BOGUS_TOKEN)

    def test_mutter_a_bogus_launch_token_changes_nothing(self):
        self.menu_quit("mutter", extra_env=self.BOGUS_TOKEN)

    def test_kwin_the_speed_menu_from_the_keyboard(self):
        self.speed_from_the_keyboard("kwin")

    def test_mutter_the_speed_menu_from_the_keyboard(self):
        self.speed_from_the_keyboard("mutter")

    @x.takes_turns("orca")
    def test_mutter_one_sound_and_one_spoken_number_per_pattern(self):
        self.sounds_and_numbers("mutter")

    @x.takes_turns("orca")
    def test_kwin_one_sound_and_one_spoken_number_per_pattern(self):
        self.sounds_and_numbers("kwin")


# test_<compositor>_menu_quit_<when>: a case of its own for each, which CTest runs apart.
for _kind in COMPOSITORS:
    for _when in Session.WHEN:
        setattr(Session, f"test_{_kind}_menu_quit_{_when}",
                lambda self, kind=_kind, when=_when: self.menu_quit(kind, when))
        # Alt+F4, which the search's pace does not change: before Run and at a pause.
        if _when != "while_running":
            setattr(Session, f"test_{_kind}_alt_f4_ends_the_program_{_when}",
                    lambda self, kind=_kind, when=_when: self.alt_f4(kind, when))


if __name__ == "__main__":
    x.run_cases(__doc__, own_process=True)
