"""Every granted command through the real bridge of the Windows executable under wine, with good
and with bad arguments, as the page's script would call them: each answers as it does on Linux
(tests/integration/builtins.js, table()), or is refused for the reason the capability rules give.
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


def ref(label):
    return {"$ref": label}


# What the rows need, made first; each call's answer is kept under its label.
SETUP = [
    {"cmd": "image|from_bytes", "body": body(PNG), "label": "image"},
    {"cmd": "menu|new", "args": {"kind": "Menu"}, "label": "menu"},
    {"cmd": "menu|new", "args": {"kind": "Submenu", "options": {"text": "Table"}}, "label": "submenu"},
    {"cmd": "menu|new", "args": {"kind": "MenuItem", "options": {"id": "t1", "text": "One"}}, "label": "item"},
    {"cmd": "menu|new", "args": {"kind": "Check", "options": {"text": "Two", "checked": True}}, "label": "check"},
    {"cmd": "menu|new", "args": {"kind": "Icon", "options": {"text": "Three", "icon": ref("image")}},
     "label": "icon"},
    {"cmd": "menu|append", "args": {"rid": ref("submenu.rid"),
                                    "items": [ref("item.rid"), ref("check.rid"), ref("icon.rid")]}},
    # An item has one place: those the rows put in are new ones.
    {"cmd": "menu|new", "args": {"kind": "MenuItem", "options": {"text": "Zero"}}, "label": "first"},
    {"cmd": "menu|new", "args": {"kind": "MenuItem", "options": {"text": "Half"}}, "label": "second"},
    {"cmd": "fs|read_text_file_lines", "args": {"path": "$APPDATA/hello.txt"}, "label": "lines"},
    {"cmd": "image|new", "args": {"width": 1, "height": 1}, "body": body(bytes(4)), "label": "spare"},
]

CB = 1  # a callback number, as the page's script registers it
UNKNOWN = {"bogus": 1}
FAR = 2 ** 52
IMAGE, SPARE, LINES = ref("image"), ref("spare"), ref("lines")
MENU, SUBMENU, ITEM, CHECK, ICON = (ref(f"{m}.rid") for m in ("menu", "submenu", "item", "check", "icon"))
FIRST, SECOND = ref("first.rid"), ref("second.rid")


def call(args=None, data=None):
    """A call's arguments and, where it takes one, its body."""
    return {"args": {} if args is None else args, **({"body": body(data)} if data is not None else {})}


def dismissed(given, key="escape"):
    """A call that waits for the user, who dismisses what it opens with `key`."""
    return {**given, "dismiss": key}


