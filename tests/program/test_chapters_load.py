"""Every story chapter of the demo loads and starts from the debug list, with each heroine: the
log gains the chapter's start line and no error line of a script, a model, a texture or a
sound, and the program ends with exit code 0 and the normal last log line. (Chapter 5 entered
at its first checkpoint clears itself within those seconds: its tally loads too.)"""

import time

from qmtest import Checker, Display, check_clean_end, parse_args, send_close_request
from test_stage import reach_menu
from test_title import TITLE, TitleRun

# (debug checkpoint, chapter): each story chapter once, both heroines (12 and up are the second).
CHECKPOINTS = [(0, 1), (14, 2), (5, 3), (20, 4), (10, 5), (23, 6)]
DEBUG_ROW = 5  # the main menu's last row in debug mode
# Failed scripts, models, textures, sounds and saves, as the engine words them.
ERROR_MARKS = ("Error", "Cannot Run", "失敗", "cannot", "broken", "could not", "refused", "読み込めません")


def error_lines(log):
    return [l for l in log.splitlines() if any(m in l for m in ERROR_MARKS)]


def press(run, key, times=1):
    """Each press held over a few ticks, then a pause longer than the list's cursor lock."""
    for _ in range(times):
        run.key(key, 0.1)
        time.sleep(0.45)


def start_checkpoint(run, k):
    press(run, "Up")  # row 0 up wraps to the debug row
    press(run, "Return")
    time.sleep(0.6)  # the list slides in
    press(run, "Down", k)
    run.key("Return", 0.1)


def keeps_running(run, timeout):
    """True when the program is still running after the given seconds."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if run.game.proc.poll() is not None:
            return False
        time.sleep(0.5)
    return True


def run_then_close(c, display, run, tag):
    """A started chapter runs a few seconds with no error line of this test's wider marks (besides
    the ones every test checks at the end); then closing the window ends the game cleanly."""
    c.check(keeps_running(run, 6), "%s the chapter runs" % tag)
    bad = error_lines(run.game.log_text())
    c.check(not bad, "%s the log has no error line (%r)" % (tag, bad[:3]))
    send_close_request(display.name, run.wid)
    check_clean_end(c, run.game, run.game.wait(60), tag)


def one_chapter(c, display, args, k, chapter):
    run = TitleRun(c, display, args.game_dir, args.debug_key)
    tag = "[checkpoint %d, chapter %d]" % (k, chapter)
    try:
        run.wid = run.game.wait_for_window(TITLE)
        c.check(run.wid is not None, "%s the window opens" % tag)
        if run.wid is None:
            return
        c.check(reach_menu(run), "%s the main menu opens" % tag)
        start_checkpoint(run, k)
        started = "Stage %d started" % chapter
        c.check(run.game.wait_for_log(started, 120), "%s the log has %r" % (tag, started))
        # A few seconds of the chapter: its blocks, enemies, music and voice load meanwhile
        # (chapter 5's quick start clears within them).
        run_then_close(c, display, run, tag)
    finally:
        run.close()


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    try:
        for k, chapter in CHECKPOINTS:
            one_chapter(c, display, args, k, chapter)
    finally:
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
