"""`update` and `modify` as the game starts them, in a temporary game folder with a stub game:
a signed release from a loopback server is installed and the game started; a tampered, foreign or
unreachable release is refused with exit code 1 and nothing installed; an install that fails half-way
puts every file back; `modify` moves pending files over their targets and, for the settings program,
asks its window to close first. The `update` under test is the tests' own copy built with the
TEST-ONLY key; the game folder's `update` has no key and refuses every release."""

import ctypes
import ctypes.util
import hashlib
import os
import shutil
import socket
import stat
import subprocess
import tempfile
import time

from qmserver import Server
from qmtest import Checker, Display, parse_args

# TEST-ONLY signing key of the test release server; only the tests' copy of `update` trusts its public
# key. Never a real release key.
TEST_ONLY_SEED = "30167c26b491bdaf611348bbf5b73420cde832ec524fe59874e3c7e3bef539f8"
TEST_ONLY_PUBLIC_KEY = "269b0358fdcb5e46efd10e00f566c6d2c183a0f5da4b2f7c1dd4d5f7b53bfde1"
RELEASE = "1.1.0.3"
SETTINGS_TITLE = "QUELLMOOR 環境設定"

STUB = """#!/bin/sh
echo "%s $(pwd)" >> "$(dirname "$0")/started.txt"
"""


def write(path, data, mode=0o644):
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    os.chmod(path, mode)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def snapshot(folder):
    return {name: read(os.path.join(folder, name)) for name in sorted(os.listdir(folder))
            if os.path.isfile(os.path.join(folder, name))}


def testkey_update(game_dir):
    return os.path.join(os.path.dirname(game_dir), "tests", "testkey", "update")


def make_game_folder(game_dir, parent=None):
    folder = tempfile.mkdtemp(prefix="qm_update_game_", dir=parent)
    shutil.copy2(testkey_update(game_dir), folder)
    shutil.copy2(os.path.join(game_dir, "modify"), folder)
    write(os.path.join(folder, "QM"), STUB % "old-QM", 0o755)
    write(os.path.join(folder, "QM_Pack2.dat"), b"old pack")
    write(os.path.join(folder, "readme.txt"), b"old readme")
    return folder


def hidden(folder):
    return [n for n in os.listdir(folder) if n.startswith(".")]


def started(folder):
    try:
        return read(os.path.join(folder, "started.txt")).decode().splitlines()
    except FileNotFoundError:
        return []


