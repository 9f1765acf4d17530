"""The real executable's window hosting the stand-in web-view runtime under wine, as the runtime
expects of its host: the keyboard focus handed to the page after the first show and after each
activation (so typing reaches the page), the runtime told of moves, its view hidden while the
window is minimised, and the web view closed while its window in the app's still exists,
whichever way the window closes (the close button, Alt+F4, the process service's exit, also
while a message, open or save dialog is up), with the status asked and no hang. A right-click
offers none of the runtime's menu items that leave, reload, open, save or print the page, and
keeps the editing items. The runtime's start may fail once and is tried again; a second
failure is the fatal launch failure. The stand-in plays the user's part
(test_webview/test_runtime.cpp, "Autopilot", TEST_WEBVIEW_HOSTING) and logs what the shell did
to the web view."""
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

WINE_RUN, PREFIX, PROBE, RUNTIME_FOLDER, APP = sys.argv[1:6]
del sys.argv[1:6]

FATAL = "Failed to launch Kestrava Content Studio HUD: "
STATUS_STACK_BUFFER_OVERRUN = 0xC0000409
FAST_FAIL_FATAL_APP_EXIT = 7


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def environment(folder, **more):
    return dict(os.environ, WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=windows_path(RUNTIME_FOLDER),
                TEST_WEBVIEW_LOG=windows_path(pathlib.Path(folder, "log.txt")), **more)


def journal(folder):
    lines = {}
    for line in pathlib.Path(folder, "log.txt").read_text().splitlines():
        name, _, value = line.partition(": ")
        lines.setdefault(name, []).append(value)
    return lines


