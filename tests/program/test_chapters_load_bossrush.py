"""Every boss-rush chapter of the demo loads and starts, with each heroine: a records file with
the first two scenarios cleared opens the boss rushes on the title; chapters 10 to 14 are entered
as chapter 9 of a pack that carries their files in its place. The log gains the start line and
no error line, and the program ends with exit code 0 and the normal last log line. Chapter 9
itself, the boss rushes' first chapter, is loaded and played by test_play_boss_rush, which checks
its log the same way."""

import os
import shutil
import tempfile

from qmplayer import MENU_ROWS, NORMAL, Player, RouteError, _heading, _selected_row
from qmsaves import write_global
from qmtest import Checker, Display, copy_game_folder, parse_args, read_pack, write_pack
from qmchapter import run_then_close

CHAPTERS = [10, 11, 12, 13, 14]


def chapter_folder(game_dir, chapter, work):
    """A copy of the game folder whose QM_Pack2.dat puts a chapter's files under chapter 9's
    names."""
    folder = copy_game_folder(game_dir, os.path.join(work, "game%d" % chapter))
    base = read_pack(os.path.join(game_dir, "QM_Pack.dat"))
    files = read_pack(os.path.join(game_dir, "QM_Pack2.dat"))
    prefix = ("CHAPTER\\%d\\" % chapter).encode()
    for name, data in base.items():
        if name.upper().startswith(prefix):
            files[b"CHAPTER\\9\\" + name[len(prefix):]] = data
    write_pack(os.path.join(folder, "QM_Pack2.dat"), files)
    return folder


def one_chapter(c, display, args, chapter, work):
    scenario = 2 + (chapter - 9) % 2  # the heroines take turns
    tag = "[chapter %d, scenario %d]" % (chapter, scenario)
    game_dir = chapter_folder(args.game_dir, chapter, work)
    data_home = tempfile.mkdtemp(prefix="qm_boss_", dir=work)
    write_global(os.path.join(data_home, "Tessivar", "Quellmoor"), clear_flags=3)
    p = Player(c, display, game_dir, data_home=data_home)
    try:
        p.start()
        p.reach_menu()
        p.new_game(scenario=scenario, difficulty=NORMAL)
        started = p.wait_log("Stage 9 started", 120)
        c.check(started, "%s the stage starts" % tag)
        if not started:
            pic = p.look()
            shown = (_selected_row(pic, MENU_ROWS), _heading(pic)) if pic is not None else None
            print("%s the title's list (row, heading) seen: %s; the log ends: %r" % (tag, shown, p.log_text()[-400:]))
        run_then_close(c, display, p.game, p.wid, tag)
    except RouteError as e:
        c.check(False, "%s %s" % (tag, e))
    finally:
        p.cleanup()


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    work = tempfile.mkdtemp(prefix="qm_bossrush_")
    try:
        for chapter in CHAPTERS:
            one_chapter(c, display, args, chapter, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
