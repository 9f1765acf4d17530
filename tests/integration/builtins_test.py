"""The shell's built-in services from page script through the real bridge in WebKitGTK: every
granted command with good and bad arguments, window and monitor queries against what X11 says,
maximising seen on the display, events between native code and pages and across windows, images
decoded to RGBA, and menus seen, clicked and dismissed on the display."""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import desktop  # noqa: E402

PROBE, HERE = sys.argv[1:3]
del sys.argv[1:3]
IDENTIFIER = "com.tiberlune.kestrava.content.engine"
OUR_TITLES = ("Kestrava Content Engine", "Probe second", "Probe third", "Web Inspector")
TRAY = "plugin tray not found"


def png(width, height, rgba):
    """A plain 8-bit RGBA PNG of the given pixels."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def escape_dialogs(stop, pressed):
    """Dismisses every native dialog that appears beside the probe's windows, as a user would."""
    while not stop.is_set():
        for line in desktop.run("wmctrl", "-l").splitlines():
            parts = line.split(maxsplit=3)
            window, title = parts[0], parts[3] if len(parts) > 3 else ""
            if title.startswith(OUR_TITLES) or window in pressed:
                continue
            pressed.append(window)
            time.sleep(0.3)
            subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False, stderr=subprocess.DEVNULL)
            subprocess.run(["xdotool", "key", "Escape"], check=False)
        time.sleep(0.2)


def popup_near(g):
    """Where a menu window opened just below the top left of the client area: (x, y) or None."""
    tree = desktop.run("xwininfo", "-root", "-children")
    for x, y in re.findall(r"\d+x\d+\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", tree):
        x, y = int(x), int(y)
        if abs(x - g["x"]) <= 8 and g["y"] + 10 < y < g["y"] + 80:
            return x, y
    return None


