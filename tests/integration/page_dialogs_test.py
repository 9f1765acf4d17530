"""A page that floods its window with dialogs (page_dialogs.js), in the real app under Xvfb: 1,000
message dialogs asked for at once in each of three loads leave one dialog on the display, the rest
refused; each reload takes the open dialog away with the page; a dismissed dialog answers
"Cancel" and frees the window for the next; an ordinary call is answered after each flood (the
time it took is reported, not judged) and the shell's memory stays within a fixed margin."""
import os
import subprocess
import sys
import time
import unittest

from page_run import Home, memory_kib, restart_peak, run_page, sanitized, serve_marks, wait_for

PROBE, HERE = sys.argv[1:3]
del sys.argv[1:3]
MAIN_TITLE = "Kestrava Content Engine"
# What the shell's process may grow while a page floods it: 1,000 refusals hold nothing.
MARGIN_KIB = 160 * 1024
# Generous upper bounds for what the display shows: a loaded machine is slow.
PATIENCE_S = 60


def windows(pid):
    """The shell's windows the window manager shows: whether its main window is among them, and
    the others."""
    listed = subprocess.run(["wmctrl", "-lp"], capture_output=True, text=True).stdout
    main, others = False, []
    for line in listed.splitlines():
        parts = line.split(maxsplit=4)
        if len(parts) >= 3 and parts[2] == str(pid):
            title = parts[4] if len(parts) > 4 else ""
            if title.startswith(MAIN_TITLE):
                main = True
            else:
                others.append(parts[0])
    return main, others


class Harness:
    def __init__(self):
        self.pid = None
        self.round = 0
        self.marks = {}
        self.failures = []

    def dialog_windows(self):
        """The windows besides the main one, once the window manager shows the main one (on a
        busy machine it can start late)."""
        wait_for(lambda: windows(self.pid)[0])
        return windows(self.pid)[1]

    def count(self):
        return len(self.dialog_windows())

    def dismiss(self):
        """Escape on the open dialog, as a user would, again until it has gone: a key pressed
        before the dialog has its focus can be lost."""
        deadline = time.monotonic() + PATIENCE_S
        while self.count() and time.monotonic() < deadline:
            for window in self.dialog_windows():
                subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False,
                               stderr=subprocess.DEVNULL)
                subprocess.run(["xdotool", "key", "Escape"], check=False)
            for _ in range(30):
                if not self.count():
                    break
                time.sleep(0.1)

    def seen(self, name):
        """Waits for what the mark `name` is about on the display, and what it saw."""
        if name == "start":
            self.round += 1
            wait_for(lambda: self.count() == 0)
            return {"round": self.round}
        if name.startswith("flood-") or name == "next-shown":
            wait_for(lambda: self.count() >= 1)
        if name == "dismiss":
            self.dismiss()
        return {}

    def take(self, name, body):
        self.failures += body.get("failures", [])
        seen = self.seen(name)
        seen["dialogs"] = self.count()
        if name == "start":
            name = f"start-{self.round}"
        self.marks[name] = {**memory_kib(self.pid), **body, **seen}
        if body.get("reset"):
            restart_peak(self.pid)
        return seen


class PageDialogs(unittest.TestCase):
    def test_a_flood_of_dialogs_leaves_one_and_the_page_takes_it_away(self):
        home = Home(self, "kestrava-dialogs-")
        harness = Harness()
        address = serve_marks(self, harness.take)
        status = run_page(PROBE, os.path.join(HERE, "page_dialogs.js"), address, home, 400,
                          started=lambda pid: setattr(harness, "pid", pid))

        marks = harness.marks
        for name, mark in marks.items():
            print(f"{name:12} dialogs {mark.get('dialogs')}  RSS {mark.get('VmRSS', 0) // 1024} MiB  "
                  f"call after {mark.get('answerMs')} ms", file=sys.stderr)
        print("the shell's standard error, last lines:\n" + home.last_complaints(),
              file=sys.stderr)

        self.assertEqual(harness.failures, [])
        self.assertEqual(status, 0)
        self.assertEqual(list(marks), ["start-1", "flood-1", "leaving-1",
                                       "start-2", "flood-2", "leaving-2",
                                       "start-3", "flood-3", "dismiss", "next-shown", "leaving-3",
                                       "start-4", "done"])
        for load in (1, 2, 3):
            with self.subTest(load=load):
                flood = marks[f"flood-{load}"]
                self.assertEqual(flood["refused"], 999)
                self.assertEqual(flood["dialogs"], 1)
                self.assertEqual(marks[f"start-{load + 1}"]["dialogs"], 0,
                                 "the reload left its page's dialog open")
                if sanitized(PROBE):
                    continue  # freed memory waits in the sanitizer's quarantine
                peak = flood["VmHWM"] - marks[f"start-{load}"]["VmRSS"]
                self.assertLessEqual(peak, MARGIN_KIB, f"the shell grew {peak // 1024} MiB")


if __name__ == "__main__":
    unittest.main(verbosity=2)
