#!/usr/bin/env python3
"""Start-up and idle cost of the game at its title, measured on the real program.

- start-up: from exec to the first non-black picture on the screen (a private Xvfb with a black
  root, so only the game's window can light a pixel), in pairs with the floor: bench/bare_window
  (built beside the benchmarks), a bare SDL2 program that opens an OpenGL window and clears it;
  the pairs run interleaved, so both sides of a pair meet the same load;
- at the title: the CPU time of the main thread and of the game thread ("MAIN") over ten
  seconds, and the main thread's wake-ups (voluntary context switches), read from /proc.

Usage: bench/title_timing.py --game-dir <build>/game [--runs 5] [--seconds 10] [--floor <program>]
"""

import argparse
import ctypes
import ctypes.util
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "program"))
from qmtest import Game  # noqa: E402

WIDTH, HEIGHT = 1280, 1024


class BlackDisplay:
    """A private Xvfb whose root window is black."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT), "-br",
             "-nolisten", "tcp"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as f:
            while not number.endswith(b"\n"):
                chunk = f.read(1)
                if not chunk:
                    break
                number += chunk
        self.name = ":" + number.decode().strip()

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)


class XShmSegmentInfo(ctypes.Structure):
    _fields_ = [("shmseg", ctypes.c_ulong), ("shmid", ctypes.c_int), ("shmaddr", ctypes.c_void_p),
                ("readOnly", ctypes.c_int)]


class Screen:
    """Reads the root window's pixels through Xlib: into shared memory where the server offers
    it (MIT-SHM), else over the connection. A read over the connection moves 5 MB through the
    socket and takes a busy core long enough to see a picture late by tens of milliseconds,
    later the busier the program measured keeps the cores."""

    def __init__(self, display_name):
        x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XDestroyImage = None  # a macro; the image is freed through its own function table
        x11.XFree.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.dpy = x11.XOpenDisplay(display_name.encode())
        self.root = x11.XDefaultRootWindow(self.dpy)
        self.shared = self._attach_shared()
        self.black = bytes(WIDTH * HEIGHT * 4)

    def _attach_shared(self):
        """A shared-memory image of the screen, or None."""
        name = ctypes.util.find_library("Xext")
        if not name:
            return None
        xext = ctypes.cdll.LoadLibrary(name)
        libc = ctypes.CDLL(None, use_errno=True)
        xext.XShmQueryExtension.argtypes = [ctypes.c_void_p]
        if not xext.XShmQueryExtension(self.dpy):
            return None
        x11 = self.x11
        x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
        x11.XDefaultVisual.restype = ctypes.c_void_p
        x11.XDefaultVisual.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        screen = x11.XDefaultScreen(self.dpy)
        self.info = XShmSegmentInfo()
        xext.XShmCreateImage.restype = ctypes.c_void_p
        xext.XShmCreateImage.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                         ctypes.c_void_p, ctypes.POINTER(XShmSegmentInfo), ctypes.c_uint,
                                         ctypes.c_uint]
        image = xext.XShmCreateImage(self.dpy, x11.XDefaultVisual(self.dpy, screen), 24, 2, None,
                                     ctypes.byref(self.info), WIDTH, HEIGHT)
        if not image:
            return None
        libc.shmget.restype = ctypes.c_int
        libc.shmget.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_int]
        libc.shmat.restype = ctypes.c_void_p
        libc.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        libc.shmctl.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]
        shmid = libc.shmget(0, WIDTH * HEIGHT * 4, 0o1000 | 0o600)  # IPC_PRIVATE, IPC_CREAT
        if shmid < 0:
            return None
        address = libc.shmat(shmid, None, 0)
        # Removed now, it goes when the last process lets go of it.
        libc.shmctl(shmid, 0, None)  # IPC_RMID
        if address in (None, ctypes.c_void_p(-1).value):
            return None
        self.info.shmid = shmid
        self.info.shmaddr = address
        self.info.readOnly = 0
        # XImage: width, height, xoffset, format, then the data pointer.
        ctypes.cast(ctypes.c_void_p(image + 16), ctypes.POINTER(ctypes.c_void_p))[0] = address
        xext.XShmAttach.argtypes = [ctypes.c_void_p, ctypes.POINTER(XShmSegmentInfo)]
        if not xext.XShmAttach(self.dpy, ctypes.byref(self.info)):
            return None
        x11.XSync(self.dpy, 0)
        xext.XShmGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_ulong]
        self.xext = xext
        return (image, address)

    def pixels(self):
        """The screen's 0xXXRRGGBB words as bytes, or None."""
        if self.shared:
            image, address = self.shared
            if not self.xext.XShmGetImage(self.dpy, self.root, image, 0, 0, 0xFFFFFF):
                return None
            return ctypes.string_at(address, WIDTH * HEIGHT * 4)
        image = self.x11.XGetImage(self.dpy, self.root, 0, 0, WIDTH, HEIGHT, 0xFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        data = ctypes.cast(ctypes.c_void_p(image + 16), ctypes.POINTER(ctypes.c_void_p))[0]
        raw = ctypes.string_at(data, WIDTH * HEIGHT * 4)
        self.x11.XFree(ctypes.c_void_p(data))
        self.x11.XFree(ctypes.c_void_p(image))
        return raw

    def lit(self):
        """True when any pixel of the screen is not black."""
        raw = self.pixels()
        if raw is None:
            return False
        if raw == self.black:  # one compare for the common case; the padding bytes are looked at below
            return False
        return raw[0::4].strip(b"\0") != b"" or raw[1::4].strip(b"\0") != b"" or raw[2::4].strip(b"\0") != b""


def thread_times(pid):
    """{tid: (name, cpu seconds)} of a process's threads."""
    tick = os.sysconf("SC_CLK_TCK")
    out = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        rest = stat[stat.rindex(")") + 2:].split()
        out[int(tid)] = (name, (int(rest[11]) + int(rest[12])) / tick)
    return out


def voluntary_switches(pid, tid):
    with open("/proc/%d/task/%d/status" % (pid, tid)) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


def first_picture(screen, proc, started):
    """Seconds from started to the first lit pixel, or None when none came within 30 s."""
    deadline = started + 30
    while time.monotonic() < deadline and proc.poll() is None:
        if screen.lit():
            return time.monotonic() - started
        time.sleep(0.002)
    return None


def floor_run(program, display):
    """The bare window's exec to first picture."""
    screen = Screen(display.name)
    env = dict(os.environ)
    env["DISPLAY"] = display.name
    started = time.monotonic()
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return first_picture(screen, proc, started)
    finally:
        proc.kill()
        proc.wait()
        wait_dark(screen)


def wait_dark(screen):
    """Until the closed window's pixels are gone, so the next run starts on a black screen."""
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline and screen.lit():
        time.sleep(0.01)


def one_run(game_dir, display, seconds):
    screen = Screen(display.name)
    game = Game(game_dir, display=display)
    started = time.monotonic()
    game.start()
    try:
        first = first_picture(screen, game.proc, started)
        cores = None
        if seconds > 0 and first is not None:
            time.sleep(2)  # past the first frames, at the title's steady state
            pid = game.proc.pid
            before = thread_times(pid)
            switches = voluntary_switches(pid, pid)
            time.sleep(seconds)
            after = thread_times(pid)
            wakes = (voluntary_switches(pid, pid) - switches) / seconds
            used = {}
            for tid, (name, t) in after.items():
                if tid == pid or name == "MAIN":
                    label = "main thread" if tid == pid else name
                    used[label] = (t - before.get(tid, (name, 0.0))[1]) / seconds
            used["main thread wakes a second"] = wakes
            cores = used
        return first, cores
    finally:
        game.cleanup()
        wait_dark(screen)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game-dir", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--floor", help="the bare window program (default: <game-dir>/../bench/bare_window)")
    args = parser.parse_args()
    floor = args.floor or os.path.join(os.path.dirname(os.path.abspath(args.game_dir)), "bench", "bare_window")
    if not os.access(floor, os.X_OK):
        floor = None
        print("no floor program (build the bare_window target): the game's times alone")
    with open("/proc/loadavg") as f:
        print("load average at the start: %s" % " ".join(f.read().split()[:3]))
    display = BlackDisplay()
    try:
        firsts, ratios = [], []
        cores = None
        for i in range(args.runs):
            last = i == args.runs - 1
            bare = floor_run(floor, display) if floor else None
            first, used = one_run(args.game_dir, display, args.seconds if last else 0)
            if first is None:
                print("run %d: no picture within 30 s" % (i + 1))
                continue
            firsts.append(first)
            if bare:
                ratios.append(first / bare)
                print("run %d: first picture after %.3f s, bare window %.3f s, ratio %.2f" %
                      (i + 1, first, bare, first / bare))
            else:
                print("run %d: first picture after %.3f s" % (i + 1, first))
            if used is not None:
                cores = used
        if firsts:
            print("start to first picture: median %.3f s of %d runs" % (statistics.median(firsts), len(firsts)))
        if ratios:
            print("against the bare window: median ratio %.2f, %.2f to %.2f (goal at most 1.3)" %
                  (statistics.median(ratios), min(ratios), max(ratios)))
        if cores:
            wakes = cores.pop("main thread wakes a second")
            for label, c in sorted(cores.items()):
                print("at the title: %s uses %.3f of a core" % (label, c))
            print("at the title: main thread and MAIN together %.3f of a core over %.0f s" %
                  (sum(cores.values()), args.seconds))
            print("at the title: the main thread wakes %.1f times a second (goal at most 20)" % wakes)
        with open("/proc/loadavg") as f:
            print("load average at the end: %s" % " ".join(f.read().split()[:3]))
    finally:
        display.close()


if __name__ == "__main__":
    main()
