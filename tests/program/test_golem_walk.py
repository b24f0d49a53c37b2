"""A Golem placed by the chapter's events walks up to the heroine and stands: the chapter's own
event script, with one Golem set 18 units ahead of her in place of the second block's chasers
and sent to her side once the opening ends, runs from QM_Pack2.dat. It sets out outside the camera's view; as it comes
near its red cape enters the picture, then stays as it is where it stands; the log has no script error and closing the window
ends the game normally."""

import os
import shutil
import tempfile
import time

from qmtest import Checker, Display, copy_game_folder, parse_args, read_pack, write_pack
from test_golem_shot import cape_pixels, end_cleanly, enter_play
from test_title import TitleRun

EVENT = b"CHAPTER\\1\\EVENT.LUA"

# Appended to the chapter's script: the second block brings, in place of its chasers, one Golem
# standing 18 units ahead of her and 3 to her side, placed by the chapter's own block callback
# once that block is ready (set down before its floor is there, it would drop out of the map on
# a slow machine); once the opening has ended and it stands, off it goes, walking to her side.
WALKER = b"""
ENEMIES["1,0,0"] = {{9, "Golem", START_X + 18, -3, 1}}
local opened, sent = false, false

local function sendWalker()
  if opened and made[9] and not sent then
    sent = true
    SetDestPos(9, START_X + 1.5, 0, 0)
    SetState(9, 0)
  end
end

local chapterLoad = ev_Load
function ev_Load(step)
  local done, following = chapterLoad(step)
  if done == 1 then
    opened = true
    sendWalker()
  end
  return done, following
end

local chapterMapLoad = ev_MapLoad
function ev_MapLoad(col, layer, row, isReady)
  chapterMapLoad(col, layer, row, isReady)
  sendWalker()
end
"""


def walker_folder(game_dir):
    folder = copy_game_folder(game_dir, os.path.join(tempfile.mkdtemp(prefix="qm_walker_"), "game"))
    files = read_pack(os.path.join(game_dir, "QM_Pack2.dat"))
    chapter = read_pack(os.path.join(game_dir, "QM_Pack.dat"))[EVENT]
    files[EVENT] = chapter + WALKER
    write_pack(os.path.join(folder, "QM_Pack2.dat"), files)
    return folder


def standing(sizes):
    """Whether the cape's looks over the last second hold its size (a walking Golem's grows or
    shrinks; a loaded machine may show one picture to two looks in a row)."""
    last = sizes[-6:]
    return len(last) == 6 and last[-1] > 0 and all(abs(a - b) <= max(5, last[-1] // 5) for a, b in zip(last, last[1:]))


def main():
    args = parse_args()
    c = Checker()
    folder = walker_folder(os.path.abspath(args.game_dir))
    display = Display()
    run = TitleRun(c, display, folder, args.debug_key)
    try:
        # It waits out of the camera's view, ahead and to her side, while the opening's text
        # waits: the first looks are taken then, before the confirm sends it on its way (a
        # loaded machine takes seconds to tell the text has gone, while the Golem walks).
        sizes = []

        def waiting():
            while len(sizes) < 3:
                s = run.look()
                if s is not None:
                    sizes.append(cape_pixels(s))
                time.sleep(0.2)

        if not enter_play(c, run, before_confirm=waiting):
            return
        # A loaded machine streams its block in late and runs fewer ticks a second: the looks
        # go on until it has come into the picture and stands, or a minute has passed.
        came = False
        deadline = time.time() + 60
        while time.time() < deadline:
            s = run.look()
            if s is not None:
                sizes.append(cape_pixels(s))
            if not came:
                came = len(sizes) >= 6 and sizes[-1] > 2 * max(sizes[:3] + [1]) + 100
            elif standing(sizes):
                break
            time.sleep(0.2)
        c.check(came, "the Golem's cape comes into the picture as it walks up to her (%r)" % sizes[-12:])
        c.check(came and standing(sizes), "then it stands (%r)" % sizes[-6:])
        end_cleanly(c, display, run)
    finally:
        run.close()
        display.close()
        shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
        c.finish()


if __name__ == "__main__":
    main()
