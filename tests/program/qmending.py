"""A story scenario from the title to its records, as a player meets it (the automated player of
qmplayer.py at the keys): a new game and its chapters one after another, the last one's clear and
tally, the ending roll, the results with "RECORD!!", the logo again, the records file, the
title's lists and the records screen; and the debug list's checkpoints, which the chapter tests
start from. Every wait has a deadline; every screen is read from the window's pixels."""

import os
import tempfile
import time

from qmplayer import (CONFIRM_KEY, DEBUG_ROW, MENU_ROWS, NORMAL, Player, RouteError, _heading, _list_shown,
                      _selected_row, press_through)
from qmrun import game_run
from qmsaves import read_global, write_global
from qmtest import parse_args
from test_records import Area, any_plate, closed_plate, darker_by, light, slot_rows, white
from test_title import is_logo

DEBUG_ROWS = 10  # visible rows of the checkpoint list
RECORDS_ROW = 2
PLATE_X = 32  # left of every label and the cursor, past the plates' blue left end: their band shows here


def near(v, want, tolerance):
    return want - tolerance <= v <= want + tolerance


# The roll pieces' text colours and the end card's, as the picture generator paints them.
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


ROLL_PIECES = (roll_red, roll_blue, roll_green, card_gold)


def roll_piece(pic):
    """Which piece of the roll the window shows now (its index), or None."""
    area = Area(pic, 400, 100, 880, 660, 4)
    found = [i for i, match in enumerate(ROLL_PIECES) if area.count(match) > 8]
    return found[-1] if found else None


def results_shown(pic):
    """The results page: on black, the difficulty in its colour above white "SCORE :" and
    "TIME  :"."""
    black = all(max(pic.px(x, y)) < 24 for x, y in ((40, 20), (40, 700), (1240, 360), (100, 400)))
    tinted = Area(pic, 256, 170, 500, 214).count(lambda p: max(p) > 200 and min(p) < 140) > 20
    return (black and tinted and Area(pic, 384, 226, 540, 262).count(white) > 20
            and Area(pic, 384, 276, 540, 312).count(white) > 20)


def record_marks(pic):
    """(score, time): whether "RECORD!!" shows beside each."""
    return (Area(pic, 880, 230, 1010, 262).count(yellow) > 10, Area(pic, 880, 280, 1010, 312).count(yellow) > 10)


def notice_shown(pic):
    """The unlock notice's white lines below the score and time."""
    return Area(pic, 320, 456, 1100, 620, 3).count(white) > 100


def plate(pic, row):
    """Whether a list row's plate is there, open (light) or closed (grey)."""
    return any_plate(pic.px(PLATE_X, 216 + 52 * row))


def plate_closed(pic, row):
    """Whether a list row's plate is a closed one: grey, plainly darker than the open row 0's."""
    p, first = pic.px(PLATE_X, 216 + 52 * row), pic.px(PLATE_X, 216)
    return closed_plate(p) and light(first) and darker_by(p, first)


def _distance(a, b):
    """How far apart two label samples are, pixel by pixel."""
    if a is None or b is None:
        return float("inf")
    return sum(abs(u - v) for p, q in zip(a, b) for u, v in zip(p, q))


