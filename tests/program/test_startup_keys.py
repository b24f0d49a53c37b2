"""The settings program `Startup` from the keyboard alone: on the sound page the BGM volume slider
is moved, Tab goes on to 適用(A) and Return applies (QM.ini holds the new volume, the dialog stays
open); one more Tab reaches 終了(X) and Return ends the program with exit code 0. The game folder is
a copy holding a stand-in game, so a Return that reached 起動(R) instead shows up as a start."""

import os
import shutil
import stat
import tempfile
import time

from qmtest import Checker, Display, Game, parse_args, read_ini
from test_startup import SETTINGS_TITLE, press, read_bytes, wait_for_settings_window, wait_until, window_name

STUB_GAME = """#!/bin/sh
touch "$(dirname "$0")/started.txt"
"""

# From the sound page's BGM volume slider: the SE check box, its slider, the voice slider, 起動(R),
# then 適用(A).
TABS_TO_APPLY = 5


def keyboard_apply_and_exit(c, folder, display):
    g = Game(folder, display, cwd="/")
    g.start("Startup")
    try:
        wid = wait_for_settings_window(g, display)
        c.check(wid is not None, "the window titled %s opens" % SETTINGS_TITLE)
        if wid is None:
            return
        ini = os.path.join(g.user_dir, "QM.ini")
        started = os.path.join(folder, "started.txt")
        # Two pages on from the graphics page, into it, and onto the BGM volume slider.
        for key in ("ctrl+Next", "ctrl+Next", "Tab", "Tab", "End"):
            press(g, wid, key)
        for _ in range(TABS_TO_APPLY):
            press(g, wid, "Tab")
        c.check(not os.path.exists(ini), "nothing is written before the button is pressed")
        press(g, wid, "Return")
        c.check(wait_until(lambda: b"BGMVol=100" in read_bytes(ini)),
                "Return on the focused Apply button writes the moved slider into QM.ini")
        values = read_ini(ini) if os.path.exists(ini) else {}
        sound = {k: v for (section, k), v in values.items() if section == "Sound"}
        c.check(sound.get("BGMVol") == "100" and sound.get("SEVol") == "100",
                "the sound page's values are written: %r" % sound)
        time.sleep(1.0)
        c.check(g.proc.poll() is None and window_name(display.name, wid) == SETTINGS_TITLE,
                "the dialog is still open after Apply")
        c.check(not os.path.exists(started), "Return pressed Apply, not Launch")
        written = read_bytes(ini)
        press(g, wid, "Tab")
        press(g, wid, "Return")
        code = g.wait(30)
        c.check(code == 0, "Return on the focused Exit button ends Startup with exit code 0 (%r)" % code)
        c.check(read_bytes(ini) == written, "Exit writes nothing")
        c.check(not os.path.exists(started), "the game was never started")
    finally:
        g.cleanup()


def main():
    args = parse_args()
    game_dir = os.path.abspath(args.game_dir)
    c = Checker()
    folder = tempfile.mkdtemp(prefix="qm_startup_keys_")
    display = Display()
    try:
        shutil.copy2(os.path.join(game_dir, "Startup"), folder)
        stub = os.path.join(folder, "QM")
        with open(stub, "w") as f:
            f.write(STUB_GAME)
        os.chmod(stub, stat.S_IRWXU)
        keyboard_apply_and_exit(c, folder, display)
    finally:
        display.close()
        shutil.rmtree(folder, ignore_errors=True)
    c.finish()


if __name__ == "__main__":
    main()
