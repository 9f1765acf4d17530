"""Page script calls the real bridge from the app's own window, from a second window and from a
remote page; the probe ends with status 3 when every check in scenario.js holds."""
import functools
import http.server
import os
import re
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import desktop  # noqa: E402

PROBE, HERE = sys.argv[1:3]
del sys.argv[1:3]
IDENTIFIER = "com.tiberlune.kestrava.content.engine"


def serve_remote_page():
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=HERE)
    handler.log_message = lambda *args: None
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def press_enter_on_dialogs(stop, pressed):
    """Answers every native dialog that appears beside the app's windows, as a user would."""
    while not stop.is_set():
        for line in desktop.run("wmctrl", "-l").splitlines():
            window, _, _, *title = line.split(maxsplit=3) + [""]
            title = title[0] if title else ""
            if title.startswith("Kestrava Content Engine") or window in pressed:
                continue
            pressed.append(window)
            time.sleep(0.3)
            subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False,
                           stderr=subprocess.DEVNULL)
            subprocess.run(["xdotool", "key", "Return"], check=False)
        time.sleep(0.2)


class Bridge(unittest.TestCase):
    def test_page_script_through_the_real_bridge(self):
        server = serve_remote_page()
        remote = f"http://127.0.0.1:{server.server_address[1]}/remote.html"
        data = os.path.join(desktop.tempfile.mkdtemp(prefix="kestrava-data-"), IDENTIFIER)
        os.makedirs(data)
        with open(os.path.join(data, "notes.bin"), "wb") as f:
            f.write(bytes((i * 7 + 3) % 256 for i in range(1 << 20)))
        with open(os.path.join(data, "hello.txt"), "w") as f:
            f.write("hello, studio\n")

        probe = subprocess.Popen(
            [PROBE, os.path.join(HERE, "scenario.js"), remote],
            env={**os.environ, "XDG_DATA_HOME": os.path.dirname(data)},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        stop, pressed = threading.Event(), []
        presser = threading.Thread(target=press_enter_on_dialogs, args=(stop, pressed))
        presser.start()
        try:
            status = probe.wait(timeout=120)
        finally:
            stop.set()
            presser.join()
            if probe.poll() is None:
                probe.kill()
            server.shutdown()

        names = re.findall(r'^    \["([^"]+)"', open(os.path.join(HERE, "scenario.js")).read(), re.M)
        failed = names[status - 10] if 10 <= status < 10 + len(names) else (
            "the remote page was not refused" if status == 10 + len(names) else f"status {status}")
        self.assertEqual(status, 3, f"failed check: {failed}")
        self.assertGreaterEqual(len(pressed), 2, "the native dialogs did not appear")
        self.assertTrue(os.path.isdir(os.path.join(data, "a", "b", "c", "d")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