class EndingRun:
    """One game in debug mode over a records file with the given clear flags (no bests)."""

    def __init__(self, c, display, args, clear_flags):
        self.c = c
        self.data_home = tempfile.mkdtemp(prefix="qm_ending_")
        self.user_dir = os.path.join(self.data_home, "Tessivar", "Quellmoor")
        write_global(self.user_dir, clear_flags=clear_flags)
        self.p = Player(c, display, args.game_dir, args.debug_key, data_home=self.data_home)

    def cleanup(self):
        """Ends the game as the player's own cleanup does."""
        self.p.cleanup()

    def wait_look(self, ready, seconds):
        """The window's picture once ready(picture) holds, else None."""
        deadline = time.time() + seconds
        while time.time() < deadline and self.p.running():
            pic = self.p.look()
            if pic is not None and ready(pic):
                return pic
            time.sleep(0.1)
        return None

    def leave_main_menu(self, row):
        """Confirms the main menu's row: the confirm is made again while the menu still stands
        on the row (a press that falls while its cursor moves is not taken), until it has left."""
        p = self.p
        p.choose_row(row)
        press_through(p.look, lambda: p.tap(CONFIRM_KEY, 100),
                      [lambda pic: not _heading(pic) and _selected_row(pic, MENU_ROWS) == row], 40,
                      pressed=True, shown=lambda pic: _list_shown(pic, False))

    def start_checkpoint(self, k, chapter):
        """From the main menu to debug checkpoint k (rows 0 to 9, then the list scrolls); True
        once its chapter's stage has started."""
        p = self.p
        self.leave_main_menu(DEBUG_ROW)
        if self.wait_look(lambda pic: _heading(pic) and plate(pic, DEBUG_ROWS - 1), 20) is None:
            raise RouteError("the debug list did not open")
        if not self.wait_row(0):
            raise RouteError("the debug list's cursor is not on its first row")
        # The cursor walks down to the last row, then the labels scroll up by one a press. A
        # press that falls while the list still holds its cursor after the last move is not
        # taken (a player who sees nothing move presses again), and one the game reads over a
        # run of catch-up ticks is held long enough to repeat: a move past the checkpoint is
        # walked back.
        last = DEBUG_ROWS - 1
        self.cursor_to(min(k, last))
        scrolled = 0
        while scrolled < k - last:
            pic = self.wait_look(lambda pic: True, 5)
            before = [self.labels(pic, r) for r in range(3)]
            moved = lambda: self.wait_look(lambda pic: self.labels(pic) != before[0], 5) is not None
            if not any(self.press_and_wait(moved) for _ in range(4)):
                raise RouteError("the debug list did not scroll to checkpoint %d" % (last + scrolled + 1))
            now = self.steady_labels()
            # Rows stand at other fractions of the window's pixels: the nearer label tells.
            scrolled += 2 if _distance(now, before[2]) < _distance(now, before[1]) else 1
        row = min(k, last) - (scrolled - max(0, k - last))
        if row != min(k, last):
            self.cursor_to(row)
        time.sleep(0.3)
        p.tap(CONFIRM_KEY, 100)
        # Again while the list still stands on the checkpoint, until the list has left.
        press_through(p.look, lambda: p.tap(CONFIRM_KEY, 100),
                      [lambda pic: _heading(pic) and _selected_row(pic, DEBUG_ROWS) == row], 60,
                      pressed=True, shown=lambda pic: _list_shown(pic, True, DEBUG_ROWS))
        return p.wait_log("Stage %d started" % chapter, 120)

    def cursor_to(self, row):
        """Moves the debug list's cursor to a visible row, one press at a time, back again where
        a repeated press took it past the row."""
        for _ in range(4 * DEBUG_ROWS):
            at = self.steady_row()
            if at == row:
                return
            if at is None:
                continue
            self.press_and_wait(lambda: self.wait_row(at + (1 if at < row else -1), 5), "Down" if at < row else "Up")
        raise RouteError("the debug list's cursor did not reach row %d" % row)

    def steady_row(self, seconds=5):
        """The debug list's cursor row once two looks a little apart agree, else None."""
        deadline = time.time() + seconds
        last = None
        while time.time() < deadline:
            at = self.p.selected_row(DEBUG_ROWS)
            if at is not None and at == last:
                return at
            last = at
            time.sleep(0.2)
        return None

    def steady_labels(self, seconds=5):
        """The first row's label once two looks a little apart agree (or as last seen)."""
        deadline = time.time() + seconds
        last = self.labels()
        while time.time() < deadline:
            time.sleep(0.2)
            now = self.labels()
            if now == last:
                return now
            last = now
        return last

    def press_and_wait(self, moved, key="Down"):
        """One press of the key, then whether the list showed the move (moved())."""
        self.p.tap(key, 100)
        return moved()

    def wait_row(self, row, seconds=10):
        """Until the cursor points at `row` of the debug list, then past the list's lock."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            if self.p.selected_row(DEBUG_ROWS) == row:
                time.sleep(0.4)
                return True
            time.sleep(0.1)
        return False

    def labels(self, pic=None, row=0):
        """A debug row's label as pixels (what scrolls); rows stand 52 apart."""
        pic = pic or self.p.look()
        top = 200 + 52 * row
        return tuple(pic.px(x, y) for y in range(top, top + 36, 3) for x in range(120, 600, 5)) if pic else None

    def watch_roll(self, hold_confirm, seconds):
        """The roll's pieces in the order seen and the seconds from the ending's start to the
        results page (None when it did not come); confirm held through it when asked."""
        seen, start, took = [], time.time(), None
        if hold_confirm:
            self.p.key_down(CONFIRM_KEY)
        try:
            deadline = time.time() + seconds
            while time.time() < deadline and self.p.running():
                pic = self.p.look()
                if pic is None:
                    time.sleep(0.1)
                    continue
                piece = roll_piece(pic)
                if piece is not None and (not seen or seen[-1] != piece):
                    seen.append(piece)
                if results_shown(pic):
                    took = time.time() - start
                    break
                time.sleep(0.05)
        finally:
            if hold_confirm:
                self.p.key_up(CONFIRM_KEY)
        return seen, took

    def records(self):
        return read_global(self.user_dir)

    def wait_records(self, ready, seconds=20):
        deadline = time.time() + seconds
        while time.time() < deadline:
            r = self.records()
            if r is not None and ready(r):
                return r
            time.sleep(0.1)
        return self.records()

    def results_and_logo(self, s, difficulty):
        """The results page up to its confirm and the logo after it: checks "RECORD!!" beside a
        first score and time, the notice, the records file; the results' picture."""
        c, p = self.c, self.p
        pic = self.wait_look(lambda q: notice_shown(q) and all(record_marks(q)), 30)
        c.check(pic is not None, "the results show the score and time with RECORD!! twice and the notice")
        saved = self.wait_records(lambda r: r.clear_flags & (1 << s))
        c.check(saved is not None and saved.clear_flags & (1 << s),
                "global.dat gains clear bit %d on the results page" % s)
        if saved is not None:
            c.check(saved.best_score[(s, difficulty)] > 0 and saved.has_time(s, difficulty),
                    "global.dat holds the new best score and time of scenario %d (%s, %s)" %
                    (s, saved.best_score[(s, difficulty)], saved.best_time[(s, difficulty)]))
        # The page takes a fresh press of confirm from its 128th tick; the logo plays again.
        logo = None
        deadline = time.time() + 60
        while logo is None and time.time() < deadline and p.running():
            p.tap(CONFIRM_KEY, 100)
            logo = self.wait_look(is_logo, 3)
        c.check(logo is not None, "confirm on the results brings the logo back")
        return pic

    def records_screen_best(self, s, difficulty):
        """The records screen's row s: its panel shows the digits of the new best score and
        time on the difficulty's plate, dashes on the others."""
        p = self.p
        p.choose_row(RECORDS_ROW)
        pic = self.wait_look(lambda q: Area(q, 624, 160, 860, 200).count(white) > 40 and p.selected_row(5) == 0, 20)
        for _ in range(s):
            at = p.selected_row(5)
            p.tap("Down", 100)
            self.wait_look(lambda q: p.selected_row(5) == at + 1, 10)
            time.sleep(0.6)
        pic = self.wait_look(lambda q: Area(q, 624, 160, 860, 200).count(white) > 40, 10)
        rows = [[slot_rows(pic, d, line) for line in (0, 1)] for d in range(3)] if pic else []
        # (The dashes' few rows may fall between the window's pixels; the records program
        # test reads them.)
        shown = bool(rows) and all(r > 14 for r in rows[difficulty]) and all(
            r < 12 for d in range(3) if d != difficulty for r in rows[d])
        self.c.check(shown, "the records screen shows the new best of scenario %d in its panel (%s)" % (s, rows))
        p.tap("BackSpace", 100)
        if not p.wait_row(RECORDS_ROW):
            raise RouteError("the records screen did not return to the main menu")
        time.sleep(0.4)

    def scenario_accepted(self, row):
        """From the scenario list (cursor on row 0): whether confirm on `row` opens the
        difficulty list (the four scenario rows collapse into the heading, so row 3's plate
        goes); back on row 0 of the scenario list afterwards."""
        p = self.p
        self.move_to(row)
        # A closed row is told by its darker plate; confirm on it is refused.
        shown = p.look()
        closed = shown is not None and plate_closed(shown, row)
        p.tap(CONFIRM_KEY, 100)
        accepted = self.wait_look(lambda q: not plate(q, 3), 5) is not None
        self.c.check(accepted != closed, "scenario row %d: its plate (%s) is %s and confirm is %s" %
                     (row, shown.px(PLATE_X, 216 + 52 * row) if shown else None,
                      "closed" if closed else "open", "taken" if accepted else "refused"))
        if accepted:
            p.wait_row(1)  # the difficulty list opens on NORMAL
            # Cancelled again while it still stands: a press that falls while it slides in is
            # not taken.
            press_through(p.look, lambda: p.tap("BackSpace", 100), [lambda q: _heading(q) and not plate(q, 3)])
            self.wait_look(lambda q: plate(q, 3), 10)
        time.sleep(0.5)
        self.move_to(0)
        return accepted

    def move_to(self, row, rows=4):
        p = self.p
        deadline = time.time() + 30
        while time.time() < deadline:
            at = p.selected_row(rows)
            if at == row:
                time.sleep(0.4)
                return
            if at is None:
                time.sleep(0.1)
                continue
            p.tap("Down" if at < row else "Up", 100)
            deadline_step = time.time() + 5
            while time.time() < deadline_step and p.selected_row(rows) == at:
                time.sleep(0.1)
            time.sleep(0.4)
        raise RouteError("the list's cursor did not reach row %d" % row)

    def open_scenario_list(self):
        """From the main menu into the scenario list, its cursor then on row 0 (the list opens
        on the scenario played last). The confirm is made again while the main menu still
        stands on its first row (a press that falls while its cursor moves is not taken)."""
        self.leave_main_menu(0)
        if self.wait_look(lambda q: _heading(q) and plate(q, 3), 20) is None:
            raise RouteError("the scenario list did not open")
        time.sleep(0.4)
        self.move_to(0)

    def start_hard(self, scenario, chapter):
        """From the scenario list: scenario, then HARD; True once its first stage started."""
        p = self.p
        self.move_to(scenario)
        p.tap(CONFIRM_KEY, 100)
        if self.wait_look(lambda q: not plate(q, 3) and p.selected_row(3) == 1, 10) is None:
            return False
        time.sleep(0.5)
        self.move_to(2, 3)
        p.tap(CONFIRM_KEY, 100)
        return p.wait_log("Stage %d started" % chapter, 120)


