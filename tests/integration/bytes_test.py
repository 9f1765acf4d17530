"""Files read into the page through the real app under Xvfb (bytes.js): empty, one byte, one page,
just under and at 64 KiB, 64 MiB and 256 MiB arrive byte for byte, from 64 KiB on as the web
process's own mappings of the shell's memory files; page script writing into what it received
changes neither the file nor a second read; and after the page lets its buffers go and reloads,
the web process holds none of that memory (read from /proc/<pid>/maps, /proc/<pid>/smaps and
/proc/<pid>/status)."""
import hashlib
import os
import sys
import unittest

from page_run import Home, memory_kib, run_page, serve_marks, web_processes

PROBE, HERE = sys.argv[1:3]
del sys.argv[1:3]
PAGE = 4096
MIB = 1 << 20
# Small files are copied into the page, from 64 KiB on they are mapped.
FILES = {"empty.bin": 0, "one.bin": 1, "page.bin": PAGE, "below.bin": 64 * 1024 - 1,
         "64KiB.bin": 64 * 1024, "64MiB.bin": 64 * MIB, "256MiB.bin": 256 * MIB}
ANSWER_FILE = "/memfd:windhover-answer"
# What the web process may hold once the buffers are gone: beyond its baseline, the engine's own
# shared memory (its drawing); where the buffers lay, a few pages the engine may have put there
# again; not the 384 MiB of bytes it held.
SHARED_MARGIN_KIB = 16 * 1024
LEFT_MARGIN_KIB = 4 * 1024


