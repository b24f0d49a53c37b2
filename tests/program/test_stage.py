"""A new game from the title (real key presses) loads the first chapter's stage and starts it;
closing the window during the stage's loading, while its block loaders run, and again during
play ends the program with exit code 0 and the last log line."""

import time

from qmplayer import NORMAL_ROW, answer_title_prompt, confirm_through
from qmtest import Checker, Display, send_close_request, parse_args
from test_title import TITLE, TitleRun, diff

LAST_LINE = "アプリケーションが正常に終了しました．"
STARTED = "Stage 1 started"


def reach_menu(run):
    """From the game's start to the main menu, with Return at the title's prompt."""
    if not answer_title_prompt(run.look, lambda: run.key("Return"),
                               lambda s: diff(s.px(440, 216), s.px(440, 268)) > 30):
        return False
    time.sleep(1.0)  # the list takes no key while it slides in
    return True


def new_game(run):
    """Row 0 (new game), the first scenario, the offered difficulty."""
    if not confirm_through(run.look, lambda: run.key("Return"), [(0, False), (0, True), (NORMAL_ROW, True)]):
        raise RuntimeError("the title's lists did not take the confirms of a new game")


def last_log_line(game):
    lines = [l for l in game.log_text().splitlines() if l.strip()]
    return lines[-1] if lines else ""


def one_run(c, display, args, close_when):
    run = TitleRun(c, display, args.game_dir, args.debug_key)
    try:
        run.wid = run.game.wait_for_window(TITLE)
        c.check(run.wid is not None, "[%s] the window opens" % close_when)
        if run.wid is None:
            return
        c.check(reach_menu(run), "[%s] the main menu opens" % close_when)
        # new_game returns about a second after the last key (the lists gone for one): the title
        # has faded out (half a second) and the loading screen (two seconds) has started the INIT
        # thread and the start blocks' loaders at its 8th frame.
        new_game(run)
        if close_when != "loading":
            c.check(run.game.wait_for_log(STARTED, 60), "the stage loads and starts")
            time.sleep(1.0)
            c.check(run.game.proc.poll() is None, "the stage runs")
        send_close_request(display.name, run.wid)
        code = run.game.wait(60)
        if code != 0:
            print(run.game.stderr.decode(errors="replace")[-3000:])
        if close_when == "loading":
            # The loading screen runs two seconds at the least: a close 0.3 s after the last key
            # lands before the stage starts, however slow the frames are.
            c.check(STARTED not in run.game.log_text(), "[loading] the close landed before the stage start")
        c.check(code == 0, "[%s] closing the window ends with exit code 0 (got %s)" % (close_when, code))
        c.check(last_log_line(run.game).startswith(LAST_LINE),
                "[%s] the last log line is the normal end (%r)" % (close_when, last_log_line(run.game)))
    finally:
        run.close()


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    try:
        one_run(c, display, args, "play")
        one_run(c, display, args, "loading")
    finally:
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
