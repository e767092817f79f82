#!/usr/bin/env python3
"""Tests of an installed copy: `cmake --install` into a temporary prefix, the files it writes
for that prefix (command, desktop entry, manual page), and the installed program started the
way the entry says and as the command, under a private Xvfb.

    install_test.py --cmake cmake --build-dir build --source-dir . [--config Release]

The helpers that read what was installed are shared with package_test.py.
"""

import configparser
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11harness as x  # noqa: E402

ARGS = None
INSTALL_TIMEOUT = 120.0
BOX_TIMEOUT = 15.0
EXIT_TIMEOUT = 10.0
ICON_SIZES = (32, 64, 128, 256)
# The checkout these tests are in: the installed icons are compared with the window's own.
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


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


def rgba(path):
    """The picture's pixels as (width, height, bytes of red, green, blue, alpha)."""
    x.require_tools("convert")
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, timeout=30,
                          check=True).stdout.split()
    pixels = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True, timeout=30,
                            check=True).stdout
    return int(size[0]), int(size[1]), pixels


def check_icons(test, hicolor):
    """The SVG is in scalable/apps; each PNG size is there, and is the window's own 32 x 32 icon with
    every pixel made a square, nothing smoothed."""
    with open(os.path.join(hicolor, "scalable", "apps", "itanarabe.svg"), encoding="utf-8") as f:
        test.assertRegex(f.read(), r"<svg[ >]", "scalable/apps/itanarabe.svg is no SVG")
    width, height, window_icon = rgba(os.path.join(SOURCE_DIR, "app", "qt", "itanarabe.xpm"))
    test.assertEqual((width, height), (32, 32))
    for size in ICON_SIZES:
        width, height, icon = rgba(os.path.join(hicolor, f"{size}x{size}", "apps", "itanarabe.png"))
        test.assertEqual((width, height), (size, size), f"the {size} x {size} icon's size")
        factor = size // 32
        wrong = [(px, py) for py in range(size) for px in range(size)
                 if icon[4 * (py * size + px):4 * (py * size + px) + 4]
                 != window_icon[4 * ((py // factor) * 32 + px // factor):4 * ((py // factor) * 32 + px // factor) + 4]]
        test.assertEqual(wrong[:5], [], f"the {size} x {size} icon is not the window's icon scaled pixel for pixel")


def check_entry(test, entry, command, data_folder):
    test.assertEqual(entry.get("Type"), "Application")
    test.assertEqual(entry.get("Name"), "板並べ")
    test.assertRegex(entry.get("GenericName", ""), r"^[A-Za-z][ -~]*$", "no English GenericName")
    test.assertEqual(entry.get("Icon"), "itanarabe")
    test.assertEqual([c for c in entry.get("Categories", "").split(";") if c], ["Game", "LogicGame"])
    test.assertEqual(split_exec(entry.get("Exec", "")), [command])
    test.assertEqual(unescape_string(entry.get("Path", "")), data_folder)


def appstream_version():
    done = subprocess.run(["appstreamcli", "--version"], capture_output=True, text=True, timeout=30)
    found = re.search(r"(\d+)\.(\d+)", done.stdout)
    return (int(found.group(1)), int(found.group(2))) if found else (0, 0)


def expected_appstream_notes(metainfo_file):
    """What appstreamcli may say of the metainfo, as (tag, detail) pairs; everything else fails.

    While the homepage is the placeholder of the build (a host under .example, a domain reserved
    never to be anyone's) the id made from it has a top-level domain the validator does not know:
    that one note says the placeholder is still set. AppStream before 1.0 (Debian 12's) does not
    know the 1.0 <developer> element yet and says so."""
    with open(metainfo_file, encoding="utf-8") as f:
        text = f.read()
    component_id = re.search(r"<id>([^<]*)</id>", text).group(1)
    homepage = re.search(r'<url type="homepage">https?://([^/<]*)', text)
    notes = set()
    if homepage and homepage.group(1).endswith(".example"):
        notes.add(("cid-maybe-not-rdns", component_id))
    if appstream_version() < (1, 0):
        notes.add(("unknown-tag", "developer"))
    return notes


def check_validators(test, entry_file, metainfo_file):
    for tool in ("desktop-file-validate", "appstreamcli"):
        test.assertIsNotNone(shutil.which(tool), f"{tool} is not installed")
    done = subprocess.run(["desktop-file-validate", entry_file], capture_output=True, text=True, timeout=60)
    test.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""), "desktop-file-validate complains")

    # Every note counts, down to the pedantic ones: "E: id:line: tag detail", one a line.
    done = subprocess.run(["appstreamcli", "validate", "--no-net", "--no-color", "--pedantic", metainfo_file],
                          capture_output=True, text=True, timeout=60)
    notes = set()
    for line in done.stdout.splitlines():
        found = re.match(r"^[EWIP]: \S+ (\S+) ?(.*)$", line)
        if found:
            notes.add((found.group(1), found.group(2).strip()))
    test.assertEqual(done.returncode, 0, f"appstreamcli complains: {done.stdout}{done.stderr}")
    test.assertEqual(notes, expected_appstream_notes(metainfo_file), f"appstreamcli says: {done.stdout}")


def quit_from_the_menu(server, app):
    """The window shows; Quit, the last of the menu bar's four items (after the size, speed and picture menus), ends the program with status 0."""
    window = server.find_window("Form1", app=app)
    found = {}

    def bar_painted():
        found["shot"] = server.screenshot(window)
        found["items"] = x.menu_bar_items(found["shot"])
        return len(found["items"]) == 4

    x.wait_for("menu bar with four items", bar_painted, 10, app=app)
    server.click_on(found["shot"], found["items"][3])
    status = app.wait(EXIT_TIMEOUT)
    if status != 0:
        raise x.TestFailure(f"Quit ended the program with {app.describe_status()}; stderr: {app.stderr()!r}")


def expect_failure_box(server, app, fragment):
    """The program shows its failure box, names the failure with fragment on stderr, and ends
    with status 1 once the box is dismissed."""
    box = server.find_window("itanarabe", timeout=BOX_TIMEOUT, app=app)
    line = x.wait_for("failure on stderr",
                      lambda: next((l for l in app.stderr().splitlines() if l.startswith("itanarabe:")), None), 5,
                      app=app)
    if fragment not in line:
        raise x.TestFailure(f"the failure {line!r} does not name {fragment!r}")
    server.focus(box)
    server.key("Return")
    status = app.wait(EXIT_TIMEOUT)
    if status != 1:
        raise x.TestFailure(f"the failure ended the program with {app.describe_status()}; stderr: {app.stderr()!r}")


def short_data_file(source, folder):
    """A copy of the shipped file without its last value, which the program rejects naming 692."""
    values = x.read_values(source)
    with open(os.path.join(folder, "ita_data2.txt"), "w", encoding="ascii") as f:
        f.write(",".join(values[:692]) + "\n")


class InstalledCopy(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="itanarabe-install-")
        self.addCleanup(work.cleanup)
        self.work = work.name

    def test_files_land_under_the_prefix_with_an_entry_for_it(self):
        # A blank and a quote in the prefix: Exec and the command must quote the paths, Path
        # must not.
        prefix = os.path.join(self.work, "inst 'prefix")
        install(prefix)
        command = os.path.join(prefix, "bin", "itanarabe")
        program = os.path.join(prefix, "libexec", "itanarabe", "itanarabe")
        data = os.path.join(prefix, "share", "itanarabe", "ita_data2.txt")
        self.assertTrue(os.access(program, os.X_OK), "no executable libexec/itanarabe/itanarabe")
        with open(program, "rb") as f:
            self.assertEqual(f.read(4), b"\x7fELF", "libexec/itanarabe/itanarabe is not the program")
        self.assertTrue(os.access(command, os.X_OK), "no executable bin/itanarabe")
        done = subprocess.run(["sh", "-n", command], capture_output=True, text=True, timeout=10)
        self.assertEqual(done.returncode, 0, f"the command is no shell script: {done.stderr}")
        self.assertTrue(filecmp.cmp(data, os.path.join(ARGS.source_dir, "data", "ita_data2.txt"), shallow=False),
                        "share/itanarabe/ita_data2.txt differs from the shipped file")

        check_icons(self, os.path.join(prefix, "share", "icons", "hicolor"))

        entry_file = os.path.join(prefix, "share", "applications", "itanarabe.desktop")
        check_entry(self, read_entry(entry_file), command, os.path.dirname(data))
        metainfo = [f for f in os.listdir(os.path.join(prefix, "share", "metainfo")) if f.endswith(".metainfo.xml")]
        self.assertEqual(len(metainfo), 1, f"share/metainfo holds {metainfo}")
        check_validators(self, entry_file, os.path.join(prefix, "share", "metainfo", metainfo[0]))

        with open(os.path.join(prefix, "share", "man", "man6", "itanarabe.6"), encoding="utf-8") as f:
            page = f.read()
        # roff writes a path's hyphens as \- and may keep a dot from a request with \&.
        as_text = page.replace("\\-", "-").replace("\\&", "").replace("\\e", "\\")
        self.assertIn(os.path.dirname(data) + "/ita_data2.txt", as_text, "the manual page names another data folder")
        for part in (".SH OPTIONS", ".B --help", ".B --version", '.SH "EXIT STATUS"', ".B 2\n"):
            self.assertIn(part, as_text, "the manual page does not describe the command line")

    def test_files_name_the_final_prefix_when_staged_with_destdir(self):
        stage = os.path.join(self.work, "stage")
        install("/opt/itanarabe", destdir=stage)
        root = os.path.join(stage, "opt", "itanarabe")
        entry = read_entry(os.path.join(root, "share", "applications", "itanarabe.desktop"))
        self.assertEqual(split_exec(entry.get("Exec", "")), ["/opt/itanarabe/bin/itanarabe"])
        self.assertEqual(entry.get("Path"), "/opt/itanarabe/share/itanarabe")
        self.assertTrue(os.path.isfile(os.path.join(root, "share", "itanarabe", "ita_data2.txt")))
        with open(os.path.join(root, "bin", "itanarabe"), encoding="utf-8") as f:
            launcher = f.read()
        self.assertIn("cd '/opt/itanarabe/share/itanarabe'", launcher)
        self.assertIn("exec '/opt/itanarabe/libexec/itanarabe/itanarabe' \"$@\"", launcher)

    def test_installed_program_starts_from_its_entry_and_quits(self):
        x.require_tools("Xvfb", "xdotool", "import")
        prefix = os.path.join(self.work, "prefix")
        install(prefix)
        entry = read_entry(os.path.join(prefix, "share", "applications", "itanarabe.desktop"))
        command = split_exec(entry["Exec"])
        with x.XServer() as server, x.App(server, command[0], unescape_string(entry["Path"]), command[1:]) as app:
            quit_from_the_menu(server, app)

    def test_command_started_in_an_empty_folder_opens_the_window(self):
        x.require_tools("Xvfb", "xdotool", "import")
        # The quote must survive the launcher's own quoting of the paths it was written with.
        prefix = os.path.join(self.work, "inst 'prefix")
        install(prefix)
        empty = os.path.join(self.work, "empty")
        os.mkdir(empty)
        with x.XServer() as server, x.App(server, os.path.join(prefix, "bin", "itanarabe"), empty) as app:
            quit_from_the_menu(server, app)

    def test_command_passes_its_arguments_on(self):
        # From an empty folder the command starts the program in the data folder, which --help
        # names as the one it reads from; a wrong argument reaches the program too.
        prefix = os.path.join(self.work, "prefix")
        install(prefix)
        empty = os.path.join(self.work, "empty")
        os.mkdir(empty)
        command = os.path.join(prefix, "bin", "itanarabe")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        run = lambda *args: subprocess.run([command, *args], cwd=empty, env=env, stdin=subprocess.DEVNULL,
                                           capture_output=True, text=True, timeout=EXIT_TIMEOUT)
        done = run("--help")
        self.assertEqual((done.returncode, done.stderr), (0, ""), done.stdout)
        data_folder = os.path.realpath(os.path.join(prefix, "share", "itanarabe"))
        self.assertIn(f'今のフォルダ: "{data_folder}"\n', done.stdout)
        done = run("-platform", "offscreen")
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn('"-platform"', done.stderr)

    def test_command_keeps_the_data_file_of_its_folder(self):
        x.require_tools("Xvfb", "xdotool", "import")
        prefix = os.path.join(self.work, "prefix")
        install(prefix)
        own = os.path.join(self.work, "own")
        os.mkdir(own)
        short_data_file(os.path.join(ARGS.source_dir, "data", "ita_data2.txt"), own)
        with x.XServer() as server, x.App(server, os.path.join(prefix, "bin", "itanarabe"), own) as app:
            expect_failure_box(server, app, "692")


def options(parser):
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--config", default="")


if __name__ == "__main__":
    x.run_cases(__doc__, options, program=False)
