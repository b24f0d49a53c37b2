"""QM compiles its eight effect files from the packs at start-up with no error report; with
"System\\Toon.fx" missing and a broken "System\\Blur.fx" in the second pack it reports both
(the compiler's text as it stands, "%d" included) in their place in the start-up log, runs on and
shuts down normally."""

import os
import shutil
import tempfile

from qmtest import (SHUTDOWN, Checker, Display, copy_game_folder, parse_args, read_pack, run_until_closed,
                    write_pack)

BROKEN_BLUR = b"fragment\nvoid PixelMain() { oColor0 = vec4(1.0); }\nend\ntechnique Render\npass 0\n%d %s\n"



def main():
    args = parse_args()
    c = Checker()
    display = Display()
    work = tempfile.mkdtemp(prefix="qm_shaders_")
    try:
        code, log = run_until_closed(c, display, args.game_dir)
        c.check(code == 0, "a normal run ends with exit code 0 (got %s)" % code)
        c.check("Error Report" not in log, "every effect file compiles")
        c.check(SHUTDOWN in log, "the run shuts down normally")

        game = copy_game_folder(args.game_dir, os.path.join(work, "game"))
        pack1 = read_pack(os.path.join(game, "QM_Pack.dat"))
        c.check(pack1.pop(b"SYSTEM\\TOON.FX", None) is not None, "the first pack holds the toon effect")
        write_pack(os.path.join(game, "QM_Pack.dat"), pack1)
        pack2 = read_pack(os.path.join(game, "QM_Pack2.dat"))
        pack2[b"SYSTEM\\BLUR.FX"] = BROKEN_BLUR
        write_pack(os.path.join(game, "QM_Pack2.dat"), pack2)
        code, log = run_until_closed(c, display, game)
        c.check(code == 0, "without the toon effect the game still ends with exit code 0 (got %s)" % code)
        c.check("=== Error Report : System\\Toon.fx ===\n\n" in log.replace("\r\n", "\n"),
                "the missing file is reported with no message text")
        c.check("=== Error Report : System\\Blur.fx ===\neffect(6): unknown line: %d %s\n"
                in log.replace("\r\n", "\n"), "the compiler's text is logged as it stands")
        c.check("Error Report : System\\Lambert.fx" not in log, "the other effects still compile")
        # The reports come where the effects are built: after the device lines, before the lines
        # of the subsystems started after the graphics.
        marks = ("MaxRender   :", "=== Error Report : System\\Toon.fx", "=== Error Report : System\\Blur.fx",
                 "Joypad      :")
        places = [log.find(m) for m in marks]
        c.check(-1 not in places and places == sorted(places),
                "the reports stand in the start-up order %s (found at %s)" % (marks, places))
        c.check(SHUTDOWN in log, "the run shuts down normally")
    finally:
        display.close()
        shutil.rmtree(work, ignore_errors=True)
    return c.finish()


if __name__ == "__main__":
    raise SystemExit(main())
