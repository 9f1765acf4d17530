"""One page script run in the real app (the probe), as the tests of hostile pages run it: in a
fresh home of its own, its marks posted to a small local server the test answers, the shell's
memory read from /proc."""
import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

IDENTIFIER = "com.tiberlune.kestrava.content.engine"


def wait_for(condition, patience=60):
    """Whether `condition` came true within `patience` seconds, looked at every tenth of one."""
    deadline = time.monotonic() + patience
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.1)
    return condition()


def memory_kib(pid, fields=("VmRSS", "VmHWM")):
    """The process's memory figures from /proc/<pid>/status, in KiB: by default its resident
    memory now and its peak since the last reset."""
    figures = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            name, _, value = line.partition(":")
            if name in fields:
                figures[name] = int(value.split()[0])
    return figures


def web_processes(pid):
    """The engine's web processes among the probe's descendants."""
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        try:
            comm = pathlib.Path(f"/proc/{current}/comm").read_text().strip()
        except OSError:
            continue
        if comm.startswith("WebKitWebProces"):
            found.append(current)
        for children in pathlib.Path(f"/proc/{current}/task").glob("*/children"):
            try:
                todo.extend(int(child) for child in children.read_text().split())
            except OSError:
                pass
    return found


def sanitized(program):
    linked = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    return "libasan" in linked


class Home:
    """A home of the run's own, with the app's data folder made; gone when the test ends."""

    def __init__(self, test, prefix):
        self.root = tempfile.mkdtemp(prefix=prefix)
        test.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        data_home = os.path.join(self.root, "data")
        self.app_data = os.path.join(data_home, IDENTIFIER)
        os.makedirs(self.app_data)
        self.env = {**os.environ, "HOME": self.root, "XDG_DATA_HOME": data_home,
                    "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
                    "XDG_CACHE_HOME": os.path.join(self.root, "cache")}
        self.complaints = os.path.join(self.root, "stderr.txt")

    def last_complaints(self, lines=20):
        with open(self.complaints, errors="replace") as f:
            return "".join(f.readlines()[-lines:])


def answer_json(request, value):
    """Answers a mark (a request handler's POST) with `value` as JSON, readable from any page."""
    text = json.dumps(value).encode()
    request.send_response(200)
    request.send_header("Content-Type", "application/json")
    request.send_header("Content-Length", str(len(text)))
    request.send_header("Access-Control-Allow-Origin", "*")
    request.end_headers()
    request.wfile.write(text)


def serve(test, handler):
    """Serves the page's marks with `handler` until the test ends; the server's address."""
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    test.addCleanup(server.server_close)
    test.addCleanup(server.shutdown)
    return f"http://127.0.0.1:{server.server_address[1]}"


def serve_marks(test, take):
    """Serves the marks a page script posts (each a POST to /<name> with a JSON body) until the
    test ends: `take(name, body)` is called for one mark at a time and what it returns, a dict, is
    the answer. The server's address."""
    one_at_a_time = threading.Lock()

    class Marks(BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_POST(self):
            name = self.path.rsplit("/", 1)[-1]
            body = json.loads(self.rfile.read(int(self.headers["Content-Length"])) or b"{}")
            with one_at_a_time:
                answer = take(name, body)
            answer_json(self, answer)

    return serve(test, Marks)


def restart_peak(pid):
    """Starts the process's peak resident memory (VmHWM) afresh from what it holds now."""
    with open(f"/proc/{pid}/clear_refs", "w") as refs:
        refs.write("5")


def run_page(probe, script, address, home, timeout, started=None):
    """Runs `script` in the probe until the app ends: its exit status, or a text saying it did not
    end within `timeout` seconds (then it is killed). `started` is told the app's process id."""
    with open(home.complaints, "w") as stderr:
        process = subprocess.Popen([probe, script, address], env=home.env,
                                   stdout=subprocess.DEVNULL, stderr=stderr,
                                   stdin=subprocess.DEVNULL)
    if started:
        started(process.pid)
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return f"still running after {timeout} s"
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
