"""A page that tries to make the shell hold more than its budget (page_budget.js), in the real app
under Xvfb: many listeners and one large emit, images, call bodies, dense arguments to a granted
and to a refused command, and a long dialog text. For each case the shell's resident memory is read
from /proc before it and its peak during it: every case is refused or held within the page's budget
(1 GiB) plus a fixed margin, and an ordinary call made after it is answered (the time it took is
reported, not judged: a loaded machine is slow)."""
import json
import os
import sys
import unittest

from page_run import Home, memory_kib, restart_peak, run_page, sanitized, serve_marks

PROBE, HERE = sys.argv[1:3]
del sys.argv[1:3]

KIB_PER_MIB = 1024
BUDGET_KIB = 1024 * KIB_PER_MIB
# What the shell's process may take beyond what a page holds: the engine's and the toolkit's own
# work while the page runs, the allocator's spare memory, and a call's text on its way in.
MARGIN_KIB = 160 * KIB_PER_MIB
# For the cases that must hold nothing: the shell reads a dense call's text (some 15 MB) before
# it measures it, and the engine parses a large emit's text once in the shell.
# (Before the budget: +836 MB for the emit, +630 MB for the dense arguments.)
HOLDS_NOTHING = {"listeners-emit", "bodies-while-full", "dense-granted", "dense-refused",
                 "long-dialog-text"}


class Harness:
    """At each mark the page posts: the shell's memory then, and for a mark that starts a case, a
    fresh start of its peak (/proc/<pid>/clear_refs)."""

    def __init__(self):
        self.pid = None
        self.marks = {}
        self.failures = []

    def take(self, name, body):
        self.failures += body.get("failures", [])
        self.marks[name] = {**memory_kib(self.pid), **body}
        if body.get("reset"):
            restart_peak(self.pid)
        return {}


class PageBudget(unittest.TestCase):
    def test_a_page_is_held_to_its_budget(self):
        home = Home(self, "kestrava-budget-")
        harness = Harness()
        address = serve_marks(self, harness.take)
        status = run_page(PROBE, os.path.join(HERE, "page_budget.js"), address, home, 400,
                          started=lambda pid: setattr(harness, "pid", pid))

        marks = harness.marks
        cases = [name[:-len(".before")] for name in marks if name.endswith(".before")]
        print("\ncase                 before MiB  peak +MiB  after MiB  call after (ms)  seen",
              file=sys.stderr)
        for case in cases:
            before, after = marks[f"{case}.before"], marks.get(f"{case}.after", {})
            peak = after.get("VmHWM", 0) - before["VmRSS"]
            print(f"{case:20} {before['VmRSS'] // 1024:10} {peak // 1024:10} "
                  f"{after.get('VmRSS', 0) // 1024:10} {str(after.get('answerMs')):>16}  "
                  f"{json.dumps(after.get('seen'))[:160]}", file=sys.stderr)
        print("the shell's standard error, last lines:\n" + home.last_complaints(),
              file=sys.stderr)

        self.assertEqual(harness.failures, [])
        self.assertEqual(status, 0)
        expected = ["listeners-emit", "images", "bodies-while-full", "bodies-at-once",
                    "dense-granted", "dense-refused", "long-dialog-text"]
        self.assertEqual(cases, expected)
        for case in expected:
            with self.subTest(case):
                after = marks.get(f"{case}.after")
                self.assertIsNotNone(after, "the page never finished the case")
                self.assertIsNotNone(after.get("answerMs"), "no answer to the call after it")
                if sanitized(PROBE):
                    continue  # freed memory waits in the sanitizer's quarantine
                peak = after["VmHWM"] - marks[f"{case}.before"]["VmRSS"]
                bound = MARGIN_KIB if case in HOLDS_NOTHING else BUDGET_KIB + MARGIN_KIB
                self.assertLessEqual(peak, bound, f"{case}: the shell grew {peak // 1024} MiB")


if __name__ == "__main__":
    unittest.main(verbosity=2)
