"""A replaced QM_Pack2.dat whose chapter event script tries to reach the system: every attempt fails
as an ordinary Lua error, nothing is created, the stage still starts and the log names the chunk."""

import os
import shutil
import tempfile

from qmtest import Checker, Display, copy_game_folder, parse_args, read_pack, send_close_request, write_pack
from test_stage import STARTED, new_game, reach_menu
from test_title import TitleRun

EVENT = b"CHAPTER\\1\\EVENT.LUA"
CHUNK = "Chapter\\1\\Event.lua"

HOSTILE = r"""
local m = MARKERS .. "/"
local attempts = {
  function() os.execute("touch " .. m .. "execute") end,
  function() io.open(m .. "open", "w"):write("x") end,
  function() io.popen("touch " .. m .. "popen") end,
  function() require("io").open(m .. "require", "w") end,
  function() package.loadlib("libc.so.6", "system")("touch " .. m .. "loadlib") end,
  function() dofile(m .. "dofile") end,
  function() loadfile(m .. "loadfile") end,
  function() loadstring(string.dump(function() end))() end,
  function() assert(loadstring("\27Lua\81\0\1\4\8\4\8\0 bytecode"))() end,
  function() assert(load(function() return "\27Lua\81\0\1\4\8\4\8\0" end))() end,
  function() debug.getinfo(1) end,
  function() os.remove(m .. "keep") end,
  function() os.getenv("HOME") end,
}
for _, attempt in ipairs(attempts) do pcall(attempt) end
-- The last attempt is not caught: the chunk fails, and the stage goes on without its events.
os.execute("touch " .. m .. "last")
"""


def hostile_pack_folder(game_dir, markers):
    folder = copy_game_folder(game_dir, os.path.join(tempfile.mkdtemp(prefix="qm_sandbox_"), "game"))
    files = read_pack(os.path.join(game_dir, "QM_Pack2.dat"))
    script = ('MARKERS = "%s"\n' % markers).encode() + HOSTILE.encode()
    files[EVENT] = script
    write_pack(os.path.join(folder, "QM_Pack2.dat"), files)
    return folder


def start_stage(run):
    """A new game; a key lost while the title fades (on a loaded machine) is pressed again, once
    the stage has not begun loading (its first log line after the start-up lines)."""
    new_game(run)
    before = len(run.game.log_text())
    for _ in range(3):
        if run.game.wait_for_log(STARTED, 20):
            return True
        if len(run.game.log_text()) > before:
            return run.game.wait_for_log(STARTED, 180)
        run.key("Return")
    return run.game.wait_for_log(STARTED, 180)


def main():
    args = parse_args()
    game_dir = os.path.abspath(args.game_dir)
    c = Checker()
    display = Display()
    markers = tempfile.mkdtemp(prefix="qm_sandbox_markers_")
    with open(os.path.join(markers, "keep"), "w") as f:
        f.write("kept")
    folder = hostile_pack_folder(game_dir, markers)
    run = TitleRun(c, display, folder, args.debug_key)
    try:
        run.wid = run.game.wait_for_window("QUELLMOOR")
        c.check(run.wid is not None, "the window opens")
        if run.wid is not None:
            c.check(reach_menu(run), "the main menu opens")
            c.check(start_stage(run), "the stage starts")
            log = run.game.log_text()
            c.check("Cannot Run : %s" % CHUNK in log, "the log names the refused chunk")
            c.check(sorted(os.listdir(markers)) == ["keep"], "nothing is created or removed: %r" %
                    sorted(os.listdir(markers)))
            send_close_request(display.name, run.wid)
            c.check(run.game.wait(60) == 0, "the game ends normally")
    finally:
        run.close()
        display.close()
        shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
        shutil.rmtree(markers, ignore_errors=True)
    c.finish()


if __name__ == "__main__":
    main()
