"""The first heroine's boss rush played with real key presses over a records file in which both
stories are cleared: the third scenario on EASY starts chapter 9, and the automated player plays
chapters 9 to 13 by their routes one after another, each tally handing on to the next, to the
ending. In chapter 9 the boss gauge at the top of the screen shows full and falls in steps,
leaving the screen as the boss falls. The game ends normally, with no error in its log."""

import os
import tempfile
import threading
import time

from qmending import play_story_chapters
from qmplayer import BOSS_GAUGE_W as GAUGE_W, EASY, Picture, Player, RouteError, WINDOW_H, WINDOW_W, boss_gauge_width
from qmsaves import write_global
from qmtest import Checker, Display, WindowProbe, parse_args

RUSH = [9, 10, 11, 12, 13]  # the first heroine's boss rush


class GaugeWatch(threading.Thread):
    """Reads the boss gauge from the X server a few times a second while the route plays (its
    own connection to the display)."""

    def __init__(self, display_name, wid):
        super().__init__(daemon=True)
        self.display_name, self.wid = display_name, wid
        self.widths = []
        self.gone_after_fall = False  # no gauge since it was last seen below full
        self.stop = False

    def run(self):
        probe = WindowProbe(self.display_name)
        try:
            while not self.stop:
                grabbed = probe.grab(self.wid, WINDOW_W, WINDOW_H)
                if grabbed:
                    w = boss_gauge_width(Picture(grabbed))
                    if w is not None and (not self.widths or self.widths[-1] != w):
                        self.widths.append(w)
                        self.gone_after_fall = False
                    elif w is None and self.widths and self.widths[-1] < GAUGE_W * 0.9:
                        self.gone_after_fall = True
                time.sleep(0.05)
        finally:
            probe.close()


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    data_home = tempfile.mkdtemp(prefix="qm_boss_rush_")
    write_global(os.path.join(data_home, "Tessivar", "Quellmoor"), clear_flags=3)
    p = Player(c, display, args.game_dir, args.debug_key, data_home=data_home)
    watch = None
    try:
        wid = p.start()
        p.reach_menu()
        watch = GaugeWatch(display.name, wid)
        watch.start()

        # Chapter 9's hits wait for the gauge to move, so each step of it reaches the screen.
        p.pace_boss_attacks = True

        def chapter_done(chapter):
            if chapter == 9:
                p.pace_boss_attacks = False
                watch.stop = True
                watch.join(5)

        play_story_chapters(c, p, 2, RUSH, EASY, chapter_done)
        widths = watch.widths
        # The gauge fills up as it appears: its fall is read from its fullest.
        peak = widths.index(max(widths)) if widths else 0
        full = bool(widths) and widths[peak] > GAUGE_W * 0.9
        c.check(full, "the boss gauge shows full (%s)" % widths[:5])
        later = widths[peak:] if full else []
        c.check(len(set(later)) >= 2 and later == sorted(later, reverse=True),
                "the gauge falls in steps as the boss is hit (%s)" % later)
        # The gauge shows during play only: the boss's last hit starts its fall's event, so
        # the gauge leaves the screen on its way down and does not come back. Her last hits
        # can come closer together than two looks at the screen on a loaded machine: how low
        # the gauge was last seen is not told.
        c.check(bool(later) and watch.gone_after_fall,
                "the gauge goes with the boss once it has fallen (%s)" % later)
        p.finish()
    except RouteError as e:
        c.check(False, str(e))
    finally:
        if watch is not None:
            watch.stop = True
            print("boss gauge widths seen:", watch.widths)
        p.cleanup()
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
