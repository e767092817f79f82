#!/usr/bin/env python3
"""The sound theme's bell under Wayland when the theme's bell cannot be played, and when it lasts
longer than the time between patterns, in a whole desktop session driven through AT-SPI.

    bell_theme_test.py --program build/bin/itanarabe [-k broken|long]

broken: the theme's bell is a corrupt file, a truncated one, a link to /dev/zero, a folder or a
sparse file of gigabytes. The program runs through 100 patterns, pressing Next at each, and the
number of its open descriptors must be the same at the 100th pattern as at the 10th: a failed play
must not keep a file open each time. It stays silent, writes nothing on stderr and ends with
status 0.

long: the theme's bell lasts 20 s, and patterns come far faster: the first pattern's bell plays,
and at no pattern may the sound server play more than one stream of the program at once (a new
bell replaces the one sounding).

Each case starts its own session (see desktopharness); run it with Debian's python3, which has
pyatspi.
"""

import math
import os
import struct
import subprocess
import sys
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
import atspi  # noqa: E402
import desktopharness as d  # noqa: E402
import x11harness as x  # noqa: E402

PATTERN_TIMEOUT = 90.0  # generous for a sanitizer build on a loaded machine
EXIT_TIMEOUT = 20.0
SOUND_TIMEOUT = 20.0
PATTERNS = 100
FIRST_COUNTED = 10  # by then the first bell has long been tried

ARGS = None


def make_theme(root, fill_bell):
    """A freedesktop sound theme under root/sounds whose stereo/bell.oga fill_bell(path) makes;
    returns the folder to give as XDG_DATA_DIRS."""
    theme = os.path.join(root, "sounds", "freedesktop")
    os.makedirs(os.path.join(theme, "stereo"))
    with open(os.path.join(theme, "index.theme"), "w", encoding="ascii") as f:
        f.write("[Sound Theme]\nName=Default\nDirectories=stereo\n\n[stereo]\nOutputProfile=stereo\n")
    fill_bell(os.path.join(theme, "stereo", "bell.oga"))
    return root


def corrupt(path):
    with open(path, "wb") as f:
        f.write(b"OggS" + bytes((i * 37 + 11) % 256 for i in range(8000)))


def truncated(path):
    with open(d.THEME_BELL, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[:len(data) // 3])


def link_to_dev_zero(path):
    os.symlink("/dev/zero", path)


def folder(path):
    os.mkdir(path)


def sparse_gigabytes(path):
    with open(path, "wb") as f:
        f.truncate(4 << 30)


BROKEN = [("corrupt", corrupt), ("truncated", truncated), ("link_to_dev_zero", link_to_dev_zero),
          ("folder", folder), ("sparse_gigabytes", sparse_gigabytes)]


def long_bell(path):
    """20 s of a quiet tone, as WAV: libcanberra looks for a sound of the theme as .oga, .ogg or
    .wav, and reads it by its contents."""
    wav = path[:-len(".oga")] + ".wav"
    with wave.open(wav, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"".join(struct.pack("<h", int(3000 * math.sin(2 * math.pi * 440 * i / 8000)))
                               for i in range(8000 * 20)))


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def program_streams(sound):
    """The streams the sound server plays now (its sink inputs): the program's alone here."""
    done = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=sound._env(), capture_output=True,
                          text=True, timeout=30)
    if done.returncode != 0:
        raise x.TestFailure(f"pactl failed: {done.stderr}")
    return len([line for line in done.stdout.splitlines() if line.strip()])


class BellTheme(unittest.TestCase):
    def run_patterns(self, fill_bell, patterns, at_pattern):
        """A Wayland session with a sound server and a theme whose bell fill_bell makes: Run, then
        at each pattern at_pattern(number, app, sound) and Next, for `patterns` patterns; Quit."""
        with d.RuntimeFolder() as session, d.Compositor(session) as server, atspi.Session() as bus, \
                d.SoundServer(session) as sound:
            data = make_theme(os.path.join(session.root, "data"), fill_bell)
            extra = dict(x.UNPACED, XDG_DATA_DIRS=data)
            with x.App(d.Display(server, session, extra), ARGS.program,
                       os.path.dirname(os.path.abspath(ARGS.program))) as app:
                window = bus.application(app)
                run = atspi.find(window, atspi.PUSH_BUTTON, "実行")
                atspi.wait_until("Run shown", lambda: atspi.showing(run), PATTERN_TIMEOUT, app)
                next_button = atspi.find(window, atspi.PUSH_BUTTON, "次へ")
                number = atspi.find(window, atspi.TEXT)
                atspi.press(run)
                for pattern in range(1, patterns + 1):
                    atspi.wait_until(f"pattern {pattern}: Next shown, the number box at {pattern}",
                                     lambda: atspi.showing(next_button) and atspi.text(number).strip() == str(pattern),
                                     PATTERN_TIMEOUT, app)
                    at_pattern(pattern, app, sound)
                    atspi.press(next_button)
                atspi.wait_until(f"pattern {patterns + 1}", lambda: atspi.showing(next_button) and
                                 atspi.text(number).strip() == str(patterns + 1), PATTERN_TIMEOUT, app)
                atspi.press(atspi.find(window, atspi.MENU_ITEM, "終了"), may_end_program=True)
                status = app.wait(EXIT_TIMEOUT)
                self.assertEqual(status, 0, f"Quit ended the program with {app.describe_status()}")
                self.assertEqual(app.own_stderr(), "", "the program wrote to standard error")

    def check_broken(self, fill_bell):
        counts = {}

        def at_pattern(pattern, app, sound):
            if pattern in (FIRST_COUNTED, PATTERNS):
                counts[pattern] = descriptors(app.proc.pid)

        self.run_patterns(fill_bell, PATTERNS, at_pattern)
        self.assertEqual(counts[PATTERNS], counts[FIRST_COUNTED],
                         f"open descriptors at pattern {FIRST_COUNTED} and at pattern {PATTERNS}: {counts}")

    def test_long_bell_never_plays_twice_at_once(self):
        seen = []

        def at_pattern(pattern, app, sound):
            if pattern == 1:
                # The first pattern's own bell, on a connection the program has only just made:
                # it sounds, and lasts far beyond the pattern.
                x.wait_for("the first pattern's bell on the server", lambda: program_streams(sound) >= 1,
                           SOUND_TIMEOUT, interval=0.05, app=app)
            seen.append(program_streams(sound))

        self.run_patterns(long_bell, 30, at_pattern)
        self.assertEqual(seen[0], 1, f"the program's streams on the server at each pattern: {seen}")
        self.assertLessEqual(max(seen), 1, f"the program's streams on the server at each pattern: {seen}")


def _add_broken_cases():
    for name, fill in BROKEN:
        def test(self, fill=fill):
            self.check_broken(fill)
        test.__doc__ = f"broken: the theme's bell is {name.replace('_', ' ')}"
        setattr(BellTheme, f"test_broken_{name}", test)


_add_broken_cases()


if __name__ == "__main__":
    x.run_cases(__doc__, own_process=True)