def wait_started(folder, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline and not started(folder):
        time.sleep(0.05)
    return started(folder)


# The loopback server is asked directly, whatever proxy the machine uses.
os.environ["no_proxy"] = os.environ["NO_PROXY"] = "127.0.0.1"


def run(folder, program, args, env_extra=None, timeout=60, cwd=None):
    env = dict(os.environ)
    env.update(env_extra or {})
    p = subprocess.run([os.path.join(folder, program)] + args, cwd=cwd or folder, env=env,
                       capture_output=True, timeout=timeout)
    return p.returncode, p.stdout.decode("utf-8", errors="replace")


class Releases:
    """Release folders on the server, signed with the TEST-ONLY key by the signing tool."""

    def __init__(self, relsign):
        self.root = tempfile.mkdtemp(prefix="qm_update_server_")
        self.relsign = relsign
        self.key = os.path.join(self.root, "test-only.key")
        write(self.key, TEST_ONLY_SEED + "\n", 0o600)
        self.files = {
            "QM.bin": STUB % "new-QM",
            "QM_Pack2.dat": os.urandom(300000),
            "readme.txt": "new readme\r\n",
            "update.bin": b"\x7fELF new update program",
        }
        self.list = "QM.bin\tQM\r\nQM_Pack2.dat\tQM_Pack2.dat\r\nreadme.txt\treadme.tx_\nupdate.bin\tupdate.ex_\n"

    def folder(self, name):
        return os.path.join(self.root, "quellmoor", "update", name)

    def make(self, name, files=None, listing=None, key=None, sign_as=None):
        folder = self.folder(sign_as or name)
        os.makedirs(folder, exist_ok=True)
        for remote, data in (files or self.files).items():
            write(os.path.join(folder, remote), data)
        write(os.path.join(folder, "files.txt"), listing or self.list)
        subprocess.run([self.relsign, "sign", key or self.key, folder], check=True)
        if sign_as:
            shutil.move(folder, self.folder(name))
        return self.folder(name)


def command_lines(c, folder, server):
    for program in ("update", "modify"):
        for args in ([], [RELEASE, "extra"]):
            before = len(server.requests)
            code, out = run(folder, program, args, {"QM_UPDATE_SERVER": "127.0.0.1:%d" % server.port})
            c.check(code == 0 and out == "" and len(server.requests) == before,
                    "%s %r: exit 0, no output, nothing asked (%s, %r)" % (program, args, code, out))
    for switch in ("/u", "/X", "U", ""):
        code, out = run(folder, "modify", [switch])
        c.check(code == 0 and out == "", "modify %r: exit 0 and no output" % switch)
    code, out = run(folder, "update", ["1.1.0.3/../../x"], {"QM_UPDATE_SERVER": "127.0.0.1:%d" % server.port})
    c.check(code == 1 and "Error" in out, "update refuses a release name that is not four numbers")
    c.check(not started(folder), "no command line above started the game")
    for program, name in (("update", "QUELLMOOR アップデートプログラム"), ("modify", "QUELLMOOR ファイル修正プログラム")):
        data = read(os.path.join(folder, program))
        c.check(("ProductName=" + name).encode() in data and b"ProductVersion=1.0.0.2" in data,
                "%s carries its version resource" % program)


def good_release(c, game_dir, releases, server):
    releases.make(RELEASE)
    folder = make_game_folder(game_dir)
    try:
        elsewhere = tempfile.mkdtemp(prefix="qm_update_cwd_")
        code, out = run(folder, "update", [RELEASE], {"QM_UPDATE_SERVER": "127.0.0.1:%d" % server.port},
                        cwd=elsewhere)
        shutil.rmtree(elsewhere, ignore_errors=True)
        c.check(code == 0, "a good release: exit 0 (got %s: %s)" % (code, out))
        lines = out.split("\n")
        c.check(lines[:2] == ["更新ファイル数 : 4", "ダウンロード中..."],
                "the count and download lines, in UTF-8: %r" % lines[:2])
        c.check(out.count("   Done!\n") == 4, "every file ends with Done!")
        c.check("QM_Pack2.dat : 292 KB :   0%" in out and "\b\b\b\b100%" in out,
                "a file line shows its KiB and the percentage up to 100")
        for remote, local in (("QM.bin", "QM"), ("QM_Pack2.dat", "QM_Pack2.dat"), ("readme.txt", "readme.tx_"),
                              ("update.bin", "update.ex_")):
            data = releases.files[remote]
            data = data if isinstance(data, bytes) else data.encode()
            c.check(read(os.path.join(folder, local)) == data, "%s is installed byte for byte" % local)
        for program in ("QM", "update.ex_"):
            c.check(os.stat(os.path.join(folder, program)).st_mode & stat.S_IXUSR, "%s is executable" % program)
        c.check(read(os.path.join(folder, "readme.txt")) == b"old readme", "the readme waits under its pending name")
        c.check(not hidden(folder), "no temporary or kept-aside file is left")
        runs = wait_started(folder)
        c.check(runs == ["new-QM " + folder], "the new game is started from the game folder: %r" % runs)
        agents = {agent for path, agent in server.requests if RELEASE in path}
        c.check(agents == {"Quellmoor Update"}, "the user agent is Quellmoor Update: %r" % agents)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def refused(c, game_dir, server, name, env=None, prepare=None):
    folder = make_game_folder(game_dir)
    try:
        if prepare:
            prepare(folder)
        before = snapshot(folder)
        env = env or {"QM_UPDATE_SERVER": "127.0.0.1:%d" % server.port}
        start = time.time()
        code, out = run(folder, "update", [name], env)
        c.check(code == 1, "%s: exit 1 (got %s)" % (name, code))
        c.check("Error" in out, "%s: the reason is printed: %r" % (name, out.strip().split("\n")[-1:]))
        c.check(snapshot(folder) == before, "%s: the installed files are untouched, no file left over" % name)
        time.sleep(0.5)
        c.check(not started(folder), "%s: the game is not started" % name)
        return time.time() - start
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def refused_releases(c, game_dir, releases, server, relsign):
    tampered = releases.make("1.1.0.4")
    write(os.path.join(tampered, "QM_Pack2.dat"), b"tampered pack")
    refused(c, game_dir, server, "1.1.0.4")

    releases.make("1.1.0.5", sign_as="1.1.0.1")
    refused(c, game_dir, server, "1.1.0.5")  # an older signed release served as a newer one

    other_key = os.path.join(releases.root, "other.key")
    subprocess.run([relsign, "keygen", other_key], check=True, capture_output=True)
    releases.make("1.1.0.6", key=other_key)
    refused(c, game_dir, server, "1.1.0.6")

    missing = releases.make("1.1.0.8")
    os.remove(os.path.join(missing, "readme.txt"))
    refused(c, game_dir, server, "1.1.0.8")

    unsigned = releases.make("1.1.0.9")
    os.remove(os.path.join(unsigned, "files.sig"))
    refused(c, game_dir, server, "1.1.0.9")

    refused(c, game_dir, server, "9.9.9.9")  # no such release: files.txt is a 404

    # A folder where a listed file goes: found before anything is replaced.
    refused(c, game_dir, server, RELEASE, prepare=lambda folder: os.mkdir(os.path.join(folder, "readme.tx_")))

    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        closed = s.getsockname()[1]
    took = refused(c, game_dir, server, RELEASE, {"QM_UPDATE_SERVER": "127.0.0.1:%d" % closed})
    c.check(took < 30, "a closed port fails at once (%.1f s)" % took)


def default_build_has_no_key(c, game_dir, releases, server):
    """The game folder's own `update` trusts no key: even a well-signed release is refused."""
    releases.make(RELEASE)
    folder = make_game_folder(game_dir)
    try:
        shutil.copy2(os.path.join(game_dir, "update"), os.path.join(folder, "update"))
        before = snapshot(folder)
        asked = len(server.requests)
        code, out = run(folder, "update", [RELEASE], {"QM_UPDATE_SERVER": "127.0.0.1:%d" % server.port})
        c.check(code == 1 and out.count("\n") == 1 and "no release key" in out,
                "the default build refuses with one line on its missing key (%s, %r)" % (code, out))
        c.check(len(server.requests) == asked, "and asks the server nothing")
        time.sleep(0.5)
        c.check(snapshot(folder) == before and not started(folder), "nothing is touched or started")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    keys = (TEST_ONLY_PUBLIC_KEY.encode(), bytes.fromhex(TEST_ONLY_PUBLIC_KEY))
    carriers = [name for name in sorted(os.listdir(game_dir))
                if os.path.isfile(os.path.join(game_dir, name)) and
                any(key in read(os.path.join(game_dir, name)) for key in keys)]
    c.check(not carriers, "no file of the game folder carries the test key: %r" % carriers)


def immutable(path, on):
    return subprocess.run(["chattr", "+i" if on else "-i", path], capture_output=True).returncode == 0


def failed_rename_puts_back(c, game_dir, releases, server):
    """The second file cannot be replaced: the first, already replaced, is put back."""
    releases.make(RELEASE)
    folder = make_game_folder(game_dir)
    pack = os.path.join(folder, "QM_Pack2.dat")
    try:
        if not immutable(pack, True):
            print("note: chattr +i is not available here; the rename failure case is skipped")
            return
        before = snapshot(folder)
        code, out = run(folder, "update", [RELEASE], {"QM_UPDATE_SERVER": "127.0.0.1:%d" % server.port})
        c.check(code == 1 and "put back" in out, "a failed rename fails the install (%s, %r)" %
                (code, out.strip().split("\n")[-1:]))
        c.check(snapshot(folder) == before, "every installed file is byte-identical to before")
        c.check(not hidden(folder), "no temporary or kept-aside file is left: %r" % hidden(folder))
        time.sleep(0.5)
        c.check(not started(folder), "the game is not started")
    finally:
        immutable(pack, False)
        shutil.rmtree(folder, ignore_errors=True)


def watch_temps(folder, proc):
    """Polls the temporary files while proc runs; returns the largest size seen."""
    largest = 0
    while proc.poll() is None:
        for name in hidden(folder):
            try:
                largest = max(largest, os.stat(os.path.join(folder, name)).st_size)
            except FileNotFoundError:
                pass
        time.sleep(0.005)
    return largest


def serve_body(body, length=None, pause_after=None):
    """A handler answering 200 with body; Content-Length only when length is given; a pause after
    pause_after bytes keeps the transfer open."""
    def answer(handler):
        handler.send_response(200)
        if length is not None:
            handler.send_header("Content-Length", str(length))
        handler.end_headers()
        try:
            if pause_after is None:
                handler.wfile.write(body)
            else:
                handler.wfile.write(body[:pause_after])
                handler.wfile.flush()
                time.sleep(20)
        except (BrokenPipeError, ConnectionResetError):
            pass
        handler.close_connection = True
    return answer


def sizes_bound_downloads(c, game_dir, releases, server):
    """A file served longer than its signed size is refused, and no more than that size is written."""
    name = "1.1.0.11"
    signed = b"x" * 4000
    releases.make(name, files={"big.bin": signed}, listing="big.bin\tbig.dat\n")
    path = "/quellmoor/update/%s/big.bin" % name
    for label, length in (("announced", 50 * 1024 * 1024), ("unannounced", None)):
        server.special[path] = serve_body(os.urandom(8 * 1024 * 1024), length)
        folder = make_game_folder(game_dir)
        try:
            before = snapshot(folder)
            env = dict(os.environ, QM_UPDATE_SERVER="127.0.0.1:%d" % server.port)
            p = subprocess.Popen([os.path.join(folder, "update"), name], cwd=folder, env=env,
                                 stdout=subprocess.PIPE)
            largest = watch_temps(folder, p)
            out = p.communicate(timeout=60)[0].decode("utf-8", errors="replace")
            c.check(p.returncode == 1 and "not the size it was signed with" in out,
                    "a body %s longer than signed is refused (%s, %r)" % (label, p.returncode, out))
            c.check(largest <= len(signed), "no more than the signed size was written (%d)" % largest)
            c.check(snapshot(folder) == before and not hidden(folder), "nothing installed, nothing left")
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    del server.special[path]


def killed_run_leaves_nothing_for_ever(c, game_dir, releases, server):
    releases.make(RELEASE)
    pack = releases.files["QM_Pack2.dat"]
    path = "/quellmoor/update/%s/QM_Pack2.dat" % RELEASE
    server.special[path] = serve_body(pack, len(pack), pause_after=100000)
    folder = make_game_folder(game_dir)
    try:
        env = dict(os.environ, QM_UPDATE_SERVER="127.0.0.1:%d" % server.port)
        p = subprocess.Popen([os.path.join(folder, "update"), RELEASE], cwd=folder, env=env,
                             stdout=subprocess.DEVNULL)
        deadline = time.time() + 30
        partial = []
        while time.time() < deadline and not partial:
            partial = [n for n in hidden(folder) if os.path.getsize(os.path.join(folder, n)) >= 100000]
            time.sleep(0.02)
        p.kill()
        p.wait()
        left = hidden(folder)
        c.check(partial and left, "a run killed during a download leaves its temporary files: %r" % left)
        del server.special[path]
        code, out = run(folder, "update", [RELEASE], env)
        c.check(code == 0, "the next run installs the release (%s)" % code)
        c.check(not hidden(folder), "and removes what the killed run left: %r" % hidden(folder))
        c.check(read(os.path.join(folder, "QM_Pack2.dat")) == pack, "the pack is the new one")
    finally:
        server.special.pop(path, None)
        shutil.rmtree(folder, ignore_errors=True)


def empty_file_installs(c, game_dir, releases, server):
    name = "1.1.0.12"
    releases.make(name, files={"empty.bin": b"", "QM.bin": STUB % "new-QM"},
                  listing="empty.bin\tempty.dat\nQM.bin\tQM\n")
    folder = make_game_folder(game_dir)
    try:
        write(os.path.join(folder, "empty.dat"), b"old contents")
        code, out = run(folder, "update", [name], {"QM_UPDATE_SERVER": "127.0.0.1:%d" % server.port})
        c.check(code == 0 and out.count("   Done!\n") == 2, "a release with an empty file installs (%s, %r)" %
                (code, out))
        c.check(read(os.path.join(folder, "empty.dat")) == b"", "the empty file replaces the old one")
        c.check(wait_started(folder) == ["new-QM " + folder], "and the new game is started")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def full_disk_is_a_write_error(c, game_dir, releases, server):
    mount = tempfile.mkdtemp(prefix="qm_update_tmpfs_")
    size = os.path.getsize(testkey_update(game_dir)) + os.path.getsize(os.path.join(game_dir, "modify"))
    size += 2 * 1024 * 1024
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs", mount],
                      capture_output=True).returncode != 0:
        print("note: no tmpfs can be mounted here; the full disk case is skipped")
        os.rmdir(mount)
        return
    try:
        folder = make_game_folder(game_dir, parent=mount)
        free = os.statvfs(folder).f_bavail * os.statvfs(folder).f_frsize
        name = "1.1.0.13"
        releases.make(name, files={"huge.bin": os.urandom(free + 1024 * 1024)}, listing="huge.bin\thuge.dat\n")
        before = snapshot(folder)
        code, out = run(folder, "update", [name], {"QM_UPDATE_SERVER": "127.0.0.1:%d" % server.port})
        c.check(code == 1 and "File cannot write (No space left on device)" in out and "HTTP" not in out,
                "a full disk is reported as a write error (%s, %r)" % (code, out.strip().split("\n")[-1:]))
        c.check(snapshot(folder) == before and not hidden(folder), "nothing installed, nothing left")
    finally:
        subprocess.run(["umount", mount], capture_output=True)
        os.rmdir(mount)


