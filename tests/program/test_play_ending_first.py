"""The first scenario's last story chapter cleared in debug mode, with no scenario cleared before:
debug checkpoint 10 starts chapter 5, which clears by itself from there; the tally is confirmed;
the ending roll runs its pieces in order at its own pace (the first clear cannot hurry it); the
results show score and time with "RECORD!!" and the notice; "global.dat" gains clear bit 0 with
the new best; confirm brings the logo back; the title's scenario list then accepts the second
scenario, the records screen shows the new best, and HARD of the first scenario starts its
first chapter. Real key presses throughout; the game ends normally."""

from qmending import EndingRun
from qmplayer import NORMAL, RouteError
from qmtest import Checker, Display, parse_args

CHECKPOINT, CHAPTER, SCENARIO = 10, 5, 0


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    run = EndingRun(c, display, args, clear_flags=0)
    p = run.p
    try:
        p.start()
        p.reach_menu()
        c.check(run.start_checkpoint(CHECKPOINT, CHAPTER), "debug checkpoint 10 starts chapter 5")
        c.check(run.through_tally() is not None, "the chapter's clear and tally lead to the ending")
        seen, took = run.watch_roll(hold_confirm=True, seconds=240)
        c.check(seen == [0, 1, 2, 3], "the roll shows its three pieces and the end card in order (%s)" % seen)
        # 3840 ticks at 60 a second: held confirm does not hurry a first clear.
        c.check(took is not None and took > 55, "the roll runs at its own pace, held confirm or not (%s s)" % took)
        run.results_and_logo(SCENARIO, NORMAL)
        p.reach_menu()
        run.records_screen_best(SCENARIO, NORMAL)
        run.open_scenario_list()
        c.check(run.scenario_accepted(1), "the scenario list accepts the second scenario")
        c.check(not run.scenario_accepted(2), "and still refuses the third")
        c.check(run.start_hard(SCENARIO, 1), "HARD of the first scenario is accepted and starts chapter 1")
        p.finish()
    except RouteError as e:
        c.check(False, str(e))
    finally:
        p.cleanup()
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
