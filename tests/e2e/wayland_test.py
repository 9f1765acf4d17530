"""The real executable on a Wayland desktop (a headless compositor of its own, no GPU, no seat):
it paints its page, and the margin around its window where the decorations draw their shadow is
the compositor's, not the page's colour."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

APP = sys.argv.pop(1)
PAGE = (0x06, 0x09, 0x0E)  # the configuration's background colour, which the page paints too
WIDTH, HEIGHT = 1920, 1080


def wait_for(condition, timeout=60.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    return None


class Screen:
    def __init__(self, pixels):
        self.pixels = pixels

    def at(self, x, y):
        i = 3 * (y * WIDTH + x)
        return tuple(self.pixels[i:i + 3])


class OnWayland(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="kestrava-wayland-")
        os.chmod(cls.folder, 0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=cls.folder)
        env.pop("DISPLAY", None)
        cls.env = dict(env, WAYLAND_DISPLAY="kestrava-test", GDK_BACKEND="wayland")
        cls.weston = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", f"--width={WIDTH}",
             f"--height={HEIGHT}", "--socket=kestrava-test", "--debug"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: os.path.exists(os.path.join(cls.folder, "kestrava-test")), 30):
            raise AssertionError("the compositor did not start")
        cls.stderr = open(os.path.join(cls.folder, "stderr"), "w+")
        cls.app = subprocess.Popen([APP], env=cls.env, stdout=subprocess.DEVNULL,
                                   stderr=cls.stderr)

    @classmethod
    def tearDownClass(cls):
        for process in (cls.app, cls.weston):
            process.terminate()
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
        cls.stderr.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def screenshot(self):
        for old in os.listdir(self.folder):
            if old.startswith("wayland-screenshot"):
                os.remove(os.path.join(self.folder, old))
        subprocess.run(["weston-screenshooter"], cwd=self.folder, env=self.env,
                       capture_output=True, check=False)
        shots = [f for f in os.listdir(self.folder) if f.startswith("wayland-screenshot")]
        if not shots:
            return None
        raw = subprocess.run(["convert", os.path.join(self.folder, shots[0]), "-depth", "8",
                              "rgb:-"], capture_output=True, check=True).stdout
        return Screen(raw) if len(raw) == 3 * WIDTH * HEIGHT else None

    def test_the_page_paints_and_the_shadow_margin_is_the_compositors(self):
        # The page has painted once a good share of the screen shows its colour.
        def painted():
            shot = self.screenshot()
            if shot is None:
                return None
            page = sum(shot.at(x, y) == PAGE for x in range(0, WIDTH, 16)
                       for y in range(0, HEIGHT, 16))
            return shot if page > 200 else None
        shot = wait_for(painted)
        self.assertIsNotNone(shot, "the page never painted; stderr:\n" + self.app_stderr())

        # Down a column clear of the title's text, the title bar is the first tall light run;
        # just above it lies the margin the decorations draw their shadow in.
        def title_top(x):
            light = [sum(shot.at(x, y)) > 600 for y in range(HEIGHT)]
            return next((y for y in range(HEIGHT - 20) if all(light[y:y + 20])), None)
        found = [(title_top(x), x) for x in range(WIDTH // 4, WIDTH // 2 - 300, 20)]
        found = [(y, x) for y, x in found if y is not None]
        self.assertTrue(found, "no title bar on the screen")
        title, x = min(found)
        above = [shot.at(x + dx, y) for y in range(max(title - 12, 0), title)
                 for dx in range(0, 201, 20)]
        page_coloured = sum(pixel == PAGE for pixel in above)
        self.assertEqual(page_coloured, 0,
                         f"{page_coloured} of {len(above)} pixels above the title bar show the "
                         "page's colour")

        # This compositor has no seat: no keyboard, no pointer. The app, shown and painted, has
        # said nothing about it. (The engine's own web process reports the missing keyboard once:
        # its toolkit's accessibility layer, set up as the display opens, asks for the keyboard's
        # modifiers before any code of the app's runs there; that line is its own.)
        own = [line for line in self.app_stderr().splitlines()
               if not line.startswith("(WebKitWebProcess:")
               and ("WARNING" in line or "CRITICAL" in line)]
        self.assertEqual(own, [])

    def app_stderr(self):
        self.stderr.flush()
        self.stderr.seek(0)
        return self.stderr.read()


if __name__ == "__main__":
    unittest.main(verbosity=2)