class TestWindow:
    """A top-level X window with a title, answering the window manager's close request."""

    def __init__(self, display_name, title):
        x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        self.x = x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XCreateSimpleWindow.restype = ctypes.c_ulong
        x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
            [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                      ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
        x.XSetWMProtocols.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = x.XOpenDisplay(display_name.encode())
        self.delete = x.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        self.win = x.XCreateSimpleWindow(self.dpy, x.XDefaultRootWindow(self.dpy), 0, 0, 200, 100, 0, 0, 0)
        name = title.encode()
        x.XChangeProperty(self.dpy, self.win, x.XInternAtom(self.dpy, b"_NET_WM_NAME", 0),
                          x.XInternAtom(self.dpy, b"UTF8_STRING", 0), 8, 0, name, len(name))
        protocols = (ctypes.c_ulong * 1)(self.delete)
        x.XSetWMProtocols(self.dpy, self.win, protocols, 1)
        x.XMapWindow(self.dpy, self.win)
        x.XSync(self.dpy, 0)
        self.closed = False

    def poll(self):
        """Reads pending events; on a close request the window goes, as the settings program's does."""
        event = (ctypes.c_long * 24)()
        while not self.closed and self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, event)
            if event[0] & 0xffffffff == 33 and event[7] == self.delete:  # ClientMessage, data.l[0]
                self.x.XDestroyWindow(self.dpy, self.win)
                self.x.XSync(self.dpy, 0)
                self.closed = True

    def close(self):
        if not self.closed:
            self.x.XDestroyWindow(self.dpy, self.win)
        self.x.XCloseDisplay(self.dpy)


