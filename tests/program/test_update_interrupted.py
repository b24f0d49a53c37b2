"""An `update` killed during the renames of its install: killed after each rename of a test release
(by the test copy's hook QM_TEST_INSTALL_STOP_AFTER, which dies as kill -9 does), then the game
started: the folder holds the old release wholly or the new one wholly, never a mix, and the start
says which. The same for a 400-file release killed after 98 renames, for the next `update` run in
place of the game, and for an install that can only be undone. A server that stops sending, before
answering or in a body, is reported as such."""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from qmserver import Server
from qmtest import Checker, Display, Game, check_clean_end, copy_game_folder, parse_args, send_close_request, TITLE

# TEST-ONLY signing key; only the tests' copy of `update` trusts its public key.
TEST_ONLY_SEED = "30167c26b491bdaf611348bbf5b73420cde832ec524fe59874e3c7e3bef539f8"
RELEASE = "1.1.0.3"
RECORD = ".qminstall"
FINISHED = "An interrupted install of release %s was finished: the game folder holds that release." % RELEASE
UNDONE = ("An interrupted install of release %s was undone: the game folder holds the files it had before."
          % RELEASE)

os.environ["no_proxy"] = os.environ["NO_PROXY"] = "127.0.0.1"


def write(path, data):
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Release:
    """A signed release of `count` documents on the server; the game folder holds the first
    `count - 2` of them in an old version, the last two are new to it."""

    def __init__(self, root, relsign, name, count):
        self.name = name
        # Short names: a 400-file list must fit the list's 4096 bytes.
        self.new = {"d%03d" % i: ("new %d %s\n" % (i, name)) * 50 for i in range(count)}
        self.old = {n: "old %s\n" % n for n in sorted(self.new)[:count - 2]}
        folder = os.path.join(root, "quellmoor", "update", name)
        os.makedirs(folder)
        for local, text in self.new.items():
            write(os.path.join(folder, local[1:]), text)
        write(os.path.join(folder, "files.txt"), "".join("%s\t%s\n" % (n[1:], n) for n in sorted(self.new)))
        key = os.path.join(root, "test-only.key")
        write(key, TEST_ONLY_SEED + "\n")
        subprocess.run([relsign, "sign", key, folder], check=True, capture_output=True)

    def state(self, folder):
        """"old", "new" or a description of the mix the folder holds."""
        docs = {n: read(os.path.join(folder, n)).decode() for n in os.listdir(folder) if n in self.new}
        if docs == self.old:
            return "old"
        if docs == self.new:
            return "new"
        new = sum(1 for n, t in docs.items() if self.new.get(n) == t)
        return "mixed (%d new of %d)" % (new, len(docs))


def game_folder(game_dir, release):
    """A copy of the game folder (the real game and its packs) with the tests' `update` and the old
    documents."""
    folder = copy_game_folder(game_dir, tempfile.mkdtemp(prefix="qm_interrupted_") + "/game")
    shutil.copy2(os.path.join(os.path.dirname(game_dir), "tests", "testkey", "update"), folder)
    for name, text in release.old.items():
        write(os.path.join(folder, name), text)
    return folder


def run_update(folder, port, extra=None, release=RELEASE, timeout=300):
    env = dict(os.environ, QM_UPDATE_SERVER="127.0.0.1:%d" % port)
    env.update(extra or {})
    p = subprocess.run([os.path.join(folder, "update"), release], cwd=folder, env=env, capture_output=True,
                       timeout=timeout)
    return p.returncode, p.stdout.decode("utf-8", errors="replace")


def killed_at(c, folder, port, renames):
    code, out = run_update(folder, port, {"QM_TEST_INSTALL_STOP_AFTER": str(renames)})
    c.check(code == -signal.SIGKILL, "update is killed after %d renames (exit %s: %r)" % (renames, code, out[-200:]))
    c.check(os.path.exists(os.path.join(folder, RECORD)), "after %d renames the install record is there" % renames)


def start_game(c, display, folder, what):
    """Starts the game from the folder, waits for its window, closes it; the game's output."""
    game = Game(folder, display)
    game.start()
    try:
        wid = game.wait_for_window(TITLE, 90)
        c.check(wid is not None, "[%s] the game's window opens" % what)
        if wid is not None:
            send_close_request(display.name, wid)
        code = game.wait(60)
        check_clean_end(c, game, code, what)
        return game.stdout.decode("utf-8", errors="replace")
    finally:
        game.cleanup()


def hidden(folder):
    return sorted(n for n in os.listdir(folder) if n.startswith("."))


def each_rename_then_the_game(c, display, game_dir, release, port):
    for renames in range(len(release.new) + 1):
        what = "killed after %d renames" % renames
        folder = game_folder(game_dir, release)
        try:
            killed_at(c, folder, port, renames)
            out = start_game(c, display, folder, what)
            c.check(release.state(folder) == "new", "[%s] the game started on the whole new release (%s)" %
                    (what, release.state(folder)))
            c.check(FINISHED in out, "[%s] the start says the install was finished: %r" % (what, out[-300:]))
            c.check(not hidden(folder), "[%s] no record or kept file is left: %r" % (what, hidden(folder)))
        finally:
            shutil.rmtree(os.path.dirname(folder), ignore_errors=True)


