"""The game started on damaged or hostile settings and saves: an Aspect other than 0 or 1, or a
RenderWidth of 0 or 99999, is brought into range (the log says so) and the title is drawn, not a
black window; QM.ini and Continue.dat as links to /dev/zero or as 1 GiB sparse files are refused
at once (logged) while the game starts with bounded memory; and the game ends normally."""

import os
import time

from qmtest import Checker, Display, Game, WindowProbe, check_clean_end, parse_args, send_close_request, TITLE

# Far above what the game takes on its own, far below what reading a 1 GiB file would take.
MEMORY_LIMIT_KB = 900 * 1024


def user_file(game, name):
    os.makedirs(game.user_dir, exist_ok=True)
    return os.path.join(game.user_dir, name)


def write_ini(game, text):
    with open(user_file(game, "QM.ini"), "w") as f:
        f.write("[Graphics]\n" + text + "\n")


def plant(game, name, kind):
    path = user_file(game, name)
    if kind == "link to /dev/zero":
        os.symlink("/dev/zero", path)
    else:
        with open(path, "wb") as f:
            f.truncate(1 << 30)


def peak_memory_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except FileNotFoundError:
        pass
    return 0


def wait_for_picture(probe, wid, timeout=90):
    """True once the window shows something other than black (the title's first frames are
    faded in from black, so this waits for a lit pixel anywhere on a coarse grid)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        grabbed = probe.grab(wid, 1024, 576)
        if grabbed:
            w, h, px = grabbed
            for y in range(0, h, 16):
                for x in range(0, w, 16):
                    if sum(px(x, y)) > 60:
                        return True
        time.sleep(0.2)
    return False


def press_until_logged(game, wid, text, timeout=90):
    """Presses Return at the title (held over several ticks) until the log holds text: the title
    reads the continue file when its prompt is answered."""
    deadline = time.time() + timeout
    while time.time() < deadline and text not in game.log_text():
        game.xdotool("windowfocus", "--sync", wid)
        game.xdotool("keydown", "Return", "sleep", "0.12", "keyup", "Return")
        time.sleep(0.8)
    return text in game.log_text()


def start_and_close(c, display, game, what, logged=None):
    """Starts the game, waits for a picture (and, given logged, presses on at the title until the
    log holds that text), closes the window; the log text of the run."""
    game.start()
    try:
        wid = game.wait_for_window(TITLE, 90)
        c.check(wid is not None, "[%s] the window opens" % what)
        if wid is None:
            return game.log_text()
        probe = WindowProbe(display.name)
        try:
            c.check(wait_for_picture(probe, wid), "[%s] a picture is drawn, not a black window" % what)
        finally:
            probe.close()
        if logged:
            c.check(press_until_logged(game, wid, logged), "[%s] the log says %r" % (what, logged))
        peak = peak_memory_kb(game.proc.pid)
        c.check(0 < peak < MEMORY_LIMIT_KB, "[%s] memory stays bounded (peak %d KiB)" % (what, peak))
        send_close_request(display.name, wid)
        code = game.wait(60)
        check_clean_end(c, game, code, what)
        return game.log_text()
    finally:
        game.cleanup()


def out_of_range_graphics(c, display, game_dir):
    cases = [
        ("Aspect=2", "QM.ini: Aspect=2 is neither 0 nor 1; 1 is used."),
        ("Aspect=-1", "QM.ini: Aspect=-1 is neither 0 nor 1; 1 is used."),
        ("RenderWidth=0", "QM.ini: RenderWidth=0 is out of range"),
        ("RenderWidth=99999", "QM.ini: RenderWidth=99999 is out of range"),
    ]
    for ini, line in cases:
        game = Game(game_dir, display)
        write_ini(game, ini)
        log = start_and_close(c, display, game, ini)
        c.check(line in log, "[%s] the log tells the value brought into range: %r" % (ini, line))


def hostile_files(c, display, game_dir):
    # Each run plants one kind as QM.ini and the other as Continue.dat.
    for ini_kind, save_kind in (("link to /dev/zero", "1 GiB sparse file"), ("1 GiB sparse file", "link to /dev/zero")):
        what = "QM.ini %s, Continue.dat %s" % (ini_kind, save_kind)
        game = Game(game_dir, display)
        plant(game, "QM.ini", ini_kind)
        plant(game, "Continue.dat", save_kind)
        started = time.time()
        log = start_and_close(c, display, game, what, "Continue.dat: refused (not a regular file of at most")
        c.check("QM.ini: refused (not a settings file); the defaults are used." in log,
                "[%s] QM.ini is refused and logged" % what)
        c.check(time.time() - started < 120, "[%s] the run did not read the files" % what)


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    try:
        out_of_range_graphics(c, display, args.game_dir)
        hostile_files(c, display, args.game_dir)
    finally:
        display.close()
    c.finish()


main()
