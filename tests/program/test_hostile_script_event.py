"""A replaced chapter event script whose event function on her way east (the step's hint) never
returns: once she has walked into it the game ends each call, so the frames keep coming, the log
has one line naming the script, and closing the window ends the program normally at once."""

from hostile_scripts import EVENT, LOOP, loop_test


def walk_east(run):
    run.key("Right", 1.5)


if __name__ == "__main__":
    loop_test("event", {EVENT: b"function ev_4(step) " + LOOP + b" end"}, 'Chapter\\1\\Event.lua"]', walk_east)
