"""A new game of the first scenario on EASY played with real key presses by the automated player
along chapter 1's route: the opening is confirmed, the heroine walks and fights the first enemy
(its death sound and the sounds of its ether orbs taken are in the recorded mix), reaches the
continue point ("Continue.dat" holds it), clears the chapter (the tally's lines reveal one by
one and the score rolls), and the confirm loads chapter 2, for which "Continue.dat" holds
continue point 0. A second start of the program continues (つづきから) in chapter 2, from a
Continue.dat whose saved gauge a longer run had filled: her spin opens with the cut-in, the
screen that stands in for the stage for its 40 frames."""

import struct
import time

from qmplayer import EASY, MIX_RATE, STEP
from qmrun import game_run
from qmtest import parse_args

DEAD = "System/Dead.wav"  # as chapter 1's route names it: the player's mark of it
GAUGE_AT = 1456  # Continue.dat: the heroine's gauge, after the run's fields
GAUGE_FULL = 3000
ORB = "System\\Ether.wav"


def tally_rows(pic):
    """Rows of the result list (y 168 + 56 i) that show white text."""
    rows = 0
    for i in range(8):
        y0 = 168 + 56 * i
        lit = any(min(pic.px(x, y)) > 235 for y in range(y0 + 4, y0 + 36, 3) for x in range(212, 700, 4))
        if not lit:
            break
        rows += 1
    return rows


def score_area(pic):
    """The shown score's digits (" SCORE:%07d" right of x 1020, at y 16 or 48)."""
    return tuple(pic.px(x, y) for y in range(18, 78, 3) for x in range(1130, 1276, 3))


def watch_tally(c, p):
    """Looks at the result screen until its list stops growing: the lines come one after the
    other, and the score area changes while they add their points."""
    seen_rows, scores = [], set()
    deadline = time.time() + 60
    last_change = time.time()
    while time.time() < deadline:
        pic = p.look()
        if pic is None:
            break
        rows = tally_rows(pic)
        if not seen_rows or rows != seen_rows[-1]:
            seen_rows.append(rows)
            last_change = time.time()
        scores.add(score_area(pic))
        if rows >= 3 and time.time() - last_change > 3:
            break
        time.sleep(0.1)
    c.check(len(seen_rows) >= 3 and seen_rows == sorted(seen_rows) and seen_rows[-1] >= 3,
            "the tally's lines reveal one after another (rows seen %r)" % seen_rows)
    c.check(len(scores) >= 3, "the score rolls during the tally (%d different pictures)" % len(scores))


def fill_gauge(path):
    """Writes a full gauge into a Continue.dat."""
    with open(path, "r+b") as f:
        f.seek(GAUGE_AT)
        f.write(struct.pack("<i", GAUGE_FULL))


def cut_in_shown(pic):
    """The cut-in stands in for the stage: its white flash, then its picture layer, a pale
    square about (550, 400) that covers the middle of the screen, where play shows her and
    the ground."""
    points = [pic.px(x, y) for y in range(300, 500, 20) for x in range(450, 650, 20)]
    return sum(1 for q in points if min(q) > 200) >= 0.9 * len(points)


def spin_with_cut_in(p, seconds):
    """Spins until a picture of the cut-in is seen (a loaded machine draws few of its 40
    frames; the gauge stays full, so every spin opens one). The spins made."""
    spins = 0
    deadline = time.time() + seconds
    while time.time() < deadline:
        p.tap("Shift_R")
        spins += 1
        watch = time.time() + 2.0
        while time.time() < watch:
            pic = p.look()
            if pic is not None and cut_in_shown(pic):
                return spins
            time.sleep(0.05)
    return None


def check_first_death(c, p, fell_at):
    """The first enemy's death sound, and its ether orbs taken within a minute after it, in the
    mix of the run that played chapter 1 (kept until the program starts again)."""
    p.mix.update()
    # The route's mark comes only once the death was heard in the mix.
    c.check(bool(fell_at), "the enemy's death sound is in the mix")
    taken = p.mix.heard(p.sound(ORB), fell_at[0]) if fell_at else None
    late = None if taken is None else (taken - fell_at[0]) * STEP / MIX_RATE
    c.check(late is not None and late <= 60,
            "its ether orbs fly to her and are taken (their sound, %s s after the death)" %
            ("never" if late is None else "%.1f" % late))


def main():
    args = parse_args()
    with game_run(args) as (c, _, p):
        fell_at = []

        def on_mark(name):
            if name == "enemy_down":
                # Only where the death was heard: the mix is searched once the run has ended,
                # as she would stand idle meanwhile while the second chaser bites (on a loaded
                # machine long enough to fell her).
                fell_at.append(p.mix.cursor[DEAD])
            elif name == "continue_point":
                d = p.continue_data()
                c.check(d is not None and (d["chapter"], d["continuePoint"], d["difficulty"]) == (1, 1, EASY),
                        "Continue.dat holds the continue point of chapter 1 on EASY: %r" % d)
            elif name == "cleared":
                watch_tally(c, p)

        p.on_mark = on_mark
        p.start()
        p.reach_menu()
        p.new_game(0, EASY)
        c.check(p.wait_log("Stage 1 started", 120), "a new game starts chapter 1")
        p.play_route(1)
        d = p.continue_data()
        c.check(d is not None and (d["chapter"], d["continuePoint"]) == (2, 0),
                "the confirm loads chapter 2, and Continue.dat holds chapter 2 with continue point 0: %r" % d)
        time.sleep(2.0)
        c.check(p.running(), "chapter 2 runs")
        p.finish("chapter 2 reached")
        check_first_death(c, p, fell_at)

        # Started again: つづきから resumes the run in chapter 2, with the gauge filled.
        fill_gauge(p.user_file("Continue.dat"))
        p.start()
        p.reach_menu()
        p.continue_game()
        c.check(p.wait_log("Stage 2 started", 120), "つづきから starts chapter 2")
        p.run("wait 2500")
        p.run("confirm")
        p.run("wait_gone 10")
        pic = p.look()
        c.check(pic is not None and not cut_in_shown(pic), "play shows no cut-in before she spins")
        spins = spin_with_cut_in(p, 40)
        c.check(spins is not None, "with the gauge full her spin opens with the cut-in (spins: %s)" % spins)
        c.check(p.running(), "the continued chapter runs")
        p.finish("continued")


if __name__ == "__main__":
    main()
