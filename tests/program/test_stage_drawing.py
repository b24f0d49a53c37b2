"""A new game with the default settings: once the first chapter has started and its opening has
run, the stage picture shows the map's floor (neither the black of an empty frame nor the white
of an uncovered scene) with a shadow cast on it, and no file it loads is missing."""

import time

from qmtest import Checker, Display, parse_args
from test_stage import STARTED, new_game, reach_menu
from test_title import TitleRun, TITLE

GRID_X, GRID_Y = 32, 18


def grid(shot):
    """Pixels on a grid over the 1280 x 720 picture."""
    return [shot.px(20 + x * 1240 // (GRID_X - 1), 20 + y * 680 // (GRID_Y - 1))
            for y in range(GRID_Y) for x in range(GRID_X)]


def lit_share(points):
    return sum(1 for p in points if sum(p[:3]) > 90) / float(len(points))


def floor_points(points):
    """Brightness of the points that are neither near white nor near black."""
    return sorted(sum(p[:3]) for p in points if 90 < sum(p[:3]) < 700)


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    run = None
    try:
        run = TitleRun(c, display, args.game_dir, args.debug_key)
        run.wid = run.game.wait_for_window(TITLE)
        c.check(run.wid is not None, "the window opens")
        if run.wid is None:
            return
        c.check(reach_menu(run), "the main menu opens")
        new_game(run)
        c.check(run.game.wait_for_log(STARTED, 90), "the stage loads and starts")
        # The opening: its messages are confirmed until the play picture settles.
        deadline = time.time() + 15
        while time.time() < deadline:
            run.key("Return")
            time.sleep(1.0)
        before = run.screenshot()
        c.check(before is not None, "a screenshot of the stage is taken")
        if before is None:
            return
        points = grid(before)
        share = lit_share(points)
        c.check(share > 0.3, "the stage picture is drawn, not black (%.2f of the grid lit)" % share)
        floor = floor_points(points)
        c.check(len(floor) > 0.3 * len(points), "the floor fills the picture (%d of %d points)" % (len(floor), len(points)))
        if floor:
            median = floor[len(floor) // 2]
            c.check(floor[0] < 0.7 * median, "a shadow darkens part of the floor (%d against %d)" % (floor[0], median))
        failed = [l for l in run.game.log_text().splitlines() if "の読み込みに失敗" in l]
        c.check(not failed, "every file the stage loads is found (%s)" % "; ".join(failed[:3]))
        c.check(run.game.proc.poll() is None, "the stage runs on")
    finally:
        if run is not None:
            run.close()
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
