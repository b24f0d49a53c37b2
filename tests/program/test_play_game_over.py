"""A game over and its retry, played with real key presses: a new game on EASY follows chapter
1's route to the continue point, then the heroine walks off the edge of the floor into the
hole beside it and falls. The game over hands back to the title, which retries the chapter
from the continue point (the stage starts again, and she stands past the step, so walking
back touches the continue point without a jump) with the run's own status: the statistics the
retry keeps count the game over, which the continue point's file did not."""

import time

from qmplayer import EASY, RouteError
from qmrun import game_run
from qmtest import parse_args

FALL_EDGE = "Down"  # from the continue point's block toward the camera lies the hole


def route_to_continue_point(p):
    """Chapter 1's route up to its continue point."""
    lines = []
    for line in p.route_text(1).splitlines():
        lines.append(line)
        if line.strip() == "mark continue_point":
            break
    else:
        raise RouteError("chapter 1's route has no continue point mark")
    p.run_route("\n".join(lines), "chapter 1 to the continue point")


def main():
    args = parse_args()
    with game_run(args) as (c, _, p):
        p.start()
        p.reach_menu()
        p.new_game(0, EASY)
        c.check(p.wait_log("Stage 1 started", 120), "a new game starts chapter 1")
        route_to_continue_point(p)
        saved = p.continue_data()
        c.check(saved is not None and saved["continuePoint"] == 1 and saved["continues"] == 0,
                "Continue.dat holds continue point 1 and no game over yet: %r" % saved)

        # Off the edge: she falls, the game over runs its four seconds and the chapter starts again.
        p.key_down(FALL_EDGE)
        try:
            retried = p.wait_log("Stage 1 started", 60)
        finally:
            p.key_up(FALL_EDGE)
        c.check(retried, "the fall ends in a game over and the chapter is retried")
        c.check(p.running(), "the retried chapter runs")

        # Retried at the continue point: walking back west touches it at once (from the chapter's
        # start the step would stop her), and its file now holds the retry's own statistics.
        time.sleep(1.0)
        p.mark_file("Continue.dat")
        p.run("hold_until_file Left Continue.dat 20")
        d = p.continue_data()
        c.check(d is not None and (d["chapter"], d["continuePoint"]) == (1, 1),
                "the retry starts at the continue point of chapter 1: %r" % d)
        c.check(d is not None and d["continues"] == 1, "the retry keeps the run's status: its game over is counted")
        c.check(d is not None and saved is not None and d["kills"] >= saved["kills"] and d["score"] >= saved["score"],
                "the retry keeps the run's kills and score: %r" % d)
        p.finish()


if __name__ == "__main__":
    main()
