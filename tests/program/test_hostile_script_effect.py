"""A replaced effect script whose Proc never returns: once the heroine has fired her shot the game
ends each call, so the frames keep coming, the log has one line naming the script, and closing
the window ends the program normally at once."""

from hostile_scripts import LOOP, SHOT, loop_test


def shoot(run):
    run.key("bracketright")


if __name__ == "__main__":
    loop_test("effect Proc", {SHOT: b"function Proc() " + LOOP + b" end"}, 'Effect\\Shot.lua"]', shoot)
