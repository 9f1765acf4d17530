"""The real executable under wine: with no web-view runtime installed the launch fails with the
fatal text on standard error, through the fail-fast end with code 7, before any window."""
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

WINE_RUN, PREFIX, PROBE, APP = sys.argv[1:5]
del sys.argv[1:5]

FATAL = "Failed to launch Kestrava Content Studio HUD: "
STATUS_STACK_BUFFER_OVERRUN = 0xC0000409  # what a fail-fast end reports
FAST_FAIL_FATAL_APP_EXIT = 7


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


class Launch(unittest.TestCase):
    def test_missing_web_view_runtime_ends_the_launch_fast_with_code_7(self):
        with tempfile.TemporaryDirectory() as folder:
            errors = pathlib.Path(folder, "stderr.txt")
            run = subprocess.run([WINE_RUN, PREFIX, PROBE, windows_path(APP), windows_path(errors)],
                                 capture_output=True, text=True, timeout=300)
            self.assertEqual(run.returncode, 0, run.stderr)
            report = dict(re.findall(r"(\w+)=(\w+)", run.stdout))
            text = errors.read_bytes().decode("utf-8")

        self.assertEqual(int(report["exception"], 16), STATUS_STACK_BUFFER_OVERRUN, run.stdout)
        self.assertEqual(int(report["fail_fast_code"]), FAST_FAIL_FATAL_APP_EXIT)
        self.assertEqual(int(report["exit_code"], 16), STATUS_STACK_BUFFER_OVERRUN)
        self.assertEqual(int(report["windows"]), 0, "a window was open at the fatal end")
        lines = text.splitlines()
        self.assertEqual(len(lines), 1, text)
        self.assertTrue(lines[0].startswith(FATAL), text)
        self.assertIn("WebView2 runtime is not installed", lines[0])

    def test_status_seen_by_a_plain_parent(self):
        # wine hands the parent the low byte of the Windows exit code 0xC0000409.
        run = subprocess.run([WINE_RUN, PREFIX, APP], capture_output=True, timeout=300)
        self.assertEqual(run.returncode, STATUS_STACK_BUFFER_OVERRUN & 0xFF)
        self.assertTrue(run.stderr.decode().startswith(FATAL), run.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
