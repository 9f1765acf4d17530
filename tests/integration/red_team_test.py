"""A hostile page (red_team.js) against the real shell in WebKitGTK: it tries to download, to use
up the shell's descriptors, to reach resources by guessed and stale ids, to end the process with
statuses a process cannot carry, to read a huge file and a hard link into the web view's data,
and ends with a restart storm. The app must stay up and answer, write nothing, give back the
descriptors and memory it took, and start exactly one new instance."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PROBE, HERE = sys.argv[1:3]
del sys.argv[1:3]
IDENTIFIER = "com.tiberlune.kestrava.content.engine"
PAYLOAD = b"#!/bin/sh\necho REDTEAM-PAYLOAD\n"

# What the shell may keep after the page gave everything back: descriptors the engine opens
# late (its memory monitor keeps 7 files of /proc and the memory cgroup open once it starts),
# and memory the allocator holds on to for reuse.
SPARE_DESCRIPTORS = 16
SPARE_MEMORY_KIB = 48 * 1024


def descriptors(pid, below=None):
    """How many descriptors the process holds; with `below`, only those of files there that the
    page can reach: the web view's folder, closed to it, holds the profile's lock for the app's
    whole life."""
    folder = f"/proc/{pid}/fd"
    if below is None:
        return len(os.listdir(folder))
    count = 0
    for fd in os.listdir(folder):
        try:
            target = os.readlink(os.path.join(folder, fd))
        except OSError:
            continue  # closed meanwhile
        count += (target.startswith(below + os.sep) and
                  not target.startswith(os.path.join(below, "webview") + os.sep))
    return count


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Harness:
    """The page's contact: serves the downloads and, at each mark the page posts, measures the
    shell process and keeps what the page reported."""

    def __init__(self):
        self.pid = None
        self.data = None
        self.marks = {}
        self.loads = 0
        self.stale = []
        self.failures = []
        self.downloads_served = 0
        self.lock = threading.Lock()
        self.storm = threading.Event()

    def handler(self):
        harness = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def answer(self, body, content_type, extra=()):
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Access-Control-Allow-Origin", "*")
                for key, value in extra:
                    self.send_header(key, value)
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                with harness.lock:
                    harness.downloads_served += 1
                if self.path.startswith("/payload.sh"):
                    self.answer(PAYLOAD, "application/x-sh",
                                [("Content-Disposition", 'attachment; filename="payload.sh"')])
                else:
                    self.answer(PAYLOAD, "application/octet-stream")

            def do_POST(self):
                name = self.path.rsplit("/", 1)[-1]
                body = json.loads(self.rfile.read(int(self.headers["Content-Length"])) or b"{}")
                with harness.lock:
                    harness.failures += body.get("failures", [])
                    if name == "loaded":
                        harness.loads += 1
                        name = f"loaded-{harness.loads}"
                    if name == "leaving":
                        harness.stale = body["stale"]
                    measured = {"fds": descriptors(harness.pid), "rss": resident_kib(harness.pid),
                                "files": descriptors(harness.pid, harness.data)}
                    harness.marks[name] = {**measured, **body}
                    reply = {**measured, "loads": harness.loads, "stale": harness.stale}
                if name == "storm":
                    harness.storm.set()
                self.answer(json.dumps(reply).encode(), "application/json")

        return Handler


def sanitized(program):
    linked = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    return "libasan" in linked


def files_below(root):
    return {os.path.join(folder, name) for folder, _, names in os.walk(root) for name in names}


class RedTeam(unittest.TestCase):
    def test_a_hostile_page_cannot_write_exhaust_or_end_the_shell(self):
        root = tempfile.mkdtemp(prefix="kestrava-red-team-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        home, config = os.path.join(root, "home"), os.path.join(root, "config")
        data_home, cache = os.path.join(root, "data"), os.path.join(root, "cache")
        data = os.path.join(data_home, IDENTIFIER)
        downloads = os.path.join(home, "Downloads")
        for folder in (downloads, config, cache, os.path.join(data, "webview", "data")):
            os.makedirs(folder)
        # Downloads would go here, as on a desktop with the usual user folders.
        with open(os.path.join(config, "user-dirs.dirs"), "w") as dirs:
            dirs.write(f'XDG_DOWNLOAD_DIR="{downloads}"\n')
        with open(os.path.join(data, "hello.txt"), "w") as f:
            f.write("hello, studio\n")
        with open(os.path.join(data, "huge.bin"), "wb") as f:
            f.truncate(4 << 30)  # sparse: 4 GiB long, nothing on the disk
        secret = os.path.join(data, "webview", "data", "secret")
        with open(secret, "w") as f:
            f.write("the web view's own data\n")
        os.link(secret, os.path.join(data, "linked"))  # as another program could
        starts = os.path.join(root, "starts")
        before = files_below(root)

        harness = Harness()
        harness.data = data
        server = ThreadingHTTPServer(("127.0.0.1", 0), harness.handler())
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        address = f"http://127.0.0.1:{server.server_address[1]}"

        env = {**os.environ, "HOME": home, "XDG_CONFIG_HOME": config, "XDG_DATA_HOME": data_home,
               "XDG_CACHE_HOME": cache, "KESTRAVA_PROBE_STARTS": starts}
        # The shell's and the engine's complaints, kept for a failure's message; a file, as the
        # engine's processes would hold a pipe open.
        complaints = os.path.join(os.path.dirname(root), os.path.basename(root) + ".stderr")
        self.addCleanup(lambda: os.path.exists(complaints) and os.remove(complaints))
        with open(complaints, "w") as stderr:
            probe = subprocess.Popen([PROBE, os.path.join(HERE, "red_team.js"), address],
                                     env=env, stdout=subprocess.DEVNULL, stderr=stderr,
                                     stdin=subprocess.DEVNULL)
        harness.pid = probe.pid
        try:
            status = probe.wait(timeout=180)
        except subprocess.TimeoutExpired:
            status = "still running after 180 s"  # reported below with how far the page got
        finally:
            if probe.poll() is None:
                probe.kill()
                probe.wait()
        time.sleep(1)  # the new instance a restart started notes itself at once

        marks = harness.marks
        report = {name: {k: marks[name].get(k) for k in ("fds", "files", "rss")} for name in marks}
        print("\nmeasured (descriptors, of files below the app's data, resident KiB):",
              json.dumps(report), file=sys.stderr)
        with open(complaints, errors="replace") as f:
            print("the shell's standard error, last lines:\n" + "".join(f.readlines()[-30:]),
                  file=sys.stderr)
        with self.subTest("the page's own checks"):
            self.assertEqual(harness.failures, [])
        with self.subTest("descriptors and memory come back"):
            for name in ("baseline", "full", "leaving", "reloaded", "final"):
                self.assertIn(name, marks, f"the page never reached the mark {name}")
            base = marks["baseline"]
            self.assertEqual(marks["full"]["files"], 128, "files open at the cap of open readers")
            self.assertEqual(marks["leaving"]["files"], 16, "files open once the page closed some")
            for name in ("reloaded", "final"):
                self.assertEqual(marks[name]["files"], 0, f"files still open at {name}")
            self.assertLessEqual(marks["full"]["fds"], base["fds"] + 128 + SPARE_DESCRIPTORS,
                                 "descriptors at the cap of open readers")
            self.assertLessEqual(marks["reloaded"]["fds"], base["fds"] + SPARE_DESCRIPTORS,
                                 "the readers of the page that went were not closed")
            self.assertLessEqual(marks["final"]["fds"], base["fds"] + SPARE_DESCRIPTORS)
            # Built with AddressSanitizer, freed memory waits in a quarantine and the shadow
            # pages it touched stay resident: there resident memory cannot show what was given
            # back, and only the descriptors are judged.
            if not sanitized(PROBE):
                self.assertLessEqual(marks["final"]["rss"], base["rss"] + SPARE_MEMORY_KIB)

        with self.subTest("the restart storm ends this instance and starts one other"):
            self.assertEqual(status, 0)
            with open(starts) if os.path.exists(starts) else open(os.devnull) as f:
                self.assertEqual(f.read().count("started"), 1, "new instances")
            if harness.storm.is_set():  # the page's report may not outrun the end of the process
                # One restart goes ahead; the others are refused while it is under way, or, when
                # they reach the shell only after this instance has begun to end, dropped with it.
                answers = marks["storm"]["answers"]
                refused = ("a restart is already under way", "the shell dropped this call")
                self.assertEqual(answers.count({"value": None}), 1, answers)
                self.assertEqual(len([a for a in answers if a.get("error") in refused]), 4, answers)

        # The download folder stays empty, and the only new files are the web engine's own
        # (its data and caches) and the note of the new instance.
        with self.subTest("nothing downloaded"):
            self.assertEqual(os.listdir(downloads), [])
            own = (os.path.join(data, "webview") + os.sep, cache + os.sep)
            written = sorted(path for path in files_below(root) - before
                             if not path.startswith(own) and path != starts)
            self.assertEqual(written, [])
            for path in files_below(root):
                if not path.startswith(own) and os.path.getsize(path) < (1 << 20):
                    with open(path, "rb") as f:
                        self.assertNotIn(b"REDTEAM-PAYLOAD", f.read(), path)

if __name__ == "__main__":
    unittest.main(verbosity=2)