def pattern(size):
    """Byte i is (i * 7 + 3 + i // 4096) % 256: a page's pattern shifted by the page's number."""
    base = [(j * 7 + 3) & 255 for j in range(PAGE)]
    pages = [bytes((b + shift) & 255 for b in base) for shift in range(256)]
    whole = b"".join(pages[p & 255] for p in range((size + PAGE - 1) // PAGE))
    return whole[:size]


def memory(pid):
    """The process's resident and shared memory (KiB), the lengths of its mappings of the shell's
    answer files, and where those mappings lie."""
    figures = {"pid": pid, **memory_kib(pid, ("VmRSS", "RssShmem"))}
    spans = []
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            if ANSWER_FILE in line:
                spans.append(tuple(int(part, 16) for part in line.split()[0].split("-")))
    figures["answer_maps"] = sorted(end - start for start, end in spans)
    figures["answer_spans"] = spans
    return figures


def resident_in(pid, spans):
    """KiB resident in the process within the given address ranges, whatever is mapped there now."""
    total, share = 0, 0
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            first = line.split(maxsplit=1)[0]
            if "-" in first and not first.endswith(":"):
                start, end = (int(part, 16) for part in first.split("-"))
                inside = sum(max(0, min(end, e) - max(start, s)) for s, e in spans)
                share = inside / (end - start) if end > start else 0
            elif first == "Rss:":
                total += int(line.split()[1]) * share
    return int(total)


class Harness:
    def __init__(self):
        self.probe = None
        self.web = None
        self.marks = {}
        self.failures = []

    def released(self):
        now = memory(self.web)
        baseline = self.marks["baseline"]
        # Where the buffers lay, judged by what is resident there now: the page's own garbage
        # (it makes some to hurry the collector) lies elsewhere and comes and goes with the
        # collector's timing.
        spans = [span for name in ("holding", "written")
                 for span in self.marks.get(name, {}).get("answer_spans", [])]
        now["left_in_buffers"] = resident_in(self.web, spans)
        return (not now["answer_maps"] and
                now["RssShmem"] <= baseline["RssShmem"] + SHARED_MARGIN_KIB and
                now["left_in_buffers"] <= LEFT_MARGIN_KIB), now

    def take(self, name, body):
        self.failures += body.get("failures", [])
        answer = {}
        try:
            if self.web is None:
                webs = web_processes(self.probe)
                self.web = webs[0] if len(webs) == 1 else None
            if name == "released?":
                answer["released"], self.marks[name] = self.released()
            elif self.web is not None:
                self.marks[name] = {**memory(self.web), **body}
        except OSError as error:
            self.failures.append(f"{name}: the web process: {error}")
        return answer


class KeptHarness:
    """Reads the web process at each mark of kept_bytes.js; "released?" is answered once none of
    the answers is mapped there any more and its shared memory is back near the baseline."""

    def __init__(self):
        self.probe = None
        self.web = None
        self.marks = {}
        self.failures = []

    def take(self, name, body):
        self.failures += body.get("failures", [])
        answer = {}
        try:
            if self.web is None:
                webs = web_processes(self.probe)
                self.web = webs[0] if len(webs) == 1 else None
            if self.web is not None:
                now = {**memory(self.web), **body}
                if name == "released?":
                    answer["released"] = (not now["answer_maps"] and now["RssShmem"] <=
                                          self.marks["baseline"]["RssShmem"] + SHARED_MARGIN_KIB)
                self.marks[name] = now
        except OSError as error:
            self.failures.append(f"{name}: the web process: {error}")
        return answer


class Bytes(unittest.TestCase):
    def test_files_reach_the_page_mapped_and_go_with_it(self):
        home = Home(self, "kestrava-bytes-")
        app_data = home.app_data
        largest = pattern(max(FILES.values()))
        for name, size in FILES.items():
            with open(os.path.join(app_data, name), "wb") as file:
                file.write(largest[:size])
        written = hashlib.sha256(largest[:FILES["64MiB.bin"]]).hexdigest()
        del largest

        harness = Harness()
        address = serve_marks(self, harness.take)
        status = run_page(PROBE, os.path.join(HERE, "bytes.js"), address, home, 400,
                          started=lambda pid: setattr(harness, "probe", pid))

        marks = harness.marks
        for name in ("baseline", "holding", "written", "released?"):
            figures = marks.get(name, {})
            print(f"\n{name:10} VmRSS {figures.get('VmRSS', 0) // 1024} MiB, shared "
                  f"{figures.get('RssShmem', 0) // 1024} MiB, answer mappings "
                  f"{figures.get('answer_maps')}", end="", file=sys.stderr)
            if "left_in_buffers" in figures:
                print(f", {figures['left_in_buffers']} KiB resident where the buffers lay", end="",
                      file=sys.stderr)
        print("\nthe app's standard error, last lines:\n" + home.last_complaints(),
              file=sys.stderr)

        self.assertEqual(harness.failures, [])
        self.assertEqual(status, 0)
        self.assertIn("done", marks)
        # Every read from 64 KiB on is a mapping of the shell's file in the web process while the
        # page holds the buffer.
        holding = marks["holding"]
        self.assertEqual(holding["sizes"], list(FILES.values()))
        self.assertEqual(holding["answer_maps"], [64 * 1024, 64 * MIB, 256 * MIB])
        self.assertGreaterEqual(holding["RssShmem"] - marks["baseline"]["RssShmem"],
                                320 * 1024 - SHARED_MARGIN_KIB)
        # After the reload, in the same web process: none of it mapped, none of it resident.
        after = marks["released?"]
        self.assertEqual(after["pid"], holding["pid"])
        self.assertEqual(after["answer_maps"], [])
        self.assertLessEqual(after["RssShmem"], marks["baseline"]["RssShmem"] + SHARED_MARGIN_KIB)
        self.assertLessEqual(after["left_in_buffers"], LEFT_MARGIN_KIB)
        with open(os.path.join(app_data, "64MiB.bin"), "rb") as file:
            self.assertEqual(hashlib.sha256(file.read()).hexdigest(), written)

    def test_kept_buffers_count_against_the_page_until_it_drops_them(self):
        home = Home(self, "kestrava-kept-bytes-")
        with open(os.path.join(home.app_data, "64MiB.bin"), "wb") as file:
            file.write(pattern(64 * MIB))
        harness = KeptHarness()
        address = serve_marks(self, harness.take)
        status = run_page(PROBE, os.path.join(HERE, "kept_bytes.js"), address, home, 400,
                          started=lambda pid: setattr(harness, "probe", pid))

        marks = harness.marks
        for name in ("baseline", "holding", "released?", "done"):
            figures = marks.get(name, {})
            print(f"\n{name:10} VmRSS {figures.get('VmRSS', 0) // 1024} MiB, shared "
                  f"{figures.get('RssShmem', 0) // 1024} MiB, "
                  f"{len(figures.get('answer_maps', []))} answer mappings", end="",
                  file=sys.stderr)
        print(f"\nkept {marks.get('holding', {}).get('kept')}, then: "
              f"{marks.get('holding', {}).get('refusal')}; read again in "
              f"{marks.get('done', {}).get('againMs')} ms", file=sys.stderr)

        self.assertEqual(harness.failures, [])
        self.assertEqual(status, 0, home.last_complaints())
        holding = marks["holding"]
        # 1 GiB of budget holds sixteen of them; the page's other holdings may take one place.
        self.assertIn(holding["kept"], (15, 16))
        self.assertIn("the page holds too many bytes", holding["refusal"])
        # Each kept buffer is a live mapping of its 64 MiB memory file in the web process.
        self.assertEqual(holding["answer_maps"], [64 * MIB] * holding["kept"])
        # Dropped and collected: nothing of them left in the web process, and the budget back.
        after = marks["released?"]
        self.assertEqual(after["answer_maps"], [])
        self.assertLessEqual(after["RssShmem"], marks["baseline"]["RssShmem"] + SHARED_MARGIN_KIB)
        self.assertEqual(marks["done"]["again"], 64 * MIB)
        self.assertLess(marks["done"]["againMs"], 1000)


if __name__ == "__main__":
    unittest.main(verbosity=2)
