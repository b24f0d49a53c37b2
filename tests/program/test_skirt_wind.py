"""The heroine's skirt is cloth blown by the stage's wind: standing at the start of the first
chapter (the demo wind blows along +x, to the right as the camera looks along +z), her skirt's
pixels lie further right of her dress than with a pack whose chapter blows along -x. The two
runs are compared because the light falls from one side: the skirt's shaded side weighs less in
its centre than the dress's does, which shifts both runs alike."""

import os
import tempfile
import time

from qmtest import Checker, Display, copy_game_folder, parse_args, read_pack, write_pack
from test_event_sandbox import start_stage
from test_stage import reach_menu
from test_title import TITLE, TitleRun

MAP_INFO = b"CHAPTER\\1\\MAPINFO.TXT"
# The part of the picture around her (she stands in the middle, the camera behind her).
AREA = (400, 200, 880, 720)
LEAN = 3.0  # pixels the skirt's centre moves between the two winds


def is_skirt(p):
    r, g, b = p
    return b > 40 and g > 1.8 * r + 5 and b > 1.25 * g


def is_dress(p):
    r, g, b = p
    return b > 30 and b > 1.8 * g and abs(g - r) < 0.3 * g + 8


def centre_x(shot, test):
    xs = [x for y in range(AREA[1], AREA[3], 2) for x in range(AREA[0], AREA[2], 2) if test(shot.px(x, y))]
    return (sum(xs) / float(len(xs)), len(xs)) if xs else (None, 0)


def blowing_west(game_dir):
    """A copy of the game folder whose first chapter's wind blows along -x."""
    folder = copy_game_folder(game_dir, os.path.join(tempfile.mkdtemp(prefix="qm_wind_"), "game"))
    files = read_pack(os.path.join(game_dir, "QM_Pack.dat"))
    key = next((k for k in files if k.upper() == MAP_INFO), None)
    if key is None:
        return None
    text = files[key].replace(b"WIND_ACC\t0.5,0.0,0.0", b"WIND_ACC\t-0.5,0.0,0.0")
    if text == files[key]:
        return None
    files[key] = text
    write_pack(os.path.join(folder, "QM_Pack.dat"), files)
    return folder


def skirt_lean(c, display, game_dir, debug_key, label):
    """Skirt centre minus dress centre (pixels) of the standing heroine after the opening."""
    run = TitleRun(c, display, game_dir, debug_key)
    try:
        run.wid = run.game.wait_for_window(TITLE)
        c.check(run.wid is not None, "[%s] the window opens" % label)
        if run.wid is None:
            return None
        c.check(reach_menu(run), "[%s] the main menu opens" % label)
        started = start_stage(run)
        c.check(started, "[%s] the stage loads and starts" % label)
        if not started:
            return None
        # The opening's messages are confirmed, then she stands while the wind settles the cloth.
        deadline = time.time() + 12
        while time.time() < deadline:
            run.key("Return")
            time.sleep(1.0)
        time.sleep(3)
        leans = []
        for _ in range(3):
            shot = run.screenshot()
            if shot is None:
                continue
            skirt, n_skirt = centre_x(shot, is_skirt)
            dress, n_dress = centre_x(shot, is_dress)
            if n_skirt >= 10 and n_dress >= 10:
                leans.append(skirt - dress)
            time.sleep(0.5)
        c.check(len(leans) > 0, "[%s] her skirt and dress are seen (%d shots)" % (label, len(leans)))
        c.check(run.game.proc.poll() is None, "[%s] the stage runs on" % label)
        return sum(leans) / len(leans) if leans else None
    finally:
        run.close()


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    try:
        east = skirt_lean(c, display, args.game_dir, args.debug_key, "wind +x")
        folder = blowing_west(args.game_dir)
        c.check(folder is not None, "a pack whose wind blows along -x is written")
        west = skirt_lean(c, display, folder, args.debug_key, "wind -x") if folder else None
        if east is not None and west is not None:
            c.check(east - west > LEAN,
                    "the skirt lies further right with the wind along +x (%.1f px) than along -x (%.1f px)"
                    % (east, west))
    finally:
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