class Builtins(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="kestrava-builtins-")
        cls.data = os.path.join(cls.home, "data", IDENTIFIER)
        os.makedirs(os.path.join(cls.data, "go"))
        cls.pixels = bytes([255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40,
                            200, 100, 50, 255, 1, 2, 3, 4])  # 3 x 2, straight alpha
        with open(os.path.join(cls.data, "probe.png"), "wb") as f:
            f.write(png(3, 2, cls.pixels))
        with open(os.path.join(cls.data, "probe.rgba"), "wb") as f:
            f.write(cls.pixels)
        subprocess.run(["convert", os.path.join(cls.data, "probe.png"), os.path.join(cls.data, "probe.jpg")], check=True)
        with open(os.path.join(cls.data, "hello.txt"), "w") as f:
            f.write("hello, studio\n")
        shutil.copy(os.path.join(HERE, "..", "builtin_calls.json"), cls.data)
        cls.report_path = os.path.join(cls.home, "report.jsonl")
        cls.reports, cls.seen, cls.window = {}, {}, None
        env = {**os.environ, "HOME": cls.home, "XDG_DATA_HOME": os.path.join(cls.home, "data"),
               "XDG_CONFIG_HOME": os.path.join(cls.home, "config"), "XDG_CACHE_HOME": os.path.join(cls.home, "cache")}
        subprocess.run(["xdotool", "mousemove", "--sync", "123", "234"], check=True)
        with open(os.path.join(cls.home, "stderr"), "wb") as err:
            cls.probe = subprocess.Popen([PROBE, os.path.join(HERE, "builtins.js"), cls.report_path], env=env,
                                         stdout=subprocess.DEVNULL, stderr=err, stdin=subprocess.DEVNULL)
        stop, cls.pressed = threading.Event(), []
        presser = threading.Thread(target=escape_dialogs, args=(stop, cls.pressed))
        presser.start()
        try:
            cls.drive()
            cls.status = cls.probe.wait(timeout=60)
        finally:
            stop.set()
            presser.join()
            if cls.probe.poll() is None:
                cls.probe.kill()
                cls.probe.wait()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.home, ignore_errors=True)

    @classmethod
    def go(cls, step):
        open(os.path.join(cls.data, "go", step), "w").close()

    @classmethod
    def drive(cls):
        """Reads the page's reports as they come and does on the display what each step needs."""
        done, offset, deadline = False, 0, time.monotonic() + 240
        while not done and time.monotonic() < deadline and cls.probe.poll() is None:
            time.sleep(0.1)
            if not os.path.exists(cls.report_path):
                continue
            with open(cls.report_path) as f:
                f.seek(offset)
                text = f.read()
            if not text.endswith("\n"):
                continue
            offset += len(text.encode())
            for line in text.splitlines():
                entry = json.loads(line)
                cls.reports[entry["step"]] = entry["data"]
                done = done or cls.act(entry["step"])

    @classmethod
    def act(cls, step):
        window = cls.window
        if step == "started":
            cls.window = desktop.find_window("Kestrava Content Engine")
            desktop.activate(cls.window)
            time.sleep(1)
            g = desktop.geometry(cls.window)
            cls.seen["top_before"] = desktop.grab(g["x"], g["y"], g["width"], 60)
            cls.seen["popup_before"] = desktop.grab(g["x"] + 200, g["y"] + 150, 120, 60)
            cls.go("started")
        elif step == "popup-shown":
            time.sleep(0.5)
            g = desktop.geometry(window)
            cls.seen["popup_shown"] = desktop.grab(g["x"] + 200, g["y"] + 150, 120, 60)
            desktop.press("Escape")
            time.sleep(0.5)
            cls.seen["popup_after"] = desktop.grab(g["x"] + 200, g["y"] + 150, 120, 60)
            cls.go("popup-dismissed")
        elif step == "maximised":
            time.sleep(0.5)
            cls.seen["wm_state"] = desktop.run("xprop", "-id", window, "_NET_WM_STATE")
            cls.seen["maximised_geometry"] = desktop.geometry(window)
            cls.go("maximised")
        elif step == "windows":
            cls.seen["xwininfo"] = desktop.geometry(window)
            cls.seen["xrandr"] = desktop.run("xrandr", "--query")
        elif step == "app-listening":
            second = desktop.find_window("Probe second")
            third = desktop.find_window("Probe third")
            desktop.activate(second)
            time.sleep(0.5)
            desktop.activate(window)
            subprocess.run(["wmctrl", "-i", "-c", third], check=True)
            cls.go("app-events")
        elif step == "menubar-set":
            time.sleep(1)
            g = desktop.geometry(window)
            cls.seen["top_after"] = desktop.grab(g["x"], g["y"], g["width"], 60)
            desktop.click(g["x"] + 30, g["y"] + 10)  # "Studio", at the menu bar's left end
            time.sleep(0.8)
            cls.seen["submenu"] = popup = popup_near(g)
            if popup:
                desktop.click(popup[0] + 30, popup[1] + 15)  # its first item, "Record"
            cls.go("menubar-clicked")
            time.sleep(0.5)
            desktop.activate(window)
            desktop.press("ctrl+m")
            cls.go("accelerator-pressed")
        cls.go(step)
        return step == "done"

    def report(self, step):
        self.assertIn(step, self.reports, f"no report for {step}; the probe's error output:\n" +
                      open(os.path.join(self.home, "stderr"), errors="replace").read()[-3000:])
        data = self.reports[step]
        self.assertNotIn("failed", data, data.get("failed") if isinstance(data, dict) else "")
        return data

    def test_exits_with_the_status_page_script_asked_for(self):
        self.assertIn("done", self.reports)
        self.assertEqual(self.status, 3)

    def test_every_granted_name_answers_good_and_bad_arguments(self):
        rows = self.report("table")["results"]
        names = [row["name"] for row in rows]
        self.assertEqual(len(names), len(set(names)))
        with open(os.path.join(HERE, "..", "builtin_calls.json")) as f:
            self.assertEqual(names, [row["name"] for row in json.load(f)["rows"]], "the page walked the whole table")
        for row in rows:
            name, good, bad = row["name"], row.get("good"), row["bad"]
            with self.subTest(name=name):
                if name.startswith("tray|"):
                    self.assertEqual(good, {"error": TRAY})
                    self.assertEqual(bad, {"error": TRAY})
                    continue
                if good is not None:
                    self.assertNotRegex(good.get("error", ""), "not found|not allowed")
                    if not name.startswith("updater|"):
                        self.assertIn("value", good, good)
                self.assertIn("error", bad, f"a bad argument was accepted: {bad}")
                self.assertNotRegex(bad["error"], "not found$|not allowed")

        by_name = {row["name"]: row for row in rows}
        self.assertTrue(by_name["webview|internal_toggle_devtools"]["good"]["value"])
        self.assertFalse(by_name["webview|internal_toggle_devtools"]["again"]["value"])
        self.assertEqual(by_name["window|activity_name"]["good"], {"value": None})
        self.assertEqual(by_name["window|scene_identifier"]["good"], {"value": None})
        self.assertEqual(by_name["image|rgba"]["good"], {"value": {"bytes": 24}})
        self.assertEqual(by_name["app|version"]["bad"], {"error": 'unknown argument "bogus"; it takes none'})
        self.assertEqual(by_name["menu|get"]["good"]["value"]["id"], "t1")
        self.assertEqual(by_name["updater|check"]["good"]["error"], "no update endpoint is configured")
        self.assertGreaterEqual(len(self.pressed), 3, "the three dialogs did not appear")

    def test_a_popup_shows_and_is_dismissed(self):
        self.report("table")
        self.assertNotEqual(self.seen["popup_before"], self.seen["popup_shown"], "no popup on the screen")
        self.assertEqual(self.seen["popup_before"], self.seen["popup_after"], "the popup stayed")

    def test_window_and_monitor_queries_agree_with_x11(self):
        data = self.report("windows")
        xrandr = self.seen["xrandr"]
        outputs = re.findall(r"^(\S+) connected(?: primary)? (\d+)x(\d+)\+(\d+)\+(\d+)", xrandr, re.M)
        self.assertEqual(len(data["monitors"]), max(len(outputs), 1))
        width, height = map(int, re.search(r"current (\d+) x (\d+)", xrandr).groups())
        primary = data["primary"]
        self.assertEqual(primary["size"], {"width": width, "height": height})
        self.assertEqual(primary["position"], {"x": 0, "y": 0})
        if outputs:
            self.assertEqual(primary["name"], outputs[0][0])
        self.assertEqual(primary["scaleFactor"], 1)
        work = primary["workArea"]
        self.assertLessEqual(work["size"]["width"], width)
        self.assertLessEqual(work["size"]["height"], height)
        self.assertEqual(data["current"], primary)
        self.assertEqual(data["centre"], primary)
        self.assertIsNone(data["offScreen"])
        self.assertEqual(data["cursor"], {"x": 123, "y": 234})
        g = self.seen["xwininfo"]
        self.assertEqual(data["innerSize"], {"width": g["width"], "height": g["height"]})
        self.assertIsNone(data["activity"])
        self.assertIsNone(data["scene"])

    def test_toggle_maximize_is_seen_on_the_display(self):
        data = self.report("maximise")
        self.assertIn("_NET_WM_STATE_MAXIMIZED_VERT", self.seen["wm_state"])
        self.assertIn("_NET_WM_STATE_MAXIMIZED_HORZ", self.seen["wm_state"])
        self.assertGreater(self.seen["maximised_geometry"]["width"], self.seen["xwininfo"]["width"])
        self.assertTrue(data["restored"])

    def test_events_round_trip_through_native_code_and_reach_only_the_named_window(self):
        data = self.report("events")
        self.assertEqual(len(data["pongs"]), 1, "unlisten did not stop the second answer")
        self.assertEqual(data["pongs"][0]["payload"], {"echo": {"n": 42}, "from": "native"})
        self.assertEqual(data["cueHeardBy"], ["second"])
        self.assertEqual(data["cueEvent"]["payload"], "take two")
        self.assertEqual(data["cueEvent"]["target"], "second")
        self.assertEqual(data["everyoneHeardBy"], ["second", "third"])

    def test_the_apps_own_events_reach_its_listeners(self):
        data = self.report("app-events")
        seen = [(e["event"], e["payload"]) for e in data["seen"]]
        self.assertIn(("window-focus", {"window": "second", "focused": True}), seen)
        self.assertIn(("close-requested", {"window": "third"}), seen)
        self.assertNotIn("third", data["windowsAfter"])

    def test_images_decode_to_rgba_and_a_closed_one_is_gone(self):
        data = self.report("images")
        self.assertTrue(data["fromBytesMatches"])
        self.assertTrue(data["fromPathMatches"])
        self.assertEqual(data["size"], {"width": 3, "height": 2})
        self.assertEqual(data["jpegSize"], {"width": 3, "height": 2})
        self.assertEqual(data["madeBack"], list(range(1, 13)))
        self.assertRegex(data["afterClose"]["error"], "^no image ")
        self.assertIn("error", data["closeAgain"])
        self.assertRegex(data["forbidden"]["error"], "^forbidden path: ")

    def test_a_menu_bar_is_seen_and_its_items_reach_page_script(self):
        data = self.report("menus")
        self.assertNotEqual(self.seen["top_before"], self.seen["top_after"], "nothing new at the top of the window")
        self.assertIsNotNone(self.seen["submenu"], "clicking the menu bar opened no menu")
        ids = [a["id"] for a in data["activations"]]
        self.assertIn("record", ids)
        self.assertIn("mirror", ids)
        record = next(a for a in data["activations"] if a["id"] == "record")
        self.assertEqual(record["window"], "main")
        self.assertTrue(data["mirrorChecked"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
