"""A launch that fails ends the process at once with the fatal text and no window; services
start in registration order and the context is built once."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

import desktop

APP, PROBE = sys.argv[1:3]
del sys.argv[1:3]

FATAL = "Failed to launch Kestrava Content Studio HUD: "


def another_shells_extension(path):
    """A loadable extension with the shell's entry points that names another shell's version."""
    source = path + ".c"
    with open(source, "w") as f:
        f.write('const char* windhover_web_extension_version(void) { return "1.9.0"; }\n'
                'void webkit_web_extension_initialize_with_user_data(void) {}\n')
    subprocess.run(["cc", "-shared", "-fPIC", "-o", path, source], check=True)
    os.remove(source)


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

    def test_a_web_process_extension_that_cannot_be_trusted_or_loaded_ends_the_launch(self):
        """The app copied into an install of its own, with its extension missing, in a folder
        other users can write, or not a shared object at all."""
        shipped = os.path.join(os.path.dirname(APP), "web-extensions", "libwindhover_web_extension.so")
        cases = [
            ("missing", lambda folder: None, "no libwindhover_web_extension.so in "),
            ("writable by others", lambda folder: (shutil.copy(shipped, folder), os.chmod(folder, 0o777)),
             "can be written by other users"),
            ("not a shared object", lambda folder: open(os.path.join(folder, os.path.basename(shipped)), "w").write("x"),
             "file too short"),
            ("another shell's", lambda folder: another_shells_extension(os.path.join(folder, os.path.basename(shipped))),
             "is the extension of shell 1.9.0, not of this shell"),
        ]
        for name, prepare, reason in cases:
            with self.subTest(name):
                prefix = tempfile.mkdtemp(prefix="kestrava-install-")
                self.addCleanup(shutil.rmtree, prefix, True)
                os.makedirs(os.path.join(prefix, "bin"))
                folder = os.path.join(prefix, "lib", "kestrava-content-engine", "web-extensions")
                os.makedirs(folder)
                shutil.copy(APP, os.path.join(prefix, "bin"))
                prepare(folder)
                app = desktop.App(os.path.join(prefix, "bin", os.path.basename(APP)))
                self.addCleanup(app.stop)
                status = app.wait(timeout=60)
                err = app.stderr()
                self.assertEqual(status, -signal.SIGABRT, err)
                self.assertTrue(err.startswith(FATAL + "the web-process extension cannot be loaded: "), err)
                self.assertIn(reason, err)
                self.assertIsNone(desktop.find_window(timeout=1))


if __name__ == "__main__":
    unittest.main(verbosity=2)
