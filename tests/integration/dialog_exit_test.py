"""The app ended while a page's dialog is open, in the real app under Xvfb: for each kind of
dialog (open, save, message), exit with a status the page chose ends the process with that
status, and restart ends it with 0 after starting the new instance; never by a signal, never a
hang."""
import os
import subprocess
import sys
import unittest

from page_run import Home, run_page, serve_marks, wait_for

PROBE, HERE = sys.argv[1:3]
del sys.argv[1:3]
MAIN_TITLE = "Kestrava Content Engine"
# Generous upper bounds: a loaded machine is slow. Each ends the wait early once met.
PATIENCE_S = 60


def dialog_shown(pid):
    """Whether the window manager shows a window of `pid` besides the main one."""
    listed = subprocess.run(["wmctrl", "-lp"], capture_output=True, text=True).stdout
    for line in listed.splitlines():
        parts = line.split(maxsplit=4)
        if len(parts) >= 3 and parts[2] == str(pid):
            if not (parts[4] if len(parts) > 4 else "").startswith(MAIN_TITLE):
                return True
    return False


CASES = [(dialog, ending, code) for dialog in ("open", "save", "message")
         for ending, code in (("exit", 3), ("restart", 0))]


class DialogExit(unittest.TestCase):
    def test_ending_with_a_dialog_open_ends_with_the_status_asked(self):
        for dialog, ending, code in CASES:
            with self.subTest(dialog=dialog, ending=ending):
                home = Home(self, "kestrava-dialog-exit-")
                starts = os.path.join(home.root, "starts.txt")
                home.env["KESTRAVA_PROBE_STARTS"] = starts
                seen = {"pid": None, "marks": [], "shown": False}

                def take(name, body):
                    seen["marks"].append(name)
                    if name == "shown":
                        seen["shown"] = wait_for(lambda: dialog_shown(seen["pid"]))
                    if name == "asked":
                        seen["ended"] = body.get("ended")
                    return {"dialog": dialog, "ending": ending, "code": code}

                address = serve_marks(self, take)
                status = run_page(PROBE, os.path.join(HERE, "dialog_exit.js"), address, home,
                                  PATIENCE_S, started=lambda pid: seen.update(pid=pid))
                print(f"{dialog:8} {ending:8} status {status}  marks {seen['marks']}",
                      file=sys.stderr)
                self.assertTrue(seen["shown"], "the dialog never showed")
                self.assertEqual(status, code, home.last_complaints())
                if ending == "restart":
                    self.assertTrue(wait_for(lambda: os.path.exists(starts)),
                                    "the new instance never started")


if __name__ == "__main__":
    unittest.main(verbosity=2)
