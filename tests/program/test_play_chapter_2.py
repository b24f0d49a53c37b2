"""Story chapter 2 played from its start (debug checkpoint 14, the second heroine) by the automated
player along its route to the tally's hand-on to chapter 3: the start line, continue point 2
saved on the way, its Golem felled (the route waits for each death sound), the tally, and
Continue.dat for chapter 3's start with the kills counted; a clean end (qmchapter.py)."""

from qmchapter import play_chapter

if __name__ == "__main__":
    play_chapter(checkpoint=14, chapter=2, next_chapter=3, continue_point=2, enemies=1)
