"""The main window as a user meets it: caption, size, limits, centring, the painted page, and
closing it."""
import subprocess
import sys
import time
import unittest

import desktop

EXECUTABLE = sys.argv.pop(1) if len(sys.argv) > 1 else None


def close_to(value, expected, tolerance):
    return abs(value - expected) <= tolerance


class MainWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = desktop.App(EXECUTABLE)
        cls.window = desktop.find_window()
        if not cls.window:
            cls.app.stop()
            raise AssertionError("no main window appeared; stderr:\n" + cls.app.stderr())

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()

    def test_1_caption_is_the_configured_title(self):
        name = subprocess.run(["xdotool", "getwindowname", self.window], capture_output=True,
                              check=True).stdout.decode("utf-8").rstrip("\n")
        self.assertEqual(name, desktop.TITLE)

    def test_2_opens_centred_at_its_configured_size(self):
        g = desktop.geometry(self.window)
        self.assertEqual((g["width"], g["height"]), (1360, 900))
        screen_width, screen_height = desktop.screen_size()
        # The window manager's title bar shifts the client area down a little.
        self.assertTrue(close_to(g["x"] + g["width"] / 2, screen_width / 2, 8), g)
        self.assertTrue(close_to(g["y"] + g["height"] / 2, screen_height / 2, 40), g)

    def test_3_shows_the_page(self):
        def painted():
            path = f"{self.app.dir}/shot.png"
            desktop.screenshot(path)
            g = desktop.geometry(self.window)
            region = desktop.pixels(path, g["x"], g["y"], g["width"], g["height"])
            background = sum(1 for p in region if all(abs(a - b) <= 6 for a, b in zip(p, (6, 9, 14))))
            cyan = sum(1 for p in region if p[2] > 150 and p[1] > 120 and p[0] < 90)
            return (background / len(region), cyan) if background / len(region) > 0.2 and cyan > 200 else None
        # The page paints when the web process is ready; a loaded machine can take a while.
        self.assertIsNotNone(desktop.wait_for(painted, timeout=60, interval=1),
                             "the page's dark background and cyan accents never appeared")

    def test_4_cannot_be_made_smaller_than_its_minimum(self):
        hints = desktop.run("xprop", "-id", self.window, "WM_NORMAL_HINTS")
        self.assertIn("program specified minimum size: 1024 by 720", hints)
        subprocess.run(["xdotool", "windowsize", self.window, "600", "400"], check=True)
        time.sleep(1)
        g = desktop.geometry(self.window)
        self.assertGreaterEqual(g["width"], 1024)
        self.assertGreaterEqual(g["height"], 720)

    def test_5_can_be_made_larger(self):
        subprocess.run(["xdotool", "windowsize", self.window, "1600", "1000"], check=True)
        grown = desktop.wait_for(lambda: desktop.geometry(self.window)["width"] == 1600, timeout=5)
        self.assertTrue(grown, desktop.geometry(self.window))
        self.assertEqual(desktop.geometry(self.window)["height"], 1000)

    def test_6_closing_the_window_ends_the_process_with_status_0(self):
        subprocess.run(["wmctrl", "-i", "-c", self.window], check=True)
        self.assertEqual(self.app.wait(timeout=20), 0, self.app.stderr())


if __name__ == "__main__":
    unittest.main(verbosity=2)
