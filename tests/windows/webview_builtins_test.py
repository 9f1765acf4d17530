"""Every granted command through the real bridge of the Windows executable under wine, with good
and with bad arguments, as the page's script would call them: each answers as it does on Linux
(tests/builtin_calls.json, the table both walk), or is refused for the reason the capability rules give.
The stand-in web-view runtime plays the page (test_webview/test_runtime.cpp, "Autopilot"): it
posts the calls this test writes, one at a time, and logs each answer; the last call, exit with
code 3, ends the app with that status."""
import base64
import json
import os
import pathlib
import pwd
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

WINE_RUN, PREFIX, RUNTIME_FOLDER, APP = sys.argv[1:5]
del sys.argv[1:5]
IDENTIFIER = "com.tiberlune.kestrava.content.engine"
TRAY = "plugin tray not found"


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def png(width, height, rgba):
    """A plain 8-bit RGBA PNG of the given pixels."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


PIXELS = bytes([255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40,
                200, 100, 50, 255, 1, 2, 3, 4])  # 3 x 2, straight alpha
PNG = png(3, 2, PIXELS)


def body(data):
    return base64.b64encode(data).decode()


# The one table of calls, shared with the Linux bridge test (its "about" says how it reads).
TABLE = json.loads(pathlib.Path(__file__).parent.parent.joinpath("builtin_calls.json").read_text())
CB = 1  # a callback number, as the page's script registers it


def resolved(value):
    """The table's arguments as the stand-in runtime reads them: call-backs become a number."""
    if isinstance(value, dict):
        if value == {"$callback": True}:
            return CB
        return {key: resolved(item) for key, item in value.items()}
    if isinstance(value, list):
        return [resolved(item) for item in value]
    return value


def body_bytes(body):
    if isinstance(body, list):
        return bytes(body)
    if "zeros" in body:
        return bytes(body["zeros"])
    return FILES[body["file"]]


def call(step):
    """A call of the table as the stand-in posts it: arguments, the body in base64, the key that
    dismisses what it opens."""
    if step is None:
        return None
    out = {"args": resolved(step["args"])}
    if "body" in step:
        out["body"] = body(body_bytes(step["body"]))
    if "dismiss" in step:
        out["dismiss"] = step["dismiss"]
    return out


FILES = {"probe.png": PNG}
SETUP = [{"cmd": step["cmd"], **call(step), **({"label": step["label"]} if "label" in step else {})}
         for step in TABLE["setup"]]
ROWS = [[row["name"], call(row["good"]), call(row["bad"])] for row in TABLE["rows"]]
# Called twice with good arguments: the second call undoes the first.
TWICE = tuple(row["name"] for row in TABLE["rows"] if row.get("again"))
NO_DEVTOOLS = ("this is a release build: it carries no developer tools unless the window's "
               "configuration turns them on")


def plan():
    """The calls in order, each with the row and the part of it it answers."""
    calls = [(None, "setup", step) for step in SETUP]
    for name, good, bad in ROWS:
        if good is not None:
            calls.append((name, "good", {"cmd": name, "label": name, **good}))
            if name in TWICE:
                calls.append((name, "again", {"cmd": name, **good}))
        calls.append((name, "bad", {"cmd": name, **bad}))
    calls.append(("process|exit", "good", {"cmd": "process|exit", "args": {"code": 3}}))
    return calls


def outcome(answer):
    """An answer as builtins.js records it: {"value": ...} or {"error": ...}."""
    if answer is None:
        return {"error": "no answer"}
    if answer["kind"] == "value":
        return {"value": answer["value"]}
    if answer["kind"] == "bytes":
        return {"value": {"bytes": answer["length"]}}
    return {"error": answer["message"]}