def undone_by_the_game(c, display, game_dir, release, port):
    """A file the install still needed has gone: the start puts the old release back wholly."""
    folder = game_folder(game_dir, release)
    try:
        killed_at(c, folder, port, 2)
        waiting = [n for n in hidden(folder) if n.startswith(".qmupdate.")]
        os.remove(os.path.join(folder, waiting[-1]))
        out = start_game(c, display, folder, "a waiting file gone")
        c.check(release.state(folder) == "old", "the game started on the whole old release (%s)" %
                release.state(folder))
        c.check(UNDONE in out, "the start says the install was undone: %r" % out[-300:])
    finally:
        shutil.rmtree(os.path.dirname(folder), ignore_errors=True)


def large_release(c, display, game_dir, root, relsign, port):
    release = Release(root, relsign, "1.1.0.4", 400)
    folder = game_folder(game_dir, release)
    try:
        code, out = run_update(folder, port, {"QM_TEST_INSTALL_STOP_AFTER": "98"}, release="1.1.0.4")
        c.check(code == -signal.SIGKILL, "the 400-file install is killed after 98 renames (%s)" % code)
        out = start_game(c, display, folder, "400 files, killed after 98")
        c.check(release.state(folder) == "new", "the game started on all 400 new files (%s)" % release.state(folder))
        c.check("release 1.1.0.4 was finished" in out, "and says so: %r" % out[-300:])
    finally:
        shutil.rmtree(os.path.dirname(folder), ignore_errors=True)


def next_update_settles_it(c, game_dir, release, port):
    """The next `update` run, before it asks the server anything, finishes the install too."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        closed = s.getsockname()[1]
    for renames in (1, len(release.new) - 1):
        folder = game_folder(game_dir, release)
        try:
            killed_at(c, folder, port, renames)
            code, out = run_update(folder, closed)
            c.check(code == 1 and FINISHED in out and "Cannot connect" in out,
                    "[update after %d renames] finishes the install, then fails to connect (%s, %r)" %
                    (renames, code, out))
            c.check(release.state(folder) == "new" and not hidden(folder),
                    "[update after %d renames] the folder holds the new release wholly (%s)" %
                    (renames, release.state(folder)))
        finally:
            shutil.rmtree(os.path.dirname(folder), ignore_errors=True)


def silent(handler):
    time.sleep(20)


def stalled_server(c, game_dir, release, server):
    """Two seconds of silence (the test copy's QM_TEST_STALL_SECONDS) end the run with a text
    that says the server stopped sending."""
    base = "/quellmoor/update/%s/" % RELEASE
    first = sorted(release.new)[0]
    body = release.new[first].encode()

    def stops(handler):
        handler.send_response(200)
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body[:10])
        handler.wfile.flush()
        time.sleep(20)

    for path, answer, what in ((base + "files.txt", silent, "the list is never answered"),
                               (base + first[1:], stops, "a body stops")):
        server.special[path] = answer
        folder = game_folder(game_dir, release)
        try:
            started = time.time()
            code, out = run_update(folder, server.port, {"QM_TEST_STALL_SECONDS": "2"})
            took = time.time() - started
            c.check(code == 1 and "The update server stopped sending" in out,
                    "[%s] exit 1 with the stop named (%s, %r)" % (what, code, out.strip().split("\n")[-1:]))
            c.check("Cannot connect" not in out and "HTTP 200" not in out, "[%s] and nothing else: %r" % (what, out))
            c.check(took < 15, "[%s] given up after the stall time (%.1f s)" % (what, took))
            c.check(release.state(folder) == "old" and not hidden(folder), "[%s] nothing installed or left" % what)
        finally:
            del server.special[path]
            shutil.rmtree(os.path.dirname(folder), ignore_errors=True)


def main():
    args = parse_args()
    game_dir = os.path.abspath(args.game_dir)
    relsign = os.path.join(os.path.dirname(game_dir), "tools", "relsign", "relsign")
    c = Checker()
    root = tempfile.mkdtemp(prefix="qm_interrupted_server_")
    server = Server(root)
    display = Display()
    try:
        release = Release(root, relsign, RELEASE, 4)
        each_rename_then_the_game(c, display, game_dir, release, server.port)
        undone_by_the_game(c, display, game_dir, release, server.port)
        next_update_settles_it(c, game_dir, release, server.port)
        stalled_server(c, game_dir, release, server)
        large_release(c, display, game_dir, root, relsign, server.port)
    finally:
        server.close()
        display.close()
        shutil.rmtree(root, ignore_errors=True)
    c.finish()


main()
