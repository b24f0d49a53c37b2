"""A replaced play script that, once the player presses the shot button, doubles a string for
ever in every frame: its allocations fail past its state's bound, so the game goes on within a
few hundred MB of its size in play before, the frames keep coming, the log has one line of it,
and closing the window ends the program normally."""

import time

from hostile_scripts import (PLAYER_SCRIPTS, close_and_time, enter_play, frames_keep_coming, play_run,
                             remove_folder, script_errors, wait_for_error)
from qmtest import Checker, Display, parse_args

DOUBLING = b"""
local playState0 = state_0
function state_0()
  if PushY == 1 then doubling = true end
  if doubling then
    local s = "x"
    while true do s = s .. s end
  end
  return playState0()
end
"""
# Growth allowed over the game's own size in play: the state's bound and the allocator's slack.
MAX_GROWTH_MB = 300


def rss_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return 0.0


def peak_rss(run, seconds):
    peak = 0.0
    until = time.time() + seconds
    while time.time() < until:
        peak = max(peak, rss_mb(run.game.proc.pid))
        time.sleep(0.1)
    return peak


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    run, folder = play_run(c, display, args.game_dir, args.debug_key, {n: DOUBLING for n in PLAYER_SCRIPTS})
    what = "doubling"
    try:
        if not enter_play(c, run):
            return
        usual = peak_rss(run, 3.0)
        print("in play: %.0f MB" % usual)
        c.check(wait_for_error(run, "not enough memory", 60, lambda r: r.key("bracketright")),
                "the doubling call fails for want of memory")
        grown = peak_rss(run, 5.0)
        frames_keep_coming(c, run, what)
        grown = max(grown, peak_rss(run, 2.0))
        print("doubling: %.0f MB" % grown)
        c.check(run.game.proc.poll() is None, "the game goes on")
        c.check(grown <= usual + MAX_GROWTH_MB,
                "its size stays within %d MB of %.0f MB in play (%.0f MB)" % (MAX_GROWTH_MB, usual, grown))
        errors = script_errors(run.game)
        c.check(len(errors) == 1, "the log has one line of it (%r)" % errors[:3])
        close_and_time(c, display, run, what)
    finally:
        run.close()
        remove_folder(folder)
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
