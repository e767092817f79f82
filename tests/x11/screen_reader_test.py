#!/usr/bin/env python3
"""X11 test of the window as a screen reader meets it, over AT-SPI: its names, and each pattern's number.

    screen_reader_test.py --program build/bin/itanarabe

Run with Debian's own python3 (pyatspi). The program runs under a private Xvfb and D-Bus session
with Qt's accessibility on. Run is pressed through its accessible action; at each of the first two
patterns the focus must be on Next, a notification in the panel must have shown named with the
pattern's number, the number box must hold it and have told its change, and the canvas, the number
box and the panel must be named in the window's language; then Abort ends the program with status 0.
Before Run, the speed menu's speeds must be radio buttons and its hold a check box, its items must
tell which of them are checked as they are chosen, and each
change must show a notification named with it (「はやく」, 「一時停止」, 「再開」), the canvas keeping
its name and no description. Hidden and at a pause, the number box offers no editing over AT-SPI,
and asks to set, insert or delete its text change nothing. The list 「敷き詰め一覧」 names each
entry by its patterns' numbers.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi  # noqa: E402
import x11harness as x  # noqa: E402

# Generous for a sanitizer build on a loaded machine; a release build shows it in about a second.
PATTERN_TIMEOUT = 90.0

# What a screen reader is told: changes of text, what shows, and where the focus goes.
EVENTS = ("object:text-changed", "object:state-changed:showing", "object:state-changed:focused")

ARGS = None


class Events:
    """The events of EVENTS from the program's objects, as (type, role name, name, detail1, data, role)."""

    def __init__(self):
        self.seen = []
        atspi.pyatspi.Registry.registerEventListener(self._keep, *EVENTS)

    def _keep(self, event):
        try:
            source = event.source
            self.seen.append((event.type, source.getRoleName(), source.name, event.detail1, event.any_data,
                              source.getRole()))
        except atspi.GLib.Error:
            self.seen.append((event.type, None, None, event.detail1, event.any_data, None))

    def take(self):
        # Delivered only while the GLib loop runs: a poll of a wait runs it for what has come.
        context = atspi.GLib.MainContext.default()
        while context.iteration(False):
            pass
        return self.seen

    def close(self):
        atspi.pyatspi.Registry.deregisterEventListener(self._keep, *EVENTS)


