"""The update chain with the real programs: `QM` finds a newer version and starts `update`, which
installs a signed release and starts the new `QM`; that one hands "update.ex_" to `modify`, which
moves it into place and starts `QM` once more. And the restart loop: a pending file that `modify`
cannot move is handed over once; the game started after the failure opens its window, and so does
the next start, without a second hand-over."""

import http.server
import os
import shutil
import subprocess
import tempfile
import threading
import time

from qmtest import TITLE, Checker, Display, parse_args, send_close_request

# TEST-ONLY signing key; only the tests' copy of `update` trusts it.
TEST_ONLY_SEED = "30167c26b491bdaf611348bbf5b73420cde832ec524fe59874e3c7e3bef539f8"
RELEASE = "1.1.0.3"


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Server:
    """A loopback server over a folder whose version file names RELEASE until the release's file
    list has been fetched, and the installed version after that (as a new QM would report it)."""

    def __init__(self, root):
        self.requests = []
        server = self
        self.list_fetched = False

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *a, **k):
                super().__init__(*a, directory=root, **k)

            def do_GET(self):
                server.requests.append(self.path)
                if self.path == "/quellmoor/update/version.txt":
                    body = ("version:%s" % ("1.1.0.0" if server.list_fetched else RELEASE)).encode()
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                if self.path.endswith("/files.sig"):
                    server.list_fetched = True
                super().do_GET()

            def log_message(self, *a):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.address = "127.0.0.1:%d" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Folder:
    """A game folder with the real programs (the tests' `update`), its own user data and an output
    file that every program started from it inherits."""

    def __init__(self, game_dir, display, server=None):
        self.path = tempfile.mkdtemp(prefix="qm_chain_")
        self.data = tempfile.mkdtemp(prefix="qm_chain_data_")
        for name in ("QM", "QM_Pack.dat", "QM_Pack2.dat", "modify"):
            shutil.copy2(os.path.join(game_dir, name), self.path)
        self.testkey_update = os.path.join(os.path.dirname(game_dir), "tests", "testkey", "update")
        shutil.copy2(self.testkey_update, self.path)
        self.out = os.path.join(self.data, "out.txt")
        self.env = dict(os.environ, DISPLAY=display.name, XDG_DATA_HOME=self.data, QM_NO_MESSAGEBOX="1",
                        QM_MESSAGEBOX_ANSWER="yes", ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy",
                        QM_UPDATE_SERVER=server.address if server else "127.0.0.1:9",
                        no_proxy="127.0.0.1", NO_PROXY="127.0.0.1")
        self.pids = []

    def file(self, name):
        return os.path.join(self.path, name)

    def start(self):
        with open(self.out, "ab") as out:
            p = subprocess.Popen([self.file("QM")], cwd=self.path, env=self.env, stdout=out, stderr=out)
        self.pids.append(p.pid)
        return p

    def output(self):
        return read(self.out).decode("utf-8", errors="replace")

    def log(self):
        try:
            return read(os.path.join(self.data, "Tessivar", "Quellmoor", "log.txt")).decode("cp932", "replace")
        except FileNotFoundError:
            return ""

    def window(self, timeout):
        """The game window's id and pid, once it is open."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            r = subprocess.run(["xdotool", "search", "--name", TITLE], env=self.env, capture_output=True, text=True)
            ids = r.stdout.split()
            if ids:
                pid = subprocess.run(["xdotool", "getwindowpid", ids[0]], env=self.env, capture_output=True,
                                     text=True).stdout.strip()
                if pid.isdigit():
                    self.pids.append(int(pid))
                return int(ids[0]), int(pid) if pid.isdigit() else None
            time.sleep(0.1)
        return None, None

    def close_window(self, display, wid, pid, proc=None):
        send_close_request(display.name, wid)
        if proc:  # a child of the test stays in /proc until it is waited for
            try:
                return proc.wait(30) is not None
            except subprocess.TimeoutExpired:
                return False
        deadline = time.time() + 30
        while pid and time.time() < deadline and os.path.exists("/proc/%d" % pid):
            time.sleep(0.1)
        return not pid or not os.path.exists("/proc/%d" % pid)

    def cleanup(self):
        for pid in self.pids:
            try:
                os.kill(pid, 9)
            except (ProcessLookupError, PermissionError):
                pass
        shutil.rmtree(self.path, ignore_errors=True)
        shutil.rmtree(self.data, ignore_errors=True)


def make_release(root, relsign, files, listing):
    folder = os.path.join(root, "quellmoor", "update", RELEASE)
    os.makedirs(folder)
    for remote, source in files.items():
        shutil.copy2(source, os.path.join(folder, remote))
    with open(os.path.join(folder, "files.txt"), "w") as f:
        f.write(listing)
    key = os.path.join(root, "test-only.key")
    with open(key, "w") as f:
        f.write(TEST_ONLY_SEED + "\n")
    subprocess.run([relsign, "sign", key, folder], check=True)


def whole_chain(c, display, game_dir, relsign):
    root = tempfile.mkdtemp(prefix="qm_chain_server_")
    server = Server(root)
    folder = Folder(game_dir, display, server)
    try:
        make_release(root, relsign, {"QM.bin": os.path.join(game_dir, "QM"), "update.bin": folder.testkey_update},
                     "QM.bin\tQM\nupdate.bin\tupdate.ex_\n")
        with open(folder.file("update"), "ab") as f:
            f.write(b"an older update")  # told apart from the released one
        folder.start()
        wid, pid = folder.window(90)
        c.check(wid is not None, "the chain ends in an open game window")
        out = folder.output()
        c.check("更新ファイル数 : 2" in out and out.count("   Done!") == 2, "update installed the release: %r" % out)
        c.check("Rename : update.ex_ -> update" in out, "the new QM handed update.ex_ to modify")
        c.check(read(folder.file("update")) == read(folder.testkey_update) and not os.path.exists(
            folder.file("update.ex_")), "the released update is in place and nothing is pending")
        c.check(server.requests.count("/quellmoor/update/version.txt") == 3,
                "each of the three starts asked for the version: %r" % server.requests)
        if wid:
            c.check(folder.close_window(display, wid, pid), "the last game ends when its window closes")
    finally:
        folder.cleanup()
        server.close()
        shutil.rmtree(root, ignore_errors=True)


def restart_loop(c, display, game_dir):
    folder = Folder(game_dir, display)
    try:
        os.remove(folder.file("update"))
        os.mkdir(folder.file("update"))  # a folder where the pending program goes: modify cannot move it
        with open(folder.file("update.ex_"), "wb") as f:
            f.write(b"pending update")
        folder.start()
        wid, pid = folder.window(60)
        c.check(wid is not None, "after modify failed, the game it started opens its window")
        out = folder.output()
        c.check(out.count("Rename : update.ex_ -> update") == 1, "the file was handed over once: %r" % out)
        c.check("Could not install update.ex_" in folder.log(), "the game logs the file it could not install")
        if wid:
            folder.close_window(display, wid, pid)
        p = folder.start()
        wid, pid = folder.window(60)
        c.check(wid is not None and p.poll() is None, "the next start opens its window itself")
        c.check(folder.output().count("Rename :") == 1, "without handing the file over again")
        if wid:
            c.check(folder.close_window(display, wid, pid, p), "and ends when its window closes")
        with open(folder.file("update.ex_"), "ab") as f:
            f.write(b" changed")
        p = folder.start()
        p.wait(30)
        time.sleep(2)
        c.check(folder.output().count("Rename :") == 2, "a changed pending file is handed over again")
        wid, pid = folder.window(60)
        if wid:
            folder.close_window(display, wid, pid)
    finally:
        folder.cleanup()


def main():
    args = parse_args()
    game_dir = os.path.abspath(args.game_dir)
    relsign = os.path.join(os.path.dirname(game_dir), "tools", "relsign", "relsign")
    c = Checker()
    display = Display()
    try:
        whole_chain(c, display, game_dir, relsign)
        restart_loop(c, display, game_dir)
    finally:
        display.close()
    c.finish()


if __name__ == "__main__":
    main()
