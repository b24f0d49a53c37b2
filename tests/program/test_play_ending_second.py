"""The second scenario's last story chapter cleared in debug mode over a records file in which
the first scenario is cleared: debug checkpoint 22 starts chapter 6, which clears by itself from
there; the tally is confirmed; held confirm hurries the ending roll through its pieces; the
results show score and time with "RECORD!!" and the notice; "global.dat" gains clear bit 1 with
the new best; confirm brings the logo back; the title's scenario list then accepts the third and
fourth scenarios, the records screen shows the new best, and HARD of the second scenario starts
its first chapter. Real key presses throughout; the game ends normally."""

from qmending import EndingRun
from qmplayer import NORMAL, RouteError
from qmtest import Checker, Display, parse_args

CHECKPOINT, CHAPTER, SCENARIO = 22, 6, 1


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    run = EndingRun(c, display, args, clear_flags=1)
    p = run.p
    try:
        p.start()
        p.reach_menu()
        c.check(run.start_checkpoint(CHECKPOINT, CHAPTER), "debug checkpoint 22 starts chapter 6")
        c.check(run.through_tally() is not None, "the chapter's clear and tally lead to the ending")
        seen, took = run.watch_roll(hold_confirm=True, seconds=240)
        # Hurried, a piece may pass between two looks; those seen come in order.
        c.check(seen and seen == sorted(seen), "the roll's pieces pass in order (%s)" % seen)
        # 3840 ticks at 33 a tick instead of 1: a few seconds in place of a minute.
        c.check(took is not None and took < 30, "held confirm hurries the roll after an earlier clear (%s s)" % took)
        run.results_and_logo(SCENARIO, NORMAL)
        p.reach_menu()
        run.records_screen_best(SCENARIO, NORMAL)
        run.open_scenario_list()
        c.check(run.scenario_accepted(2), "the scenario list accepts the third scenario")
        c.check(run.scenario_accepted(3), "and the fourth")
        c.check(run.start_hard(SCENARIO, 1), "HARD of the second scenario is accepted and starts chapter 1")
        p.finish()
    except RouteError as e:
        c.check(False, str(e))
    finally:
        p.cleanup()
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
