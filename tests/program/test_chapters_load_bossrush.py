"""Every boss-rush chapter of the demo loads and starts, with each heroine: a records file with
the first two scenarios cleared opens the boss rushes on the title; chapter 9 is their first
chapter, and chapters 10 to 14 are entered as chapter 9 of a pack that carries their files in
its place. The log gains the start line and no error line, and the program ends with exit code
0 and the normal last log line."""

import os
import shutil
import struct
import tempfile
import time

from qmtest import Checker, Display, Game, copy_game_folder, parse_args, read_pack, write_pack
from test_chapters_load import press, run_then_close
from test_stage import reach_menu
from test_title import TITLE, TitleRun

CHAPTERS = [9, 10, 11, 12, 13, 14]


def records(clear_flags):
    """global.dat, version 3: clear flags, bonus bits, 12 best scores and times, seen events."""
    return struct.pack("<iIII", 3, clear_flags, 0, 0) + bytes(12 * 16) + struct.pack("<II", 0, 0)


class BossRushRun(TitleRun):
    """A title run over a given game folder with a records file in its user folder."""

    def __init__(self, c, display, game_dir, debug_key, global_dat):
        self.folder = tempfile.mkdtemp(prefix="qm_boss_")
        for name in ("QM_Pack.dat", "QM_Pack2.dat"):
            os.symlink(os.path.join(os.path.abspath(game_dir), name), os.path.join(self.folder, name))
        with open(os.path.join(self.folder, "QMBoot_Debug.dat"), "wb") as f:
            f.write(bytes.fromhex(debug_key))
        self.c = c
        self.game = Game(game_dir, display, cwd=self.folder)
        os.makedirs(self.game.user_dir)
        with open(os.path.join(self.game.user_dir, "global.dat"), "wb") as f:
            f.write(global_dat)
        self.game.start()
        self.shots = set()


def chapter_folder(game_dir, chapter, work):
    """The game folder, or for a chapter above 9 a copy whose QM_Pack2.dat puts that chapter's
    files under chapter 9's names."""
    if chapter == 9:
        return game_dir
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
    run = BossRushRun(c, display, game_dir, args.debug_key, records(3))
    try:
        run.wid = run.game.wait_for_window(TITLE)
        c.check(run.wid is not None, "%s the window opens" % tag)
        if run.wid is None:
            return
        c.check(reach_menu(run), "%s the main menu opens" % tag)
        press(run, "Return")  # new game
        time.sleep(0.6)
        press(run, "Down", scenario)
        press(run, "Return")  # the scenario
        time.sleep(0.6)
        run.key("Return", 0.1)  # NORMAL, as offered
        c.check(run.game.wait_for_log("Stage 9 started", 120), "%s the stage starts" % tag)
        run_then_close(c, display, run, tag)
    finally:
        run.close()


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
