"""A page that reloads behind heavy work (page_work.js), in the real app under Xvfb: the first
load asks for many decodings of a large image and reloads once the shell's workers have started
on them; the new page's first call must be answered. Rather than by the clock, this is judged by
the decodings the shell started (the probe counts them, decode_count.cpp): when the answer came
the old page's backlog was far from done, and the decodings it had not started never start. How
long the answer took is reported, and held only to a generous ceiling."""
import json
import os
import struct
import sys
import threading
import time
import unittest
import zlib
from http.server import BaseHTTPRequestHandler

from page_run import Home, run_page, serve

PROBE, HERE = sys.argv[1:3]
del sys.argv[1:3]

QUEUED = 40  # decodings the first page asks for
SIDE = 6144  # pixels a side: 144 MiB decoded, some tenths of a second of a worker's time each
CEILING_MS = 10000  # for the answer: the machine may be loaded, the test never judges its speed


def png(side):
    """A large PNG that compresses well, so the page sends little but the shell decodes much."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = b"\0" + bytes(range(256)) * (side * 4 // 256)
    packer = zlib.compressobj(6)
    data = b"".join(packer.compress(row) for _ in range(side)) + packer.flush()
    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data)
            + chunk(b"IEND", b""))


class Harness:
    def __init__(self, count_file, image):
        self.count_file = count_file
        self.image = image
        self.marks = {}
        self.failures = []
        self.loads = 0
        self.lock = threading.Lock()

    def decodes(self):
        return os.path.getsize(self.count_file) if os.path.exists(self.count_file) else 0

    def handler(self):
        harness = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def reply(self, body, kind="application/json"):
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                if self.path == "/large.png":
                    return self.reply(harness.image, "image/png")
                # Once the shell has started `reach` decodings; the ceiling only keeps a broken
                # shell from holding the page forever.
                reach = int(self.path.split("reach=", 1)[1])
                deadline = time.monotonic() + 120
                while harness.decodes() < reach and time.monotonic() < deadline:
                    time.sleep(0.01)
                self.reply(json.dumps({"decodes": harness.decodes()}).encode())

            def do_POST(self):
                name = self.path.rsplit("/", 1)[-1]
                body = json.loads(self.rfile.read(int(self.headers["Content-Length"])) or b"{}")
                with harness.lock:
                    decodes = harness.decodes()
                    harness.failures += body.pop("failures", [])
                    if name == "load":
                        harness.loads += 1
                    harness.marks[f"{name}.{harness.loads}"] = {**body, "decodes": decodes}
                    reply = {"loads": harness.loads, "queue": QUEUED, "decodes": decodes}
                self.reply(json.dumps(reply).encode())

        return Handler


class PageWork(unittest.TestCase):
    def test_a_new_page_does_not_wait_behind_the_work_of_the_page_it_replaced(self):
        home = Home(self, "kestrava-page-work-")
        count_file = os.path.join(home.root, "decodes")
        home.env["KESTRAVA_PROBE_DECODES"] = count_file

        harness = Harness(count_file, png(SIDE))
        address = serve(self, harness.handler())
        status = run_page(PROBE, os.path.join(HERE, "page_work.js"), address, home, 240)

        marks = harness.marks
        print(f"\nmarks: {json.dumps(marks)}\ndecodes started in all: {harness.decodes()}",
              file=sys.stderr)
        print("the shell's standard error, last lines:\n" + home.last_complaints(200),
              file=sys.stderr)

        self.assertEqual(harness.failures, [])
        self.assertEqual(status, 0)
        self.assertIn("queued.1", marks, "the first page never queued its work")
        answered = marks.get("answered.2")
        self.assertIsNotNone(answered, "the new page's first call was never answered")
        started = answered["decodes"] - marks["queued.1"]["decodes"]
        self.assertGreaterEqual(started, 2, "the first page reloaded before its work had started")
        self.assertLessEqual(started, QUEUED // 2,
                             "the new page's call waited while the old page's decodings went on")
        self.assertIn("done.2", marks, "the new page's later calls were not all answered")
        self.assertEqual(marks["done.2"]["decodes"], answered["decodes"],
                         "decodings of the page that went started after it had gone")
        self.assertLessEqual(answered["answerMs"], CEILING_MS)


if __name__ == "__main__":
    unittest.main(verbosity=2)
