"""One instance per profile, with the real executable under Xvfb and a window manager: a second
start on the same home while the first runs brings the first one's window back to the front and
ends with status 0, leaving one instance; a restarted instance (as the process service starts
it) waits for the running one to let go of the profile, then opens its own window."""
import os
import subprocess
import sys
import unittest

from desktop import App, run, wait_for

EXECUTABLE = sys.argv.pop(1)
PATIENCE_S = 60


def shared_home(app):
    return {"HOME": app.dir, "XDG_DATA_HOME": os.path.join(app.dir, "data"),
            "XDG_CONFIG_HOME": os.path.join(app.dir, "config"),
            "XDG_CACHE_HOME": os.path.join(app.dir, "cache")}


def hidden(window):
    return "_NET_WM_STATE_HIDDEN" in run("xprop", "-id", window, "_NET_WM_STATE")


def waits_for_a_lock(pid):
    """Whether the process is queued for a file lock (/proc/locks lists waiters with "->")."""
    with open("/proc/locks") as locks:
        return any(line.split()[1:2] == ["->"] and line.split()[5:6] == [str(pid)]
                   for line in locks)


class SingleInstance(unittest.TestCase):
    def start(self, env=None):
        app = App(EXECUTABLE, env)
        self.addCleanup(app.stop)
        return app

    def test_a_second_start_hands_over_to_the_running_instance(self):
        first = self.start()
        window = first.window(PATIENCE_S)
        self.assertIsNotNone(window, first.stderr())
        subprocess.run(["xdotool", "windowminimize", "--sync", window], check=True)
        self.assertTrue(wait_for(lambda: hidden(window), PATIENCE_S))

        second = self.start(shared_home(first))
        self.assertEqual(second.wait(PATIENCE_S), 0, second.stderr())
        self.assertIsNone(first.process.poll(), "the running instance ended")
        # The running instance's window is back, in front and active.
        self.assertTrue(wait_for(lambda: not hidden(window) and
                                 run("xdotool", "getactivewindow").strip() == window,
                                 PATIENCE_S), run("xprop", "-id", window, "_NET_WM_STATE"))
        visible = run("xdotool", "search", "--onlyvisible", "--name", "Kestrava Content Engine")
        self.assertEqual(visible.split(), [window])

        subprocess.run(["wmctrl", "-i", "-c", window], check=True)
        self.assertEqual(first.wait(PATIENCE_S), 0, first.stderr())

    def test_a_restarted_instance_waits_for_the_running_one(self):
        first = self.start()
        window = first.window(PATIENCE_S)
        self.assertIsNotNone(window, first.stderr())

        restarted = self.start({**shared_home(first), "WINDHOVER_RESTARTED": "1"})
        self.assertTrue(wait_for(lambda: waits_for_a_lock(restarted.process.pid), PATIENCE_S))
        self.assertIsNone(restarted.process.poll())
        self.assertEqual(run("xdotool", "search", "--onlyvisible", "--pid",
                             str(restarted.process.pid)).split(), [])

        subprocess.run(["wmctrl", "-i", "-c", window], check=True)
        self.assertEqual(first.wait(PATIENCE_S), 0, first.stderr())
        own = restarted.window(PATIENCE_S)
        self.assertIsNotNone(own, restarted.stderr())
        subprocess.run(["wmctrl", "-i", "-c", own], check=True)
        self.assertEqual(restarted.wait(PATIENCE_S), 0, restarted.stderr())


if __name__ == "__main__":
    unittest.main(verbosity=2)
