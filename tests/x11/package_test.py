#!/usr/bin/env python3
"""Tests of the Debian package on this machine: installed with apt, its files where Debian puts a
game's, the program opened from its menu entry and as the command from an empty folder under a
private Xvfb, run from the entry to its first pattern, a broken data file refused, and nothing
left once it is purged.

    package_test.py --deb build-deb/itanarabe_1.0_amd64.deb
    package_test.py --installed      the package as it is installed already (debian/tests)

Installing and removing need root: run as root (as CI does) or with sudo at hand. A copy of
itanarabe that was installed before the test is replaced by this one and left installed.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import install_test as installed  # noqa: E402
import x11harness as x  # noqa: E402

ARGS = None
APT_TIMEOUT = 300.0
COMMAND = "/usr/games/itanarabe"
PROGRAM = "/usr/libexec/itanarabe/itanarabe"
DATA_FOLDER = "/usr/share/games/itanarabe"
ENTRY = "/usr/share/applications/itanarabe.desktop"
# Folders a desktop session's PATH holds; root's PATH on Debian lacks /usr/games.
DESKTOP_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"
# As the X11 tests': generous for a loaded machine; unpaced by nothing, the first pattern comes
# after about six seconds at the display's pace.
PATTERN_TIMEOUT = 90.0

STATE = {"installed_before": False, "files": []}


def as_root(*command):
    prefix = [] if os.geteuid() == 0 else ["sudo"]
    done = subprocess.run([*prefix, "env", "DEBIAN_FRONTEND=noninteractive", *command], capture_output=True,
                          text=True, timeout=APT_TIMEOUT)
    if done.returncode != 0:
        raise x.TestFailure(f"{' '.join(command)} failed ({done.returncode}): {done.stdout[-2000:]}{done.stderr}")
    return done.stdout


def installed_version():
    done = subprocess.run(["dpkg-query", "-W", "-f", "${Status} ${Version}", "itanarabe"], capture_output=True,
                          text=True, timeout=30)
    fields = done.stdout.split()
    return fields[3] if done.returncode == 0 and fields[:3] == ["install", "ok", "installed"] else None


def setUpModule():
    if ARGS.installed:
        if installed_version() is None:
            raise x.TestFailure("itanarabe is not installed")
        STATE["installed_before"] = True
        STATE["files"] = subprocess.run(["dpkg-query", "-L", "itanarabe"], capture_output=True, text=True,
                                        timeout=30, check=True).stdout.split("\n")
        return
    deb = os.path.abspath(ARGS.deb)
    if not os.path.isfile(deb):
        raise x.TestFailure(f"no package {deb}: ./build.sh package builds it")
    STATE["installed_before"] = installed_version() is not None
    # The ./ form makes apt take a file rather than a name, and fetch what it depends on.
    as_root("apt-get", "install", "-y", "-q", "--no-install-recommends", deb)
    STATE["files"] = subprocess.run(["dpkg-query", "-L", "itanarabe"], capture_output=True, text=True,
                                    timeout=30, check=True).stdout.split("\n")


def tearDownModule():
    if ARGS.installed:
        return
    if STATE["installed_before"]:
        print("itanarabe was installed before the test; the new build is left installed", file=sys.stderr)
        return
    as_root("apt-get", "purge", "-y", "-q", "itanarabe")
    if installed_version() is not None:
        raise x.TestFailure("itanarabe is still installed after apt-get purge")
    left = [f for f in STATE["files"] if f.startswith("/usr/") and os.path.isfile(f)]
    if left:
        raise x.TestFailure(f"files left after apt-get purge: {left[:10]}")


class InstalledPackage(unittest.TestCase):
    def test_files_are_where_a_game_of_debian_keeps_them(self):
        files = set(STATE["files"])
        for path in (COMMAND, PROGRAM, DATA_FOLDER + "/ita_data2.txt", ENTRY, "/usr/share/man/man6/itanarabe.6.gz",
                     "/usr/share/doc/itanarabe/copyright"):
            self.assertIn(path, files, f"the package has no {path}")
        with open(PROGRAM, "rb") as f:
            self.assertEqual(f.read(4), b"\x7fELF", f"{PROGRAM} is not the program")
        with open(COMMAND, encoding="utf-8") as f:
            self.assertEqual(f.readline(), "#!/bin/sh\n", f"{COMMAND} is not the launcher")
        installed.check_entry(self, installed.read_entry(ENTRY), COMMAND, DATA_FOLDER)
        metainfo = [f for f in files if f.startswith("/usr/share/metainfo/") and f.endswith(".metainfo.xml")]
        self.assertEqual(len(metainfo), 1, f"metainfo files: {metainfo}")
        installed.check_validators(self, ENTRY, metainfo[0])
        installed.check_icons(self, "/usr/share/icons/hicolor")

    def test_depends_on_its_libraries_and_a_japanese_font(self):
        fields = subprocess.run(["dpkg-query", "-W", "-f", "${Section}\n${Depends}", "itanarabe"],
                                capture_output=True, text=True, timeout=30, check=True).stdout.split("\n")
        self.assertEqual(fields[0], "games")
        depends = {d.strip().split(" ")[0] for d in fields[1].split(",")}
        for name in ("libqt6widgets6", "libqt6svg6", "libc6", "fonts-ipafont-gothic"):
            self.assertIn(name, depends, f"Depends: {fields[1]}")

    def test_menu_entry_opens_the_window_and_quit_ends_with_0(self):
        x.require_tools("Xvfb", "xdotool", "import")
        entry = installed.read_entry(ENTRY)
        command = installed.split_exec(entry["Exec"])
        with x.XServer() as server, \
                x.App(server, command[0], installed.unescape_string(entry["Path"]), command[1:]) as app:
            installed.quit_from_the_menu(server, app)

    def test_command_on_the_path_opens_the_window_from_an_empty_folder(self):
        x.require_tools("Xvfb", "xdotool", "import")
        self.assertEqual(shutil.which("itanarabe", path=DESKTOP_PATH), COMMAND)
        # The program's environment is this process's: the bare name is looked up in its PATH.
        with mock.patch.dict(os.environ, {"PATH": DESKTOP_PATH}), \
                tempfile.TemporaryDirectory(prefix="itanarabe-empty-") as empty, x.XServer() as server, \
                x.App(server, "itanarabe", empty) as app:
            installed.quit_from_the_menu(server, app)

    def test_menu_entry_runs_to_the_first_pattern_and_quit_ends_with_0_saying_nothing(self):
        x.require_tools("Xvfb", "xdotool", "import")
        entry = installed.read_entry(ENTRY)
        command = installed.split_exec(entry["Exec"])
        folder = installed.unescape_string(entry["Path"])
        # A desktop session gives its programs a runtime folder; without one Qt warns on stderr.
        with tempfile.TemporaryDirectory(prefix="itanarabe-runtime-") as runtime, x.XServer() as server:
            os.chmod(runtime, 0o700)
            with x.App(server, command[0], folder, command[1:], env=server.env({"XDG_RUNTIME_DIR": runtime})) as app:
                window, image, panel = x.run_to_first_pattern(server, app, PATTERN_TIMEOUT)
                x.check_first_pattern(image)
                x.check_pattern_number_box(image, panel)
                installed.quit_from_the_menu(server, app)
                self.assertEqual(app.stderr(), "", "the program wrote to stderr")

    def test_command_refuses_a_broken_data_file_in_its_folder_with_status_1(self):
        x.require_tools("Xvfb", "xdotool", "import")
        with tempfile.TemporaryDirectory(prefix="itanarabe-broken-") as own, x.XServer() as server:
            installed.short_data_file(os.path.join(DATA_FOLDER, "ita_data2.txt"), own)
            with x.App(server, COMMAND, own) as app:
                installed.expect_failure_box(server, app, "692")


def options(parser):
    which = parser.add_mutually_exclusive_group(required=True)
    which.add_argument("--deb", help="the itanarabe_<version>_<arch>.deb to install")
    which.add_argument("--installed", action="store_true", help="test the package installed already")


if __name__ == "__main__":
    x.run_cases(__doc__, options, program=False)
