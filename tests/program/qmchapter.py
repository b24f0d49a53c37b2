"""One story chapter played from its start as a player meets it in debug mode: the debug list's
checkpoint at the chapter's start (qmending.EndingRun), then the chapter's route
(content/QM_Pack/Chapter/<N>/Route.txt) with real key presses up to the tally's hand-on to
the next chapter. On the way it checks the chapter's start line, its continue point's save,
its enemies' deaths in the mix (the route waits for each), the tally's lines, Continue.dat
written for the next chapter's start with the chapter's kills, and at the end a clean log
and exit (Player.finish). The chapter's wall time is printed.

A scenario's last chapter hands on to the ending instead: its route ends once the ending's
background shows, and no save is written for it, so Continue.dat still holds the chapter's
continue point with the kills made before it. Its start as a run brings it (story flags of the
chapter before it set) is reached through a lead-in: the earlier chapter from a later
checkpoint, played by its own route file to its tally's hand-on."""

import os
import time

from qmending import EndingRun
from qmplayer import CONTENT
from qmrun import game_run
from qmtest import parse_args
from test_play_new_game import tally_rows

def chapter_kills(p, chapter):
    """The kills Continue.dat holds for `chapter`, or None."""
    d = p.continue_data()
    return d["chapterKills"][chapter] if d is not None else None


def continue_stamp(p):
    """Continue.dat's modification time, size and inode: any write changes it."""
    return p._stamp("Continue.dat")


def wait_tally(p, seconds=60):
    """Whether the result list shows at least its first three lines within the seconds."""
    deadline = time.time() + seconds
    while time.time() < deadline and p.running():
        pic = p.look()
        if pic is not None and tally_rows(pic) >= 3:
            return True
        time.sleep(0.1)
    return False


def wait_continue(p, want, seconds=20):
    """Continue.dat's fields once its (chapter, continue point) are `want`, else as last read."""
    deadline = time.time() + seconds
    d = p.continue_data()
    while time.time() < deadline and (d is None or (d["chapter"], d["continuePoint"]) != want):
        time.sleep(0.2)
        d = p.continue_data()
    return d


def lead_in_route(chapter, name):
    with open(os.path.join(CONTENT, "QM_Pack", "Chapter", str(chapter), name), encoding="utf-8") as f:
        return f.read()


def play_lead_in(c, p, lead_in, chapter, before, tag):
    """Plays the lead-in (chapter, route file) to its tally's hand-on; then the log cursor
    stands before `chapter`'s start line, which the chapter's own route waits for."""
    lead_chapter, name = lead_in
    began = time.time()
    p.run_route(lead_in_route(lead_chapter, name), "chapter %d %s" % (lead_chapter, name))
    print("%s lead-in (chapter %d) played in %.0f s" % (tag, lead_chapter, time.time() - began), flush=True)
    at = p.log_text().find("Stage %d started" % chapter, before)
    c.check(at >= 0, "%s chapter %d's tally hands on to it" % (tag, lead_chapter))
    if at >= 0:
        p.log_cursor = at


def check_next_chapter_save(c, p, before, tag, chapter, next_chapter, enemies):
    """The tally handed on to `next_chapter`, saved at its start with the chapter's kills."""
    c.check(("Stage %d started" % next_chapter) in p.log_text()[before:],
            "%s the tally hands on to chapter %d" % (tag, next_chapter))
    d = wait_continue(p, (next_chapter, 0))
    c.check(d is not None and (d["chapter"], d["continuePoint"]) == (next_chapter, 0),
            "%s Continue.dat holds chapter %d with continue point 0: %r" % (tag, next_chapter, d))
    kills = chapter_kills(p, chapter)
    c.check(kills == enemies, "%s the run's save counts its %d kills (%r)" % (tag, enemies, kills))


def check_no_ending_save(c, p, tag, chapter, continue_point, enemies, at_tally):
    """At the ending's start (its background seen): no save for a chapter after the last, so
    Continue.dat is as it was at the tally, holding the chapter's continue point with the kills
    made before it."""
    c.check(at_tally is not None and continue_stamp(p) == at_tally,
            "%s the ending's hand-on leaves Continue.dat as the tally found it" % tag)
    d = p.continue_data()
    c.check(d is not None and (d["chapter"], d["continuePoint"]) == (chapter, continue_point),
            "%s Continue.dat still holds continue point %d: %r" %
            (tag, continue_point, d))
    kills = chapter_kills(p, chapter)
    c.check(kills == enemies, "%s the continue point's save counts its %d kills (%r)" % (tag, enemies, kills))


def play_chapter(checkpoint, chapter, next_chapter, continue_point, enemies, lead_in=None):
    """Debug checkpoint `checkpoint` starts `chapter`; its route is played to the start of
    `next_chapter`, saving `continue_point` on the way. The route waits for each of its
    `enemies`' death sounds before it walks on; the save for the next chapter counts them.

    next_chapter None: the chapter is a scenario's last; its route ends where the ending
    begins, and `enemies` are those felled before the continue point (its save counts them).
    lead_in (chapter, route file): the checkpoint starts that earlier chapter, whose route
    file plays it to the hand-on to `chapter`."""
    args = parse_args()

    def chapter_run(c, display):
        return EndingRun(c, display, args, clear_flags=0)

    with game_run(args, chapter_run) as (c, _, run):
        p = run.p
        tag = "[chapter %d]" % chapter

        def on_mark(name):
            if name == "continue_point":
                d = p.continue_data()
                c.check(d is not None and (d["chapter"], d["continuePoint"]) == (chapter, continue_point),
                        "%s Continue.dat holds its continue point %d: %r" % (tag, continue_point, d))
            elif name == "cleared":
                c.check(wait_tally(p), "%s the tally shows its lines (play time, kills, damage taken...)" % tag)
                saved["at_tally"] = continue_stamp(p)

        saved = {}
        p.on_mark = on_mark
        p.start()
        p.reach_menu()
        before = p.log_cursor
        first = lead_in[0] if lead_in else chapter
        c.check(run.start_checkpoint(checkpoint, first),
                "%s debug checkpoint %d starts chapter %d (its start line is logged)" % (tag, checkpoint, first))
        # The route begins by waiting for the start line itself, as it does when a new game or
        # the previous chapter's tally brings it: it reads the log again from before the choice.
        p.log_cursor = before
        if lead_in:
            play_lead_in(c, p, lead_in, chapter, before, tag)
        began = time.time()
        p.play_route(chapter)
        print("%s played from its start to the hand-on in %.0f s" % (tag, time.time() - began), flush=True)
        if next_chapter is None:
            check_no_ending_save(c, p, tag, chapter, continue_point, enemies, saved.get("at_tally"))
        else:
            check_next_chapter_save(c, p, before, tag, chapter, next_chapter, enemies)
        p.finish("chapter %d" % chapter)
