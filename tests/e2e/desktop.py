"""Looking at and driving real windows on the test display, as a user would."""
import os
import re
import signal
import subprocess
import tempfile
import time

TITLE = "Kestrava Content Engine \u2014 Autonomous Video & Teleprompter Studio"


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, check=False).stdout


def wait_for(condition, timeout=30.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(interval)
    return None


def find_window(name="Kestrava Content Engine", timeout=30.0):
    def found():
        ids = run("xdotool", "search", "--onlyvisible", "--name", name).split()
        return ids[0] if ids else None
    return wait_for(found, timeout)


def geometry(window):
    """The client area's absolute position and size."""
    info = run("xwininfo", "-id", window)
    value = lambda key: int(re.search(rf"{key}:\s+(-?\d+)", info).group(1))
    return {"x": value("Absolute upper-left X"), "y": value("Absolute upper-left Y"),
            "width": value("Width"), "height": value("Height")}


def screen_size():
    info = run("xdpyinfo")
    width, height = re.search(r"dimensions:\s+(\d+)x(\d+)", info).groups()
    return int(width), int(height)


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], check=True)


def pixels(path, x, y, width, height):
    """RGB triples of a region of a screenshot."""
    raw = subprocess.run(["convert", path, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                          "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


class App:
    """The executable started as a user starts it; its output goes to files, since the web
    processes it starts inherit its streams and would hold a pipe open."""

    def __init__(self, executable, env=None):
        self.dir = tempfile.mkdtemp(prefix="kestrava-e2e-")
        self.stdout_path = os.path.join(self.dir, "stdout")
        self.stderr_path = os.path.join(self.dir, "stderr")
        environment = dict(os.environ)
        # Each run gets its own home, so no run sees another's data folders.
        environment.update({"HOME": self.dir, "XDG_DATA_HOME": os.path.join(self.dir, "data"),
                            "XDG_CONFIG_HOME": os.path.join(self.dir, "config"),
                            "XDG_CACHE_HOME": os.path.join(self.dir, "cache")})
        environment.update(env or {})
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([executable], stdout=out, stderr=err,
                                            stdin=subprocess.DEVNULL, env=environment,
                                            start_new_session=True)

    def wait(self, timeout=30):
        return self.process.wait(timeout=timeout)

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
