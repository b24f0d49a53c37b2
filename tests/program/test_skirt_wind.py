"""The standing heroine's skirt leans with the wind: in the demo stage, whose chapter 1 blows
along +x, and in a pack whose chapter 1 MapInfo.txt blows the same wind along -x, her skirt's
hem lies further toward the side the wind blows to (screen right for +x, the way the chapter
runs) than it does in the other pack."""

import os
import re
import shutil
import tempfile
import threading
import time

from qmtest import Checker, Display, copy_game_folder, parse_args, read_pack, send_close_request, write_pack
from test_pause import end_opening_message
from test_stage import STARTED, new_game, reach_menu
from test_title import TITLE, TitleRun

MAPINFO = b"CHAPTER\\1\\MAPINFO.TXT"
# Where she stands once play begins, seen from her side: the box searched for her dress and
# skirt (her skirt is some 150 px wide round x 637; above her reflection in the pool).
BOX = (540, 740, 260, 600)
SHOTS = 6


def reversed_wind_folder(game_dir):
    """A game folder whose chapter 1 blows its wind the other way along x."""
    folder = copy_game_folder(game_dir, os.path.join(tempfile.mkdtemp(prefix="qm_wind_"), "game"))
    for name in ("QM_Pack.dat", "QM_Pack2.dat"):
        files = read_pack(os.path.join(game_dir, name))
        if MAPINFO not in files:
            continue
        text, n = re.subn(rb"^(WIND_ACC\s+)([0-9.]+)", rb"\1-\2", files[MAPINFO], count=1, flags=re.M)
        if n != 1:
            return None
        files[MAPINFO] = text
        write_pack(os.path.join(folder, name), files)
        return folder
    return None


def wind_x(game_dir):
    """The x of chapter 1's WIND_ACC in the folder's packs, or None."""
    for name in ("QM_Pack.dat", "QM_Pack2.dat"):
        files = read_pack(os.path.join(game_dir, name))
        m = re.search(rb"^WIND_ACC\s+(-?[0-9.]+)", files.get(MAPINFO, b""), re.M)
        if m:
            return float(m.group(1))
    return None


def is_skirt(p):
    # The skirt's own blue (40, 120, 200) lit and shaded: far greener than red, unlike the
    # dress's navy, and darker than the sky.
    r, g, b = p[:3]
    return r < 60 and g > r + 30 and b > g + 40


def is_dress(p):
    # The dress's navy: red and green close together, far below its blue.
    r, g, b = p[:3]
    return abs(g - r) < 16 and b > g + 70


def is_golem_red(p):
    r, g, b = p[:3]
    return r > 150 and g < 90 and b < 90


def skirt_lean(shot):
    """How far right of the dress's centre the middle of the skirt's hem lies, in screen
    pixels, and the skirt's pixel count. The hem is the lower 40 % of the skirt's rows, whose
    free edge the wind carries out on the side it blows to (the side it comes from rests
    against her hips); its middle lies halfway between its leftmost and rightmost pixels. The
    dress is the body's own mesh, which the wind leaves alone. None when either is not seen,
    or when a chaser has reached her (its red body inside the box)."""
    x0, x1, y0, y1 = BOX
    rows, dress, golem = {}, [], 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            p = shot.px(x, y)
            if is_skirt(p):
                rows.setdefault(y, []).append(x)
            elif is_dress(p):
                dress.append(x)
            golem += is_golem_red(p)
    count = sum(len(xs) for xs in rows.values())
    if len(rows) < 8 or len(dress) < 100 or golem > 400:
        print("not measured: %d skirt rows, %d dress pixels, %d red pixels" % (len(rows), len(dress), golem))
        return None, count
    top, bottom = min(rows), max(rows)
    hem = [y for y in rows if y >= top + 0.6 * (bottom - top)]
    left = min(min(rows[y]) for y in hem)
    right = max(max(rows[y]) for y in hem)
    return (left + right) / 2.0 - sum(dress) / float(len(dress)), count


def capture(run, count):
    """Pictures of the window read from the X server in quick succession, while she still stands
    alone: a screenshot written to a file each time took seconds on a loaded machine, and the
    chasers of the next block reached her before the last one."""
    pictures = []
    for _ in range(count):
        pic = run.look()
        if pic is not None:
            pictures.append(pic)
        time.sleep(0.3)
    return pictures


def measure(c, display, game_dir, debug_key, what):
    """The mean lean over several pictures of the heroine standing in chapter 1."""
    run = TitleRun(c, display, game_dir, debug_key)
    leans = []
    try:
        run.wid = run.game.wait_for_window(TITLE)
        c.check(run.wid is not None, "%s: the window opens" % what)
        if run.wid is None:
            return None
        c.check(reach_menu(run), "%s: the main menu opens" % what)
        new_game(run)
        started = run.game.wait_for_log(STARTED, 120)
        c.check(started, "%s: the stage loads and starts" % what)
        if not started:
            return None
        time.sleep(1.0)
        # The skirt hangs in the wind while the opening message waits; once it is confirmed
        # play begins, seen from her side.
        c.check(end_opening_message(run), "%s: the opening message closes" % what)
        time.sleep(1.0)
        for shot in capture(run, SHOTS):
            lean, count = skirt_lean(shot)
            print("%s: the hem's middle %s px right of the dress's centre, %d skirt pixels" % (what, lean, count))
            if lean is not None:
                leans.append(lean)
        c.check(len(leans) >= SHOTS // 2, "%s: her skirt is seen (%d of %d pictures)" % (what, len(leans), SHOTS))
        send_close_request(display.name, run.wid)
        c.check(run.game.wait(60) == 0, "%s: the game ends normally" % what)
    finally:
        run.close()
    return sum(leans) / len(leans) if leans else None


def main():
    args = parse_args()
    game_dir = os.path.abspath(args.game_dir)
    c = Checker()
    display = Display()
    folder = None
    try:
        east = wind_x(game_dir)
        c.check(east is not None and east > 0, "the demo chapter 1 blows along +x (WIND_ACC x %s)" % east)
        folder = reversed_wind_folder(game_dir)
        c.check(folder is not None and wind_x(folder) == -east, "the test pack blows along -x")
        if folder is None:
            return
        # The two runs side by side, each on a display of its own (each types into its window).
        other = Display()
        results = {}
        runs = [threading.Thread(target=lambda: results.update(plus=measure(c, display, game_dir, args.debug_key,
                                                                            "wind +x"))),
                threading.Thread(target=lambda: results.update(minus=measure(c, other, folder, args.debug_key,
                                                                             "wind -x")))]
        for t in runs:
            t.start()
        for t in runs:
            t.join()
        other.close()
        plus, minus = results.get("plus"), results.get("minus")
        if plus is None or minus is None:
            return
        # The two winds against each other: the same heroine, camera and frame of the chapter,
        # so only the wind's direction differs.
        c.check(plus - minus > 4.0, "the hem lies further right in the +x wind than in the -x wind "
                "(%.1f px against %.1f px right of the dress's centre)" % (plus, minus))
        c.check(plus > 0, "in the +x wind the hem leans right, the way it blows (%.1f px)" % plus)
        c.check(minus < 0, "in the -x wind the hem leans left, the way it blows (%.1f px)" % minus)
    finally:
        display.close()
        if folder is not None:
            shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
        c.finish()


if __name__ == "__main__":
    main()
