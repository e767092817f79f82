#!/usr/bin/env python3
"""Tests of an installed copy: `cmake --install` into a temporary prefix, the desktop entry it
writes, and the installed program started the way that entry says, under a private Xvfb.

    install_test.py --cmake cmake --build-dir build --source-dir . [--config Release]
"""

import argparse
import configparser
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11harness as x  # noqa: E402

ARGS = None
INSTALL_TIMEOUT = 120.0


def install(prefix, destdir=None):
    command = [ARGS.cmake, "--install", ARGS.build_dir, "--prefix", prefix]
    if ARGS.config:
        command += ["--config", ARGS.config]
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir is not None:
        env["DESTDIR"] = destdir
    done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=INSTALL_TIMEOUT)
    if done.returncode != 0:
        raise x.TestFailure(f"{' '.join(command)} failed: {done.stdout}{done.stderr}")


def read_entry(path):
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",), comment_prefixes=("#",),
                                       strict=True)
    parser.optionxform = str  # keys are case-sensitive
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return parser["Desktop Entry"]


def unescape_string(value):
    """The escapes every string value of a desktop entry may hold."""
    out, i = [], 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value):
            out.append({"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(value[i + 1], "\\" + value[i + 1]))
            i += 2
        else:
            out.append(value[i])
            i += 1
    return "".join(out)


def split_exec(value):
    """Exec's arguments as a launcher splits them: quoting, its backslashes, and %%."""
    text = unescape_string(value)
    args, current, quoted, i, started = [], [], False, 0, False
    while i < len(text):
        c = text[i]
        if quoted:
            if c == "\\" and i + 1 < len(text) and text[i + 1] in '"`$\\':
                current.append(text[i + 1])
                i += 1
            elif c == '"':
                quoted = False
            else:
                current.append(c)
        elif c == '"':
            quoted = started = True
        elif c == " ":
            if started:
                args.append("".join(current))
                current, started = [], False
        else:
            current.append(c)
            started = True
        i += 1
    if quoted:
        raise x.TestFailure(f"unbalanced quotes in Exec={value}")
    if started:
        args.append("".join(current))
    return [a.replace("%%", "%") for a in args]


class InstalledCopy(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="itanarabe-install-")
        self.addCleanup(work.cleanup)
        self.work = work.name

    def test_files_land_under_the_prefix_with_an_entry_for_it(self):
        # A blank in the prefix: Exec must quote the path, Path must not.
        prefix = os.path.join(self.work, "inst prefix")
        install(prefix)
        program = os.path.join(prefix, "bin", "itanarabe")
        data = os.path.join(prefix, "share", "itanarabe", "ita_data2.txt")
        self.assertTrue(os.access(program, os.X_OK), "no executable bin/itanarabe")
        self.assertTrue(filecmp.cmp(data, os.path.join(ARGS.source_dir, "data", "ita_data2.txt"), shallow=False),
                        "share/itanarabe/ita_data2.txt differs from the shipped file")
        icon_source = os.path.join(ARGS.source_dir, "app", "qt", "itanarabe.xpm")
        if os.path.exists(icon_source):
            icon = os.path.join(prefix, "share", "icons", "hicolor", "32x32", "apps", "itanarabe.xpm")
            self.assertTrue(filecmp.cmp(icon, icon_source, shallow=False), "the icon is not installed")

        entry_file = os.path.join(prefix, "share", "applications", "itanarabe.desktop")
        entry = read_entry(entry_file)
        self.assertEqual(entry.get("Type"), "Application")
        self.assertEqual(entry.get("Name"), "板並べ")
        self.assertEqual(entry.get("Icon"), "itanarabe")
        self.assertEqual([c for c in entry.get("Categories", "").split(";") if c], ["Game", "BoardGame"])
        self.assertEqual(split_exec(entry.get("Exec", "")), [program])
        self.assertEqual(unescape_string(entry.get("Path", "")), os.path.dirname(data))

        validator = shutil.which("desktop-file-validate")
        self.assertIsNotNone(validator, "desktop-file-validate is not installed (desktop-file-utils)")
        done = subprocess.run([validator, entry_file], capture_output=True, text=True, timeout=30)
        self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""), "desktop-file-validate complains")

    def test_entry_names_the_final_prefix_when_staged_with_destdir(self):
        stage = os.path.join(self.work, "stage")
        install("/opt/itanarabe", destdir=stage)
        entry = read_entry(os.path.join(stage, "opt", "itanarabe", "share", "applications", "itanarabe.desktop"))
        self.assertEqual(split_exec(entry.get("Exec", "")), ["/opt/itanarabe/bin/itanarabe"])
        self.assertEqual(entry.get("Path"), "/opt/itanarabe/share/itanarabe")
        self.assertTrue(os.path.isfile(os.path.join(stage, "opt", "itanarabe", "share", "itanarabe", "ita_data2.txt")))

    def test_installed_program_starts_from_its_entry_and_quits(self):
        x.require_tools("Xvfb", "xdotool", "import")
        prefix = os.path.join(self.work, "prefix")
        install(prefix)
        entry = read_entry(os.path.join(prefix, "share", "applications", "itanarabe.desktop"))
        command = split_exec(entry["Exec"])
        folder = unescape_string(entry["Path"])
        with x.XServer() as server, x.App(server, command[0], folder, command[1:]) as app:
            window = server.find_window("Form1", app=app)
            # Quit, the second item of the menu bar, is a command on the bar itself.
            found = {}

            def bar_painted():
                found["shot"] = server.screenshot(window)
                found["items"] = x.menu_bar_items(found["shot"])
                return len(found["items"]) == 2

            x.wait_for("menu bar with two items", bar_painted, 10, app=app)
            server.click_on(found["shot"], found["items"][1])
            status = app.wait(10.0)
            self.assertEqual(status, 0, f"Quit ended the installed program with {app.describe_status()}; "
                                        f"stderr: {app.stderr()!r}")


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--config", default="")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
