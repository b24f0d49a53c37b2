"""QM opens on the caution page (no controller), plays the logo, answers the title prompt and
moves through the main menu with real key presses; debug-mode screenshots show the selected
plate shifted right and, without a save file, the continue row's plate plainly darker; choosing
exit ends the program with exit code 0. With a controller attached it opens on the logo."""

import glob
import os
import shutil
import tempfile
import time

from qmplayer import logo_shown as is_logo
from qmtest import Checker, Display, Game, WindowProbe, parse_args, read_png

TITLE = "QUELLMOOR"
SCREEN_W, SCREEN_H = 1280, 720


class Shot:
    def __init__(self, path):
        self.w, self.h, self.rows = read_png(path)

    def px(self, x, y):
        """Pixel at a position of the 1280 x 720 screen."""
        sx = min(self.w - 1, int(x * self.w / SCREEN_W))
        sy = min(self.h - 1, int(y * self.h / SCREEN_H))
        return self.rows[sy][sx]


class Seen:
    """What the window shows now, read from the X server, with the screenshot's px()."""

    def __init__(self, grabbed):
        self.w, self.h, self.read = grabbed

    def px(self, x, y):
        return self.read(min(self.w - 1, int(x * self.w / SCREEN_W)), min(self.h - 1, int(y * self.h / SCREEN_H)))


def diff(a, b):
    return sum(abs(p - q) for p, q in zip(a, b))


class TitleRun:
    def __init__(self, c, display, game_dir, debug_key, data_home=None, controller=True):
        # A private game folder: the real program and packs, plus the debug unlock file; the
        # per-user folder may be one the test has put save files in.
        self.folder = tempfile.mkdtemp(prefix="qm_title_")
        for name in ("QM_Pack.dat", "QM_Pack2.dat"):
            os.symlink(os.path.join(os.path.abspath(game_dir), name), os.path.join(self.folder, name))
        with open(os.path.join(self.folder, "QMBoot_Debug.dat"), "wb") as f:
            f.write(bytes.fromhex(debug_key))
        self.c = c
        self.game = Game(game_dir, display, cwd=self.folder, data_home=data_home,
                         env={"QM_VIRTUAL_JOYPAD": "1" if controller else "0"}).start()
        self.shots = set()

    def key(self, name, hold=0.12):
        """A press held over several ticks, then released."""
        self.game.xdotool("windowfocus", "--sync", self.wid)
        self.game.xdotool("keydown", name, "sleep", str(hold), "keyup", name)

    def tap(self, name):
        """A 20 ms tap: down and up may both fall between two reads of the input."""
        self.key(name, 0.02)

    def wait_for_row(self, row, timeout=10):
        """Screenshots until the main menu's plate of `row` is the shifted one."""
        return self.wait_for_move(lambda at: at == row, timeout) is not None

    def wait_for_move(self, to, timeout=10):
        """Reads the window (fast, where a screenshot can take seconds on a loaded machine)
        until the shifted plate stands on a row for which to(row) holds in two reads a little
        apart (a plate on its way between two rows is not read as either); that row, or None at
        the deadline."""
        deadline = time.time() + timeout
        last = None
        while time.time() < deadline:
            s = self.look()
            at = selected_row(s) if s is not None else None
            if at is not None and at == last and to(at):
                return at
            last = at
            time.sleep(0.2)
        return None

    def settle_on(self, row, timeout=90):
        """Walks the cursor to `row` a press at a time, each seen before the next: a press the
        game reads over a run of catch-up ticks counts as held long enough for the menu to
        repeat it, so the cursor may go past and is walked back; a press that moved nothing is
        made again. Whether it stands there."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            at = self.wait_for_move(lambda _: True, max(1.0, deadline - time.time()))
            if at is None:
                return False
            if at == row:
                return True
            ahead = (row - at) % MENU_ROWS_DEBUG
            self.tap("Down" if ahead <= MENU_ROWS_DEBUG // 2 else "Up")
            self.wait_for_move(lambda now, was=at: now != was, min(20.0, max(1.0, deadline - time.time())))
        return False

    def screenshot(self, timeout=10):
        """Asks for a screenshot (F10) and returns it once written."""
        folder = os.path.join(self.game.user_dir, "Capture")
        self.key("F10")
        deadline = time.time() + timeout
        while time.time() < deadline:
            new = set(glob.glob(os.path.join(folder, "*.png"))) - self.shots
            for path in sorted(new):
                time.sleep(0.3)  # let the writer finish
                try:
                    shot = Shot(path)
                except Exception:
                    continue
                self.shots.add(path)
                return shot
            time.sleep(0.1)
        return None

    def look(self):
        """The window's picture now (the default 1024 x 576 client), or None."""
        if not hasattr(self, "probe"):
            self.probe = WindowProbe(self.game.env["DISPLAY"])
        grabbed = self.probe.grab(self.wid, 1024, 576)
        return Seen(grabbed) if grabbed else None

    def close(self):
        if hasattr(self, "probe"):
            self.probe.close()
        keep = os.environ.get("QM_KEEP_SHOTS")
        if keep:
            for path in self.shots:
                shutil.copy(path, keep)
        self.game.kill()
        shutil.rmtree(self.folder, ignore_errors=True)


def is_caution(s):
    # The caution page: black around a yellow rule at y 200.
    r, g, b = s.px(640, 201)
    return diff(s.px(40, 40), (0, 0, 0)) < 40 and r > 150 and g > 120 and b < 140


