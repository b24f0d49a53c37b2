"""The second heroine's boss rush played with real key presses over a records file in which both
stories are cleared: the fourth scenario on EASY starts chapter 9, and the automated player plays
chapters 9 to 12 and 14 by their routes one after another, each tally handing on to the next
(chapter 12's to 14, hers), to the ending. With test_play_boss_rush, which plays the first
heroine's rush, every boss-rush chapter is loaded and played. The game ends normally, with no
error in its log."""

import os
import tempfile

from qmending import play_story_chapters
from qmplayer import EASY, Player, RouteError
from qmsaves import write_global
from qmtest import Checker, Display, parse_args

RUSH = [9, 10, 11, 12, 14]


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    data_home = tempfile.mkdtemp(prefix="qm_boss_rush_")
    write_global(os.path.join(data_home, "Tessivar", "Quellmoor"), clear_flags=3)
    p = Player(c, display, args.game_dir, args.debug_key, data_home=data_home)
    try:
        p.start()
        p.reach_menu()
        play_story_chapters(c, p, 3, RUSH, EASY)
        p.finish()
    except RouteError as e:
        c.check(False, str(e))
    finally:
        p.cleanup()
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