def unwritable_folder(c, game_dir, server):
    """A game folder the user cannot write: both programs say so; nothing is asked or changed."""
    folder = make_game_folder(game_dir)
    write(os.path.join(folder, "update.ex_"), b"pending update")
    try:
        before = snapshot(folder)
        os.chmod(folder, 0o555)
        as_user = []
        if os.geteuid() == 0:  # root writes anywhere: run as an ordinary user
            as_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        env = dict(os.environ, QM_UPDATE_SERVER="127.0.0.1:%d" % server.port)
        asked = len(server.requests)
        for program, args in (("update", [RELEASE]), ("modify", ["/U"])):
            p = subprocess.run(as_user + [os.path.join(folder, program)] + args, cwd="/", env=env,
                               capture_output=True, timeout=60)
            out = p.stdout.decode("utf-8", errors="replace")
            c.check("cannot be written" in out, "%s reports a game folder it cannot write: %r" % (program, out))
            c.check(p.returncode == (1 if program == "update" else 0), "%s exit code %d" % (program, p.returncode))
        c.check(len(server.requests) == asked, "update asked the server nothing")
        c.check(snapshot(folder) == before and not started(folder), "nothing changed and nothing started")
    finally:
        os.chmod(folder, 0o755)
        shutil.rmtree(folder, ignore_errors=True)


