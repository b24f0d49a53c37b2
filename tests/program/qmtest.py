"""Helpers for program tests: the real programs started as a player starts them, under Xvfb,
with the per-user data folder in a temporary directory, waiting for log lines, windows,
files and exit codes (never for fixed sleeps alone)."""

import argparse
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import struct
import time
import traceback
import zlib

LOG_ENCODING = "cp932"

TITLE = "QUELLMOOR - Ver. 1.1.0.0"
SHUTDOWN = "アプリケーションが正常に終了しました．"


def parse_args():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game-dir", required=True)
    parser.add_argument("--debug-key", default="")
    return parser.parse_args()


class Display:
    """An X display: the one in $DISPLAY, or a private Xvfb started for the test."""

    def __init__(self):
        self.proc = None
        self.name = os.environ.get("DISPLAY", "")
        if not self.name:
            read_fd, write_fd = os.pipe()
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 "-noreset"],
                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
        if self.proc:
            self.proc.terminate()
            self.proc.wait(10)


class Game:
    """One run of a program from the game folder with its own per-user data folder."""

    def __init__(self, game_dir, display=None, cwd=None, env=None, data_home=None, args=()):
        self.game_dir = os.path.abspath(game_dir)
        self.data_home = data_home or tempfile.mkdtemp(prefix="qm_prog_")
        self.user_dir = os.path.join(self.data_home, "Tessivar", "Quellmoor")
        e = dict(os.environ)
        e["XDG_DATA_HOME"] = self.data_home
        e["QM_NO_MESSAGEBOX"] = "1"
        e.setdefault("ALSOFT_DRIVERS", "null")
        e.setdefault("SDL_AUDIODRIVER", "dummy")
        # A closed loopback port: the start-up version check fails at once, never asking a real host.
        e.setdefault("QM_UPDATE_SERVER", "127.0.0.1:9")
        # A controller at rest, as a player with a pad plugged in has: the game then opens without
        # its 4.8 s caution page. A test of the caution page asks for "0".
        e.setdefault("QM_VIRTUAL_JOYPAD", "1")
        if display is not None:
            e["DISPLAY"] = display.name
        else:
            e.pop("DISPLAY", None)
        e.update(env or {})
        self.env = e
        self.cwd = cwd or self.game_dir
        self.program = os.path.join(self.game_dir, "QM")
        self.args = list(args)
        self.proc = None

    def start(self, program="QM"):
        self.program = os.path.join(self.game_dir, program)
        # The stand-in controller is the game's alone: the settings and update programs meet
        # the machine's own devices.
        env = self.env if program == "QM" else {k: v for k, v in self.env.items() if k != "QM_VIRTUAL_JOYPAD"}
        self.proc = subprocess.Popen([self.program] + self.args, cwd=self.cwd, env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return self

    def wait(self, timeout=30):
        out, err = self.proc.communicate(timeout=timeout)
        self.stdout, self.stderr = out, err
        return self.proc.returncode

    def kill(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def log_path(self):
        return os.path.join(self.user_dir, "log.txt")

    def log_text(self):
        try:
            with open(self.log_path(), "rb") as f:
                return f.read().decode(LOG_ENCODING, errors="replace")
        except FileNotFoundError:
            return ""

    def wait_for_log(self, text, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if text in self.log_text():
                return True
            if self.proc.poll() is not None:
                return text in self.log_text()
            time.sleep(0.05)
        return False

    def wait_for_window(self, title_part, timeout=120):
        """The window's id once it is mapped (a loaded machine takes half a minute and more to
        start the game), or None when the program ended first or the timeout passed."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            r = subprocess.run(["xdotool", "search", "--name", title_part], env=self.env,
                               capture_output=True, text=True)
            ids = r.stdout.split()
            if ids:
                return int(ids[0])
            if self.proc.poll() is not None:
                return None
            time.sleep(0.1)
        return None

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                              capture_output=True, text=True)

    def cleanup(self):
        self.kill()
        shutil.rmtree(self.data_home, ignore_errors=True)


def _xlib():
    """Xlib through ctypes, with the signatures of the calls every user here makes."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def _open_display(x11, display_name):
    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display_name)
    return dpy


def send_close_request(display_name, window_id):
    """Asks the window to close as a window manager does: a WM_DELETE_WINDOW client message."""
    x11 = _xlib()
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    dpy = _open_display(x11, display_name)
    ev = XEvent()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.window = window_id
    ev.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    ev.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(dpy, window_id, 0, 0, ctypes.byref(ev))
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)


def press_key_alone(display_name, keysym_name, seconds):
    """Holds one key through XTest, nothing else with it. xdotool presses Shift_L before a
    Shift_R (it takes the key for a shifted one), which a game that binds both keys reads as
    both pressed."""
    x11 = _xlib()
    xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst"))
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    dpy = _open_display(x11, display_name)
    try:
        code = x11.XKeysymToKeycode(dpy, x11.XStringToKeysym(keysym_name.encode()))
        if code == 0:
            raise RuntimeError("no key for " + keysym_name)
        xtst.XTestFakeKeyEvent(dpy, code, 1, 0)
        x11.XFlush(dpy)
        time.sleep(seconds)
        xtst.XTestFakeKeyEvent(dpy, code, 0, 0)
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class WindowProbe:
    """The pixels a player sees in a window right now, read from the X server (fast enough to
    poll several times a second, unlike the game's own screenshots)."""

    def __init__(self, display_name):
        x11 = _xlib()
        x11.XGetImage.restype = ctypes.POINTER(_XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11 = x11
        self.dpy = _open_display(x11, display_name)
        # A window that goes away mid-read must not end the test process.
        handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        self._handler = handler
        x11.XSetErrorHandler(handler)

    def grab(self, window_id, width, height):
        """(width, height, px(x, y) -> (r, g, b)) of the window's top-left area, or None."""
        image = self.x11.XGetImage(self.dpy, window_id, 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        img = image.contents
        step = img.bits_per_pixel // 8
        size = img.bytes_per_line * img.height
        data = ctypes.string_at(img.data, size)

        def px(x, y):
            at = y * img.bytes_per_line + x * step
            return data[at + 2], data[at + 1], data[at]  # stored B, G, R

        return img.width, img.height, px

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG without interlacing."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            channels = {2: 3, 6: 4}[color]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xff
            elif kind == 2:
                line[i] = (line[i] + b) & 0xff
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xff
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xff
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows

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


def copy_game_folder(game_dir, folder):
    """A copy of the game folder's files (programs and packs) to change packs in."""
    os.makedirs(folder)
    for name in os.listdir(game_dir):
        source = os.path.join(game_dir, name)
        if os.path.isfile(source):
            shutil.copy2(source, os.path.join(folder, name))
    return folder


def run_until_closed(c, display, game_dir):
    """Starts QM, closes its window once it is open; (exit code, log text)."""
    g = Game(game_dir, display).start()
    try:
        wid = g.wait_for_window(TITLE)
        c.check(wid is not None, "the window opens")
        send_close_request(display.name, wid)
        code = g.wait(60)
        return code, g.log_text()
    finally:
        g.cleanup()


def read_ini(path):
    """QM.ini as {(section, key): value}."""
    values = {}
    section = None
    with open(path, "rb") as f:
        for raw in f.read().decode("ascii").splitlines():
            line = raw.strip()
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1]
            elif "=" in line and section:
                key, value = line.split("=", 1)
                values[(section, key.strip())] = value.strip()
    return values


# Log lines that tell of a script, model, texture or sound the game could not use.
ERROR_MARKS = ("Error :", "Error Report", "の読み込みに失敗", "cannot be played")


def error_lines(log):
    return [l for l in log.splitlines() if any(m in l for m in ERROR_MARKS)]


# Every line that tells of a failure while a chapter loads and runs, in any of the engine's
# wordings (wider than ERROR_MARKS: the story's own chapters load with none of them).
LOAD_ERROR_MARKS = ("Error", "Cannot Run", "失敗", "cannot", "broken", "could not", "refused", "読み込めません")


def load_error_lines(log):
    return [l for l in log.splitlines() if any(m in l for m in LOAD_ERROR_MARKS)]


def last_log_line(log):
    lines = [l for l in log.splitlines() if l.strip()]
    return lines[-1] if lines else ""


def check_clean_end(c, game, code, what=""):
    """A run's end as every program test expects it: exit code 0, the normal last log line,
    and no error line of a script, a model, a texture or a sound."""
    tag = "[%s] " % what if what else ""
    log = game.log_text()
    if code != 0 and getattr(game, "stderr", None):
        print(game.stderr.decode(errors="replace")[-3000:])
    c.check(code == 0, "%sthe game ends with exit code 0 (got %s)" % (tag, code))
    c.check(last_log_line(log).startswith(SHUTDOWN), "%sthe last log line is the normal end (%r)" %
            (tag, last_log_line(log)))
    errors = error_lines(log)
    c.check(not errors, "%sthe log has no error line of a script, model, texture or sound: %r" % (tag, errors[:5]))


class Checker:
    """Collects failures so one run reports every broken expectation."""

    def __init__(self):
        self.failures = []

    def check(self, condition, what):
        if not condition:
            self.failures.append(what)
            print("FAIL:", what)
        else:
            print("ok:", what)

    def finish(self):
        # Called from a `finally` while an exception (a timeout, a failed step) is on its way
        # out: that exception fails the test too, and its message is shown.
        pending = sys.exc_info()[1]
        if pending is not None and not isinstance(pending, SystemExit):
            traceback.print_exception(type(pending), pending, pending.__traceback__)
            self.failures.append("the test raised %s: %s" % (type(pending).__name__, pending))
            print("FAIL: the test raised", type(pending).__name__)
        if self.failures:
            print("%d check(s) failed" % len(self.failures))
            sys.exit(1)
        print("all checks passed")
        sys.exit(0)
