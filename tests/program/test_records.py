"""The records screen over a records file of chosen bests and bonus bits, reached from the title
with real key presses: five plates with their labels, the other scenarios' rows a short "？？？"
on plainly darker grey plates while the first scenario is not cleared, the first scenario's panel with the digits of
its best and "--------" for the empty slots, no panel on the locked row, the bonus pages with the
earned names in white and grey marks for the rest, turned with Right; Backspace leaves, exit ends
the game normally."""

import os
import shutil
import subprocess
import tempfile
import time

from qmplayer import answer_title_prompt, press_through
from qmsaves import write_global
from qmtest import Checker, Display, check_clean_end, parse_args
from test_title import TITLE, TitleRun

ROW_Y0, ROW_PITCH = 192, 52  # the light band of row i starts at ROW_Y0 + ROW_PITCH * i
GLYPH = 38  # pen advance of a Shift-JIS glyph


def light(p):
    return min(p) > 190


def closed_plate(p):
    """A closed row's plate: the light band drawn in the grey row colour, a neutral mid grey well
    above the dark blue menu background and well below an open row's band."""
    return max(p) - min(p) < 24 and min(p) > 60 and max(p) < 130


def any_plate(p):
    """A row's plate band, open (light) or closed (grey)."""
    return light(p) or closed_plate(p)


def darker_by(closed, opened, margin=60):
    """Whether a closed plate's pixel is darker than an open one's by a clear margin (mean of
    the three channels)."""
    return sum(opened) - sum(closed) > 3 * margin


def dark(p):
    """Black label text; the menu background behind the plates is a dark blue above this."""
    return sum(p) < 60


def white(p):
    return min(p) > 215


def grey(p):
    return max(p) - min(p) < 40 and 50 < min(p) and max(p) < 190


class Area:
    """Pixel counts over a rectangle of the 1280 x 720 screen, sampled every `step` pixels."""

    def __init__(self, shot, x0, y0, x1, y1, step=2):
        self.points = [shot.px(x, y) for y in range(y0, y1, step) for x in range(x0, x1, step)]
        self.columns = [(x, [shot.px(x, y) for y in range(y0, y1, step)]) for x in range(x0, x1, step)]
        self.rows = [[shot.px(x, y) for x in range(x0, x1, step)] for y in range(y0, y1, step)]

    def count(self, match):
        return sum(1 for p in self.points if match(p))

    def right(self, match):
        """The rightmost column holding a matching pixel, or None."""
        hits = [x for x, col in self.columns if any(match(p) for p in col)]
        return max(hits) if hits else None

    def rows_with(self, match):
        return sum(1 for r in self.rows if any(match(p) for p in r))


def label_right(shot, row):
    """Where the black label text of a list row ends (on its light plate), or None."""
    y = ROW_Y0 + ROW_PITCH * row
    return Area(shot, 40, y + 6, 560, y + 42).right(dark)


def wait_shot(run, ready, timeout=20):
    """The window's picture, read from the X server, once ready(picture) holds; None when it
    did not within the timeout."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        shot = run.look()
        if shot is not None and ready(shot):
            return shot
        time.sleep(0.1)
    return None


def panel_shown(shot):
    """The first scenario's panel, with the list settled (the selected plate reaches x 558)."""
    return Area(shot, 624, 160, 860, 200).count(white) > 40 and light(shot.px(540, 216))


def records_row(shot):
    """The records list's selected row once its plate, open or closed, has shifted fully right
    (to x 558), or None while the cursor moves."""
    shifted = [i for i in range(5) if any_plate(shot.px(540, ROW_Y0 + ROW_PITCH * i + 24))]
    return shifted[0] if len(shifted) == 1 else None


def no_panel(shot):
    return Area(shot, 560, 96, 1264, 640, 4).count(white) == 0


def slot_rows(shot, d, line):
    """Pixel rows of the d-th panel's score (line 0) or time (line 1) that hold white: digits
    stand most of the 40-pixel cell high, dashes a few pixels."""
    y = 160 + 50 * line + 192 * d
    return Area(shot, 896, y, 1060, y + 40, 1).rows_with(white)


