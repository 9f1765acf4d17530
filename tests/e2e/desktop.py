"""Looking at and driving real windows on the test display, as a user would."""
import os
import re
import shutil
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


def _triples(raw):
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def pixels(path, x, y, width, height):
    """RGB triples of a region of a screenshot."""
    raw = subprocess.run(["convert", path, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                          "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return _triples(raw)


def grab(x, y, width, height):
    """RGB triples, row by row, of a region of the screen as it is now. The capture happens
    a fairly constant time after the call, so differences of call times are good timings."""
    command = ["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
               "-depth", "8", "rgb:-"]
    return _triples(subprocess.run(command, capture_output=True, check=True).stdout)


def activate(window, timeout=30.0):
    """Raises the window and gives it the keyboard; True once the window manager has done so.
    A window manager slow to take on a new window may miss the first request."""
    def active():
        if run("xdotool", "getactivewindow").strip() == window:
            return True
        subprocess.run(["xdotool", "windowactivate", window], capture_output=True, check=False)
        return False
    return wait_for(active, timeout, interval=0.5)


def click(x, y):
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True)


def press(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def type_text(text, delay_ms=12):
    """Types as a keyboard would, into whatever has the focus. A line feed is pressed as the
    Return key: typed as a character it reaches the page as nothing."""
    for i, line in enumerate(text.split("\n")):
        if i:
            subprocess.run(["xdotool", "key", "Return"], check=True)
        if line:
            subprocess.run(["xdotool", "type", "--delay", str(delay_ms), line], check=True)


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

    def window(self, timeout=30.0):
        """This process's own visible window, even when other instances share the display."""
        def found():
            ids = run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)).split()
            return ids[0] if ids else None
        return wait_for(found, timeout)

    def wait(self, timeout=30):
        return self.process.wait(timeout=timeout)

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        shutil.rmtree(self.dir, ignore_errors=True)