class Hosting(unittest.TestCase):
    def run_app(self, folder, **more):
        return subprocess.run([WINE_RUN, PREFIX, APP], capture_output=True, text=True,
                              timeout=300, env=environment(folder, **more))

    def test_focus_moves_minimising_and_the_close_button(self):
        # The first start of the runtime fails, as it may while the runtime is being updated.
        with tempfile.TemporaryDirectory() as folder:
            run = self.run_app(folder, TEST_WEBVIEW_HOSTING="close-button",
                               TEST_WEBVIEW_FAILED_STARTS="1")
            self.assertEqual(run.returncode, 0, run.stderr)
            log = journal(folder)
        self.assertEqual(log["environment"], ["failed"])
        self.assertEqual(log["source"], ["http://windhover.localhost/index.html"])
        self.assertGreaterEqual(int(log["focus-after-show"][0]), 1, log)
        self.assertGreaterEqual(int(log["focus-after-activation"][0]), 1, log)
        self.assertEqual(log["focus-on-page"], ["yes"])
        self.assertEqual(log["typed"], ["k"])
        self.assertGreaterEqual(int(log["position-changes"][0]), 1)
        self.assertEqual(log["visibility"], ["01"])
        self.assertEqual(set(log["focus"]), {"programmatic"})
        self.assertEqual(log["closed"], ["with its window"])

    def test_alt_f4_typed_into_the_page_closes_the_window(self):
        with tempfile.TemporaryDirectory() as folder:
            run = self.run_app(folder, TEST_WEBVIEW_HOSTING="alt-f4")
            self.assertEqual(run.returncode, 0, run.stderr)
            log = journal(folder)
        self.assertEqual(log["focus-on-page"], ["yes"])
        self.assertEqual(log["closed"], ["with its window"])

    def test_the_process_services_exit_ends_with_its_status(self):
        with tempfile.TemporaryDirectory() as folder:
            calls = pathlib.Path(folder, "calls.jsonl")
            calls.write_text(json.dumps({"cmd": "plugin:process|exit", "args": {"code": 5}}) + "\n")
            run = self.run_app(folder, TEST_WEBVIEW_CALLS=windows_path(calls))
            self.assertEqual(run.returncode, 5, run.stderr)
            log = journal(folder)
        self.assertEqual(log["closed"], ["with its window"])

    def test_an_exit_while_a_dialog_is_open_ends_with_its_status(self):
        # The page asks for a dialog and, once the dialog's window is up, for the exit.
        dialogs = {"message": {"message": "Exit check"}, "open": {"title": "Exit open"},
                   "save": {"title": "Exit save"}}
        for kind, args in dialogs.items():
            with self.subTest(dialog=kind), tempfile.TemporaryDirectory() as folder:
                calls = pathlib.Path(folder, "calls.jsonl")
                exit_ = {"cmd": "plugin:process|exit", "args": {"code": 3}}
                calls.write_text(json.dumps({"cmd": "plugin:dialog|" + kind, "args": args,
                                             "while_open": exit_}) + "\n")
                run = self.run_app(folder, TEST_WEBVIEW_CALLS=windows_path(calls))
                log = journal(folder)
                self.assertEqual(run.returncode, 3, run.stderr[-3000:] + str(log))
                self.assertEqual(log["posting"], ["plugin:dialog|" + kind, "plugin:process|exit"])
                self.assertEqual(len(log["open"]), 1, log)
                self.assertNotIn("dismissed", log)

    def test_right_click_offers_no_item_that_leaves_the_page(self):
        # The page, the script box, a link and an image, each with the runtime's default menu
        # for it (test_webview/test_runtime.cpp, "default_menus").
        with tempfile.TemporaryDirectory() as folder:
            run = self.run_app(folder, TEST_WEBVIEW_HOSTING="right-click")
            self.assertEqual(run.returncode, 0, run.stderr)
            log = journal(folder)
        menus = {where: log["menu-" + where][0].split()
                 for where in ("page", "editable", "link", "image")}
        leaving = {"back", "forward", "reload", "saveAs", "print", "createQrCode",
                   "openLinkInNewWindow", "saveLinkAs", "saveImageAs"}
        for where, items in menus.items():
            with self.subTest(where=where):
                self.assertFalse(leaving & set(items), items)
                shown = " ".join(items)
                self.assertFalse(shown.startswith("-") or shown.endswith("-") or "- -" in shown,
                                 "a separator with nothing to separate: " + shown)
        editing = ["undo", "redo", "cut", "copy", "paste", "pasteAndMatchStyle", "selectAll",
                   "spellCheck"]
        self.assertEqual([item for item in menus["editable"] if item in editing], editing)
        self.assertIn("copyLinkLocation", menus["link"])
        self.assertIn("copyImage", menus["image"])
        self.assertEqual([item for item in menus["page"] if item != "inspectElement"], [])
        self.assertEqual(log["closed"], ["with its window"])

    def test_two_failed_starts_are_the_fatal_launch_failure(self):
        with tempfile.TemporaryDirectory() as folder:
            errors = pathlib.Path(folder, "stderr.txt")
            run = subprocess.run([WINE_RUN, PREFIX, PROBE, windows_path(APP), windows_path(errors)],
                                 capture_output=True, text=True, timeout=300,
                                 env=environment(folder, TEST_WEBVIEW_FAILED_STARTS="2"))
            self.assertEqual(run.returncode, 0, run.stderr)
            report = dict(re.findall(r"(\w+)=(\w+)", run.stdout))
            text = errors.read_bytes().decode("utf-8")
            log = journal(folder)
        self.assertEqual(log["environment"], ["failed", "failed"])
        self.assertEqual(int(report["exception"], 16), STATUS_STACK_BUFFER_OVERRUN, run.stdout)
        self.assertEqual(int(report["fail_fast_code"]), FAST_FAIL_FATAL_APP_EXIT)
        self.assertEqual(int(report["windows"]), 0, "a window was open at the fatal end")
        self.assertTrue(text.startswith(FATAL), text)
        self.assertIn("the WebView2 runtime cannot start", text)


if __name__ == "__main__":
    unittest.main(verbosity=2)