class WebViewBuiltins(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        prefix = pathlib.Path(PREFIX)
        if not (prefix / "system.reg").exists():  # the user's folders are made with the prefix
            subprocess.run([WINE_RUN, PREFIX, "cmd.exe", "/c", "exit"], check=True, capture_output=True)
        user = pwd.getpwuid(os.getuid()).pw_name
        cls.data = prefix / "drive_c" / "users" / user / "AppData" / "Roaming" / IDENTIFIER
        shutil.rmtree(cls.data, ignore_errors=True)
        cls.data.mkdir(parents=True)
        (cls.data / "probe.png").write_bytes(PNG)
        (cls.data / "hello.txt").write_text("hello, studio\n")

        cls.calls = plan()
        with tempfile.TemporaryDirectory() as folder:
            log, table = pathlib.Path(folder, "session.txt"), pathlib.Path(folder, "calls.jsonl")
            table.write_text("".join(json.dumps({**step, "cmd": "plugin:" + step["cmd"]}) + "\n"
                                     for _, _, step in cls.calls))
            environment = dict(os.environ,
                               WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=windows_path(RUNTIME_FOLDER),
                               TEST_WEBVIEW_LOG=windows_path(log), TEST_WEBVIEW_CALLS=windows_path(table))
            cls.run_ = subprocess.run([WINE_RUN, PREFIX, APP], capture_output=True, text=True,
                                      timeout=600, env=environment)
            cls.lines = [line.split(": ", 1) for line in log.read_text().splitlines()]
        shutil.rmtree(cls.data, ignore_errors=True)

        answers = [json.loads(value)["answer"] for name, value in cls.lines if name == "call"]
        cls.rows = {}
        for (name, part, _), answer in zip(cls.calls, answers):
            if name is not None:
                cls.rows.setdefault(name, {"name": name})[part] = outcome(answer)
        cls.answered = len(answers)

    def test_exits_with_the_status_the_last_call_asked_for(self):
        self.assertEqual(self.run_.returncode, 3, self.run_.stderr[-3000:] + "\nthe session's end:\n" +
                         "\n".join(": ".join(line) for line in self.lines[-6:]))
        # Every call before the exit was answered; the exit's own answer may or may not get out
        # before the app ends.
        self.assertIn(self.answered, (len(self.calls) - 1, len(self.calls)))
        posted = [value for name, value in self.lines if name == "posting"]
        self.assertEqual(posted[-1], "plugin:process|exit")

    def test_every_granted_name_answers_good_and_bad_arguments(self):
        self.assertEqual(len({row[0] for row in ROWS}), len(ROWS))
        setup = [outcome(json.loads(value)["answer"]) for name, value in self.lines if name == "call"]
        for step, answer in zip(SETUP, setup):
            with self.subTest(setup=step["cmd"]):
                self.assertIn("value", answer, answer)
        for name, good, _ in ROWS:
            row = self.rows.get(name, {})
            with self.subTest(name=name):
                self.assertIn("bad", row, "the table stopped before this row")
                if name.startswith("tray|"):
                    self.assertEqual(row["good"], {"error": TRAY})
                    self.assertEqual(row["bad"], {"error": TRAY})
                    continue
                if name == "webview|internal_toggle_devtools":
                    # The Windows executable is a release build: it carries no developer tools
                    # unless the window's configuration turns them on, which the app's does not.
                    self.assertEqual(row["good"], {"error": NO_DEVTOOLS})
                elif good is not None:
                    self.assertNotRegex(row["good"].get("error", ""), "not found|not allowed|no answer")
                    if not name.startswith("updater|"):
                        self.assertIn("value", row["good"], row["good"])
                bad = row["bad"]
                self.assertIn("error", bad, f"a bad argument was accepted: {bad}")
                self.assertNotRegex(bad["error"], "not found$|not allowed|no answer")

    def test_answers_that_name_what_they_did(self):
        rows = self.rows
        self.assertEqual(rows["webview|internal_toggle_devtools"]["again"], {"error": NO_DEVTOOLS})
        self.assertNotIn("devtools-opened", [name for name, _ in self.lines],
                         "the runtime was asked for tools a release build does not carry")
        dismissed = [value for name, value in self.lines if name == "dismissed"]
        waits = [name for name, good, _ in ROWS if good and "dismiss" in good]
        self.assertEqual(len(dismissed), len(waits), f"a dialog or the pop-up menu never came up: {dismissed}")
        self.assertEqual(dismissed[0], "menu")
        self.assertEqual(rows["window|activity_name"]["good"], {"value": None})
        self.assertEqual(rows["window|scene_identifier"]["good"], {"value": None})
        self.assertEqual(rows["image|rgba"]["good"], {"value": {"bytes": 24}})
        self.assertEqual(rows["fs|read_file"]["good"], {"value": {"bytes": len("hello, studio\n")}})
        self.assertEqual(rows["app|version"]["bad"], {"error": 'unknown argument "bogus"; it takes none'})
        self.assertEqual(rows["menu|get"]["good"]["value"]["id"], "t1")
        self.assertEqual(rows["updater|check"]["good"]["error"], "no update endpoint is configured")
        self.assertEqual(rows["fs|read_text_file"]["good"], {"value": "hello, studio\n"})
        self.assertEqual(rows["image|size"]["good"], {"value": {"width": 3, "height": 2}})
        app_data = rows["path|resolve_directory"]["good"]["value"]
        self.assertRegex(app_data, r"^C:\\users\\[^\\]+\\AppData\\Roaming\\" + IDENTIFIER.replace(".", r"\.") + "$")


if __name__ == "__main__":
    unittest.main(verbosity=2)
