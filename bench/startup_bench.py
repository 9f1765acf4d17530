#!/usr/bin/env python3
"""Start-up, memory and CPU of the desktop app against a bare web view, as ratios app / bare.

Both programs show the same HUD page; they are launched in turn, several times each, on a private
Xvfb display with openbox and on a private headless weston, and measured from outside only (the
app reads no command line or environment of its own): time from process start until the page
stands on screen, peak memory of the process and its web processes, and CPU time over 10 s at
rest and over 10 s while the teleprompter scrolls (X only: the headless compositor has no pointer
or keyboard to press Start with). See bench/README.md.
"""

import argparse
import ctypes
import os
import pathlib
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCREEN_WIDTH, SCREEN_HEIGHT = 1920, 1080
SCREEN = f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24"
SETTLE_S = 2.0  # after first paint, before the page counts as at rest
WINDOW_S = 10.0  # each CPU measurement
GOAL = 1.05
# The shell knows it shows one page of its own: its start and its footprint should beat a program
# that knows nothing of that.
GOALS = {"first_paint": 0.9, "peak_rss": 0.9}
TICKS = os.sysconf("SC_CLK_TCK")
PR_SET_CHILD_SUBREAPER = 36
# The sample script fits in the teleprompter view, so Start alone moves it a few pixels and then
# the timer ticks on against the end. Empty lines typed at the end of the script box first, as a
# user would, make the view scroll for the whole measurement (40 s of lines at 33 px/s).
EXTRA_LINES = 30
# From the Start button up into the script box above it (160 px high, 20 px above the buttons).
SCRIPT_BOX_ABOVE_START = 60

# name, unit, how a run's figure is shown
FIGURES = [
    ("first_paint", "ms", "start to first paint"),
    ("peak_rss", "MiB", "peak memory (sum of VmHWM)"),
    ("pss", "MiB", "memory after the run (sum of PSS)"),
    ("cpu_rest", "% core", "CPU over 10 s at rest"),
    ("cpu_scroll", "% core", "CPU over 10 s scrolling"),
]


class BenchError(Exception):
    pass


def free_display():
    for number in range(90, 200):
        if not (pathlib.Path(f"/tmp/.X{number}-lock").exists()
                or pathlib.Path(f"/tmp/.X11-unix/X{number}").exists()):
            return number
    raise BenchError("no free X display number between :90 and :199")


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise BenchError(f"timed out waiting for {what}")
        time.sleep(0.05)


def children_by_parent():
    tree = {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # The command name may hold blanks and parentheses: fields follow the last ')'.
        fields = stat[stat.rindex(")") + 2:].split()
        tree.setdefault(int(fields[1]), []).append(int(entry.name))
    return tree


def process_tree(root):
    tree = children_by_parent()
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(tree.get(pid, []))
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        total += int(fields[11]) + int(fields[12])  # utime, stime
    return total / TICKS


def sum_kib(pids, file, key):
    total = 0
    for pid in pids:
        try:
            lines = pathlib.Path(f"/proc/{pid}/{file}").read_text().splitlines()
        except OSError:
            continue
        for line in lines:
            if line.startswith(key + ":"):
                total += int(line.split()[1])
    return total


def reap():
    """Collects the web processes that were handed to us when their parent ended."""
    try:
        while os.waitpid(-1, os.WNOHANG)[0] > 0:
            pass
    except ChildProcessError:
        pass


class Display:
    """A private X server with a window manager, so windows are placed and centred as on a desktop."""

    name = "x11"
    can_scroll = True

    def __init__(self, workdir, _runtime):
        self.number = free_display()
        self.display = f":{self.number}"
        self.env = {"DISPLAY": self.display}
        self.server = subprocess.Popen(
            ["Xvfb", self.display, "-screen", "0", SCREEN, "-nolisten", "tcp", "-br"],
            stdout=subprocess.DEVNULL, stderr=open(workdir / "xvfb.log", "w"))
        wait_for(lambda: pathlib.Path(f"/tmp/.X11-unix/X{self.number}").exists()
                 or self.server.poll() is not None, 10, "Xvfb")
        if self.server.poll() is not None:
            raise BenchError(f"Xvfb failed; see {workdir / 'xvfb.log'}")
        env = dict(os.environ, DISPLAY=self.display)
        self.manager = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=open(workdir / "openbox.log", "w"))
        wait_for(lambda: b"window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
            capture_output=True).stdout, 30, "openbox")

    def close(self):
        for process in (self.manager, self.server):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


