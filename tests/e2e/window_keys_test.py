"""Every window key the shell honours, seen on the real windows from outside: a fixture
configuration sets each away from its default, and the window manager and the page report
what they got."""
import re
import sys
import time
import unittest

import desktop

PROBE = sys.argv.pop(1) if len(sys.argv) > 1 else None
GREEN, RED = (0, 255, 0), (255, 0, 0)


def prop(window, name):
    return desktop.run("xprop", "-id", window, name)


def motif_hints(window):
    """flags, functions, decorations of _MOTIF_WM_HINTS."""
    values = re.findall(r"0x[0-9a-f]+|\d+", prop(window, "_MOTIF_WM_HINTS").split("=", 1)[-1])
    return [int(v, 0) for v in values[:3]]


class WindowKeys(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = desktop.App(PROBE)
        cls.main = desktop.find_window("Window keys: main")
        cls.bare = desktop.find_window("Window keys: bare")
        if not cls.main or not cls.bare:
            cls.app.stop()
            raise AssertionError("the fixture's windows did not appear; stderr:\n" + cls.app.stderr())

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()

    def band(self, index):
        """The colour in the middle of the page's band `index` (of four) in the main window."""
        g = desktop.geometry(self.main)
        y = g["y"] + int(g["height"] * (index + 0.5) / 4)
        return desktop.grab(g["x"] + g["width"] // 2, y, 1, 1)[0]

    def test_window_manager_states(self):
        states = prop(self.main, "_NET_WM_STATE")
        for state in ("_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"):
            self.assertIn(state, states)
        # On every workspace: openbox puts a sticky window on desktop 0xFFFFFFFF.
        self.assertIn("4294967295", prop(self.main, "_NET_WM_DESKTOP"))
        self.assertIn("_NET_WM_STATE_BELOW", prop(self.bare, "_NET_WM_STATE"))

    def test_fixed_size_and_the_functions_taken_away(self):
        hints = prop(self.main, "WM_NORMAL_HINTS")
        self.assertIn("program specified minimum size: 640 by 400", hints)
        self.assertIn("program specified maximum size: 640 by 400", hints)
        flags, functions, _ = motif_hints(self.main)
        self.assertTrue(flags & 1, "no functions in the Motif hints")
        # Only moving (4) is left: not resizing 2, minimising 8, maximising 16 or closing 32.
        self.assertEqual(functions, 4)
        # The window manager acts on them as it sees fit: openbox drops resizing and maximising
        # but, by its own policy, always keeps a close button and minimising.
        allowed = prop(self.main, "_NET_WM_ALLOWED_ACTIONS")
        self.assertIn("_NET_WM_ACTION_MOVE", allowed)
        for action in ("MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"):
            self.assertNotIn("_NET_WM_ACTION_" + action, allowed)

    def test_class_name_position_and_decorations(self):
        self.assertIn('"window-keys-studio", "window-keys-studio"', prop(self.main, "WM_CLASS"))
        g = desktop.geometry(self.main)
        # The frame sits at the configured point; the title bar pushes the client area down.
        self.assertTrue(60 <= g["x"] <= 70 and 80 <= g["y"] <= 120, g)
        bare = desktop.geometry(self.bare)
        self.assertEqual((bare["x"], bare["y"], bare["width"], bare["height"]), (900, 300, 320, 240))
        flags, _, decorations = motif_hints(self.bare)
        self.assertTrue(flags & 2 and decorations == 0, prop(self.bare, "_MOTIF_WM_HINTS"))

    def test_parent_transparency_and_focus(self):
        transient = prop(self.bare, "WM_TRANSIENT_FOR")
        self.assertEqual(int(transient.split("#")[-1], 16), int(self.main))
        self.assertIn("Depth: 32", desktop.run("xwininfo", "-id", self.bare))
        self.assertIn("Depth: 24", desktop.run("xwininfo", "-id", self.main))
        self.assertIn("accepts input or input focus: False", prop(self.bare, "WM_HINTS"))

    def test_a_window_not_created_at_start_never_appears(self):
        self.assertIsNone(desktop.find_window("Window keys: later", timeout=2))

    def test_page_sees_frozen_prototype_headers_and_dark_theme(self):
        painted = desktop.wait_for(lambda: self.band(0) != (0x12, 0x34, 0x56), timeout=60)
        self.assertTrue(painted, "the page never painted")
        bands = desktop.wait_for(
            lambda: [self.band(i) for i in range(3)] if self.band(1) == GREEN else None, timeout=10)
        self.assertEqual(bands, [GREEN] * 3, "frozen prototype, response header, dark theme")

    def test_zoom_hotkeys(self):
        self.assertTrue(desktop.wait_for(lambda: self.band(0) == GREEN, timeout=60))
        self.assertEqual(self.band(3), RED)
        self.assertTrue(desktop.activate(self.main))
        # A click makes sure the keyboard is this window's, whatever the window manager did.
        g = desktop.geometry(self.main)
        desktop.click(g["x"] + g["width"] // 2, g["y"] + g["height"] // 2)
        focus = desktop.run("xdotool", "getwindowfocus").strip()
        # "=" is on the plain keyboard map; xdotool would map a spare key to "+" for the press,
        # which races with the client reading the new map.
        desktop.press("ctrl+equal")
        self.assertTrue(desktop.wait_for(lambda: self.band(3) == GREEN, timeout=10),
                        f"Ctrl and = did not zoom the page in (focus {focus}, main {self.main})")


if __name__ == "__main__":
    unittest.main(verbosity=2)
