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


class Screen:
    """Reads the root window's pixels through Xlib."""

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

    def lit(self):
        """True when any pixel of the screen is not black."""
        image = self.x11.XGetImage(self.dpy, self.root, 0, 0, WIDTH, HEIGHT, 0xFFFFFF, 2)  # ZPixmap
        if not image:
            return False
        # XImage: width, height, xoffset, format, data pointer, ...
        fields = ctypes.cast(image, ctypes.POINTER(ctypes.c_int * 4))[0]
        data = ctypes.cast(ctypes.c_void_p(image + 16), ctypes.POINTER(ctypes.c_void_p))[0]
        raw = ctypes.string_at(data, WIDTH * HEIGHT * 4)
        self.x11.XFree(ctypes.c_void_p(data))
        self.x11.XFree(ctypes.c_void_p(image))
        del fields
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
