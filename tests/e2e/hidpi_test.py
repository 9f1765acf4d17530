"""The main window on a screen of twice the usual density (GDK_SCALE=2 on a 3840x2160 X display
of its own): the configured size and minimum are logical pixels, so the window comes out twice
as large in device pixels, with its minimum scaled alike."""
import os
import subprocess
import sys
import tempfile
import unittest

import desktop

EXECUTABLE = sys.argv.pop(1) if len(sys.argv) > 1 else None
SCALE = 2


def free_display():
    number = 150
    while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
        number += 1
    return f":{number}"


class DenseScreen(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = free_display()
        cls.xvfb = subprocess.Popen(["Xvfb", cls.display, "-screen", "0", "3840x2160x24",
                                     "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ["DISPLAY"] = cls.display
        if not desktop.wait_for(lambda: subprocess.run(["xdpyinfo"], capture_output=True)
                                .returncode == 0, 30):
            raise AssertionError("the display did not start")
        cls.wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        desktop.wait_for(lambda: "window id" in desktop.run("xprop", "-root",
                                                            "_NET_SUPPORTING_WM_CHECK"), 30)
        cls.app = desktop.App(EXECUTABLE, env={"GDK_SCALE": str(SCALE)})
        cls.window = cls.app.window(timeout=60)

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()
        for process in (cls.wm, cls.xvfb):
            process.terminate()
            process.wait(timeout=30)

    def test_size_and_minimum_are_logical_pixels(self):
        self.assertIsNotNone(self.window, "no window; stderr:\n" + self.app.stderr())
        g = desktop.geometry(self.window)
        self.assertEqual((g["width"], g["height"]), (1360 * SCALE, 900 * SCALE))
        hints = desktop.run("xprop", "-id", self.window, "WM_NORMAL_HINTS")
        self.assertIn(f"program specified minimum size: {1024 * SCALE} by {720 * SCALE}", hints)


if __name__ == "__main__":
    unittest.main(verbosity=2)
