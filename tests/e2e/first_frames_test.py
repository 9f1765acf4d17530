"""From the moment the main window maps until the page has painted, every frame shows the
page's own background colour: never a white frame before the page's first paint."""
import os
import subprocess
import sys
import unittest

import desktop

EXECUTABLE, WATCHER = (sys.argv.pop(1), sys.argv.pop(1)) if len(sys.argv) > 2 else (None, None)
BACKGROUND, ACCENT = "06090e", "06b6d4"


class FirstFrames(unittest.TestCase):
    def test_no_white_frame_from_map_to_paint(self):
        # The watcher is started first, so it is looking when the window maps.
        watcher = subprocess.Popen([WATCHER, "Kestrava Content Engine", BACKGROUND, ACCENT, "90"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        app = desktop.App(EXECUTABLE)
        try:
            out, err = watcher.communicate(timeout=120)
        finally:
            app.stop()
        self.assertEqual(watcher.returncode, 0, err)
        frames = [tuple(float(v) for v in line.split()[:4]) + (line.split()[4],)
                  for line in out.splitlines()]
        before_paint = [f for f in frames if f[3] <= 20]
        print(f"{len(frames)} frames, {len(before_paint)} before the page painted, "
              f"painted after {frames[-3][0]:.0f} ms", file=sys.stderr)
        self.assertGreater(len(before_paint), 0, "no frame was caught before the page painted")
        for ms, white, plain, _, _ in frames:
            self.assertLess(white, 0.01, f"a white frame {ms:.0f} ms after the window mapped")
        ms, _, plain, _, commonest = frames[0]
        self.assertGreater(plain, 0.99, f"the first frame ({ms:.0f} ms after mapping) showed "
                                        f"{plain:.0%} of the page's background, mostly #{commonest}")
        # Until the page has painted, its background is what the window shows; the page may
        # already be part drawn over it.
        for ms, white, plain, _, commonest in before_paint:
            self.assertEqual(commonest, BACKGROUND, f"{ms:.0f} ms after mapping the window "
                                                    f"showed mostly #{commonest}")

if __name__ == "__main__":
    unittest.main(verbosity=2)
