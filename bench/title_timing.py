#!/usr/bin/env python3
"""Start-up and idle cost of the game at its title, measured on the real program.

- start-up: from exec to the first non-black picture on the screen (a private Xvfb with a black
  root, so only the game's window can light a pixel), the median of five runs;
- at the title: the CPU time of the main thread and of the game thread ("MAIN") over ten
  seconds, read from /proc, in cores.

Usage: bench/title_timing.py --game-dir <build>/game [--runs 5] [--seconds 10]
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


def one_run(game_dir, display, seconds):
    screen = Screen(display.name)
    game = Game(game_dir, display=display)
    started = time.monotonic()
    game.start()
    try:
        first = None
        deadline = started + 30
        while time.monotonic() < deadline and game.proc.poll() is None:
            if screen.lit():
                first = time.monotonic() - started
                break
            time.sleep(0.005)
        cores = None
        if seconds > 0 and first is not None:
            time.sleep(2)  # past the first frames, at the title's steady state
            pid = game.proc.pid
            before = thread_times(pid)
            time.sleep(seconds)
            after = thread_times(pid)
            used = {}
            for tid, (name, t) in after.items():
                if tid == pid or name == "MAIN":
                    label = "main thread" if tid == pid else name
                    used[label] = (t - before.get(tid, (name, 0.0))[1]) / seconds
            cores = used
        return first, cores
    finally:
        game.cleanup()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game-dir", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    display = BlackDisplay()
    try:
        firsts = []
        cores = None
        for i in range(args.runs):
            last = i == args.runs - 1
            first, used = one_run(args.game_dir, display, args.seconds if last else 0)
            if first is None:
                print("run %d: no picture within 30 s" % (i + 1))
                continue
            firsts.append(first)
            print("run %d: first picture after %.3f s" % (i + 1, first))
            if used is not None:
                cores = used
        if firsts:
            print("start to first picture: median %.3f s of %d runs (goal at most 0.6 s)" %
                  (statistics.median(firsts), len(firsts)))
        if cores:
            for label, c in sorted(cores.items()):
                print("at the title: %s uses %.3f of a core" % (label, c))
            print("at the title: main thread and MAIN together %.3f of a core over %.0f s" %
                  (sum(cores.values()), args.seconds))
    finally:
        display.close()


if __name__ == "__main__":
    main()