def modify_switches(c, game_dir):
    cases = (("/U", "update.ex_", "update", "old-QM", True),
             ("/R", "readme.tx_", "readme.txt", "old-QM", False),
             ("/P", "playguide.pd_", "playguide.pdf", "old-QM", False))
    for switch, pending, target, program, executable in cases:
        folder = make_game_folder(game_dir)
        try:
            if switch == "/R":
                os.remove(os.path.join(folder, "readme.txt"))  # an absent target is no obstacle
            write(os.path.join(folder, pending), b"pending " + pending.encode())
            code, out = run(folder, "modify", [switch])
            c.check(code == 0 and out == "Rename : %s -> %s\n" % (pending, target),
                    "modify %s: exit 0 and the rename line (%r)" % (switch, out))
            c.check(read(os.path.join(folder, target)) == b"pending " + pending.encode() and
                    not os.path.exists(os.path.join(folder, pending)), "modify %s: %s now holds the new file" %
                    (switch, target))
            if executable:
                c.check(os.stat(os.path.join(folder, target)).st_mode & stat.S_IXUSR, "%s is executable" % target)
            c.check(wait_started(folder) == [program + " " + folder], "modify %s starts the game" % switch)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    folder = make_game_folder(game_dir)
    try:
        before = snapshot(folder)
        code, out = run(folder, "modify", ["/U"])
        c.check(code == 0 and "Error" in out, "a missing pending file is reported (%r)" % out)
        c.check(wait_started(folder) == ["old-QM " + folder], "and the game is started all the same")
        del_started = snapshot(folder)
        del_started.pop("started.txt", None)
        c.check(del_started == before, "and the target stays as it was")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def modify_settings(c, game_dir, display):
    folder = make_game_folder(game_dir)
    bin_dir = tempfile.mkdtemp(prefix="qm_update_bin_")
    window = TestWindow(display.name, SETTINGS_TITLE)
    try:
        write(os.path.join(folder, "Startup"), STUB % "old-Startup", 0o755)
        write(os.path.join(folder, "Startup.ex_"), STUB % "new-Startup", 0o644)
        write(os.path.join(bin_dir, "xdg-open"), '#!/bin/sh\necho "open $1" >> "%s/started.txt"\n' % folder, 0o755)
        env = dict(os.environ, DISPLAY=display.name, PATH=bin_dir + ":" + os.environ.get("PATH", ""))
        p = subprocess.Popen([os.path.join(folder, "modify"), "/S"], cwd=folder, env=env, stdout=subprocess.PIPE)
        deadline = time.time() + 30
        while p.poll() is None and time.time() < deadline:
            window.poll()
            time.sleep(0.02)
        out = p.communicate(timeout=30)[0].decode("utf-8")
        c.check(out == "Rename : Startup.ex_ -> Startup\n", "modify /S prints its rename line (%r)" % out)
        c.check(window.closed, "the window titled %s was asked to close" % SETTINGS_TITLE)
        runs = wait_started(folder)
        deadline = time.time() + 10
        while len(runs) < 2 and time.time() < deadline:
            time.sleep(0.05)
            runs = started(folder)
        c.check(sorted(runs) == sorted(["new-Startup " + folder, "open " + folder + "/readme.txt"]),
                "the new settings program is started and readme.txt opened: %r" % runs)
    finally:
        window.close()
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(bin_dir, ignore_errors=True)


def main():
    args = parse_args()
    game_dir = os.path.abspath(args.game_dir)
    relsign = os.path.join(os.path.dirname(game_dir), "tools", "relsign", "relsign")
    c = Checker()
    releases = Releases(relsign)
    server = Server(releases.root)
    display = Display()
    try:
        folder = make_game_folder(game_dir)
        command_lines(c, folder, server)
        shutil.rmtree(folder, ignore_errors=True)
        good_release(c, game_dir, releases, server)
        refused_releases(c, game_dir, releases, server, relsign)
        default_build_has_no_key(c, game_dir, releases, server)
        failed_rename_puts_back(c, game_dir, releases, server)
        sizes_bound_downloads(c, game_dir, releases, server)
        killed_run_leaves_nothing_for_ever(c, game_dir, releases, server)
        empty_file_installs(c, game_dir, releases, server)
        full_disk_is_a_write_error(c, game_dir, releases, server)
        unwritable_folder(c, game_dir, server)
        modify_switches(c, game_dir)
        modify_settings(c, game_dir, display)
    finally:
        server.close()
        display.close()
        shutil.rmtree(releases.root, ignore_errors=True)
    c.finish()


main()