def is_black(s):
    return all(diff(s.px(x, y), (0, 0, 0)) < 24 for x, y in ((40, 40), (640, 201), (640, 360), (1240, 680)))


MENU_ROWS_DEBUG = 6
ROW_Y0, ROW_STEP = 216, 52


def selected_row(s):
    """The row whose plate is shifted right (its colour at x 440 differs from every other row's)."""
    colours = [s.px(440, ROW_Y0 + ROW_STEP * k) for k in range(MENU_ROWS_DEBUG)]
    odd = [k for k, a in enumerate(colours) if all(diff(a, b) > 30 for j, b in enumerate(colours) if j != k)]
    return odd[0] if len(odd) == 1 else None


def intro_pages(run, until_logo=False, seconds=90):
    """The pages the game opens on, each kind once in the order shown, to the first picture
    after the logo (or the logo itself). Probed from the X server several times a second: the
    4.8 s caution page and the 4.3 s logo cannot fall between two looks, however slow the
    frames are."""
    seen = []
    deadline = time.time() + seconds
    while time.time() < deadline:
        s = run.look()
        if s is None:
            time.sleep(0.1)
            continue
        kind = "caution" if is_caution(s) else ("logo" if is_logo(s) else ("black" if is_black(s) else "other"))
        if not seen or seen[-1] != kind:
            seen.append(kind)
        if kind == "logo" and until_logo or "logo" in seen and kind == "other":
            break
        time.sleep(0.1)
    return seen


def with_controller(c, display, args):
    """With a controller attached the game opens on the logo, after a black screen."""
    run = TitleRun(c, display, args.game_dir, args.debug_key, controller=True)
    try:
        run.wid = run.game.wait_for_window(TITLE)
        seen = intro_pages(run, until_logo=True) if run.wid is not None else []
        c.check("logo" in seen and "caution" not in seen,
                "with a controller attached the logo comes without the caution page (%s)" % seen)
    finally:
        run.close()


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    run = None
    try:
        # No controller: the game opens on its caution page.
        run = TitleRun(c, display, args.game_dir, args.debug_key, controller=False)
        run.wid = run.game.wait_for_window(TITLE)
        c.check(run.wid is not None, "the window opens")
        if run.wid is None:
            return
        seen = intro_pages(run)
        # Fades show as "other" between the pages; the first page itself is the caution page.
        first = [k for k in seen if k in ("caution", "logo")][:1]
        c.check(first == ["caution"], "the first screen is the caution page (%s)" % seen)
        c.check("logo" in seen and seen.index("logo") > 0, "the logo follows the caution page (%s)" % seen)

        # The prompt answers a fresh press; the menu slides in within half a second.
        menu = None
        for _ in range(20):
            time.sleep(0.5)
            run.key("Return")
            time.sleep(1.0)
            s = run.screenshot()
            # Row 0 selected: its plate reaches x 478, row 1's only x 406.
            if s and diff(s.px(440, 216), s.px(440, 268)) > 30:
                menu = s
                break
        c.check(menu is not None, "Return at the prompt opens the main menu with row 0 shifted right")
        if menu is None:
            return
        run.key("Down")
        # A loaded game can read the press as held long enough to repeat: the cursor goes on
        # down, and is walked back to row 1 (the rule checked here is the closed row's plate).
        c.check(run.wait_for_move(lambda at: at in (1, 2), 20) is not None, "Down moves the cursor down")
        c.check(run.settle_on(1), "the cursor stands on row 1")
        moved = run.screenshot()
        # Without a save file row 1 (continue) is closed: its shifted plate is there, over what
        # was the backdrop, but plainly darker than the open row 0's.
        c.check(moved is not None and diff(moved.px(440, 268), menu.px(440, 268)) > 30,
                "after Down row 1 carries the shifted plate")
        c.check(moved is not None and sum(menu.px(440, 216)) - sum(moved.px(440, 268)) > 3 * 60,
                "the closed continue row's plate is plainly darker than the open row's (%s, %s)" %
                (moved.px(440, 268) if moved else None, menu.px(440, 216)))
        c.check(moved is not None and diff(moved.px(440, 216), menu.px(440, 216)) > 30,
                "and row 0 is back in line")
        # Eight short taps each move the cursor on (by two where a stall made one a repeat),
        # each seen before the next.
        row, steps = 1, []
        for n in range(8):
            run.tap("Down")
            moved = run.wait_for_move(lambda at, was=row: at != was, 20)
            steps.append(None if moved is None else (moved - row) % MENU_ROWS_DEBUG)
            if moved is None:
                break
            row = moved
        c.check(len(steps) == 8 and all(k in (1, 2) for k in steps),
                "eight 20 ms taps of Down each move the cursor down (rows moved per tap %s)" % steps)
        c.check(run.settle_on(4), "the cursor reaches the exit row")
        # The cursor still stands there a moment later (a repeat could still carry it on).
        time.sleep(0.3)
        c.check(run.wait_for_row(4, 20), "the cursor stays on the exit row")
        run.key("Return")
        code = run.game.wait(30)
        c.check(code == 0, "choosing exit ends the program with exit code 0 (got %s)" % code)
        run.close()
        run = None
        with_controller(c, display, args)
    finally:
        if run:
            run.close()
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
