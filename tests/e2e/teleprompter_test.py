"""The teleprompter as a user drives it in the real window: typing into the script box shows in
the teleprompter view, Start scrolls the view at about 33 px/s, Pause holds it still and a
second Start goes on from there. Everything is found and judged from what the screen shows."""
import sys
import time
import unittest

import desktop

EXECUTABLE = sys.argv.pop(1) if len(sys.argv) > 1 else None

# Line i carries (5 i mod 9) extra words, so neighbouring lines differ in width and the pattern
# repeats only every nine lines (389 px), beyond any shift looked for: a scrolled picture then
# lines up with the earlier one in one place only.
EXTRA_WORDS = [(5 * i) % 9 for i in range(1, 41)]
SCRIPT = "\n".join(f"take {i}" + " go" * extra for i, extra in enumerate(EXTRA_WORDS, 1))

NOMINAL_SPEED = 1000 / 30  # one pixel every 30 ms
# Columns at the view's right edge where the scroll bar shows and fades on its own timing.
SCROLL_BAR = 16


def is_start_gradient(p):
    return p[0] < 60 and p[1] > 100 and p[2] > 150


def is_pause_fill(p):
    return all(abs(a - b) <= 10 for a, b in zip(p, (35, 39, 48)))


def is_white(p):
    return min(p) >= 200


def is_gold(p):
    return p[0] > 80 and p[0] > p[1] > p[2] and p[0] > p[2] + 40


def is_emerald(p):
    return p[1] > 80 and p[1] > p[0] + 40


class Box:
    def __init__(self, points):
        xs = [x for x, _ in points]
        ys = [y for _, y in points]
        self.left, self.right, self.top, self.bottom = min(xs), max(xs), min(ys), max(ys)

    @property
    def width(self):
        return self.right - self.left + 1

    @property
    def height(self):
        return self.bottom - self.top + 1

    @property
    def centre(self):
        return (self.left + self.right) // 2, (self.top + self.bottom) // 2

    def __repr__(self):
        return f"Box(x {self.left}..{self.right}, y {self.top}..{self.bottom})"


class Picture:
    """A grabbed region: pixel rows and the time the grab was asked for."""

    def __init__(self, x, y, width, height):
        self.width, self.height = width, height
        self.taken = time.monotonic()
        self.pixels = desktop.grab(x, y, width, height)

    def at(self, x, y):
        return self.pixels[y * self.width + x]

    def points(self, predicate, rows=None, columns=None):
        rows = rows or range(self.height)
        columns = columns or range(self.width)
        return [(x, y) for y in rows for x in columns if predicate(self.at(x, y))]

    def row_profile(self):
        """The brightness of each row: enough to tell lines of different widths apart."""
        w = self.width
        return [sum(map(sum, self.pixels[y * w:(y + 1) * w])) for y in range(self.height)]


def largest_blob(points):
    """The biggest 4-connected group of the points: a filled button among thin glyph strokes."""
    left = set(points)
    best = []
    while left:
        seed = left.pop()
        blob, frontier = [seed], [seed]
        while frontier:
            x, y = frontier.pop()
            for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if n in left:
                    left.remove(n)
                    blob.append(n)
                    frontier.append(n)
        best = max(best, blob, key=len)
    return best


def bands(rows):
    """Runs of consecutive row numbers: the text lines of a column of centred text."""
    runs = []
    for y in sorted(rows):
        if runs and y - runs[-1][-1] <= 3:
            runs[-1].append(y)
        else:
            runs.append([y])
    return runs


def upward_shift(before, after, shifts, min_overlap=120):
    """How far the content rose from `before` to `after`: the shift that best lays the later
    row profile over the earlier one."""
    def mismatch(d):
        pairs = [(after[y], before[y + d]) for y in range(len(after)) if 0 <= y + d < len(before)]
        if len(pairs) < min_overlap:
            return float("inf")
        return sum(abs(a - b) for a, b in pairs) / len(pairs)
    return min(shifts, key=mismatch)


