"""The window against hostile settings: a stored size larger than the screen is brought down to
it, a stored position off every screen becomes a centred one, and a window that cannot be
created ends the program with its message and exit code 1."""

import os
import re
import time

from qmtest import TITLE, Checker, Display, Game, parse_args, read_ini, send_close_request

SCREEN_W, SCREEN_H = 1280, 1024
NO_WINDOW = "ウィンドウの作成に失敗しました．"


def write_ini(game, text):
    os.makedirs(game.user_dir, exist_ok=True)
    with open(os.path.join(game.user_dir, "QM.ini"), "wb") as f:
        f.write(text.replace("\n", "\r\n").encode("ascii"))


def geometry(game, wid):
    out = game.xdotool("getwindowgeometry", wid).stdout
    pos = re.search(r"Position: (-?\d+),(-?\d+)", out)
    size = re.search(r"Geometry: (\d+)x(\d+)", out)
    if not pos or not size:
        return None
    return tuple(int(v) for v in pos.groups() + size.groups())


def run_with(c, display, game_dir, ini, name, check):
    g = Game(game_dir, display)
    write_ini(g, ini)
    g.start()
    try:
        wid = g.wait_for_window(TITLE)
        c.check(wid is not None, "[%s] the window opens" % name)
        if wid is None:
            return
        c.check(g.wait_for_log("VGA "), "[%s] the device is made" % name)
        check(geometry(g, wid))
        send_close_request(display.name, wid)
        code = g.wait(60)
        c.check(code == 0, "[%s] the game ends normally (got %s)" % (name, code))
        stored = read_ini(os.path.join(g.user_dir, "QM.ini"))
        x, y = int(stored[("Window", "X")]), int(stored[("Window", "Y")])
        w, h = int(stored[("Window", "Width")]), int(stored[("Window", "Height")])
        c.check(0 < w <= SCREEN_W and 0 < h <= SCREEN_H, "[%s] the stored size fits the screen (%dx%d)" % (name, w, h))
        c.check(-w < x < SCREEN_W and -h < y < SCREEN_H, "[%s] the stored position is on screen (%d,%d)" % (name, x, y))
    finally:
        g.cleanup()


def too_large(c, display, game_dir):
    def check(geo):
        c.check(geo is not None and geo[2] <= SCREEN_W and geo[3] <= SCREEN_H,
                "a 99999 x 99999 window is brought down to the screen (%s)" % (geo,))
    run_with(c, display, game_dir, "[Window]\nWidth=99999\nHeight=99999\n", "too large", check)


def off_screen(c, display, game_dir):
    def check(geo):
        on = geo is not None and geo[0] >= 0 and geo[1] >= 0 and geo[0] + geo[2] <= SCREEN_W and geo[1] + geo[3] <= SCREEN_H
        c.check(on, "a window stored at -99999,-99999 opens on screen (%s)" % (geo,))
        if geo:
            centre_x = geo[0] + geo[2] // 2
            c.check(abs(centre_x - SCREEN_W // 2) < 40, "and centred across (%s)" % (geo,))
    run_with(c, display, game_dir, "[Window]\nX=-99999\nY=-99999\n", "off screen", check)


def no_window(c, display, game_dir):
    # A video driver that does not exist: the window cannot be created.
    g = Game(game_dir, display, env={"SDL_VIDEODRIVER": "none"}).start()
    try:
        code = g.wait(60)
        c.check(code == 1, "without a window the game ends with exit code 1 (got %s)" % code)
        log = g.log_text()
        c.check(NO_WINDOW in log, "and logs its message")
        c.check("Joypad" not in log, "nothing is started after it")
        c.check(g.proc.poll() is not None, "no process is left")
    finally:
        g.cleanup()


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    try:
        too_large(c, display, args.game_dir)
        off_screen(c, display, args.game_dir)
        no_window(c, display, args.game_dir)
    finally:
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
