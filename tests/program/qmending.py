"""A story scenario's last chapter to its records, as a player meets it in debug mode: the debug
list's checkpoint of the chapter, its clear, the tally confirmed, the ending roll, the results with
"RECORD!!", the logo again, the records file, the title's lists and the records screen. Every
wait has a deadline; every screen is read from the window's pixels."""

import os
import tempfile
import time

from qmsaves import read_global, write_global
from test_records import Area, dark, light, open_records, panel_shown, slot_rows, wait_shot, white
from test_stage import reach_menu
from test_title import TITLE, TitleRun, is_logo

# The debug list: row 5 of the main menu; ten visible rows of the 24 checkpoints.
DEBUG_ROW = 5
DEBUG_ROWS = 10
# The roll pieces' text colours and the end card's, as the picture generator paints them.


def near(v, want, tolerance):
    return want - tolerance <= v <= want + tolerance


def roll_red(p):
    return p[0] > 200 and near(p[1], 160, 40) and near(p[2], 160, 40)


def roll_blue(p):
    return near(p[0], 160, 40) and near(p[1], 200, 35) and p[2] > 215


def roll_green(p):
    return near(p[0], 160, 40) and p[1] > 215 and near(p[2], 160, 40)


def card_gold(p):
    return p[0] > 215 and near(p[1], 220, 35) and p[2] < 170


def yellow(p):
    return p[0] > 200 and p[1] > 200 and p[2] < 90


ROLL_PIECES = (("the first roll piece", roll_red), ("the second roll piece", roll_blue),
               ("the third roll piece", roll_green), ("the end card", card_gold))


def roll_piece(seen):
    """Which piece of the roll the window shows now (its index), or None."""
    area = Area(seen, 400, 100, 880, 660, 4)
    found = [i for i, (_, match) in enumerate(ROLL_PIECES) if area.count(match) > 8]
    return found[-1] if found else None


def results_shown(seen):
    """The results page: black behind white "SCORE :" and "TIME  :"."""
    return (Area(seen, 384, 226, 540, 262).count(white) > 20 and Area(seen, 384, 276, 540, 312).count(white) > 20
            and max(seen.px(100, 400)) < 30)


def record_marks(seen):
    """(score, time): whether "RECORD!!" shows beside each."""
    return (Area(seen, 880, 230, 1010, 262).count(yellow) > 10, Area(seen, 880, 280, 1010, 312).count(yellow) > 10)


class EndingRun:
    """One game in debug mode over a records file with the given clear flags."""

    def __init__(self, c, display, args, clear_flags):
        self.c = c
        self.display = display
        self.data_home = tempfile.mkdtemp(prefix="qm_ending_")
        self.user_dir = os.path.join(self.data_home, "Tessivar", "Quellmoor")
        write_global(self.user_dir, clear_flags=clear_flags)
        self.run = TitleRun(c, display, args.game_dir, args.debug_key, data_home=self.data_home)
        self.run.wid = self.run.game.wait_for_window(TITLE)
        self.game = self.run.game

    def look(self, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            s = self.run.look()
            if s is not None:
                return s
            time.sleep(0.1)
        return None

    def wait_look(self, ready, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            s = self.run.look()
            if s is not None and ready(s):
                return s
            if self.game.proc.poll() is not None:
                return None
            time.sleep(0.1)
        return None

    def started(self, chapter):
        return self.game.log_text().count("Stage %d started" % chapter)

    def start_checkpoint(self, k, chapter):
        """From the main menu to debug checkpoint k; True once its chapter's stage started."""
        run = self.run
        run.key("Up")
        if not run.wait_for_row(DEBUG_ROW):
            return False
        run.key("Return")
        # The list has ten plates, the main menu six: a plate at row 8 is the debug list.
        if wait_shot(run, lambda s: light(s.px(300, 192 + 52 * 8 + 24))) is None:
            return False
        time.sleep(0.5)
        # Rows 1 to 9, then the list scrolls: k presses reach checkpoint k.
        for _ in range(k):
            run.key("Down")
            time.sleep(0.6)
        before = self.started(chapter)
        run.key("Return")
        deadline = time.time() + 90
        while time.time() < deadline and self.started(chapter) == before:
            time.sleep(0.2)
        return self.started(chapter) > before

    def confirm_until(self, ready, timeout, key="Return"):
        """Presses confirm about once a second (texts, the tally) until ready(window) holds."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            s = self.run.look()
            if s is not None and ready(s):
                return s
            if self.game.proc.poll() is not None:
                return None
            self.run.key(key)
            time.sleep(0.8)
        return None

    def watch_roll(self, hold_confirm, timeout):
        """The pieces seen in order while the roll runs, and the seconds from the first piece to
        the results page (None when it did not come)."""
        seen, first, took = [], None, None
        if hold_confirm:
            self.game.xdotool("windowfocus", "--sync", self.run.wid)
            self.game.xdotool("keydown", "Return")
        try:
            deadline = time.time() + timeout
            while time.time() < deadline:
                s = self.run.look()
                if s is None:
                    time.sleep(0.1)
                    continue
                piece = roll_piece(s)
                if piece is not None:
                    first = first or time.time()
                    if not seen or seen[-1] != piece:
                        seen.append(piece)
                if results_shown(s):
                    took = time.time() - (first or time.time())
                    break
                time.sleep(0.05)
        finally:
            if hold_confirm:
                self.game.xdotool("keyup", "Return")
        return seen, took

    def records(self):
        return read_global(self.user_dir)

    def wait_records(self, ready, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            r = self.records()
            if r is not None and ready(r):
                return r
            time.sleep(0.1)
        return self.records()

    def close(self):
        self.run.close()


def scenario_list_accepts(run, row):
    """From the scenario list (row 0 selected) to `row`: whether confirm opens the difficulty
    list (the scenario rows collapse into the heading, so row 3's plate goes), then back."""
    for _ in range(row):
        run.key("Down")
        time.sleep(0.5)
    run.key("Return")
    shot = wait_shot(run, lambda s: not light(s.px(300, 192 + 52 * 3 + 24)), 4)
    accepted = shot is not None and not light(shot.px(300, 192 + 52 * 3 + 24))
    if accepted:
        run.key("BackSpace")
        wait_shot(run, lambda s: light(s.px(300, 192 + 52 * 3 + 24)), 6)
    for _ in range(row):
        run.key("Up")
        time.sleep(0.5)
    return accepted


def open_scenario_list(run):
    """From the main menu's row 0 into the scenario list (four plates)."""
    run.key("Return")
    return wait_shot(run, lambda s: light(s.px(300, 192 + 52 * 3 + 24)) and not light(s.px(300, 192 + 52 * 5 + 24)))


def locked_label(shot, row):
    """Whether a list row's label is the short "？？？" (its black text ends early)."""
    y = 192 + 52 * row
    end = Area(shot, 40, y + 6, 560, y + 42).right(dark)
    return end is not None and end < 40 + 72 + 3 * 38 + 12