# [name, good call (None: not made, see below), bad call]; mirrors builtins.js, table().
ROWS = [
    ["app|version", call(), call(UNKNOWN)], ["app|name", call(), call(UNKNOWN)],
    ["app|windhover_version", call(), call(UNKNOWN)],
    ["app|identifier", call(), call(UNKNOWN)], ["app|bundle_type", call(), call(UNKNOWN)],
    ["app|register_listener", call({"event": "window-focus", "handler": CB}),
     call({"event": "nothing", "handler": CB})],
    ["app|remove_listener", call({"id": ref("app|register_listener")}), call({"id": FAR})],
    ["app|supports_multiple_windows", call(), call(UNKNOWN)],
    ["event|listen", call({"event": "table", "handler": CB}), call({"event": "two words", "handler": CB})],
    ["event|unlisten", call({"id": ref("event|listen")}), call({"id": FAR})],
    ["event|emit", call({"event": "table", "payload": [1]}), call({"event": ""})],
    ["event|emit_to", call({"label": "second", "event": "table"}), call({"label": 5, "event": "table"})],
    ["image|new", call({"width": 2, "height": 1}, bytes(8)), call({"width": 2, "height": 2}, bytes(8))],
    ["image|from_bytes", call({}, PNG), call({}, bytes([1, 2, 3]))],
    ["image|from_path", call({"path": "$APPDATA/probe.png"}), call({"path": "/etc/hostname"})],
    ["image|rgba", call({"rid": IMAGE}), call({"rid": FAR})],
    ["image|size", call({"rid": IMAGE}), call({"rid": "one"})],
    ["menu|new", call({"kind": "MenuItem", "options": {"text": "Four"}}), call({"kind": "Nothing"})],
    ["menu|append", call({"rid": MENU, "items": [SUBMENU]}), call({"rid": ITEM, "items": [CHECK]})],
    ["menu|prepend", call({"rid": SUBMENU, "items": [FIRST]}), call({"rid": SUBMENU, "items": [MENU]})],
    ["menu|insert", call({"rid": SUBMENU, "items": [SECOND], "position": 1}),
     call({"rid": SUBMENU, "items": [CHECK], "position": 99})],
    ["menu|remove", call({"rid": SUBMENU, "item": CHECK}), call({"rid": SUBMENU, "item": MENU})],
    ["menu|remove_at", call({"rid": SUBMENU, "position": 0}), call({"rid": SUBMENU, "position": -1})],
    ["menu|items", call({"rid": SUBMENU}), call({"rid": ITEM})],
    ["menu|get", call({"rid": SUBMENU, "id": "t1"}), call({"rid": SUBMENU, "id": 1})],
    # Its good call opens a menu that stays until the user dismisses it: the stand-in presses Escape.
    ["menu|popup", dismissed(call({"rid": SUBMENU, "at": {"x": 200, "y": 150}})),
     call({"rid": SUBMENU, "at": {"x": "left"}})],
    ["menu|create_default", call(), call(UNKNOWN)],
    ["menu|set_as_app_menu", call({"rid": MENU}), call({"rid": SUBMENU})],
    ["menu|set_as_window_menu", call({"rid": MENU}), call({"rid": MENU, "window": "nowhere"})],
    ["menu|text", call({"rid": ITEM}), call({"rid": MENU})],
    ["menu|set_text", call({"rid": ITEM, "text": "One again"}), call({"rid": ITEM, "text": None})],
    ["menu|is_enabled", call({"rid": ITEM}), call({"rid": MENU})],
    ["menu|set_enabled", call({"rid": ITEM, "enabled": True}), call({"rid": ITEM, "enabled": "yes"})],
    ["menu|set_accelerator", call({"rid": ITEM, "accelerator": "CmdOrCtrl+Shift+T"}),
     call({"rid": ITEM, "accelerator": "Ctrl+Nope"})],
    ["menu|set_as_windows_menu_for_nsapp", call({"rid": SUBMENU}), call({"rid": ITEM})],
    ["menu|set_as_help_menu_for_nsapp", call({"rid": SUBMENU}), call({"rid": MENU})],
    ["menu|is_checked", call({"rid": CHECK}), call({"rid": ITEM})],
    ["menu|set_checked", call({"rid": CHECK, "checked": False}), call({"rid": CHECK})],
    ["menu|set_icon", call({"rid": ICON, "icon": IMAGE}), call({"rid": ICON, "icon": FAR})],
    ["path|resolve_directory", call({"directory": "appData"}), call({"directory": "nowhere"})],
    ["path|resolve", call({"paths": ["a", "b"]}), call({"paths": "a"})],
    ["path|normalize", call({"path": "a/../b"}), call({"path": 1})],
    ["path|join", call({"paths": ["a", "b"]}), call({"paths": [1]})],
    ["path|dirname", call({"path": "/a/b"}), call({})],
    ["path|extname", call({"path": "a.txt"}), call({"path": None})],
    ["path|basename", call({"path": "/a/b.txt", "ext": ".txt"}), call({"path": "/a", "ext": 3})],
    ["path|is_absolute", call({"path": "/a"}), call({"path": []})],
    ["resources|close", call({"rid": SPARE}), call({"rid": SPARE})],
    *[[f"tray|{name}", call(), call(UNKNOWN)] for name in (
        "new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
        "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click")],
    ["webview|get_all_webviews", call(), call(UNKNOWN)],
    ["webview|webview_position", call(), call({"label": "nowhere"})],
    ["webview|webview_size", call(), call({"label": 7})],
    ["webview|internal_toggle_devtools", call(), call({"label": "nowhere"})],
    *[[f"window|{name}", call(), call({"label": "nowhere"})] for name in (
        "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size", "is_fullscreen",
        "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable", "is_maximizable",
        "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor", "theme",
        "is_always_on_top", "activity_name", "scene_identifier", "internal_toggle_maximize")],
    ["window|get_all_windows", call(), call(UNKNOWN)],
    ["window|primary_monitor", call(), call(UNKNOWN)],
    ["window|available_monitors", call(), call(UNKNOWN)],
    ["window|cursor_position", call(), call(UNKNOWN)],
    ["window|monitor_from_point", call({"x": 10, "y": 10}), call({"x": "ten", "y": 10})],
    # Their good calls open modal dialogs that wait for the user: the stand-in presses Escape on
    # the file dialogs and Enter (its only button, "Ok") on the message.
    ["dialog|message", dismissed(call({"message": "Table check"}), "enter"), call({"title": "no message"})],
    ["dialog|save", dismissed(call({"title": "Table save"})), call({"title": 5})],
    ["dialog|open", dismissed(call({"title": "Table open"})), call({"multiple": "yes"})],
    ["fs|mkdir", call({"path": "$APPDATA/t/u", "options": {"recursive": True}}), call({"path": "/tmp/outside"})],
    ["fs|read_dir", call({"path": "$APPDATA"}), call({"path": "/etc"})],
    ["fs|read_file", call({"path": "$APPDATA/hello.txt"}), call({"path": "/etc/hostname"})],
    ["fs|read_text_file", call({"path": "$APPDATA/hello.txt"}), call({"path": 1})],
    ["fs|read_text_file_lines", call({"path": "$APPDATA/hello.txt"}), call({"path": "/etc/hostname"})],
    ["fs|read_text_file_lines_next", call({"rid": LINES}), call({"rid": FAR})],
    ["fs|exists", call({"path": "$APPDATA/hello.txt"}), call({"path": "/etc/hostname"})],
    # Its good call ends the app: it is the last call of all.
    ["process|exit", None, call({"code": "three"})],
    ["updater|check", call(), call(UNKNOWN)], ["updater|download", call(), call(UNKNOWN)],
    ["updater|install", call(), call(UNKNOWN)], ["updater|download_and_install", call(), call(UNKNOWN)],
]

# Called twice with good arguments: the second call undoes the first.
NO_DEVTOOLS = ("this is a release build: it carries no developer tools unless the window's "
               "configuration turns them on")
TWICE = ("webview|internal_toggle_devtools", "window|internal_toggle_maximize")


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
        self.assertEqual(len(ROWS), 107, "every granted name but process|restart, which would restart the app")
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
        self.assertEqual(len(dismissed), 4, f"a dialog or the pop-up menu never came up: {dismissed}")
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
