"""A page that hands the shell inputs built to cost far more than they weigh (hostile_inputs.js),
in the real app under Xvfb: an SVG of turbulence filters under its own name and a PNG's, a JPEG
of a thousand scans, submenus that would share their items, images and 8 MiB texts left in menus
with their ids closed, a text file of NUL bytes, a flood of folders, paths that climb out of a
directory. For each case the shell's resident memory is read from /proc before it and its peak
during it: none grows past the page's budget plus a margin, the drawings and scans by no more
than the margin; and an ordinary call made after each is answered within a second."""
import json
import os
import struct
import sys
import time
import unittest

from page_run import Home, memory_kib, restart_peak, run_page, sanitized, serve_marks

PROBE, HERE = sys.argv[1:3]
del sys.argv[1:3]

KIB_PER_MIB = 1024
BUDGET_KIB = 1024 * KIB_PER_MIB
# What the shell may take beyond what a page holds: the engine's and the toolkit's own work, the
# allocator's spare memory, a call's text on its way in.
MARGIN_KIB = 160 * KIB_PER_MIB
# Refused before anything is decoded: nothing of the page's budget is taken. (Before: about
# +2 GB for a filter's results on an 8192 x 8192 canvas, 62 s for the turbulence.)
HOLDS_NOTHING = {"drawings", "repeated-scans", "shared-submenus", "paths-below"}
# Two texts of 200 MiB are read before their answers are refused; they are not the page's to hold.
READ_KIB = 2 * 200 * KIB_PER_MIB

# Twelve turbulence filters over a canvas of 8192 x 8192, each result kept by name.
SVG = ("<svg xmlns='http://www.w3.org/2000/svg' width='8192' height='8192'><filter id='f' "
       "x='0' y='0' width='1' height='1'>"
       + "".join(f"<feTurbulence baseFrequency='0.0{n + 1}' numOctaves='10' result='t{n}'/>"
                 for n in range(12))
       + "<feMerge>" + "".join(f"<feMergeNode in='t{n}'/>" for n in range(12))
       + "</feMerge></filter><rect width='8192' height='8192' filter='url(#f)'/></svg>")


def segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


def thousand_scans():
    """A progressive JPEG of 8192 x 8192 grey pixels whose first scan comes a thousand times."""
    frame = segment(0xC2, bytes([8]) + struct.pack(">HH", 8192, 8192) + bytes([1, 1, 0x11, 0]))
    table = segment(0xC4, bytes([0x00]) + bytes([1] + [0] * 15) + bytes([0]))
    quant = segment(0xDB, bytes([0]) + bytes([1] * 64))
    scan = segment(0xDA, bytes([1, 1, 0x00, 0, 0, 0])) + bytes([0x00] * 16)
    return b"\xff\xd8" + quant + frame + table + scan * 1000 + b"\xff\xd9"


class Harness:
    """At each mark the page posts: the shell's memory then, and for a mark that starts a case, a
    fresh start of its peak (/proc/<pid>/clear_refs). The first mark is answered with the SVG."""

    def __init__(self):
        self.pid = None
        self.marks = {}
        self.failures = []

    def take(self, name, body):
        self.failures += body.get("failures", [])
        self.marks[name] = {**memory_kib(self.pid), **body, "at": time.monotonic()}
        if body.get("reset"):
            restart_peak(self.pid)
        return {"svg": SVG} if name == "baseline" else {}


class HostileInputs(unittest.TestCase):
    def test_inputs_built_to_cost_the_shell_are_refused_or_counted(self):
        home = Home(self, "kestrava-inputs-")
        for name in ("filters.svg", "filters.png"):
            with open(os.path.join(home.app_data, name), "w") as f:
                f.write(SVG)
        with open(os.path.join(home.app_data, "scans.jpg"), "wb") as f:
            f.write(thousand_scans())
        with open(os.path.join(home.app_data, "nul.txt"), "wb") as f:
            f.truncate(200 << 20)  # reads as NUL bytes, without taking the disk
        with open(os.path.join(home.app_data, "small-nul.txt"), "wb") as f:
            f.write(b"\0" * 4096)

        harness = Harness()
        address = serve_marks(self, harness.take)
        status = run_page(PROBE, os.path.join(HERE, "hostile_inputs.js"), address, home, 400,
                          started=lambda pid: setattr(harness, "pid", pid))

        marks = harness.marks
        cases = [name[:-len(".before")] for name in marks if name.endswith(".before")]
        print("\ncase                 before MiB  peak +MiB  after MiB  took (s)  call after (ms)  seen",
              file=sys.stderr)
        for case in cases:
            before, after = marks[f"{case}.before"], marks.get(f"{case}.after", {})
            peak = after.get("VmHWM", 0) - before["VmRSS"]
            print(f"{case:20} {before['VmRSS'] // 1024:10} {peak // 1024:10} "
                  f"{after.get('VmRSS', 0) // 1024:10} {after.get('at', 0) - before['at']:8.1f} "
                  f"{str(after.get('answerMs')):>16}  "
                  f"{json.dumps(after.get('seen'))[:160]}", file=sys.stderr)
        print("the shell's standard error, last lines:\n" + home.last_complaints(),
              file=sys.stderr)

        self.assertEqual(harness.failures, [])
        self.assertEqual(status, 0)
        expected = ["drawings", "repeated-scans", "shared-submenus", "images-in-menus",
                    "texts-in-menus", "nul-text", "folders", "paths-below"]
        self.assertEqual(cases, expected)
        self.assertEqual(len(os.listdir(os.path.join(home.app_data, "many"))), 4095)
        for case in expected:
            with self.subTest(case):
                after = marks.get(f"{case}.after")
                self.assertIsNotNone(after, "the page never finished the case")
                self.assertIsNotNone(after.get("answerMs"), "no answer to the call after it")
                self.assertLess(after["answerMs"], 1000, "the call after it took a second")
                if sanitized(PROBE):
                    continue  # freed memory waits in the sanitizer's quarantine
                peak = after["VmHWM"] - marks[f"{case}.before"]["VmRSS"]
                bound = {**{c: MARGIN_KIB for c in HOLDS_NOTHING},
                         "nul-text": READ_KIB + MARGIN_KIB}.get(case, BUDGET_KIB + MARGIN_KIB)
                self.assertLessEqual(peak, bound, f"{case}: the shell grew {peak // 1024} MiB")


if __name__ == "__main__":
    unittest.main(verbosity=2)
