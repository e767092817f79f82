#!/usr/bin/env python3
"""X11 test of the menu 「画像」 with real keys, Qt's own file dialog and the X clipboard.

    picture_menu_test.py --program build/bin/itanarabe

At the first pattern (the search unpaced): Ctrl+S opens the file dialog offering
itanarabe-0001.png; a name typed there and Return write a PNG that equals, pixel for pixel, the
board as the screen shows it (the frame and its cells). Ctrl+C puts the same picture on the
clipboard, which another client (xclip) reads as image/png. Ctrl+L opens the window
「敷き詰め一覧」 beside the main one (on a screen with room for both), showing the first tiling. The pause goes on throughout:
Abort ends the program with status 0.
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11harness as x  # noqa: E402

PATTERN_TIMEOUT = 90.0
WINDOW_TIMEOUT = 20.0

ARGS = None


def png_image(server, path):
    """A PNG file's pixels, through ImageMagick."""
    return x.Image.from_ppm(server.run(["convert", path, "-depth", "8", "ppm:-"]))


def crop(image, box):
    left, top, right, bottom = box
    width = right - left + 1
    rows = [image.pixels[3 * (y * image.width + left):3 * (y * image.width + left + width)] for y in range(top, bottom + 1)]
    return x.Image(width, bottom - top + 1, b"".join(rows))


def differences(a, b):
    if (a.width, a.height) != (b.width, b.height):
        return f"{a.width} x {a.height} against {b.width} x {b.height}"
    wrong = sum(1 for i in range(0, len(a.pixels), 3) if a.pixels[i:i + 3] != b.pixels[i:i + 3])
    return f"{wrong} pixels differ" if wrong else None


class PictureMenu(unittest.TestCase):
    def setUp(self):
        x.require_tools("Xvfb", "xdotool", "import", "convert", "xclip")

    def test_save_copy_and_the_list_at_a_pause(self):
        folder = os.path.dirname(os.path.abspath(ARGS.program))
        with tempfile.TemporaryDirectory() as out, x.XServer(width=1600, height=900) as server, \
                x.App(server, ARGS.program, folder, env=server.env(x.UNPACED)) as app:
            window, image, panel = x.run_to_first_pattern(server, app, PATTERN_TIMEOUT)
            board = crop(image, x.find_board_frame(image))

            server.focus(window)
            server.key("ctrl+s")
            dialog = server.find_window("画像を保存", WINDOW_TIMEOUT, app=app)
            server.focus(dialog)
            # The name offered is selected in the dialog's name box: typing replaces it.
            path = os.path.join(out, "board.png")
            server.run(["xdotool", "type", "--delay", "20", path])
            server.key("Return")
            x.wait_for("the dialog closed and the file written",
                       lambda: not server.visible_windows("画像を保存") and os.path.exists(path), WINDOW_TIMEOUT,
                       app=app)
            self.assertEqual(sorted(os.listdir(out)), ["board.png"], "nothing but the picture in the folder")
            saved = png_image(server, path)
            self.assertIsNone(differences(saved, board), "the PNG is not the board on the screen")

            server.focus(window)
            server.key("ctrl+c")

            def clipboard():
                targets = server.run(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"], check=False)
                if b"image/png" not in targets.split():
                    raise x.TestFailure(f"the clipboard offers {targets!r}")
                return server.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"])

            pasted = os.path.join(out, "pasted.png")
            with open(pasted, "wb") as f:
                f.write(x.wait_for("the picture on the clipboard", clipboard, WINDOW_TIMEOUT, app=app))
            self.assertIsNone(differences(png_image(server, pasted), board), "the clipboard holds another picture")

            server.focus(window)
            server.key("ctrl+l")
            listed = server.find_window("敷き詰め一覧", WINDOW_TIMEOUT, app=app)
            main_left, main_top, main_width, _ = server.geometry(window)
            list_left, list_top, _, _ = server.geometry(listed)
            self.assertGreaterEqual(list_left, main_left + main_width, "the list is not beside the main window")
            self.assertEqual(list_top, main_top, "the list is not beside the main window")

            def first_tiling_shown():
                shot = server.screenshot(listed)
                missing = [n for n, colour in x.PIECE_COLOURS.items() if not shot.find(colour)]
                if missing:
                    raise x.TestFailure(f"pieces {missing} not in the list's window")
                return shot

            x.wait_for("the first tiling in the list", first_tiling_shown, WINDOW_TIMEOUT, app=app)

            # The pause went on: its panel is where it was, and Abort ends the program.
            shot = server.screenshot(window)
            self.assertEqual(x.find_pattern_panel(shot), panel, "the pattern panel moved or went")
            x.abort_and_expect_success(server, app, shot, panel)


if __name__ == "__main__":
    x.run_cases(__doc__)
