"""Story chapter 6, the second scenario's last, played from its start as a run brings it: debug
checkpoint 21 starts chapter 4 of the second heroine at its last point, whose end sets the story
flags and whose tally hands on to chapter 6 (the list's own checkpoint of chapter 6's start is
the quick way to the ending, with nothing to play). The automated player then walks chapter 6's
route: the start line, the Golem felled (its death sound), continue point 2 saved with that
kill, the boss fought until its gauge goes, the tally, and its hand-on to the ending with no
save written for it; a clean end (qmchapter.py)."""

from qmchapter import play_chapter

if __name__ == "__main__":
    play_chapter(checkpoint=21, chapter=6, next_chapter=None, continue_point=2, enemies=1,
                 lead_in=(4, "RouteFromLast.txt"))
