"""A web process that dies is replaced, in the real window: `kill -9` of the app's web process
brings the page back in a new one, whose Start still scrolls the teleprompter; a web process
that keeps dying (three deaths within a minute) leaves a plain page that says the page stopped
working. Everything is judged from the processes and from what the screen shows."""
import os
import signal
import sys
import time
import unittest

# The teleprompter test's helpers read its own argument at import: take ours first.
EXECUTABLE = sys.argv.pop(1) if len(sys.argv) > 1 else None

import desktop  # noqa: E402
from teleprompter_test import (SCRIPT, Box, Picture, is_start_gradient, is_white,  # noqa: E402
                               largest_blob)


def web_processes(parent):
    """The web processes the app started, by process id."""
    found = set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                program = f.read().split(b"\0")[0]
        except OSError:
            continue
        # The command name may hold spaces or parentheses: the fields after its closing one.
        fields = stat[stat.rindex(")") + 2:].split()
        state, ppid = fields[0], int(fields[1])
        if ppid == parent and state != "Z" and os.path.basename(program) == b"WebKitWebProcess":
            found.add(int(entry))
    return found


def is_paper(p):
    return min(p) >= 245


class WebProcess(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = desktop.App(EXECUTABLE)
        cls.window = cls.app.window()
        if not cls.window:
            cls.app.stop()
            raise AssertionError("no main window appeared; stderr:\n" + cls.app.stderr())
        desktop.activate(cls.window)
        cls.origin = desktop.geometry(cls.window)
        cls.killed = set()
        cls.deaths = 0

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()

    def shot(self):
        g = self.origin
        return Picture(g["x"], g["y"], g["width"], g["height"])

    def controls(self):
        """The teleprompter's view (the page's one large black area) and Start (its one large
        cyan block), once the page shows them."""
        shot = self.shot()
        black = shot.points(lambda p: p == (0, 0, 0))
        start = largest_blob(shot.points(is_start_gradient))
        if len(black) < 100_000 or len(start) < 2_000:
            return None
        view, start = Box(black), Box(start)
        script = shot.points(is_white, rows=range(start.top), columns=range(view.left))
        if not script:
            return None
        # The scroll bar's columns show and fade on their own timing.
        return {"view": Box([(view.left, view.top), (view.right - 16, view.bottom)]),
                "start": start, "script": Box(script)}

    def stopped_page(self):
        """The plain page: nearly all of the window is white paper, no teleprompter on it."""
        shot = self.shot()
        paper = sum(1 for p in shot.pixels if is_paper(p))
        return paper > 0.8 * len(shot.pixels) and not shot.points(is_start_gradient)

    def look(self, box):
        return Picture(self.origin["x"] + box.left, self.origin["y"] + box.top, box.width,
                       box.height)

    def kill_web_processes(self):
        """Kills every web process of the app and waits for a new one to take over."""
        victims = desktop.wait_for(lambda: web_processes(self.app.process.pid) - self.killed)
        self.assertTrue(victims, "the app has no web process; stderr:\n" + self.app.stderr())
        for pid in victims:
            os.kill(pid, signal.SIGKILL)
        self.killed |= victims
        type(self).deaths += 1
        fresh = desktop.wait_for(lambda: web_processes(self.app.process.pid) - self.killed,
                                 timeout=60)
        self.assertTrue(fresh, "no new web process started; stderr:\n" + self.app.stderr())
        self.assertIsNone(self.app.process.poll(), "the app ended")

    def press_start_and_see_it_scroll(self, layout):
        # A script long enough to scroll, typed into the new page.
        script = layout["script"]
        desktop.click(self.origin["x"] + script.centre[0], self.origin["y"] + script.centre[1])
        desktop.press("ctrl+a")
        desktop.type_text(SCRIPT, delay_ms=6)
        # The page works through the keys some time after they are sent: the view shows what
        # was typed once two looks half a second apart agree.
        previous = self.look(layout["view"])

        def still():
            nonlocal previous
            time.sleep(0.5)
            current = self.look(layout["view"])
            same = current.pixels == previous.pixels
            previous = current
            return current if same else None
        before = desktop.wait_for(still, timeout=40, interval=0)
        self.assertIsNotNone(before, "the view never keeps still after typing")
        start = layout["start"]
        desktop.click(self.origin["x"] + start.centre[0], self.origin["y"] + start.centre[1])

        def moved():
            now = self.look(layout["view"])
            return now if now.pixels != before.pixels else None
        first = desktop.wait_for(moved, timeout=30, interval=0.2)
        self.assertIsNotNone(first, "Start does not move the view")

        def moved_on():
            return self.look(layout["view"]).pixels != first.pixels
        self.assertTrue(desktop.wait_for(moved_on, timeout=30, interval=0.2),
                        "the view moved once and stopped")

    def test_1_a_killed_web_process_is_replaced_and_the_page_works(self):
        layout = desktop.wait_for(self.controls, timeout=60, interval=0.5)
        self.assertIsNotNone(layout, "the page never showed; stderr:\n" + self.app.stderr())
        self.kill_web_processes()
        layout = desktop.wait_for(self.controls, timeout=60, interval=0.5)
        self.assertIsNotNone(layout, "the page did not come back; stderr:\n" + self.app.stderr())
        self.press_start_and_see_it_scroll(layout)

    def test_2_a_web_process_that_keeps_dying_leaves_the_stopped_page(self):
        # The death above may lie more than a minute back: three more in quick succession are
        # three within a minute whatever it does. Until the window stops, each brings the page
        # back; once it stops it shows the plain page and stays there.
        for death in range(1, 4):
            self.kill_web_processes()

            def settled():
                if self.stopped_page():
                    return "stopped"
                return "page" if self.controls() else None
            shown = desktop.wait_for(settled, timeout=60, interval=0.5)
            self.assertIsNotNone(shown, f"after death {death} the window shows neither")
            if shown == "stopped":
                break
        self.assertEqual(shown, "stopped", "three deaths in quick succession did not stop it")
        # Two deaths within a minute still reload: it takes a third.
        self.assertGreaterEqual(self.deaths, 3)
        self.assertIsNone(self.app.process.poll(), "the app ended")


if __name__ == "__main__":
    unittest.main(verbosity=2)
