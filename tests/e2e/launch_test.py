"""A launch that fails ends the process at once with the fatal text and no window; services
start in registration order and the context is built once."""
import signal
import sys
import unittest

import desktop

APP, PROBE = sys.argv[1:3]
del sys.argv[1:3]

FATAL = "Failed to launch Kestrava Content Studio HUD: "


class Launch(unittest.TestCase):
    def test_a_service_that_fails_to_start_ends_the_launch(self):
        probe = desktop.App(PROBE)
        self.addCleanup(probe.stop)
        status = probe.wait(timeout=60)
        err = probe.stderr()
        self.assertEqual(status, -signal.SIGABRT, err)
        announced = [line for line in err.splitlines() if line.startswith(("initialised", "context built"))]
        self.assertEqual(announced, [
            "context built 1",
            "initialised dialog with defaults",
            "initialised fs with defaults",
            "initialised updater with defaults",
        ])
        self.assertIn(FATAL + "service updater: refuses to start\n", err)
        self.assertIsNone(desktop.find_window(timeout=1))

    def test_no_display_is_a_launch_failure(self):
        app = desktop.App(APP, env={"DISPLAY": "", "WAYLAND_DISPLAY": ""})
        self.addCleanup(app.stop)
        status = app.wait(timeout=60)
        self.assertEqual(status, -signal.SIGABRT)
        self.assertTrue(app.stderr().startswith(FATAL), app.stderr())


if __name__ == "__main__":
    unittest.main(verbosity=2)
