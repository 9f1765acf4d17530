#!/usr/bin/env python3
"""The command bridge against bare WebKitGTK, as ratios app / bare, measured in one run.

Two figures: the round trip of a no-op granted call ("plugin:app|name") through the whole bridge,
key and access check included, against a bare script message with reply that answers a string at
once; and the throughput of "plugin:fs|read_file" on a 64 MiB file below $APPDATA into an
ArrayBuffer, against a bare custom-scheme fetch of the same bytes. Both programs show the HUD page
and run the same page script (bridge_bench.js); each takes its timestamps in the UI process as a
call arrives (bench/message_arrivals.cpp), so one sequential call is the time between two
arrivals. See bench/README.md.
"""

import argparse
import bisect
import ctypes
import json
import os
import pathlib
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from startup_bench import (PR_SET_CHILD_SUBREAPER, BenchError, Display, cpu_seconds,  # noqa: E402
                           reap)

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCRIPT = ROOT / "bench/bridge_bench.js"
FILE_NAME = "bench-64MiB.bin"
FILE_SIZE = 64 << 20
MEDIAN_GOAL = 0.8  # app / bare round trip, at most
P99_GOAL = 1.0  # app / bare round trip, at most
THROUGHPUT_GOAL = 25.0  # app / bare, at least
CPU_GOAL = 1.0  # app / bare CPU time per round trip, at most
RUN_TIMEOUT_S = 600
# Reads are marked by a no-op call before and after. In the app the read is itself a message
# that arrives between the marks; the bare program's read is a fetch on its scheme only.
ARRIVALS_PER_READ = {"app": 2, "bare": 1}
# The page's status when something came back wrong (bridge_bench.js).
PAGE_FAILURES = {11: "a no-op call answered wrongly", 12: "a read brought wrong bytes",
                 13: "a call failed"}


def identifier():
    config = json.loads((ROOT / "app/windhover.conf.json").read_text())
    return config["identifier"]


