"""In the demo stage Space opens the pause menu over the frozen scene, Backspace closes it again,
and closing the window afterwards ends the program normally."""

import time

from qmtest import Checker, Display, send_close_request, parse_args
from test_stage import STARTED, new_game, reach_menu
from test_title import TITLE, TitleRun


def brightness(shot):
    """Mean of a grid of pixels across the target."""
    total, n = 0, 0
    for y in range(40, 700, 60):
        for x in range(40, 1260, 80):
            total += sum(shot.px(x, y)[:3])
            n += 1
    return total / (3.0 * n)


def wait_brightness(run, wanted, timeout=20):
    """The first screenshot whose brightness satisfies wanted, or the last one taken."""
    deadline = time.time() + timeout
    shot = None
    while time.time() < deadline:
        shot = run.screenshot()
        if shot is not None and wanted(brightness(shot)):
            return shot
        time.sleep(0.3)
    return shot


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
        time.sleep(1.0)
        # The chapter opens with a message in event mode, where the menu does not open: the
        # confirm button ends it and play begins.
        run.key("Return")
        time.sleep(2.0)
        # The stage is drawn now: the menu shows as a change from the stage's own picture.
        stage = run.screenshot()
        c.check(stage is not None, "a screenshot of the stage is taken")
        if stage is None:
            return
        base = brightness(stage)
        run.key("space")
        shot = wait_brightness(run, lambda b: abs(b - base) > 6)
        c.check(shot is not None and abs(brightness(shot) - base) > 6,
                "the pause menu shows over the stage")
        time.sleep(1.0)  # the menu takes input once it has opened
        run.key("BackSpace")
        shot = wait_brightness(run, lambda b: abs(b - base) < 4)
        c.check(shot is not None and abs(brightness(shot) - base) < 4, "Backspace closes the pause menu")
        send_close_request(display.name, run.wid)
        code = run.game.wait(60)
        c.check(code == 0, "closing the window ends with exit code 0 (got %s)" % code)
    finally:
        if run is not None:
            run.close()
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
