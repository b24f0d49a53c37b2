"""The settings program `Startup` as a player uses it: its window opens under its exact title,
Alt+A writes QM.ini, Alt+R saves and starts the game from the game folder while the dialog stays
open, and the game or `modify` closes it with exit code 0. Its program file needs none of the game's
engine libraries."""

import ctypes
import ctypes.util
import os
import shutil
import stat
import subprocess
import tempfile
import time

from qmtest import Checker, Display, Game, TITLE, copy_game_folder, parse_args, read_ini, send_close_request

SETTINGS_TITLE = "QUELLMOOR 環境設定"

STUB_GAME = """#!/bin/sh
folder=$(dirname "$0")
echo "$(pwd) $#" >> "$folder/started.txt"
cp "$XDG_DATA_HOME/Tessivar/Quellmoor/QM.ini" "$folder/seen.ini"
"""


def window_name(display_name, wid):
    """The window's _NET_WM_NAME (UTF-8), or None."""
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                     ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x.XOpenDisplay(display_name.encode())
    kind, fmt, count, after, data = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), \
        ctypes.c_void_p()
    name = None
    if x.XGetWindowProperty(dpy, wid, x.XInternAtom(dpy, b"_NET_WM_NAME", 0), 0, 1024, 0,
                            x.XInternAtom(dpy, b"UTF8_STRING", 0), ctypes.byref(kind), ctypes.byref(fmt),
                            ctypes.byref(count), ctypes.byref(after), ctypes.byref(data)) == 0 and data.value:
        name = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
        x.XFree(data)
    x.XCloseDisplay(dpy)
    return name


