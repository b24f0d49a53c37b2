"""Story chapter 3 played from its start (debug checkpoint 4, the first heroine) by the automated
player along its route to the tally's hand-on to chapter 4: the start line, continue point 2
saved on the way, its three Golems felled (the route waits for each death sound), the tally, and
Continue.dat for chapter 4's start with the kills counted; a clean end (qmchapter.py)."""

from qmchapter import play_chapter

if __name__ == "__main__":
    play_chapter(checkpoint=4, chapter=3, next_chapter=4, continue_point=2, enemies=3)
