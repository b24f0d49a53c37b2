"""QM starts from its game folder, runs, and on a real window close ends with exit code 0,
its log and settings written; without its packs it refuses to start."""

import os
import shutil
import signal
import subprocess
import tempfile

from qmtest import Checker, Display, Game, parse_args, read_ini, send_close_request

SHUTDOWN = "アプリケーションが正常に終了しました．"
TITLE = "QUELLMOOR - Ver. 1.1.0.0"


def close_run(c, display, game_dir):
    g = Game(game_dir, display).start()
    try:
        wid = g.wait_for_window(TITLE)
        c.check(wid is not None, "the window opens with the title from the version resource")
        c.check(g.wait_for_log("LOG : "), "the log holds the header")
        send_close_request(display.name, wid)
        code = g.wait(30)
        c.check(code == 0, "a window close ends the program with exit code 0 (got %s)" % code)
        log = g.log_text()
        lines = [l for l in log.split("\r\n") if l]
        c.check(lines[:1] == ["-" * 37], "the log starts with the dashed line")
        c.check(len(lines) >= 2 and lines[1].startswith("LOG : "), "the second line is the date line")
        c.check(lines and lines[-1] == SHUTDOWN, "the last log line is the shutdown line")
        c.check("\r\n" in log and "\n" not in log.replace("\r\n", ""), "log lines end in CR LF")
        with open(g.log_path(), "rb") as f:
            c.check(SHUTDOWN.encode("cp932") in f.read(), "the log is Shift-JIS")
        ini = read_ini(os.path.join(g.user_dir, "QM.ini"))
        c.check(len(ini) == 75, "QM.ini holds every key (%d)" % len(ini))
        c.check(ini.get(("Window", "Width")) == "1024" and ini.get(("Window", "Height")) == "576",
                "the stored client size is the window's")
        c.check(ini.get(("Window", "X")) not in (None, "-2147483648"), "the window position was stored")
        return g
    finally:
        g.kill()


def placement_restored(c, display, game_dir, g):
    ini = os.path.join(g.user_dir, "QM.ini")
    with open(ini, "rb") as f:
        text = f.read().decode("ascii")
    text = text.replace("Width=1024", "Width=800").replace("Height=576", "Height=450")
    import re
    text = re.sub(r"\nX=-?\d+", "\nX=100", text)
    text = re.sub(r"\nY=-?\d+", "\nY=60", text)
    with open(ini, "wb") as f:
        f.write(text.encode("ascii"))
    again = Game(game_dir, display, data_home=g.data_home).start()
    try:
        wid = again.wait_for_window(TITLE)
        geometry = again.xdotool("getwindowgeometry", wid).stdout
        c.check("Geometry: 800x450" in geometry, "the stored size is restored (%s)" % geometry.strip())
        c.check("Position: 100,60" in geometry, "the stored position is restored")
        # The quit signal without a window close must also end the run (not hang in shutdown).
        again.proc.send_signal(signal.SIGTERM)
        code = again.wait(30)
        c.check(code == 0, "a quit request ends the program (got %s)" % code)
        c.check(again.log_text().rstrip("\r\n").endswith(SHUTDOWN), "the quit path logs the shutdown line")
    finally:
        again.kill()


def missing_packs(c, game_dir):
    elsewhere = tempfile.mkdtemp(prefix="qm_nopack_")
    try:
        g = Game(game_dir, None, cwd=elsewhere).start()
        code = g.wait(30)
        c.check(code == 1, "started elsewhere it exits 1 (got %s)" % code)
        c.check("QM_Pack2.datの読み込みに失敗しました．" in g.stderr.decode("utf-8", "replace"),
                "and reports QM_Pack2.dat")
        c.check(not os.path.exists(g.log_path()), "and writes no log")
        g.cleanup()
        shutil.copy(os.path.join(game_dir, "QM_Pack2.dat"), elsewhere)
        g = Game(game_dir, None, cwd=elsewhere).start()
        code = g.wait(30)
        err = g.stderr.decode("utf-8", "replace")
        c.check(code == 1 and "QM_Pack.datの読み込みに失敗しました．" in err,
                "with only QM_Pack.dat missing the second message is shown")
        c.check("QM_Pack2.dat" not in err, "and only that one")
        g.cleanup()
    finally:
        shutil.rmtree(elsewhere, ignore_errors=True)


def missing_version_resource(c, game_dir):
    """A program file without its version block ends before the window, logging why."""
    folder = tempfile.mkdtemp(prefix="qm_nover_")
    try:
        for name in ("QM_Pack.dat", "QM_Pack2.dat"):
            shutil.copy(os.path.join(game_dir, name), folder)
        subprocess.run(["objcopy", "--remove-section", ".qmver", os.path.join(game_dir, "QM"),
                        os.path.join(folder, "QM")], check=True)
        g = Game(folder, None).start()
        code = g.wait(30)
        lines = [l for l in g.log_text().split("\r\n") if l]
        c.check(code == 0, "without a version resource the run ends normally (got %s)" % code)
        c.check(len(lines) == 4 and lines[2] == "ファイルバージョンの取得に失敗しました．" and lines[3] == SHUTDOWN,
                "the log holds the header, the failure line and the shutdown line: %r" % lines)
        c.check(not os.path.exists(os.path.join(g.user_dir, "QM.ini")), "and QM.ini is not written")
        g.cleanup()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    try:
        g = close_run(c, display, args.game_dir)
        placement_restored(c, display, args.game_dir, g)
        g.cleanup()
        missing_packs(c, args.game_dir)
        missing_version_resource(c, args.game_dir)
    finally:
        display.close()
    c.finish()


main()
