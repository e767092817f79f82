#!/usr/bin/env python3
"""The real program in a desktop session, driven as a screen reader's user drives it: Run, the
first pattern, Next, the second, Quit from the menu bar, each through AT-SPI.

    session_test.py --program build/bin/itanarabe [-k wayland_sounds]

Every case picked (all without -k) runs in a process of its own.

Each case starts its own session: a runtime folder, a display (a headless weston, or Xvfb), a
D-Bus session bus for AT-SPI and, where the case has one, PulseAudio with a null sink whose monitor
is recorded. Every pattern must be announced exactly once: under Wayland by the sound theme's bell
on the sound server, under X by the X server's bell (and no sound besides). Without a sound server
or without a sound theme the run is the same, silent. Every run must end with status 0 and leave
nothing on standard error. Run it with Debian's python3, which has pyatspi.
"""

import contextlib
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
import atspi  # noqa: E402
import desktopharness as d  # noqa: E402
import x11harness as x  # noqa: E402

# Generous for a sanitizer build on a loaded machine.
PATTERN_TIMEOUT = 90.0
SOUND_TIMEOUT = 20.0
EXIT_TIMEOUT = 20.0
# The program rings at most one bell in half a second, however fast the patterns come: a pattern
# that comes sooner after the last bell is silent. Next waits this long after a pattern's bell.
BELL_GAP = 0.6

ARGS = None


def shown(accessible):
    return accessible if atspi.showing(accessible) else None


def run_two_patterns_and_quit(bus, app, at_pattern, pressing=lambda: None):
    """Run, then at each of the first two patterns at_pattern(number) and Next (after the second,
    Quit from the menu bar); the program must then end with status 0. pressing() comes just
    before Run and Next are pressed."""
    window = bus.application(app)
    run = atspi.wait_until("Run shown", lambda: shown(atspi.find(window, atspi.PUSH_BUTTON, "実行")),
                           PATTERN_TIMEOUT, app)
    next_button = atspi.find(window, atspi.PUSH_BUTTON, "次へ")
    number = atspi.find(window, atspi.TEXT)
    pressing()
    atspi.press(run)
    for pattern in (1, 2):
        atspi.wait_until(f"pattern {pattern}: Next shown, the number box at {pattern}",
                         lambda: atspi.showing(next_button) and atspi.text(number).strip() == str(pattern),
                         PATTERN_TIMEOUT, app)
        at_pattern(pattern)
        if pattern == 1:
            time.sleep(BELL_GAP)
            pressing()
            atspi.press(next_button)
    atspi.press(atspi.find(window, atspi.MENU_ITEM, "終了"), may_end_program=True)
    status = app.wait(EXIT_TIMEOUT)
    if status != 0:
        raise x.TestFailure(f"Quit ended the program with {app.describe_status()}; stderr: {app.stderr()!r}")


class Session(unittest.TestCase):
    def setUp(self):
        self.folder_path = os.path.dirname(os.path.abspath(ARGS.program))

    def run_session(self, platform, sound_server=True, theme=True, x_bells_per_pattern=0,
                    sounds_per_pattern=0):
        """One whole run in a fresh session (see the module's text); the counts are checked at
        each pattern, before Next, and again once the program has ended."""
        with d.RuntimeFolder() as folder:
            display = x.XServer() if platform == "xcb" else d.Compositor(folder)
            with display as server, atspi.Session(display=getattr(server, "display", None)) as bus:
                sound = d.SoundServer(folder) if sound_server else contextlib.nullcontext()
                bells = d.XBells(server.display) if platform == "xcb" else contextlib.nullcontext()
                with sound as sound, bells as bells:
                    extra = dict(x.UNPACED)  # the search's pace is no concern here
                    if not theme:
                        # No sound theme anywhere the program would look for one.
                        extra["XDG_DATA_DIRS"] = folder.empty
                    if not sound_server:
                        # No server to connect to, and none to be started on the program's behalf.
                        config = os.path.join(folder.home, "client.conf")
                        with open(config, "w", encoding="ascii") as f:
                            f.write("autospawn = no\n")
                        extra["PULSE_CLIENTCONFIG"] = config
                    reference = self.reference_sound(sound) if sound is not None else None
                    # Where the recording stood as Run and each Next were pressed: each pattern's
                    # sound is its own, from after the press that led to it.
                    presses = []

                    def pressing():
                        if sound is not None:
                            presses.append(sound.seconds_recorded())

                    def at_pattern(pattern):
                        if bells is not None:
                            x.wait_for(f"{pattern * x_bells_per_pattern} X bell(s) at pattern {pattern}",
                                       lambda: bells.rung() >= pattern * x_bells_per_pattern,
                                       SOUND_TIMEOUT, interval=0.05, app=app)
                            self.assertEqual(bells.rung(), pattern * x_bells_per_pattern,
                                             f"X bells at pattern {pattern}")
                        if sound is not None and sounds_per_pattern:
                            sounds = sound.wait_for_sounds(1 + pattern * sounds_per_pattern, SOUND_TIMEOUT, app)
                            self.check_like_reference(sounds[-1], reference, pattern)
                            # The recording lags the server by its latency; a sound from before the
                            # press would start well before it.
                            self.assertGreater(sounds[-1][0], presses[pattern - 1] - 0.1,
                                               f"the sound at pattern {pattern} began before the press that led "
                                               f"to it ({presses}): {sounds}")

                    with x.App(d.Display(server, folder, extra), ARGS.program, self.folder_path) as app:
                        run_two_patterns_and_quit(bus, app, at_pattern, pressing)
                        self.assertEqual(app.own_stderr(), "", "the program wrote to standard error")
                    if bells is not None:
                        self.assertEqual(bells.rung(), 2 * x_bells_per_pattern, "X bells in the whole run")
                    if sound is not None:
                        # Whatever the program sent the server before it ended is recorded by now.
                        sound.wait_recorded(sound.seconds_recorded() + 2 * d.QUIET_GAP)
                        sounds = sound.sounds()
                        self.assertEqual(len(sounds) - 1, 2 * sounds_per_pattern,
                                         f"sounds of the program in the whole run (the first is the "
                                         f"reference): {sounds}")

    def reference_sound(self, sound):
        """The theme's bell played once by paplay: what one sound of the program must look like."""
        sound.play_file(d.THEME_BELL)
        return sound.wait_for_sounds(1, SOUND_TIMEOUT)[0]

    def check_like_reference(self, heard, reference, pattern):
        # One bell, not two on top of each other: as long as the theme's own, and with its energy
        # (two overlapping bells have well more).
        _, length, energy = heard
        _, reference_length, reference_energy = reference
        self.assertLess(abs(length - reference_length), 0.05,
                        f"the sound at pattern {pattern} lasts {length:.3f} s, the theme's bell {reference_length:.3f} s")
        self.assertTrue(0.8 < energy / reference_energy < 1.25,
                        f"the sound at pattern {pattern} has {energy / reference_energy:.2f} times the energy "
                        f"of the theme's bell")

    def test_wayland_sounds_the_theme_bell_once_per_pattern(self):
        self.run_session("wayland", sounds_per_pattern=1)

    def test_x11_rings_the_x_bell_once_per_pattern_and_plays_no_sound(self):
        self.run_session("xcb", x_bells_per_pattern=1)

    def test_wayland_without_a_sound_server_runs_silently(self):
        self.run_session("wayland", sound_server=False)

    def test_wayland_without_a_sound_theme_runs_silently(self):
        self.run_session("wayland", theme=False)


if __name__ == "__main__":
    x.run_cases(__doc__, own_process=True)
