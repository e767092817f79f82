#!/usr/bin/env python3
"""Orca itself with the real program under X11 and a window manager: every pattern's number spoken
exactly once, those that come at once after Next too, and Tab at a pause reaching Abort; every
change of speed and hold by key spoken once.

    orca_test.py --program build/bin/itanarabe

A private Xvfb, openbox, a D-Bus session bus with AT-SPI, and Orca with its debug log. Run is
pressed through AT-SPI; from there on only the keyboard, as a quick user presses it once the
pattern is heard: Return at each of the patterns 1 to 4 (Next), then at pattern 5 Tab and Return
(Abort), which must end the program with status 0. The
search runs unpaced, so the patterns after the first come within a few milliseconds of Return:
the focus leaves Next for the canvas and comes back before Orca has handled the first of it,
which it then takes for no change of focus. Orca's log must have each number "パターン番号 N"
in exactly one utterance, Abort spoken once Tab reached it, and no failure of Orca's own on
what it was sent.

Before Run, with the canvas focused, the keys of the speeds and the hold, each once the one before
it has been heard: 4, P, -, P, 1, + must each be spoken once as what they changed to (「最速」,
「一時停止」, 「はやく」, 「再開」, 「ゆっくり」, 「ふつう」), with no failure of Orca's. Down through the
menu 「速度」, each speed must be spoken selected or not, and 「一時停止」 not checked.

Each case starts a session of its own, in a process of its own. Run it with Debian's python3, which has
pyatspi.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
import atspi  # noqa: E402
import desktopharness as d  # noqa: E402
import screenreader  # noqa: E402
import x11harness as x  # noqa: E402

# Generous for a sanitizer build on a loaded machine.
PATTERN_TIMEOUT = 90.0
KEY_TIMEOUT = 20.0
EXIT_TIMEOUT = 20.0
PATTERNS = 5
# A quick user's pause between a pattern showing and the next key: Orca handles what a pause sends
# it within some tens of milliseconds, and a key it sees while speaking cuts the speech short.
KEY_GAP = 2.0

ARGS = None


# The keys of the speeds and the hold from ふつう, and what each must be spoken as.
KEYS_AND_NEWS = (("4", "最速"), ("p", "一時停止"), ("minus", "はやく"), ("p", "再開"), ("1", "ゆっくり"),
                 ("plus", "ふつう"))


class OrcaSpeaksEveryPattern(unittest.TestCase):
    def spoken_while(self, act, extra=None):
        """What Orca spoke, in order, while act(server, window, app) drove the program, with Orca's
        failures on what it was sent a failure of the case. A private Xvfb, openbox, a D-Bus
        session bus with AT-SPI and Orca with its debug log, and the window, shown with the
        keyboard; extra goes to the program's environment."""
        folder_path = os.path.dirname(os.path.abspath(ARGS.program))
        with d.RuntimeFolder() as folder, x.XServer() as server, \
                atspi.Session(display=server.display) as bus, \
                screenreader.WindowManager(server, folder) as wm, \
                screenreader.Orca(folder, server.env()) as orca:
            with x.App(d.Display(server, folder, extra), os.path.abspath(ARGS.program), folder_path) as app:
                window = bus.application(app)
                form = server.find_window("Form1", app=app)
                x.wait_for("the window manager to give the window the keyboard",
                           lambda: wm.active_window() == form, KEY_TIMEOUT, interval=0.05, app=app)
                act(server, window, app)
            log = orca.stop()
        self.assertEqual(screenreader.failures(log), [], "Orca failed on what it was sent")
        return screenreader.utterances(log)

    @x.takes_turns("orca")
    def test_every_patterns_number_once_and_tab_to_abort(self):
        def act(server, window, app):
            number = atspi.find(window, atspi.TEXT)
            next_button = atspi.find(window, atspi.PUSH_BUTTON, "次へ")
            abort = atspi.find(window, atspi.PUSH_BUTTON, "中止")
            atspi.press(atspi.find(window, atspi.PUSH_BUTTON, "実行"))
            for pattern in range(1, PATTERNS + 1):
                atspi.wait_until(f"pattern {pattern}, Next focused",
                                 lambda: atspi.text(number).strip() == str(pattern)
                                 and atspi.showing(next_button) and atspi.focused(next_button),
                                 PATTERN_TIMEOUT, app)
                time.sleep(KEY_GAP)
                if pattern < PATTERNS:
                    server.key("Return")
            server.key("Tab")
            atspi.wait_until("Abort focused by Tab", lambda: atspi.focused(abort), KEY_TIMEOUT, app)
            time.sleep(KEY_GAP)
            server.key("Return")
            status = app.wait(EXIT_TIMEOUT)
            self.assertEqual(status, 0, f"Return on Abort ended the program with {app.describe_status()}")
            self.assertEqual(app.own_stderr(), "", "the program wrote to standard error")

        spoken = self.spoken_while(act, x.UNPACED)
        for pattern in range(1, PATTERNS + 1):
            told = [u for u in spoken if f"パターン番号 {pattern}" in u]
            self.assertEqual(len(told), 1, f"pattern {pattern} spoken {len(told)} times; Orca spoke {spoken}")
        self.assertTrue(any("中止" in u for u in spoken), f"Abort not spoken when Tab reached it; Orca spoke {spoken}")

    @x.takes_turns("orca")
    def test_every_change_of_speed_and_hold_by_key_once(self):
        def act(server, window, app):
            board = atspi.find(window, name="盤面")
            atspi.wait_until("the board focused", lambda: atspi.focused(board), KEY_TIMEOUT, app)
            time.sleep(KEY_GAP)
            # Orca writes its log through a buffer, read once it has stopped: each key comes a
            # quick user's pause after the one before, as for the patterns.
            for key, _ in KEYS_AND_NEWS:
                server.key(key)
                time.sleep(KEY_GAP)
            atspi.press(atspi.find(window, atspi.MENU_ITEM, "終了"), may_end_program=True)
            self.assertEqual(app.wait(EXIT_TIMEOUT), 0, f"「終了」 ended the program with {app.describe_status()}")
            self.assertEqual(app.own_stderr(), "", "the program wrote to standard error")

        spoken = self.spoken_while(act)
        told = [news for news in dict.fromkeys(n for _, n in KEYS_AND_NEWS)]
        for news in told:
            times = sum(1 for _, n in KEYS_AND_NEWS if n == news)
            heard = [u for u in spoken if news in u]
            self.assertEqual(len(heard), times, f"{news} spoken {len(heard)} times; Orca spoke {spoken}")

    @x.takes_turns("orca")
    def test_the_speed_menus_items_say_whether_they_are_checked(self):
        def act(server, window, app):
            time.sleep(KEY_GAP)
            hold = atspi.find(window, atspi.MENU_ITEMS, "一時停止")
            # F10 opens 「板サイズ」, Right 「速度」 at ゆっくり; Down through the speeds to 「一時停止」.
            for key in ("F10", "Right", "Down", "Down", "Down", "Down"):
                server.key(key)
                time.sleep(KEY_GAP)
            atspi.wait_until("「一時停止」 highlighted", lambda: atspi.focused(hold), KEY_TIMEOUT, app)
            server.key("Escape")
            time.sleep(KEY_GAP)
            atspi.press(atspi.find(window, atspi.MENU_ITEM, "終了"), may_end_program=True)
            self.assertEqual(app.wait(EXIT_TIMEOUT), 0, f"「終了」 ended the program with {app.describe_status()}")

        spoken = self.spoken_while(act)
        # What Orca says of each item as it is highlighted: from its name up to the next item's.
        names = ("ゆっくり", "ふつう", "はやく", "最速", "一時停止")
        starts = [next((i for i, u in enumerate(spoken) if u.startswith(name)), None) for name in names]
        self.assertNotIn(None, starts, f"an item not spoken; Orca spoke {spoken}")
        said = [" ".join(spoken[start:end]) for start, end in zip(starts, [*starts[1:], len(spoken)])]
        expected = ("not selected", "selected", "not selected", "not selected", "not checked")
        for name, words, what in zip(names, expected, said):
            told = words in what and (words.startswith("not ") or f"not {words}" not in what)
            self.assertTrue(told, f"{name} spoken as {what!r}, not {words!r}; Orca spoke {spoken}")


if __name__ == "__main__":
    x.run_cases(__doc__, own_process=True)
