"""Shared steps of the hostile-script program tests: a copy of the game folder whose QM_Pack2.dat
replaces scripts of the built pack, the way into play, and the checks of a game that goes on
and ends normally."""

import os
import shutil
import tempfile
import time

from qmtest import (SHUTDOWN, Checker, Display, copy_game_folder, last_log_line, parse_args, read_pack,
                    send_close_request, write_pack)
from test_golem_shot import enter_play
from test_title import TitleRun

# The heroine of a new game, and the other one: both play scripts are replaced.
PLAYER_SCRIPTS = (b"AGENT\\SERKA\\PLAYER.LUA", b"AGENT\\YSA\\PLAYER.LUA")
EVENT = b"CHAPTER\\1\\EVENT.LUA"
SHOT = b"EFFECT\\SHOT.LUA"
# Closing the window ends the program within this, looping script or not.
EXIT_WITHIN = 2.0
# The body of a callback that never returns.
LOOP = b"while true do end"


def hostile_folder(game_dir, appended):
    """A game folder whose QM_Pack2.dat holds the built scripts named in `appended` with the
    given text after them (a later definition of a function replaces the script's own)."""
    folder = copy_game_folder(game_dir, os.path.join(tempfile.mkdtemp(prefix="qm_hostile_"), "game"))
    built = read_pack(os.path.join(game_dir, "QM_Pack.dat"))
    files = read_pack(os.path.join(game_dir, "QM_Pack2.dat"))
    for name, text in appended.items():
        files[name] = built[name] + b"\n" + text
    write_pack(os.path.join(folder, "QM_Pack2.dat"), files)
    return folder


def script_errors(game):
    return [l for l in game.log_text().splitlines() if l.startswith("Script Error")]


def wait_for_error(run, marker, timeout, provoke=None):
    """Calls provoke(run) (a key a player presses) until a script error line holding marker is in
    the log; False when the deadline passes."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if any(marker in l for l in script_errors(run.game)):
            return True
        if run.game.proc.poll() is not None:
            return False
        if provoke:
            provoke(run)
        time.sleep(0.3)
    return False


def frames_keep_coming(c, run, what):
    """Two screenshots in a row are written: the game thread still draws and presents."""
    c.check(run.screenshot(30) is not None and run.screenshot(30) is not None,
            "[%s] frames keep coming (two screenshots are written)" % what)


def close_and_time(c, display, run, what):
    """Closes the window as a window manager does; the program must end with exit code 0 and
    the normal last log line within EXIT_WITHIN seconds."""
    started = time.time()
    send_close_request(display.name, run.wid)
    try:
        code = run.game.wait(60)
    except Exception:
        code = None
    took = time.time() - started
    print("[%s] the program ended %.2f s after the close" % (what, took))
    c.check(code == 0, "[%s] closing the window ends with exit code 0 (got %s)" % (what, code))
    c.check(took <= EXIT_WITHIN, "[%s] ... within %.1f s (took %.2f s)" % (what, EXIT_WITHIN, took))
    line = last_log_line(run.game.log_text())
    c.check(line.startswith(SHUTDOWN), "[%s] the last log line is the normal end (%r)" % (what, line))


def play_run(c, display, game_dir, debug_key, appended):
    """A TitleRun on a hostile folder; (run, folder). enter_play(c, run) takes it into play."""
    folder = hostile_folder(game_dir, appended)
    return TitleRun(c, display, folder, debug_key), folder


def remove_folder(folder):
    shutil.rmtree(os.path.dirname(folder), ignore_errors=True)


def loop_test(what, appended, chunk, provoke=None):
    """A program test of one replaced script whose callback loops: from the title into play,
    provoke(run) (a key a player presses) until the call has been ended, then frames keep
    coming, the log has one line naming the chunk, and the window's close ends the program."""
    args = parse_args()
    c = Checker()
    display = Display()
    run, folder = play_run(c, display, args.game_dir, args.debug_key, appended)
    try:
        if not enter_play(c, run):
            return
        c.check(wait_for_error(run, "script ran too long", 120, provoke),
                "[%s] the looping call is ended with an error" % what)
        frames_keep_coming(c, run, what)
        time.sleep(1.0)
        errors = script_errors(run.game)
        named = [l for l in errors if chunk.lower() in l.lower() and "script ran too long" in l]
        c.check(len(errors) == 1 and named, "[%s] the log has one line naming %s (%r)" % (what, chunk, errors[:3]))
        close_and_time(c, display, run, what)
    finally:
        run.close()
        remove_folder(folder)
        display.close()
        c.finish()
