"""Story chapter 4 played from its start (debug checkpoint 19, the second heroine) by the automated
player along its route to the tally's hand-on to chapter 6: the start line, continue point 3
saved on the way, its three Golems felled (the route waits for each death sound), the tally, and
Continue.dat for chapter 6's start with the kills counted; a clean end (qmchapter.py)."""

from qmchapter import play_chapter

if __name__ == "__main__":
    play_chapter(checkpoint=19, chapter=4, next_chapter=6, continue_point=3, enemies=3)
