"""The first scenario's story played from the title, with no scenario cleared before: a new game on
NORMAL with the first heroine and chapters 1 to 5 by their routes, one after another in one run
(each tally hands on to the next chapter, no debug checkpoint; the time each took is printed);
the ending roll runs its pieces in order at its own pace (the first clear cannot hurry it); the
results show score and time with "RECORD!!" and the notice; "global.dat" gains clear bit 0 with
the new best; confirm brings the logo back; the title's scenario list then accepts the second
scenario, the records screen shows the new best, and HARD of the first scenario starts its
first chapter. Real key presses throughout; the game ends normally."""

from qmending import play_ending


def check_roll(c, seen, took):
    c.check(seen == [0, 1, 2, 3], "the roll shows its three pieces and the end card in order (%s)" % seen)
    # 3840 ticks at 60 a second: held confirm does not hurry a first clear.
    c.check(took is not None and took > 55, "the roll runs at its own pace, held confirm or not (%s s)" % took)


def check_scenarios(c, run):
    c.check(run.scenario_accepted(1), "the scenario list accepts the second scenario")
    c.check(not run.scenario_accepted(2), "and still refuses the third")


if __name__ == "__main__":
    play_ending(scenario=0, chapters=[1, 2, 3, 4, 5], clear_flags=0, check_roll=check_roll,
                check_scenarios=check_scenarios)
