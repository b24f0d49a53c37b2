"""A new game's opening event: its message shows white text in the message band of the event
mode, Return (the confirm button) closes it and marks event 0 seen in the records file, and
the log has no script error line."""

import os
import time

from qmplayer import press_through
from qmtest import Checker, Display, send_close_request, parse_args
from test_stage import STARTED, new_game, reach_menu
from test_title import TITLE, TitleRun

BAND = (64, 480, 760, 520)  # the first message line in event mode, 1280 x 720 pixels


def white_in_band(shot):
    x0, y0, x1, y1 = BAND
    for y in range(y0, y1, 2):
        for x in range(x0, x1, 2):
            p = shot.px(x, y)
            if min(p[:3]) > 220:
                return True
    return False


def close_message(run, seconds=60, patience=4.0):
    """Confirms the message in the band until its text has been gone for a second: a first press
    may only finish its typing, and a press is made again while the text still shows patience
    seconds after the last. Whether it closed."""
    return press_through(run.look, lambda: run.key("Return"), [white_in_band], seconds, patience)


def seen_bits(game):
    """The records file's seen-event words (its last 8 bytes), or None."""
    try:
        with open(os.path.join(game.user_dir, "global.dat"), "rb") as f:
            data = f.read()
    except OSError:
        return None
    return int.from_bytes(data[-8:], "little") if len(data) >= 8 else None


def wait_for_shot(run, want_white, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        s = run.screenshot()
        if s is not None and white_in_band(s) == want_white:
            return True
    return False


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    run = TitleRun(c, display, args.game_dir, args.debug_key)
    try:
        run.wid = run.game.wait_for_window(TITLE)
        c.check(run.wid is not None, "the window opens")
        if run.wid is None:
            return
        c.check(reach_menu(run), "the main menu opens")
        new_game(run)
        c.check(run.game.wait_for_log(STARTED, 60), "the stage loads and starts")
        c.check(wait_for_shot(run, True, 30), "the opening's text shows in the message band")
        bits = seen_bits(run.game)
        c.check(bits is None or not bits & 1, "event 0 is not seen before the confirm button")
        run.key("Return")
        # A loaded machine may take a while to write the seen bits.
        deadline = time.time() + 10.0
        while time.time() < deadline and not (seen_bits(run.game) or 0) & 1:
            time.sleep(0.05)
        c.check((seen_bits(run.game) or 0) & 1, "Return confirms the opening")
        c.check(close_message(run), "the message window closes")
        bad = [l for l in run.game.log_text().splitlines()
               if "Error" in l or "Cannot Run" in l or "File Error" in l]
        c.check(not bad, "the log has no script error line (%r)" % bad[:3])
        send_close_request(display.name, run.wid)
        c.check(run.game.wait(60) == 0, "closing the window ends with exit code 0")
    finally:
        run.close()
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
