"""A new game of the first scenario on EASY played with real key presses by the automated player
along chapter 1's route: the opening is confirmed, the heroine walks and fights the first enemy
(its death sound and the sounds of its ether orbs taken are in the recorded mix), reaches the
continue point ("Continue.dat" holds it), clears the chapter (the tally's lines reveal one by
one and the score rolls), and the confirm loads chapter 2, for which "Continue.dat" holds
continue point 0. A second start of the program continues (つづきから) in chapter 2."""

import time

from qmplayer import EASY
from qmrun import game_run
from qmtest import parse_args

DEAD = "System\\Dead.wav"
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


def main():
    args = parse_args()
    with game_run(args) as (c, _, p):
        def on_mark(name):
            if name == "enemy_down":
                c.check(p.sounds_heard(DEAD) >= 1, "the enemy's death sound is in the mix")
                c.check(p.wait_sound(ORB, 60), "its ether orbs fly to her and are taken (their sound)")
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

        # Started again: つづきから resumes the run in chapter 2.
        p.start()
        p.reach_menu()
        p.continue_game()
        c.check(p.wait_log("Stage 2 started", 120), "つづきから starts chapter 2")
        time.sleep(2.0)
        c.check(p.running(), "the continued chapter runs")
        p.finish("continued")


if __name__ == "__main__":
    main()
