"""The app's page as a desktop user meets it, in the real app under Xvfb (page_manners.js):
going to another of the app's pages and back leaves a page whose calls, exit included, reach
the shell; a right-click offers no item that leaves or reloads the page (which would drop the
script the user typed), and keeps the editing items in the script box; the developer tools
opened and closed 100 times back to back leave no inspector processes or descriptors behind
(read from /proc)."""
import os
import subprocess
import sys
import unittest

from page_run import Home, run_page, serve_marks, wait_for, web_processes

PROBE, HERE = sys.argv[1:3]
del sys.argv[1:3]
MAIN_TITLE = "Kestrava Content Engine"
PATIENCE_S = 60

# The engine's menu actions by number (its public enumeration).
BACK, FORWARD, STOP, RELOAD = 10, 11, 12, 13
COPY, CUT, PASTE, SELECT_ALL = 14, 15, 16, 18
INSPECT_ELEMENT = 31
NAVIGATION = {BACK, FORWARD, STOP, RELOAD, 1, 2, 3, 5, 6, 9}


def menu_lines(path):
    """The probe's notes of right-click menus: (what, [actions]) in the order they came."""
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [(what, [int(n) for n in rest.split()])
                for what, _, rest in (line.partition(":") for line in f if line.endswith("\n"))]


def main_window(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid),
                            "--name", MAIN_TITLE], capture_output=True, text=True).stdout.split()
    return found[0] if found else None


def right_click(window, spot):
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False,
                   stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "mousemove", "--window", window, str(spot["x"]), str(spot["y"]),
                    "click", "3"], check=True)


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


# What 100 toggles may leave once they settle: the page's own web process and at most the one
# the inspector's page keeps; a few descriptors of the inspector's.
WEB_PROCESSES_AFTER = 2
DESCRIPTOR_MARGIN = 32


class PageManners(unittest.TestCase):
    def run_case(self, name, take):
        home = Home(self, "kestrava-manners-")
        self.menus = os.path.join(home.root, "menus.txt")
        home.env["KESTRAVA_PROBE_MENUS"] = self.menus
        self.pid = None
        self.marks = {}

        def marked(mark, body):
            self.marks[mark] = body
            if mark == "start":
                return {"name": name}
            return take(mark, body) or {}

        address = serve_marks(self, marked)
        status = run_page(PROBE, os.path.join(HERE, "page_manners.js"), address, home,
                          PATIENCE_S * 3, started=lambda pid: setattr(self, "pid", pid))
        return status, home

    def test_back_to_the_app_page_calls_the_shell(self):
        status, home = self.run_case("history", lambda mark, body: None)
        self.assertEqual(self.marks.get("load-2", {}).get("second"), True, self.marks)
        self.assertEqual(self.marks.get("back", {}).get("name"),
                         {"value": "kestrava-content-engine"}, self.marks)
        self.assertEqual(status, 7, home.last_complaints())

    def test_developer_tools_toggled_back_to_back_leave_nothing_behind(self):
        seen = {}

        def settled():
            return (len(web_processes(self.pid)) <= WEB_PROCESSES_AFTER and
                    descriptors(self.pid) <= seen["before"][1] + DESCRIPTOR_MARGIN)

        def take(mark, body):
            figures = (len(web_processes(self.pid)), descriptors(self.pid))
            if mark == "before":
                seen["before"] = figures
            if mark == "settled?":
                seen["settled"] = wait_for(settled)
                seen["after"] = (len(web_processes(self.pid)), descriptors(self.pid))
            return None

        status, home = self.run_case("devtools", take)
        toggled = self.marks.get("toggled", {}).get("toggled", [])
        print(f"web processes and descriptors: before {seen.get('before')}, "
              f"after {seen.get('after')}", file=sys.stderr)
        self.assertEqual(toggled, [{"value": i % 2 == 0} for i in range(100)])
        self.assertTrue(seen.get("settled"), seen)
        self.assertEqual(status, 0, home.last_complaints())

    def test_right_click_offers_no_navigation(self):
        seen = {}

        def take(mark, body):
            if mark != "spots":
                return None
            window = wait_for(lambda: main_window(self.pid)) and main_window(self.pid)
            # The script box, a plain spot, the script box again: each right-click is asked for
            # (an "asked" line), and what the shell lets the view show follows it, if anything.
            for count, spot in enumerate((body["box"], body["plain"], body["box"]), start=1):
                right_click(window, spot)
                wait_for(lambda: sum(w == "asked" for w, _ in menu_lines(self.menus)) >= count)
                if spot is body["box"]:
                    wait_for(lambda: sum(w == "shown" for w, _ in menu_lines(self.menus))
                             >= (count + 1) // 2)
                subprocess.run(["xdotool", "key", "Escape"], check=False)
            seen["lines"] = menu_lines(self.menus)
            return None

        status, home = self.run_case("menus", take)
        lines = seen.get("lines", [])
        print(f"under the plain spot: {self.marks.get('spots', {}).get('under')}; menus: {lines}",
              file=sys.stderr)
        # The plain spot shows no menu; in a build that carries the developer tools (the probe's
        # debug build), a menu of the inspector's item alone.
        plain = [] if len(lines) == 5 else [lines[3]]
        boxes = [line for line in lines if line not in plain]
        self.assertEqual([what for what, _ in boxes],
                         ["asked", "shown", "asked", "asked", "shown"], lines)
        for what, actions in plain:
            self.assertEqual((what, set(actions)), ("shown", {INSPECT_ELEMENT}), lines)
        for what, actions in (boxes[1], boxes[4]):
            self.assertFalse(NAVIGATION & set(actions), actions)
            self.assertLessEqual({COPY, CUT, PASTE, SELECT_ALL}, set(actions), actions)
        # The engine did offer navigation on the plain spot: the shell took it out.
        self.assertLessEqual({BACK, FORWARD, RELOAD}, set(boxes[2][1]), lines)
        self.assertEqual(status, 0, home.last_complaints())


if __name__ == "__main__":
    unittest.main(verbosity=2)
