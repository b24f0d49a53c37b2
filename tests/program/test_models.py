"""QM loads its primitive models from the packs at start-up; a damaged model in the second
pack (as a download could bring) is refused with the loader's log line and the game runs on
and shuts down normally."""

import os
import shutil
import struct
import tempfile

from qmtest import (SHUTDOWN, Checker, Display, copy_game_folder, parse_args, read_pack, run_until_closed,
                    write_pack)

PRIMITIVES = ["System\\box.m3d", "System\\sphere.m3d", "System\\half_sphere.m3d", "System\\cylinder.m3d"]


def failed_line(path):
    return "ファイル%sの読み込みに失敗." % path





def main():
    args = parse_args()
    c = Checker()
    display = Display()
    work = tempfile.mkdtemp(prefix="qm_models_")
    try:
        code, log = run_until_closed(c, display, args.game_dir)
        c.check(code == 0, "a normal run ends with exit code 0 (got %s)" % code)
        for p in PRIMITIVES:
            c.check(failed_line(p) not in log, "%s loads" % p)

        # A copy of the game folder whose second pack replaces two primitives with damaged files.
        game = copy_game_folder(args.game_dir, os.path.join(work, "game"))
        box = read_pack(os.path.join(args.game_dir, "QM_Pack.dat")).get(b"SYSTEM\\BOX.M3D")
        c.check(box is not None and box.startswith(b"MOR-3D:v"), "the first pack holds the box model")
        pack2 = read_pack(os.path.join(game, "QM_Pack2.dat"))
        pack2[b"SYSTEM\\BOX.M3D"] = (box or b"")[: len(box or b"") // 2]  # cut in its meshes
        pack2[b"SYSTEM\\SPHERE.M3D"] = b"MOR-3D:v1.00".ljust(16, b"\0") + struct.pack("<i", 0x7FFFFFFF)
        write_pack(os.path.join(game, "QM_Pack2.dat"), pack2)
        code, log = run_until_closed(c, display, game)
        c.check(code == 0, "with damaged models the game still ends with exit code 0 (got %s)" % code)
        c.check(failed_line("System\\box.m3d") in log, "the cut box model is refused with the log line")
        c.check(failed_line("System\\sphere.m3d") in log, "a mesh count beyond the file is refused")
        c.check(failed_line("System\\cylinder.m3d") not in log, "the other primitives still load")
        c.check(SHUTDOWN in log, "the run shuts down normally")
    finally:
        display.close()
        shutil.rmtree(work, ignore_errors=True)
    return c.finish()


if __name__ == "__main__":
    raise SystemExit(main())
