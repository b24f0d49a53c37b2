"""QM loads its primitive models from the packs at start-up; a damaged model in the second
pack (as a download could bring) is refused with the loader's log line and the game runs on
and shuts down normally."""

import os
import shutil
import struct
import tempfile

from qmtest import Checker, Display, Game, parse_args, send_close_request

TITLE = "QUELLMOOR - Ver. 1.1.0.0"
SHUTDOWN = "アプリケーションが正常に終了しました．"
PRIMITIVES = ["System\\box.m3d", "System\\sphere.m3d", "System\\half_sphere.m3d", "System\\cylinder.m3d"]


def failed_line(path):
    return "ファイル%sの読み込みに失敗." % path


def read_pack(path):
    """Stored name -> bytes of a pack file (count, directory of name/offset/size, data)."""
    files = {}
    if not os.path.exists(path):
        return files
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<i", data, 0)[0]
    at = 4
    for _ in range(count):
        end = data.index(b"\0", at)
        name = data[at:end]
        offset, size = struct.unpack_from("<ii", data, end + 1)
        files[name] = data[offset:offset + size]
        at = end + 9
    return files


def write_pack(path, files):
    names = sorted(files)
    directory = 4 + sum(len(n) + 9 for n in names)
    out = bytearray(struct.pack("<i", len(names)))
    offset = directory
    for n in names:
        out += n + b"\0" + struct.pack("<ii", offset, len(files[n]))
        offset += len(files[n])
    for n in names:
        out += files[n]
    with open(path, "wb") as f:
        f.write(out)


def run(c, display, game_dir):
    g = Game(game_dir, display).start()
    try:
        wid = g.wait_for_window(TITLE)
        c.check(wid is not None, "the window opens")
        send_close_request(display.name, wid)
        code = g.wait(60)
        log = g.log_text()
        return code, log
    finally:
        g.cleanup()


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    work = tempfile.mkdtemp(prefix="qm_models_")
    try:
        code, log = run(c, display, args.game_dir)
        c.check(code == 0, "a normal run ends with exit code 0 (got %s)" % code)
        for p in PRIMITIVES:
            c.check(failed_line(p) not in log, "%s loads" % p)

        # A copy of the game folder whose second pack replaces two primitives with damaged files.
        game = os.path.join(work, "game")
        os.makedirs(game)
        for name in os.listdir(args.game_dir):
            source = os.path.join(args.game_dir, name)
            if os.path.isfile(source):
                shutil.copy2(source, os.path.join(game, name))
        box = read_pack(os.path.join(args.game_dir, "QM_Pack.dat")).get(b"SYSTEM\\BOX.M3D")
        c.check(box is not None and box.startswith(b"MOR-3D:v"), "the first pack holds the box model")
        pack2 = read_pack(os.path.join(game, "QM_Pack2.dat"))
        pack2[b"SYSTEM\\BOX.M3D"] = (box or b"")[: len(box or b"") // 2]  # cut in its meshes
        pack2[b"SYSTEM\\SPHERE.M3D"] = b"MOR-3D:v1.00".ljust(16, b"\0") + struct.pack("<i", 0x7FFFFFFF)
        write_pack(os.path.join(game, "QM_Pack2.dat"), pack2)
        code, log = run(c, display, game)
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
