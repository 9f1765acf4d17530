"""The real executable under wine with the stand-in web-view runtime named by the documented
folder variable: it launches, gives its page the bridge, serves the page from its assets, and a
call posted as a web message goes through the shell's dispatch and is answered (one with the
wrong key is refused); a navigation off its rules and a download are refused. The stand-in
plays the page (test_webview/test_runtime.cpp, "Autopilot") and closes the window, which ends
the app with status 0."""
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

WINE_RUN, PREFIX, RUNTIME_FOLDER, APP = sys.argv[1:5]
del sys.argv[1:5]


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


class LaunchWithWebView(unittest.TestCase):
    def test_page_session(self):
        with tempfile.TemporaryDirectory() as folder:
            log = pathlib.Path(folder, "session.txt")
            environment = dict(os.environ,
                               WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=windows_path(RUNTIME_FOLDER),
                               TEST_WEBVIEW_LOG=windows_path(log))
            run = subprocess.run([WINE_RUN, PREFIX, APP], capture_output=True, text=True,
                                 timeout=300, env=environment)
            self.assertEqual(run.returncode, 0, run.stderr)
            lines = [line.split(": ", 1) for line in log.read_text().splitlines()]

        session = {}
        for name, value in lines:
            session.setdefault(name, []).append(value)
        self.assertEqual(session["source"], ["http://windhover.localhost/index.html"])
        self.assertEqual(len(session["script"]), 1)
        self.assertIn("chrome.webview", session["script"][0])
        self.assertIn("__WINDHOVER_INTERNALS__", session["script"][0])
        self.assertEqual(session["status"], ["200"])
        self.assertEqual(session["headers"], ["Content-Type: text/html"])

        answers = {answer["id"]: answer for answer in map(json.loads, session["answer"])}
        self.assertEqual(answers[1]["kind"], "value", answers)
        self.assertEqual(answers[1]["value"], "kestrava-content-engine")  # the app's name
        self.assertEqual(answers[2]["kind"], "error", answers)
        self.assertEqual(session["blocked"], ["yes"])
        self.assertEqual(session["download-cancelled"], ["yes"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