def check_hand_on_save(c, p, heroine, chapter, next_chapter):
    """A story chapter's hand-on saves the run at the next chapter's start; a boss rush's is never
    saved, so Continue.dat still holds the chapter just played, from its continue point."""
    d = p.continue_data()
    if next_chapter < 7:
        c.check(d is not None and (d["heroine"], d["chapter"], d["continuePoint"]) == (heroine, next_chapter, 0),
                "after chapter %d Continue.dat holds chapter %d at its start: %r" % (chapter, next_chapter, d))
    else:
        c.check(d is not None and (d["heroine"], d["chapter"]) == (heroine, chapter) and d["continuePoint"] > 0,
                "after chapter %d no save for chapter %d: Continue.dat still holds chapter %d from its continue point: %r"
                % (chapter, next_chapter, chapter, d))


def play_story_chapters(c, p, scenario, chapters, difficulty=NORMAL, chapter_done=None):
    """A new game of the scenario (NORMAL unless told) from the main menu, then every chapter's
    route one after another in the same run: each chapter's tally hands on to the next (no debug
    checkpoint), with the save check_hand_on_save expects. The last route ends as
    the ending begins. chapter_done(chapter), when given, is called as each route ends. Prints
    the time each chapter took."""
    p.new_game(scenario, difficulty)
    heroine = scenario % 2  # the boss rushes, 2 and 3, are the heroines' in turn
    took = []
    for i, chapter in enumerate(chapters):
        if i > 0:
            c.check(p.replay_log_line("Stage %d started" % chapter),
                    "chapter %d's tally hands on to chapter %d" % (chapters[i - 1], chapter))
        start = time.time()
        p.play_route(chapter)
        took.append(time.time() - start)
        if chapter_done:
            chapter_done(chapter)
        if i + 1 < len(chapters):
            check_hand_on_save(c, p, heroine, chapter, chapters[i + 1])
    print("seconds per chapter: " + ", ".join("%d: %.0f" % (ch, t) for ch, t in zip(chapters, took)))


def play_ending(scenario, chapters, clear_flags, check_roll, check_scenarios):
    """The story test both scenarios run, as a new player meets it: from the title a new game,
    the scenario's chapters played one after another to the ending (play_story_chapters), the
    roll watched with confirm held (check_roll(c, seen, took) judges it), the results, the logo
    and the records screen, check_scenarios(c, run) judging the scenario list, and HARD of the
    scenario starting its first chapter; the game ends normally."""
    args = parse_args()

    def ending_run(c, display):
        return EndingRun(c, display, args, clear_flags=clear_flags)

    with game_run(args, ending_run) as (c, _, run):
        p = run.p
        p.start()
        p.reach_menu()
        play_story_chapters(c, p, scenario, chapters)
        seen, took = run.watch_roll(hold_confirm=True, seconds=240)
        check_roll(c, seen, took)
        run.results_and_logo(scenario, NORMAL)
        p.reach_menu()
        run.records_screen_best(scenario, NORMAL)
        run.open_scenario_list()
        check_scenarios(c, run)
        c.check(run.start_hard(scenario, 1),
                "HARD of scenario %d is accepted and starts chapter 1" % scenario)
        p.finish()