class ScreenReaderMeetsTheWindow(unittest.TestCase):
    def test_names_and_each_patterns_number_reach_the_user(self):
        folder = os.path.dirname(os.path.abspath(ARGS.program))
        with x.XServer() as server, atspi.Session(display=server.display) as bus, \
                x.App(server, ARGS.program, folder) as app:
            window = bus.application(app)
            # No window manager gives the window the keyboard, and with it the focus: the test does.
            server.focus(server.find_window("Form1", app=app))
            events = Events()
            try:
                self.check_hidden_panel_cannot_be_pressed(window, app)
                atspi.press(atspi.find(window, atspi.PUSH_BUTTON, "実行"))
                for number in ("1", "2"):
                    next_button = self.check_pause(window, events, number, app)
                    if number == "1":
                        atspi.press(next_button)
                atspi.press(atspi.find(window, atspi.PUSH_BUTTON, "中止"))
                status = app.wait(30)
                self.assertEqual(status, 0, f"Abort ended the program with {app.describe_status()}")
            finally:
                events.close()

    def test_the_speed_menu_tells_its_checks_and_every_change(self):
        folder = os.path.dirname(os.path.abspath(ARGS.program))
        with x.XServer() as server, atspi.Session(display=server.display) as bus, \
                x.App(server, ARGS.program, folder) as app:
            window = bus.application(app)
            server.focus(server.find_window("Form1", app=app))
            speeds = ("ゆっくり", "ふつう", "はやく", "最速")

            def item(name):
                return atspi.find(window, atspi.MENU_ITEMS, name)

            def checked(name):
                return "checked" in atspi.state_names(item(name))

            def checks(expected):
                def probe():
                    seen = [name for name in (*speeds, "一時停止") if checked(name)]
                    if seen != expected:
                        raise x.TestFailure(f"checked: {seen}")
                    return True
                atspi.wait_until(f"checked: {expected}", probe, 10, app)

            def told(news):
                def probe():
                    shown = [c.name for c in atspi.find_all(window, "ROLE_NOTIFICATION") if atspi.showing(c)]
                    if shown != [news]:
                        raise x.TestFailure(f"the notifications showing are {shown}")
                    return True
                atspi.wait_until(f"a notification telling {news!r}", probe, 10, app)

            board = atspi.find(window, name="盤面")
            # Checkable to a screen reader before any is checked: the speeds one of a group, the
            # hold on its own.
            roles = atspi.pyatspi
            self.assertEqual([item(name).getRole() for name in (*speeds, "一時停止")],
                             [roles.ROLE_RADIO_BUTTON] * len(speeds) + [roles.ROLE_CHECK_BOX])
            checks(["ふつう"])
            atspi.press(item("はやく"))
            checks(["はやく"])
            told("はやく")
            atspi.press(item("一時停止"))
            checks(["はやく", "一時停止"])
            told("一時停止")
            atspi.press(item("一時停止"))
            told("再開")
            self.assertEqual((board.name, board.description), ("盤面", ""))
            atspi.press(atspi.find(window, atspi.MENU_ITEM, "終了"), may_end_program=True)
            self.assertEqual(app.wait(30), 0)

    def test_the_number_box_cannot_be_written_hidden_or_at_a_pause(self):
        """Any client of the bus may ask to set, insert or delete the number box's text: the box
        offers no editing, and the asks change nothing, while hidden (and disabled) and at a pause."""
        folder = os.path.dirname(os.path.abspath(ARGS.program))
        with x.XServer() as server, atspi.Session(display=server.display) as bus, \
                x.App(server, ARGS.program, folder, env=server.env(x.UNPACED)) as app:
            from gi.repository import Atspi
            window = bus.application(app)
            server.focus(server.find_window("Form1", app=app))
            box = atspi.find(window, atspi.TEXT)
            writes = (("SetTextContents", lambda: Atspi.EditableText.set_text_contents(box, "<b>99</b>\u200f")),
                      ("InsertText", lambda: Atspi.EditableText.insert_text(box, 0, "7\u202e", 2)),
                      ("DeleteText", lambda: Atspi.EditableText.delete_text(box, 0, 2)))

            def try_to_write(when, shown):
                states = atspi.state_names(box)
                self.assertIn("read only", states, when)
                self.assertNotIn("editable", states, when)
                self.assertEqual("enabled" in states, shown, f"{when}: {sorted(states)}")
                self.assertNotIn("EditableText", box.get_interfaces(), when)
                for name, write in writes:
                    with atspi._quiet():
                        write()
                    self.assertEqual(atspi.text(box), shown_text, f"{name} {when} changed the box")
                    self.assertFalse(app.exited(), f"{name} {when} ended the program")

            shown_text = ""
            try_to_write("hidden", False)
            atspi.press(atspi.find(window, atspi.PUSH_BUTTON, "実行"))
            next_button = atspi.find(window, atspi.PUSH_BUTTON, "次へ")
            atspi.wait_until("the first pause", lambda: atspi.showing(next_button), PATTERN_TIMEOUT, app)
            shown_text = "    1"
            try_to_write("at a pause", True)
            atspi.press(atspi.find(window, atspi.PUSH_BUTTON, "中止"))
            self.assertEqual(app.wait(30), 0, f"Abort ended the program with {app.describe_status()}")

    def test_the_list_of_tilings_names_each_entry_by_its_numbers(self):
        """「敷き詰め一覧」 chosen at the first pattern: a list whose entries a screen reader hears by
        their patterns' numbers, one more at each pattern that is a new tiling."""
        folder = os.path.dirname(os.path.abspath(ARGS.program))
        with x.XServer(width=1600, height=900) as server, atspi.Session(display=server.display) as bus, \
                x.App(server, ARGS.program, folder, env=server.env(x.UNPACED)) as app:
            application = bus.application(app)
            atspi.press(atspi.find(application, atspi.PUSH_BUTTON, "実行"))
            next_button = atspi.find(application, atspi.PUSH_BUTTON, "次へ")
            atspi.wait_until("the first pause", lambda: atspi.showing(next_button), PATTERN_TIMEOUT, app)
            atspi.press(atspi.find(application, atspi.MENU_ITEM, "敷き詰め一覧"))

            def entries(expected):
                def probe():
                    names = [item.name for item in atspi.find_all(application, "ROLE_LIST_ITEM")]
                    if names != expected:
                        raise x.TestFailure(f"the list's entries are {names}")
                    return True
                atspi.wait_until(f"the entries {expected}", probe, 10, app)

            entries(["1"])
            for pattern in (2, 3):
                atspi.press(next_button)
                box = atspi.find(application, atspi.TEXT)
                atspi.wait_until(f"pattern {pattern}", lambda: atspi.text(box).strip() == str(pattern),
                                 PATTERN_TIMEOUT, app)
                entries([str(n) for n in range(1, pattern + 1)])
            atspi.press(atspi.find(application, atspi.PUSH_BUTTON, "中止"), may_end_program=True)
            self.assertEqual(app.wait(30), 0, f"Abort ended the program with {app.describe_status()}")

    def check_hidden_panel_cannot_be_pressed(self, window, app):
        """Before Run the panel is hidden, and its buttons say they cannot be used: Next pressed
        then would end the first pause at once, and Abort would end the program."""
        for name in ("次へ", "中止"):
            button = atspi.find(window, atspi.PUSH_BUTTON, name)
            states = atspi.state_names(button)
            self.assertFalse(states & {"enabled", "sensitive", "showing"}, f"hidden {name} is {sorted(states)}")
            with atspi._quiet():
                actions = button.queryAction()
                for i in range(actions.nActions):
                    try:
                        actions.doAction(i)
                    except atspi.GLib.Error as error:
                        raise x.TestFailure(f"the press of the hidden {name} went unanswered: {error.message}")
        # A press clicks a button a tenth of a second later: ten times that and the program is still
        # there, its Next flag unset (the first pause below must show 1 and wait).
        time.sleep(1.0)
        self.assertFalse(app.exited(), f"the hidden Abort ended the program ({app.describe_status()})")

    def check_pause(self, window, events, number, app):
        """At the pause of pattern `number` (one of the first, each a new tiling): the focus on Next,
        the notification telling it and which tiling it is; the tree's names."""
        told = f"パターン番号 {number}、新しい敷き詰め ({number} 番目)"

        def next_focused():
            events.take()
            button = atspi.find(window, atspi.PUSH_BUTTON, "次へ")
            if not (atspi.showing(button) and atspi.focused(button)):
                raise x.TestFailure(f"Next is {sorted(atspi.state_names(button))}")
            if button.description:
                raise x.TestFailure(f"Next has a description: {button.description!r}")
            shown = [c.name for c in atspi.find_all(window, "ROLE_NOTIFICATION") if atspi.showing(c)]
            if shown != [told]:
                raise x.TestFailure(f"the notifications showing are {shown}")
            states = atspi.state_names(button)
            if not {"enabled", "sensitive"} <= states:
                raise x.TestFailure(f"Next at the pause is {sorted(states)}")
            return button

        button = atspi.wait_until(f"Next focused at pattern {number}, a notification telling {told!r}", next_focused,
                                  PATTERN_TIMEOUT, app)

        # Roles by their numbers: their names change across versions of at-spi2-core, and a
        # line of text is a "text" to Qt 6.4 and may be an "entry" to later ones.
        roles = atspi.pyatspi
        boxes = [a for a in atspi.find_all(window, name="パターン番号") if a.getRole() in (roles.ROLE_TEXT, roles.ROLE_ENTRY)]
        self.assertEqual(len(boxes), 1, f"one number box named by its heading:\n{atspi.outline(window)}")
        box = boxes[0]
        self.assertEqual(atspi.text(box).strip(), number)
        labels = [r for r in box.getRelationSet() if r.getRelationType() == roles.RELATION_LABELLED_BY]
        self.assertEqual([r.getTarget(0).name for r in labels], ["パターン番号"], "the box is labelled by its heading")
        self.assertEqual(atspi.find(window, name="盤面").getRole(), roles.ROLE_IMAGE)
        panel = atspi.find(window, name="パターン")
        self.assertEqual(panel.getRole(), roles.ROLE_PANEL)
        self.assertIn("パターン番号 " + number, [c.name + " " + atspi.text(c).strip() for c in atspi.children(panel)
                                              if c.getRole() == box.getRole()], "the box is in the panel")

        notifications = [c for c in atspi.children(panel) if c.getRole() == roles.ROLE_NOTIFICATION]
        self.assertEqual([c.name for c in notifications], [told], f"one notification in the panel:\n"
                                                                  f"{atspi.outline(panel)}")
        self.assertTrue(atspi.showing(notifications[0]), "the notification shows")

        def told_of_the_change():
            seen = events.take()
            box_told = [e for e in seen if e[0].startswith("object:text-changed:insert") and e[2] == "パターン番号"
                        and str(e[4]).strip() == number]
            shown = [e for e in seen if e[0].startswith("object:state-changed:showing") and e[5] == atspi.pyatspi.ROLE_NOTIFICATION
                     and e[2] == told and e[3] == 1]
            focus_came = [e for e in seen if e[0].startswith("object:state-changed:focused") and e[2] == "次へ"
                          and e[3] == 1]
            if not (box_told and len(shown) == 1 and focus_came):
                raise x.TestFailure(f"the number box told {box_told}, the notification showed {shown}, the focus "
                                    f"{focus_came}; all events: {seen[-20:]}")
            return True

        atspi.wait_until(f"the change of pattern {number} told", told_of_the_change, 10, app)
        events.seen.clear()
        return button


if __name__ == "__main__":
    x.run_cases(__doc__, own_process=True)