def write_file(path):
    """The pattern bridge_bench.js checks: byte i is (i * 7 + 3) % 256."""
    period = bytes((i * 7 + 3) % 256 for i in range(256))
    path.write_bytes(period * (FILE_SIZE // len(period)))


def last_lines(log, count=5):
    """The end of a program's output, shown with a failure: the work folder goes with the run."""
    lines = log.read_text(errors="replace").splitlines()[-count:]
    return "".join("\n  " + line for line in lines)


def descendants(pid):
    """The program and the processes it started (web, network), from its threads' child lists."""
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        for children in pathlib.Path(f"/proc/{current}/task").glob("*/children"):
            try:
                todo.extend(int(child) for child in children.read_text().split())
            except OSError:
                pass
    return found


class CpuTrace:
    """CPU time of a program and its web processes while it runs, sampled on the clock the
    arrivals are stamped with (CLOCK_MONOTONIC), so the CPU spent between two arrivals can be
    read off. Waiting for a core on a busy machine costs time but no CPU, so this figure shows
    the bridge's own work where the round trips mostly show the machine's load."""

    PERIOD_S = 0.02

    def __init__(self):
        self.times, self.seconds = [], []

    def follow(self, program, timeout):
        deadline = time.monotonic() + timeout
        while program.poll() is None:
            if time.monotonic() > deadline:
                raise subprocess.TimeoutExpired(program.args, timeout)
            self.times.append(time.monotonic_ns())
            self.seconds.append(cpu_seconds(descendants(program.pid)))
            time.sleep(self.PERIOD_S)
        return program.returncode

    def at(self, when):
        after = bisect.bisect_left(self.times, when)
        if after == 0 or after == len(self.times):
            raise BenchError("no CPU sample on both sides of a timed call")
        t0, t1 = self.times[after - 1], self.times[after]
        c0, c1 = self.seconds[after - 1], self.seconds[after]
        return c0 + (c1 - c0) * (when - t0) / (t1 - t0)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


class Bench:
    def __init__(self, build, workdir, display, settings):
        self.workdir = workdir
        self.settings = settings
        home, runtime, data = workdir / "home", workdir / "runtime", workdir / "data"
        home.mkdir()
        runtime.mkdir(mode=0o700)
        app_data = data / identifier()
        app_data.mkdir(parents=True)
        write_file(app_data / FILE_NAME)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": display.display,
            "HOME": str(home),
            "XDG_RUNTIME_DIR": str(runtime),
            "XDG_DATA_HOME": str(data),
            "LANG": "C.UTF-8",
        }
        settings_text = json.dumps(settings)
        # The probe runs the shell, so it lives in bin/ beside the web-process extension's folder.
        probe, bare = build / "bin/bridge_bench_probe", build / "bench/bare_bridge"
        for program in (probe, bare):
            if not os.access(program, os.X_OK):
                raise BenchError(f"not an executable: {program}")
        self.commands = {
            "app": lambda output: [probe, SCRIPT, settings_text, output],
            "bare": lambda output: [bare, SCRIPT, settings_text, output, app_data / FILE_NAME],
        }

    def measure(self, name, run):
        output = self.workdir / f"{name}-{run}.arrivals"
        log = self.workdir / f"{name}-{run}.log"
        command = [str(part) for part in self.commands[name](output)]
        with open(log, "w") as log_file:
            program = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL,
                                       stdout=log_file, stderr=log_file, start_new_session=True)
            cpu = CpuTrace()
            try:
                status = cpu.follow(program, RUN_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                os.killpg(program.pid, signal.SIGKILL)
                program.wait()
                raise BenchError(f"{name}: no end after {RUN_TIMEOUT_S} s{last_lines(log)}")
            finally:
                reap()
        if status != 0:
            raise BenchError(f"{name}: status {status}"
                             f"{' (' + PAGE_FAILURES[status] + ')' if status in PAGE_FAILURES else ''}"
                             f"{last_lines(log)}")
        return self.figures(name, [int(line) for line in output.read_text().split()], cpu)

    def figures(self, name, arrivals, cpu):
        warmup, calls, reads = (self.settings[key] for key in ("warmup", "calls", "reads"))
        stride = ARRIVALS_PER_READ[name]
        expected = warmup + calls + stride * reads + 1 + (name == "app")  # the app's exit call
        if len(arrivals) != expected:
            raise BenchError(f"{name}: {len(arrivals)} calls arrived, {expected} expected")
        timed = arrivals[warmup:warmup + calls + 1]
        round_trips = [(b - a) / 1e3 for a, b in zip(timed, timed[1:])]  # microseconds
        marks = arrivals[warmup + calls::stride][:reads + 1]
        read_seconds = [(b - a) / 1e9 for a, b in zip(marks, marks[1:])]
        return {"round_trips": round_trips, "read_seconds": read_seconds,
                "call_cpu": (cpu.at(timed[-1]) - cpu.at(timed[0])) / calls * 1e6,
                "read_cpu": (cpu.at(marks[-1]) - cpu.at(marks[0])) / reads * 1e3}


def summary(runs):
    round_trips = [t for run in runs for t in run["round_trips"]]
    read_seconds = [s for run in runs for s in run["read_seconds"]]
    return {
        "median": statistics.median(round_trips),
        "p99": percentile(round_trips, 0.99),
        "mean": statistics.fmean(round_trips),
        "throughput": FILE_SIZE / 2**20 / statistics.median(read_seconds),
        "call_cpu": statistics.fmean(run["call_cpu"] for run in runs),
        "read_cpu": statistics.fmean(run["read_cpu"] for run in runs),
    }


ROWS = [("round trip median (us)", "median", "{:.1f}"),
        ("round trip p99 (us)", "p99", "{:.1f}"),
        ("round trip mean (us)", "mean", "{:.1f}"),
        ("64 MiB read (MiB/s, median)", "throughput", "{:.1f}"),
        ("CPU per round trip (us)", "call_cpu", "{:.1f}"),
        ("CPU per 64 MiB read (ms)", "read_cpu", "{:.0f}")]


def report(results):
    figures = {name: summary(runs) for name, runs in results.items()}
    print(f"\nall rounds{'':<22}{'app':>12}{'bare':>12}{'app / bare':>12}")
    for title, key, shape in ROWS:
        app, bare = figures["app"][key], figures["bare"][key]
        print(f"{title:<32}{shape.format(app):>12}{shape.format(bare):>12}{app / bare:>12.3f}")
    # The two runs of a round are close in time, so their ratio shows how far the machine's
    # changing load moves the figures.
    print("\napp / bare within each round:")
    rounds = [(summary([app]), summary([bare]))
              for app, bare in zip(results["app"], results["bare"])]
    for run, (app, bare) in enumerate(rounds):
        print(f"  round {run + 1}: " + ", ".join(
            f"{key} {app[key] / bare[key]:.3f}" for _, key, _ in ROWS))
    print("  median:  " + ", ".join(
        f"{key} {statistics.median(app[key] / bare[key] for app, bare in rounds):.3f}"
        for _, key, _ in ROWS))
    print(f"\ngoals: round trip median ratio at most {MEDIAN_GOAL}, p99 at most {P99_GOAL}; "
          f"read throughput ratio at least {THROUGHPUT_GOAL}; CPU per round trip at most {CPU_GOAL}")


def memcpy_throughput(copies=5):
    """A plain memcpy of the read's size between two resident buffers in this process (MiB/s,
    median of a few): how far the read stands from moving the bytes once in memory."""
    libc = ctypes.CDLL(None)
    libc.memcpy.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
    source, target = ctypes.create_string_buffer(FILE_SIZE), ctypes.create_string_buffer(FILE_SIZE)
    seconds = []
    for _ in range(copies):
        started = time.perf_counter()
        libc.memcpy(target, source, FILE_SIZE)
        seconds.append(time.perf_counter() - started)
    return FILE_SIZE / 2**20 / statistics.median(seconds)


def report_memcpy(results, memcpy):
    app = [summary([run])["throughput"] for run in results["app"]]
    print(f"\nplain memcpy of 64 MiB, each round: "
          + ", ".join(f"{value:.0f}" for value in memcpy) + " MiB/s; the read at "
          + ", ".join(f"{a / m:.3f}" for a, m in zip(app, memcpy)) + " of it (median "
          + f"{statistics.median(a / m for a, m in zip(app, memcpy)):.3f})")


def load():
    return "load average " + " ".join(f"{value:.2f}" for value in os.getloadavg())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=ROOT / "build/release", type=pathlib.Path,
                        help="build folder holding bin/bridge_bench_probe and bench/bare_bridge")
    parser.add_argument("--rounds", default=6, type=int,
                        help="runs of each program, in alternating order")
    parser.add_argument("--calls", default=10000, type=int, help="timed no-op calls per run")
    parser.add_argument("--warmup", default=1000, type=int, help="untimed calls first")
    parser.add_argument("--reads", default=5, type=int, help="64 MiB reads per run")
    parser.add_argument("--quick", action="store_true",
                        help="one round of a few calls and one read: shows that the bench runs, "
                             "its figures mean nothing")
    args = parser.parse_args()
    if args.quick:
        args.rounds, args.calls, args.warmup, args.reads = 1, 20, 5, 1
    if min(args.rounds, args.calls, args.reads) < 1:
        parser.error("--rounds, --calls and --reads take at least 1")
    for tool in ("Xvfb", "openbox", "xprop"):
        if not shutil.which(tool):
            sys.exit(f"missing tool: {tool} (see tools/install-deps.sh)")
    settings = {"warmup": args.warmup, "calls": args.calls, "reads": args.reads,
                "size": FILE_SIZE}

    # Web processes outlive their parent for a moment; as their new parent we can reap them.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

    with tempfile.TemporaryDirectory(prefix="bridge-bench-") as folder:
        workdir = pathlib.Path(folder)
        try:
            # The X display needs no runtime folder of its own; the bench makes the programs' one.
            display = Display(workdir, None)
        except BenchError as error:
            sys.exit(f"bridge_bench: {error}")
        try:
            bench = Bench(args.build, workdir, display, settings)
            print(f"display {display.name}; {args.rounds} rounds of {args.calls} calls and "
                  f"{args.reads} reads per program, alternating; {load()}", flush=True)
            results = {"app": [], "bare": []}
            memcpy = []
            for run in range(args.rounds):
                # Alternate the order, so a slow drift of the machine falls on both programs.
                for name in (["bare", "app"] if run % 2 == 0 else ["app", "bare"]):
                    figures = bench.measure(name, run)
                    results[name].append(figures)
                    one = summary([figures])
                    print(f"round {run + 1} {name:<5} median {one['median']:.1f} us, "
                          f"p99 {one['p99']:.1f} us, read {one['throughput']:.1f} MiB/s; "
                          f"CPU {one['call_cpu']:.1f} us a call, {one['read_cpu']:.0f} ms a read",
                          flush=True)
                memcpy.append(memcpy_throughput())
                print(f"round {run + 1} memcpy {memcpy[-1]:.0f} MiB/s", flush=True)
            print(f"after the last round: {load()}")
        except BenchError as error:
            sys.exit(f"bridge_bench: {error}")
        finally:
            display.close()
    report(results)
    report_memcpy(results, memcpy)
    return 0


if __name__ == "__main__":
    sys.exit(main())
