"""A replaced play script of the heroine whose state function never returns: the game ends
each call, so the frames keep coming, the log has one line naming the script, and closing the
window ends the program with exit code 0 and its normal last log line at once."""

from hostile_scripts import LOOP, PLAYER_SCRIPTS, loop_test

if __name__ == "__main__":
    loop_test("agent state", {name: b"function state_0() " + LOOP + b" end" for name in PLAYER_SCRIPTS},
              'Agent\\Serka\\Player.lua"]')