def bonus_row(shot, i):
    y = 116 + 56 * i
    return Area(shot, 580, y, 1260, y + 48)


PLATE_X = 20  # left of the labels and the cursor: every row's plate band, open or closed, shows here


def menu_arriving(shot):
    """The main menu's six plates at x 20 and the backdrop below them (not a white or light
    screen all down): the menu is there or sliding in."""
    return (all(any_plate(shot.px(PLATE_X, 216 + 52 * i)) for i in range(6))
            and not any_plate(shot.px(PLATE_X, 216 + 52 * 6)))


def reach_menu(run, timeout=120):
    """From the game's start to the main menu with row 0 selected."""
    return answer_title_prompt(run.look, lambda: run.key("Return"), menu_arriving, timeout) and wait_row(run, 0)


def menu_row(shot):
    """The main menu's selected row once its plate has shifted fully right (to x 478), or None
    off the main menu or while the cursor moves: six plates of the debug-mode menu, one of them
    (open or closed) reaching x 470."""
    if not menu_arriving(shot):
        return None
    shifted = [i for i in range(6) if any_plate(shot.px(470, 216 + 52 * i))]
    return shifted[0] if len(shifted) == 1 else None


def wait_row(run, row, timeout=10):
    """Until the main menu's plate of `row` is the shifted one, and a little longer: the list
    ignores the keys for 12 ticks after a move."""
    if wait_shot(run, lambda s: menu_row(s) == row, timeout) is None:
        return False
    time.sleep(0.3)
    return True


