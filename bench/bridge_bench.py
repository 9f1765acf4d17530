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

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from startup_bench import PR_SET_CHILD_SUBREAPER, BenchError, Display, reap  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCRIPT = ROOT / "bench/bridge_bench.js"
FILE_NAME = "bench-64MiB.bin"
FILE_SIZE = 64 << 20
LATENCY_GOAL = 1.2  # app / bare, at most
THROUGHPUT_GOAL = 0.8  # app / bare, at least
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
            "DISPLAY": display.name,
            "HOME": str(home),
            "XDG_RUNTIME_DIR": str(runtime),
            "XDG_DATA_HOME": str(data),
            "LANG": "C.UTF-8",
        }
        settings_text = json.dumps(settings)
        probe, bare = build / "bench/bridge_bench_probe", build / "bench/bare_bridge"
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
            try:
                status = program.wait(RUN_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                os.killpg(program.pid, signal.SIGKILL)
                program.wait()
                raise BenchError(f"{name}: no end after {RUN_TIMEOUT_S} s; see {log}")
            finally:
                reap()
        if status != 0:
            raise BenchError(f"{name}: status {status} "
                             f"({PAGE_FAILURES.get(status, 'see ' + str(log))})")
        return self.figures(name, [int(line) for line in output.read_text().split()])

    def figures(self, name, arrivals):
        warmup, calls, reads = (self.settings[key] for key in ("warmup", "calls", "reads"))
        stride = ARRIVALS_PER_READ[name]
        expected = warmup + calls + stride * reads + 1 + (name == "app")  # the app's exit call
        if len(arrivals) != expected:
            raise BenchError(f"{name}: {len(arrivals)} calls arrived, {expected} expected")
        timed = arrivals[warmup:warmup + calls + 1]
        round_trips = [(b - a) / 1e3 for a, b in zip(timed, timed[1:])]  # microseconds
        marks = arrivals[warmup + calls::stride][:reads + 1]
        read_seconds = [(b - a) / 1e9 for a, b in zip(marks, marks[1:])]
        return {"round_trips": round_trips, "read_seconds": read_seconds}


def summary(runs):
    round_trips = [t for run in runs for t in run["round_trips"]]
    read_seconds = [s for run in runs for s in run["read_seconds"]]
    return {
        "median": statistics.median(round_trips),
        "p99": percentile(round_trips, 0.99),
        "mean": statistics.fmean(round_trips),
        "throughput": FILE_SIZE / 2**20 / statistics.median(read_seconds),
    }


def report(results):
    figures = {name: summary(runs) for name, runs in results.items()}
    rows = [("round trip median (us)", "median", "{:.1f}"),
            ("round trip p99 (us)", "p99", "{:.1f}"),
            ("round trip mean (us)", "mean", "{:.1f}"),
            ("64 MiB read (MiB/s, median)", "throughput", "{:.1f}")]
    print(f"\n{'':<32}{'app':>12}{'bare':>12}{'app / bare':>12}")
    for title, key, shape in rows:
        app, bare = figures["app"][key], figures["bare"][key]
        print(f"{title:<32}{shape.format(app):>12}{shape.format(bare):>12}{app / bare:>12.3f}")
    print(f"\ngoals: round trip median and p99 ratio at most {LATENCY_GOAL}; "
          f"read throughput ratio at least {THROUGHPUT_GOAL}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=ROOT / "build/release", type=pathlib.Path,
                        help="build folder holding bench/bridge_bench_probe and bench/bare_bridge")
    parser.add_argument("--rounds", default=3, type=int,
                        help="runs of each program, in alternating order")
    parser.add_argument("--calls", default=10000, type=int, help="timed no-op calls per run")
    parser.add_argument("--warmup", default=1000, type=int, help="untimed calls first")
    parser.add_argument("--reads", default=5, type=int, help="64 MiB reads per run")
    args = parser.parse_args()
    for tool in ("Xvfb", "openbox", "xprop"):
        if not shutil.which(tool):
            sys.exit(f"missing tool: {tool} (see tools/install-deps.sh)")
    settings = {"warmup": args.warmup, "calls": args.calls, "reads": args.reads,
                "size": FILE_SIZE}

    # Web processes outlive their parent for a moment; as their new parent we can reap them.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

    with tempfile.TemporaryDirectory(prefix="bridge-bench-") as folder:
        workdir = pathlib.Path(folder)
        display = Display(workdir)
        try:
            bench = Bench(args.build, workdir, display, settings)
            print(f"display {display.name}; {args.rounds} rounds of {args.calls} calls and "
                  f"{args.reads} reads per program, alternating", flush=True)
            results = {"app": [], "bare": []}
            for run in range(args.rounds):
                # Alternate the order, so a slow drift of the machine falls on both programs.
                for name in (["bare", "app"] if run % 2 == 0 else ["app", "bare"]):
                    figures = bench.measure(name, run)
                    results[name].append(figures)
                    one = summary([figures])
                    print(f"round {run + 1} {name:<5} median {one['median']:.1f} us, "
                          f"p99 {one['p99']:.1f} us, read {one['throughput']:.1f} MiB/s",
                          flush=True)
        except BenchError as error:
            sys.exit(f"bridge_bench: {error}")
        finally:
            display.close()
    report(results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