class Teleprompter(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = desktop.App(EXECUTABLE)
        cls.window = cls.app.window()
        if not cls.window:
            cls.app.stop()
            raise AssertionError("no main window appeared; stderr:\n" + cls.app.stderr())
        if not desktop.activate(cls.window):
            cls.app.stop()
            active = desktop.run("xdotool", "getactivewindow").strip()
            raise AssertionError(f"the main window {cls.window} never gets the keyboard; "
                                 f"{active or 'no window'} has it")
        cls.origin = desktop.geometry(cls.window)
        cls.layout = desktop.wait_for(cls.find_controls, timeout=30, interval=0.5)
        if not cls.layout:
            cls.app.stop()
            raise AssertionError("the page's controls never showed; stderr:\n" + cls.app.stderr())

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()

    @classmethod
    def find_controls(cls):
        """The view is the page's one pure black area, Start its one large cyan block, Pause the
        faint fill beside it, and the script box holds the white text above them."""
        g = cls.origin
        shot = Picture(g["x"], g["y"], g["width"], g["height"])
        black = shot.points(lambda p: p == (0, 0, 0))
        start = largest_blob(shot.points(is_start_gradient))
        if len(black) < 100_000 or len(start) < 2_000:
            return None
        view, start = Box(black), Box(start)
        beside = range(start.right + 1, view.left)
        band = range(start.top, start.bottom + 1)
        pause = shot.points(is_pause_fill, rows=band, columns=beside)
        script = shot.points(is_white, rows=range(start.top), columns=range(view.left))
        if not pause or not script:
            return None
        content = Box([(view.left, view.top), (view.right - SCROLL_BAR, view.bottom)])
        return {"view": view, "content": content, "start": start, "pause": Box(pause),
                "script": Box(script)}

    def press(self, control):
        x, y = self.layout[control].centre
        desktop.click(self.origin["x"] + x, self.origin["y"] + y)

    def look(self, box=None):
        """A region of the window, by default what the teleprompter view shows of its content."""
        box = box or self.layout["content"]
        return Picture(self.origin["x"] + box.left, self.origin["y"] + box.top, box.width,
                       box.height)

    def settled(self, box=None, timeout=15.0):
        """The region once two looks half a second apart agree."""
        previous = self.look(box)

        def still():
            nonlocal previous
            time.sleep(0.5)
            current = self.look(box)
            same = current.pixels == previous.pixels
            previous = current
            return current if same else None
        return desktop.wait_for(still, timeout=timeout, interval=0)

    def moved_from(self, earlier, timeout=15.0):
        """The first look that differs from an earlier one."""
        def moved():
            now = self.look()
            return now if now.pixels != earlier.pixels else None
        return desktop.wait_for(moved, timeout=timeout, interval=0.2)

    def test_1_controls_stand_where_the_layout_puts_them(self):
        view, start, pause = self.layout["view"], self.layout["start"], self.layout["pause"]
        # 380 px high with its border; as wide as the studio card, 1.2 times the script card.
        self.assertAlmostEqual(view.height, 378, delta=1)
        self.assertAlmostEqual(view.width, 585, delta=2)
        self.assertAlmostEqual(start.width, pause.width, delta=3, msg=(start, pause))
        self.assertAlmostEqual(pause.left - start.right - 1, 12, delta=2, msg=(start, pause))
        self.assertAlmostEqual(start.centre[1], pause.centre[1], delta=1)
        self.assertLess(self.layout["script"].bottom, start.top)

    def test_2_typing_shows_in_the_view(self):
        before = self.settled()
        self.assertIsNotNone(before, "the view does not keep still after load")
        self.press("script")
        desktop.press("ctrl+a")
        desktop.type_text(SCRIPT, delay_ms=6)
        # The page works through the keys some time after they are sent. Moving the focus away
        # queues behind them and stops the caret's blinking, so a still script box means done.
        script, start = self.layout["script"], self.layout["start"]
        desktop.click(self.origin["x"] + script.centre[0], self.origin["y"] + start.bottom + 200)
        left_card = Box([(0, script.top - 20), (self.layout["view"].left - 1, start.top - 1)])
        self.assertIsNotNone(self.settled(left_card, timeout=40), "typing never finishes")
        after = self.look()
        self.assertTrue(after.pixels != before.pixels, "the typed script does not show")

        gold = after.points(is_gold)
        lines = bands({y for _, y in gold})
        self.assertGreaterEqual(len(lines), 4, lines)
        widths = [Box([(x, y) for x, y in gold if line[0] <= y <= line[-1]]).width
                  for line in lines[:4]]
        # Each typed line feed starts a new line, as wide as the words typed on it: the first
        # four lines carry 5, 1, 6 and 2 extra words.
        self.assertGreater(widths[0], widths[1], widths)
        self.assertGreater(widths[2], widths[3], widths)
        self.assertGreater(widths[2], widths[0], widths)
        self.assertAlmostEqual(lines[1][0] - lines[0][0], 43, delta=2, msg="24 px, line height 1.8")
        # The first line box starts 144 px below the view's inner top edge, and the tallest
        # glyphs start about 11 px into its 43 px.
        self.assertAlmostEqual(lines[0][0], 155, delta=4, msg=lines[0])

    def test_3_start_scrolls_at_about_33_px_a_second(self):
        still = self.settled()
        self.press("start")
        first = self.moved_from(still)
        self.assertIsNotNone(first, "Start does not move the view")
        time.sleep(3)
        second = self.look()
        shift = upward_shift(first.row_profile(), second.row_profile(), range(0, 250))
        speed = shift / (second.taken - first.taken)
        print(f"measured {speed:.1f} px/s against {NOMINAL_SPEED:.1f} nominal", file=sys.stderr)
        # A loaded machine and a virtual display slow the timer; only the order is checked.
        self.assertGreater(speed, 15)
        self.assertLess(speed, 60)

    def test_4_pause_holds_the_view_still(self):
        self.assertIsNotNone(self.moved_from(self.look(), timeout=5), "not scrolling before Pause")
        self.press("pause")
        held = self.settled(timeout=10)
        self.assertIsNotNone(held, "the view goes on moving after Pause")
        time.sleep(1.5)
        self.assertTrue(self.look().pixels == held.pixels, "the view moved after Pause")
        type(self).held = held

    def test_5_start_after_pause_goes_on_from_there(self):
        held = getattr(type(self), "held", None)
        self.assertIsNotNone(held, "Pause left no still view to go on from")
        self.assertFalse(held.points(is_emerald), "the view should be scrolled past the overlay")
        self.press("start")
        resumed = self.moved_from(held)
        self.assertIsNotNone(resumed, "a second Start does not move the view")
        time.sleep(1)
        resumed = self.look()
        self.assertFalse(resumed.points(is_emerald), "the view jumped back to the top")
        half = held.height // 2
        shift = upward_shift(held.row_profile(), resumed.row_profile(), range(-half, half))
        self.assertGreater(shift, 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
