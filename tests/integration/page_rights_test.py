"""What a page and its frames may reach of the bridge, in the real probe through the real
web-process extension: page_rights.js ends the probe with status 3 when every check holds; a
failing check leaves its reason on the probe's standard error."""
import http.server
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import unittest

PROBE, HERE = sys.argv[1:3]
del sys.argv[1:3]
IDENTIFIER = "com.tiberlune.kestrava.content.engine"

REPORT = b"""<!DOCTYPE html><html><body><script>
parent.postMessage({
  internals: typeof window.__WINDHOVER_INTERNALS__ !== "undefined",
  channel: Boolean(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.windhover),
}, "*");
</script></body></html>"""

# What the test's server on 127.0.0.1 answers: a page for a cross-origin frame, and two answers
# a web view would hand to a download; and, to a busy page, how many answers the shell has sent
# (Answers.do_GET).
ANSWERS = {
    "/frame.html": ({"Content-Type": "text/html"}, REPORT),
    "/attachment.txt": ({"Content-Type": "text/plain", "Content-Disposition": 'attachment; filename="take.txt"'},
                        b"a take\n"),
    "/unknown.bin": ({"Content-Type": "application/x-kestrava-take"}, bytes(range(256))),
}


def answers_sent(count_file, reach):
    """How many answers the shell has sent its pages (the probe adds a byte to `count_file` for
    each, answer_count.cpp), once they reach `reach` or after a second: the engine gives up on a
    synchronous request after ten, so the page asks again until they do."""
    deadline = time.monotonic() + 1
    while True:
        sent = os.path.getsize(count_file) if os.path.exists(count_file) else 0
        if sent >= reach or time.monotonic() > deadline:
            return sent
        time.sleep(0.01)


class Answers(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        # A busy page asks here, synchronously, whether the shell has answered its calls: its
        # thread waits for the answer and reads nothing of its channel meanwhile.
        if self.path.startswith("/answers?reach="):
            body = str(answers_sent(self.server.count_file, int(self.path.split("=", 1)[1]))).encode()
            self.send_response(200)
            self.send_header("Access-Control-Allow-Origin", "*")
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        headers, body = ANSWERS.get(self.path, ({"Content-Type": "text/plain"}, b"not here"))
        self.send_response(200 if self.path in ANSWERS else 404)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def pattern(size):
    return bytes((i * 7 + 3) % 256 for i in range(256)) * (size // 256) + bytes(
        (i * 7 + 3) % 256 for i in range(size % 256))


class PageRights(unittest.TestCase):
    def test_pages_and_frames_hold_only_their_own_rights(self):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Answers)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        home = tempfile.mkdtemp(prefix="kestrava-rights-")
        data = os.path.join(home, "data", IDENTIFIER)
        os.makedirs(data)
        for name, size in [("big.bin", 64 << 20), ("empty.bin", 0), ("one.bin", 1), ("notes.bin", 1 << 20)]:
            with open(os.path.join(data, name), "wb") as f:
                f.write(pattern(size))
        stderr_path = os.path.join(home, "stderr.txt")
        server.count_file = os.path.join(home, "answers")
        env = {**os.environ, "HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"),
               "XDG_DOWNLOAD_DIR": os.path.join(home, "Downloads"),
               "KESTRAVA_PROBE_ANSWERS": server.count_file,
               # Under AddressSanitizer freed memory waits in a quarantine; the test asks whether
               # the shell frees it, not when the sanitizer hands it back.
               "ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                      "quarantine_size_mb=0", "release_to_os_interval_ms=0"]))}
        try:
            with open(stderr_path, "wb") as stderr:
                probe = subprocess.Popen(
                    [PROBE, os.path.join(HERE, "page_rights.js"), f"http://127.0.0.1:{server.server_address[1]}/"],
                    env=env, stdout=subprocess.DEVNULL, stderr=stderr, stdin=subprocess.DEVNULL)
                try:
                    status = probe.wait(timeout=150)
                finally:
                    if probe.poll() is None:
                        probe.kill()
            notes = re.findall(r"^scenario: (.*)$", open(stderr_path, errors="replace").read(), re.M)
            self.assertEqual(status, 3, f"status {status}: {notes}")
            downloaded = [os.path.join(root, name) for root, _, names in os.walk(home) for name in names
                          if name in ("page.html", "take.txt", "unknown.bin")]
            self.assertEqual(downloaded, [], "a download reached the disk")
        finally:
            server.shutdown()
            subprocess.run(["rm", "-rf", home], check=False)


if __name__ == "__main__":
    unittest.main(verbosity=2)