def wait_for_settings_window(g, display, timeout=120):
    """The dialog's window, found by its class and checked by its title (GTK sets no WM_NAME for
    this title, so a search by name finds nothing). A loaded machine was seen to take over half a
    minute to map it, as it does the game's."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        ids = g.xdotool("search", "--onlyvisible", "--class", "Startup").stdout.split()
        for wid in ids:
            if window_name(display.name, int(wid)) == SETTINGS_TITLE:
                return int(wid)
        if g.proc.poll() is not None:
            return None
        time.sleep(0.1)
    return None


def press(g, wid, keys):
    g.xdotool("windowfocus", "--sync", wid)
    g.xdotool("key", "--clearmodifiers", keys)


def wait_until(test, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if test():
            return True
        time.sleep(0.05)
    return test()


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def apply_writes_settings(c, game_dir, display):
    g = Game(game_dir, display).start("Startup")
    try:
        wid = wait_for_settings_window(g, display)
        c.check(wid is not None, "the window titled %s opens" % SETTINGS_TITLE)
        if wid is None:
            return
        ini = os.path.join(g.user_dir, "QM.ini")
        press(g, wid, "alt+a")
        c.check(wait_until(lambda: b"[Sound]" in read_bytes(ini)), "Alt+A writes QM.ini")
        values = read_ini(ini)
        c.check(values.get(("Window", "Width")) == "852" and values.get(("Sound", "BGMVol")) == "70",
                "the page values are written: %r" % values)
        send_close_request(display.name, wid)
        c.check(g.wait(30) == 0, "a close request ends Startup with exit code 0")
    finally:
        g.cleanup()


def launch_starts_stub(c, game_dir, display):
    folder = tempfile.mkdtemp(prefix="qm_startup_game_")
    try:
        shutil.copy2(os.path.join(game_dir, "Startup"), folder)
        path = os.path.join(folder, "QM")
        with open(path, "w") as f:
            f.write(STUB_GAME)
        os.chmod(path, stat.S_IRWXU)
        g = Game(folder, display, cwd="/")
        os.makedirs(g.user_dir)
        with open(os.path.join(g.user_dir, "QM.ini"), "wb") as f:
            f.write(b"[Window]\r\nWidth=1000\r\n")
        g.start("Startup")
        try:
            wid = wait_for_settings_window(g, display)
            c.check(wid is not None, "Startup opens from a copied game folder")
            if wid is None:
                return
            press(g, wid, "alt+r")
            started = os.path.join(folder, "started.txt")
            c.check(wait_until(lambda: os.path.exists(started) and os.path.exists(os.path.join(folder, "seen.ini"))),
                    "Alt+R starts the game")
            time.sleep(1.0)
            c.check(read_bytes(started).decode() == folder + " 0\n",
                    "the game starts once, in the game folder, without arguments: %r" % read_bytes(started))
            seen = read_bytes(os.path.join(folder, "seen.ini"))
            c.check(b"MotionBlur=0" in seen and b"Width=1000" in seen, "the settings are saved before the start")
            c.check(g.proc.poll() is None and window_name(display.name, wid) == SETTINGS_TITLE,
                    "the dialog stays open")
            send_close_request(display.name, wid)
            c.check(g.wait(30) == 0, "Startup exits 0")
        finally:
            g.cleanup()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def game_closes_dialog(c, game_dir, display):
    g = Game(game_dir, display).start("Startup")
    try:
        wid = wait_for_settings_window(g, display)
        c.check(wid is not None, "the dialog opens before the game")
        if wid is None:
            return
        press(g, wid, "alt+r")
        # The game closes the dialog once its start-up (with the version check) is done.
        # The game holds the output pipes it inherited, so wait for the process, not for them.
        code = None
        try:
            code = g.proc.wait(180)
        except subprocess.TimeoutExpired:
            print(g.log_text())
        c.check(code == 0, "the game closes the dialog and Startup exits 0 (%r)" % code)
        # The game runs in its own session; close it as the player would.
        deadline = time.time() + 120
        game_window = None
        while time.time() < deadline and game_window is None:
            ids = g.xdotool("search", "--name", TITLE).stdout.split()
            game_window = int(ids[0]) if ids else None
            time.sleep(0.1)
        c.check(game_window is not None, "the game's window opened")
        if game_window is not None:
            send_close_request(display.name, game_window)
            c.check(wait_until(lambda: not g.xdotool("search", "--name", TITLE).stdout.split(), 60),
                    "the game closes")
    finally:
        g.cleanup()


def modify_closes_dialog(c, game_dir, display):
    folder = copy_game_folder(game_dir, tempfile.mkdtemp(prefix="qm_startup_modify_") + "/game")
    bin_dir = tempfile.mkdtemp(prefix="qm_startup_bin_")
    try:
        with open(os.path.join(folder, "Startup.ex_"), "w") as f:
            f.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/new-startup-ran\"\n")
        opener = os.path.join(bin_dir, "xdg-open")
        with open(opener, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(opener, stat.S_IRWXU)
        g = Game(folder, display).start("Startup")
        try:
            wid = wait_for_settings_window(g, display)
            c.check(wid is not None, "the dialog opens before modify")
            if wid is None:
                return
            env = dict(g.env, PATH=bin_dir + ":" + os.environ.get("PATH", ""))
            m = subprocess.run([os.path.join(folder, "modify"), "/S"], cwd=folder, env=env, capture_output=True,
                               timeout=60)
            c.check(m.returncode == 0, "modify /S succeeds (%r)" % m.returncode)
            c.check(g.wait(120) == 0, "modify closes the dialog and Startup exits 0")
        finally:
            g.cleanup()
    finally:
        shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
        shutil.rmtree(bin_dir, ignore_errors=True)


def needed_libraries(c, game_dir):
    out = subprocess.run(["readelf", "-d", os.path.join(game_dir, "Startup")], capture_output=True,
                         text=True).stdout
    needed = [line.split("[")[1].rstrip("]") for line in out.splitlines() if "(NEEDED)" in line]
    unwanted = ("Bullet", "curl", "openal", "epoxy", "sodium", "vorbisfile", "lua")
    c.check(needed and not [n for n in needed if any(u.lower() in n.lower() for u in unwanted)],
            "Startup needs none of the engine's libraries: %r" % needed)


def main():
    args = parse_args()
    game_dir = os.path.abspath(args.game_dir)
    c = Checker()
    needed_libraries(c, game_dir)
    display = Display()
    try:
        apply_writes_settings(c, game_dir, display)
        launch_starts_stub(c, game_dir, display)
        game_closes_dialog(c, game_dir, display)
        modify_closes_dialog(c, game_dir, display)
    finally:
        display.close()
    c.finish()


if __name__ == "__main__":
    main()