class Compositor:
    """A private headless weston: no GPU and no seat, its screen readable by any client (--debug),
    which is how wayland_watch sees the page."""

    name = "wayland"
    can_scroll = False

    def __init__(self, workdir, runtime):
        self.socket = f"startup-bench-{os.getpid()}"
        env = dict(os.environ, XDG_RUNTIME_DIR=str(runtime))
        env.pop("DISPLAY", None)
        self.server = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman",
             f"--width={SCREEN_WIDTH}", f"--height={SCREEN_HEIGHT}", f"--socket={self.socket}",
             "--debug"],
            env=env, stdout=subprocess.DEVNULL, stderr=open(workdir / "weston.log", "w"))
        wait_for(lambda: (runtime / self.socket).exists() or self.server.poll() is not None, 30,
                 "weston")
        if self.server.poll() is not None:
            raise BenchError(f"weston failed; see {workdir / 'weston.log'}")
        self.env = {"WAYLAND_DISPLAY": self.socket, "GDK_BACKEND": "wayland"}

    def close(self):
        self.server.terminate()
        try:
            self.server.wait(5)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()


class Bench:
    def __init__(self, watcher, workdir, runtime, display, start_only):
        self.watcher = watcher
        self.workdir = workdir
        self.display = display
        self.start_only = start_only
        # The programs start from a clean environment: no inherited rendering choice, a home and
        # runtime folder of their own that persist across runs, as a user's would.
        home = workdir / "home"
        home.mkdir(exist_ok=True)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(home),
            "XDG_RUNTIME_DIR": str(runtime),
            "LANG": "C.UTF-8",
            **display.env,
        }

    def figures(self):
        if self.start_only:
            return [f for f in FIGURES if not f[0].startswith("cpu")]
        return [f for f in FIGURES if self.display.can_scroll or f[0] != "cpu_scroll"]

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True)

    def measure(self, label, program, warm_up=False):
        if self.display.can_scroll:
            self.xdotool("mousemove", "0", "0")
        log = self.workdir / f"{self.display.name}-{label}.log"
        watch = subprocess.Popen([str(self.watcher), "launch", str(log), str(program)],
                                 env=self.env, stdout=subprocess.PIPE, text=True)
        pid = None
        try:
            ready, _, _ = select.select([watch.stdout], [], [], 90)
            line = watch.stdout.readline() if ready else ""
            if not line:
                raise BenchError(f"{label}: the page did not appear; see {log}")
            found = dict(field.split("=") for field in line.split())
            pid = int(found["pid"])
            run = {"first_paint": float(found["first_paint_ms"])}
            if warm_up:
                return run

            time.sleep(SETTLE_S)
            if self.start_only:
                return self.memory(pid, run)
            begin = cpu_seconds(process_tree(pid))
            time.sleep(WINDOW_S)
            run["cpu_rest"] = 100 * (cpu_seconds(process_tree(pid)) - begin) / WINDOW_S
            if not self.display.can_scroll:
                return self.memory(pid, run)

            x, y = int(found["start_x"]), int(found["start_y"])
            self.xdotool("mousemove", str(x), str(y - SCRIPT_BOX_ABOVE_START), "click", "1")
            self.xdotool("key", "ctrl+End")
            self.xdotool("key", "--delay", "20", *["Return"] * EXTRA_LINES)
            time.sleep(SETTLE_S)
            self.xdotool("mousemove", str(x), str(y), "click", "1")
            started = time.monotonic()
            begin = cpu_seconds(process_tree(pid))
            check = subprocess.run([str(self.watcher), "scrolling"], env=self.env,
                                   capture_output=True, text=True)
            if check.returncode != 0:
                raise BenchError(f"{label}: Start did not scroll the teleprompter "
                                 f"({check.stdout.strip()}{check.stderr.strip()})")
            time.sleep(max(0.0, WINDOW_S - (time.monotonic() - started)))
            run["cpu_scroll"] = 100 * (cpu_seconds(process_tree(pid)) - begin) / WINDOW_S
            return self.memory(pid, run)
        finally:
            self.stop(pid, watch)

    @staticmethod
    def memory(pid, run):
        tree = process_tree(pid)
        run["peak_rss"] = sum_kib(tree, "status", "VmHWM") / 1024
        run["pss"] = sum_kib(tree, "smaps_rollup", "Pss") / 1024
        return run

    def stop(self, pid, watch):
        tree = process_tree(pid) if pid else []
        for target in tree:
            try:
                os.kill(target, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if watch.poll() is None and not pid:
            watch.kill()
        watch.wait()
        wait_for(lambda: all_ended(tree), 10, "the program to end")


def all_ended(pids):
    reap()
    for pid in pids:
        try:
            stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
        except OSError:
            continue
        if stat[stat.rindex(")") + 2] != "Z":
            return False
    return True


def spread(values):
    values = sorted(values)
    return f"{statistics.median(values):.4g} [{values[0]:.4g}-{values[-1]:.4g}]"


def summarise(results, names, figures):
    print()
    print(f"{'median [min-max]':<44}" + "".join(f"{n:>24}" for n in names))
    for key, unit, title in figures:
        row = f"{title + ' (' + unit + ')':<44}"
        for name in names:
            row += f"{spread(r[key] for r in results[name]):>24}"
        print(row)


def ratios(results, over, base, figures):
    """The ratio of the medians, and beside it the ratios within each round (the two runs of a
    round are close in time, so their spread shows how much the machine moved the figures)."""
    print(f"\nratios {over} / {base}: of the medians, then median [min-max] of the rounds")
    worst = 0.0
    for key, unit, title in figures:
        top = statistics.median(r[key] for r in results[over])
        bottom = statistics.median(r[key] for r in results[base])
        ratio = top / bottom if bottom > 0 else float("inf")
        rounds = [a[key] / b[key] for a, b in zip(results[over], results[base]) if b[key] > 0]
        goal = GOALS.get(key, GOAL)
        worst = max(worst, ratio / goal)
        verdict = "ok" if ratio <= goal else "OVER"
        print(f"  {title:<42}{ratio:>8.3f}  {spread(rounds):>22}  goal <= {goal}  {verdict}")
    return worst


def run_on(kind, programs, args, workdir, runtime):
    display = kind(workdir, runtime)
    watcher = args.build / ("bench/page_watch" if display.can_scroll else "bench/wayland_watch")
    try:
        bench = Bench(watcher, workdir, runtime, display, args.start_only)
        names = list(programs)
        figures = bench.figures()
        warm_up = "no" if args.quick else "one"
        print(f"\n{display.name}: {warm_up} unmeasured start of each program, then {args.runs} "
              f"measured runs each, alternating", flush=True)
        for name in names if not args.quick else []:
            bench.measure(name, programs[name], warm_up=True)
        results = {name: [] for name in names}
        for run in range(args.runs):
            # Alternate the order, so a slow drift of the machine falls on every program.
            order = names if run % 2 == 0 else names[::-1]
            for name in order:
                found = bench.measure(name, programs[name])
                results[name].append(found)
                print(f"run {run + 1} {name:<14}" + "  ".join(
                    f"{key}={found[key]:.1f}" for key, _, _ in figures), flush=True)
    finally:
        display.close()

    print(f"\n== {display.name} ==", end="")
    summarise(results, names, figures)
    worst = ratios(results, "app", "bare", figures)
    if "bare-defaults" in programs:
        ratios(results, "bare-defaults", "bare", figures)
    return worst


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("app", nargs="?",
                        default=ROOT / "build/release/bin/kestrava_content_desktop",
                        type=pathlib.Path, help="the app's executable")
    parser.add_argument("--build", default=ROOT / "build/release", type=pathlib.Path,
                        help="build folder holding bench/bare_webview and the screen watchers")
    parser.add_argument("--runs", default=5, type=int, help="measured runs per program")
    parser.add_argument("--display", choices=("x11", "wayland", "both"), default="both",
                        help="the display systems to run on")
    parser.add_argument("--start-only", action="store_true",
                        help="only start to first paint and memory (read 2 s after the first "
                             "paint), no CPU figures: a run takes a few seconds instead of 25")
    parser.add_argument("--with-defaults", action="store_true",
                        help="also measure the bare program with the web engine's default "
                             "rendering path, against the one the shell chooses")
    parser.add_argument("--quick", action="store_true",
                        help="one start of each program on each display, no figure judged: "
                             "shows that the bench runs")
    args = parser.parse_args()
    if args.quick:
        args.runs, args.start_only = 1, True

    programs = {"app": args.app, "bare": args.build / "bench/bare_webview"}
    if args.with_defaults:
        programs["bare-defaults"] = args.build / "bench/bare_webview_defaults"
    kinds = {"x11": [Display], "wayland": [Compositor], "both": [Display, Compositor]}[args.display]
    watchers = {Display: "bench/page_watch", Compositor: "bench/wayland_watch"}
    tools = {Display: ("Xvfb", "openbox", "xdotool", "xprop"), Compositor: ("weston",)}
    for path in [*programs.values(), *(args.build / watchers[kind] for kind in kinds)]:
        if not os.access(path, os.X_OK):
            sys.exit(f"not an executable: {path}")
    for tool in (tool for kind in kinds for tool in tools[kind]):
        if not shutil.which(tool):
            sys.exit(f"missing tool: {tool} (see tools/install-deps.sh)")

    # Web processes outlive a killed parent for a moment; as their new parent we can reap them.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

    worst = 0.0
    with tempfile.TemporaryDirectory(prefix="startup-bench-") as folder:
        workdir = pathlib.Path(folder)
        runtime = workdir / "runtime"
        runtime.mkdir(mode=0o700)
        try:
            for kind in kinds:
                worst = max(worst, run_on(kind, programs, args, workdir, runtime))
        except BenchError as error:
            sys.exit(f"startup_bench: {error}")
    return 0 if worst <= 1.0 or args.quick else 1


if __name__ == "__main__":
    sys.exit(main())
