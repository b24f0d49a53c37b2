"""The second scenario's story played from the title over a records file in which the first
scenario is cleared (which opens it): a new game on NORMAL with the second heroine and chapters
1 to 4 and her own last chapter 6 by their routes, one after another in one run (each tally
hands on to the next, no debug checkpoint; the time each took is printed); held confirm hurries
the ending roll through its pieces; the results show score and time with "RECORD!!" and the notice; "global.dat" gains clear bit 1 with
the new best; confirm brings the logo back; the title's scenario list then accepts the third and
fourth scenarios, the records screen shows the new best, and HARD of the second scenario starts
its first chapter. Real key presses throughout; the game ends normally."""

from qmending import play_ending


def check_roll(c, seen, took):
    # Hurried, a piece may pass between two looks; those seen come in order.
    c.check(seen and seen == sorted(seen), "the roll's pieces pass in order (%s)" % seen)
    # 3840 ticks at 33 a tick instead of 1: a few seconds in place of a minute.
    c.check(took is not None and took < 30, "held confirm hurries the roll after an earlier clear (%s s)" % took)


def check_scenarios(c, run):
    c.check(run.scenario_accepted(2), "the scenario list accepts the third scenario")
    c.check(run.scenario_accepted(3), "and the fourth")


if __name__ == "__main__":
    play_ending(scenario=1, chapters=[1, 2, 3, 4, 6], clear_flags=1, check_roll=check_roll,
                check_scenarios=check_scenarios)