def to_row(run, to, seconds=60):
    """To a main-menu row from the one selected, a press of Down or Up at a time toward it, each
    press waited on until the settled row changes: a press the list did not take (it ignores
    keys while its plates move) is made again after a while, and a row passed (a slow picture
    that showed a taken press late) is walked back."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        shot = wait_shot(run, lambda s: menu_row(s) is not None, 10)
        row = menu_row(shot) if shot is not None else None
        if row is None:
            continue
        if row == to:
            time.sleep(0.3)  # the list ignores the keys for 12 ticks after a move
            return True
        run.key("Down" if row < to else "Up")
        wait_shot(run, lambda s: menu_row(s) not in (None, row), 8)
    return False


def open_records(run, seconds=60):
    """From the main menu's first row down to the records row and in; the picture once the
    panel of the first scenario shows. Return is pressed again while the menu still stands on
    the records row; the press counts as taken once the main menu has left."""
    if not to_row(run, 2):
        return None
    # The menu still standing with no row settled (a picture of a plate's move, held a second
    # on a loaded machine) has not taken the press.
    if not press_through(run.look, lambda: run.key("Return"), [lambda s: menu_row(s) == 2], seconds,
                         shown=lambda s: menu_arriving(s) and not panel_shown(s)):
        return None
    return wait_shot(run, panel_shown, seconds)


def move(run, key, ready, timeout=10):
    run.tap(key)
    return wait_shot(run, ready, timeout)


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    run = None
    data_home = tempfile.mkdtemp(prefix="qm_records_")
    try:
        # Scenario 0 not cleared; its EASY best set, NORMAL and HARD empty; bonuses 1 and 12.
        write_global(os.path.join(data_home, "Tessivar", "Quellmoor"), clear_flags=0,
                     bonus_bits=(1 << 1) | (1 << 12), bests={(0, 0): (12345678, 754321.0)})
        run = TitleRun(c, display, args.game_dir, args.debug_key, data_home=data_home)
        run.wid = run.game.wait_for_window(TITLE)
        c.check(run.wid is not None, "the window opens")
        if run.wid is None:
            return
        c.check(reach_menu(run), "the main menu opens")
        shot = open_records(run)
        c.check(shot is not None and panel_shown(shot), "the records screen opens on the first scenario's panel")
        if shot is None or not panel_shown(shot):
            return
        # Five plates, none below them (left of the labels): rows 0 and 4 open on light plates,
        # the locked rows 1 to 3 on grey ones, plainly darker.
        plates = [shot.px(PLATE_X, ROW_Y0 + ROW_PITCH * i + 24) for i in range(6)]
        for i in (0, 4):
            c.check(light(plates[i]), "open row %d has its light plate (%s)" % (i, plates[i]))
        for i in (1, 2, 3):
            c.check(closed_plate(plates[i]) and all(darker_by(plates[i], plates[k]) for k in (0, 4)),
                    "locked row %d has a plainly darker grey plate (%s beside %s)" % (i, plates[i], plates[0]))
        c.check(not any_plate(plates[5]), "no sixth plate (%s)" % (plates[5],))
        # Labels: the selected row 0 is shifted right by 72; rows 1 to 3 are locked without a
        # clear and show three marks each.
        ends = [label_right(shot, i) for i in range(5)]
        c.check(all(e is not None for e in ends), "every row has a label (%s)" % ends)
        if all(e is not None for e in ends):
            c.check(all(ends[i] < 40 + 3 * GLYPH + 12 for i in (1, 2, 3)),
                    "rows 1 to 3 show the short \"？？？\" (%s)" % ends)
            c.check(ends[0] > 112 + 8 * GLYPH, "row 0 shows the first scenario's name (%s)" % ends[0])
            c.check(ends[4] > 40 + 6 * GLYPH, "row 4 shows the bonus label (%s)" % ends[4])
        # The panel: EASY's digits, NORMAL's and HARD's dashes.
        rows = [[slot_rows(shot, d, line) for line in (0, 1)] for d in range(3)]
        c.check(rows[0][0] > 16 and rows[0][1] > 16, "EASY shows the best score's and time's digits (%s)" % rows)
        c.check(all(0 < r < 12 for d in (1, 2) for r in rows[d]),
                "NORMAL and HARD show dashes for score and time (%s)" % rows)

        # Down: the locked row shows no panel.
        shot = move(run, "Down", no_panel)
        c.check(shot is not None and no_panel(shot), "the locked row 1 shows no panel")
        wait_shot(run, lambda s: records_row(s) == 1)
        time.sleep(0.3)

        # Down three times to the bonus row: page 1 with bonus 1 earned. Taps, as a held key
        # repeats: the list moves again after its lock, a page turns every 9 ticks, and when the
        # game catches up after a slow frame those ticks run back to back, so even a short hold
        # of 0.12 s can span them. A tap is still seen once (a press between two reads counts).
        for row in (2, 3, 4):
            run.tap("Down")
            c.check(wait_shot(run, lambda s: records_row(s) == row) is not None, "Down selects row %d" % row)
            time.sleep(0.3)  # the list ignores the keys for a few ticks after a move
        shot = wait_shot(run, lambda s: bonus_row(s, 1).count(white) > 60)
        c.check(shot is not None and bonus_row(shot, 1).count(white) > 60, "page 1 names the earned bonus 1 in white")
        if shot is not None:
            others = [i for i in range(8) if i != 1]
            c.check(all(bonus_row(shot, i).count(white) == 0 and bonus_row(shot, i).count(grey) > 10 for i in others),
                    "the other bonuses of page 1 show grey marks")
            ends = [bonus_row(shot, i).right(grey) for i in others]
            c.check(all(e is not None and e < 584 + 4 * 48 for e in ends), "three marks each (%s)" % ends)
        # Right turns to page 2, where bonus 12 (its fifth row) is earned and bonus 9 is not.
        shot = move(run, "Right", lambda s: bonus_row(s, 4).count(white) > 60 and bonus_row(s, 1).count(white) == 0)
        c.check(shot is not None and bonus_row(shot, 4).count(white) > 60 and bonus_row(shot, 1).count(white) == 0,
                "Right turns to page 2: bonus 12 named, bonus 9 a grey mark")

        run.key("BackSpace")
        c.check(wait_row(run, 2), "Backspace returns to the main menu on the records row")
        to_row(run, 4)
        run.key("Return")
        try:
            code = run.game.wait(60)
        except subprocess.TimeoutExpired:
            # Still running: the exit row was not reached; the finally below kills it.
            c.check(False, "exit on the main menu ends the game within 60 s")
            return
        check_clean_end(c, run.game, code)
    finally:
        if run is not None:
            run.close()
        display.close()
        shutil.rmtree(data_home, ignore_errors=True)
        c.finish()


if __name__ == "__main__":
    main()
