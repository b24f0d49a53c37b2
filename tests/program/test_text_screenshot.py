"""QM in debug mode with a phase that draws ASCII and Shift-JIS text: the frame rate shows on
the window, F10 writes a PNG of the render texture at render resolution into "Capture" (the
text's colours where the glyphs are, no overlay), F11 a JPEG; the run ends cleanly."""

import ctypes
import ctypes.util
import glob
import os
import shutil
import tempfile
import time

from qmtest import Checker, Display, Game, parse_args, read_png, send_close_request

TITLE = "QUELLMOOR - Ver. 1.1.0.0"
SHUTDOWN = "アプリケーションが正常に終了しました．"
RENDER_W, RENDER_H = 1280, 720
WINDOW_W, WINDOW_H = 1024, 576
# The text phase: "HWM#" at (100, 100) in size 64, orange; "■■注意■■" at (100, 300), sky blue.
ASCII_BOX = (100, 100, 100 + 4 * 32, 164)
KANJI_BOX = (100, 300, 100 + 6 * 38 + 10, 348)
FPS_BOX = (RENDER_W - 180, 16, RENDER_W, 48)


def window_pixels(display_name, wid, width, height):
    """Rows of (r, g, b) of a window as the X server shows it."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]

    class XImage(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                    ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                    ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                    ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]

    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display_name.encode())
    image = x11.XGetImage(dpy, wid, 0, 0, width, height, 0xffffffff, 2)  # ZPixmap
    rows = []
    if image:
        im = image.contents
        if im.bits_per_pixel == 32:
            for y in range(height):
                base = y * im.bytes_per_line
                rows.append([(im.data[base + 4 * x + 2], im.data[base + 4 * x + 1], im.data[base + 4 * x])
                             for x in range(width)])
    x11.XCloseDisplay(dpy)
    return rows


def count(rows, box, test):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if test(rows[y][x]))


def orange(p):
    return p[0] > 200 and 90 < p[1] < 170 and p[2] < 70


def sky(p):
    return p[0] < 70 and 150 < p[1] < 230 and p[2] > 200


def white(p):
    return min(p) > 180


def black(p):
    return max(p) < 16


def wait_for_files(pattern, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = glob.glob(pattern)
        if found:
            time.sleep(0.3)  # let the writer finish
            return found
        time.sleep(0.1)
    return []


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    cwd = tempfile.mkdtemp(prefix="qm_text_")
    program = os.path.abspath(os.path.join(args.game_dir, "..", "tests", "qm_textphase"))
    for name in ("QM_Pack.dat", "QM_Pack2.dat"):
        os.symlink(os.path.abspath(os.path.join(args.game_dir, name)), os.path.join(cwd, name))
    with open(os.path.join(cwd, "QMBoot_Debug.dat"), "wb") as f:
        f.write(bytes.fromhex(args.debug_key))
    g = Game(args.game_dir, display, cwd=cwd)
    g.program = program
    import subprocess
    g.proc = subprocess.Popen([program], cwd=cwd, env=g.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        wid = g.wait_for_window(TITLE)
        c.check(wid is not None, "the window opens")
        if wid is None:
            c.finish()
        # The frame rate (ViewFPS is on by default) shows on the window, scaled to its size.
        scale = WINDOW_W / RENDER_W
        fps_on_window = (int(FPS_BOX[0] * scale) - 4, int(FPS_BOX[1] * scale) - 4, WINDOW_W, int(FPS_BOX[3] * scale) + 4)
        shown = 0
        deadline = time.time() + 20
        while time.time() < deadline and shown < 20:
            rows = window_pixels(display.name, wid, WINDOW_W, WINDOW_H)
            if rows:
                shown = count(rows, fps_on_window, white)
            time.sleep(0.2)
        c.check(shown >= 20, "\"FPS:\" shows on the window (%d white pixels)" % shown)
        ascii_on_window = (int(100 * scale), int(100 * scale), int(228 * scale), int(164 * scale))
        text = 0
        while time.time() < deadline + 10 and text <= 50:
            rows = window_pixels(display.name, wid, WINDOW_W, WINDOW_H)
            text = count(rows, ascii_on_window, orange) if rows else 0
            time.sleep(0.2)
        c.check(text > 50, "the ASCII text shows on the window")
        capture = os.path.join(g.user_dir, "Capture")
        g.xdotool("windowfocus", "--sync", wid)
        g.xdotool("key", "--window", wid, "F10")
        pngs = wait_for_files(os.path.join(capture, "*.png"))
        c.check(len(pngs) == 1, "F10 writes one PNG into Capture")
        if pngs:
            name = os.path.basename(pngs[0])
            c.check(len(name) == len("yyyymmdd_hhmmsstt.png") and name[8] == "_", "named by date and time: " + name)
            w, h, rows = read_png(pngs[0])
            c.check((w, h) == (RENDER_W, RENDER_H), "the PNG has the render resolution (%dx%d)" % (w, h))
            c.check(count(rows, ASCII_BOX, orange) > 200, "the ASCII glyphs show in their colour")
            c.check(count(rows, KANJI_BOX, sky) > 200, "the Shift-JIS glyphs show in their colour")
            c.check(count(rows, ASCII_BOX, sky) == 0 and count(rows, KANJI_BOX, orange) == 0,
                    "each text only where it is drawn")
            c.check(count(rows, (600, 450, 1200, 700), black) == 600 * 250, "the rest stays black")
            c.check(count(rows, FPS_BOX, white) == 0, "the picture holds no overlay text")
        g.xdotool("key", "--window", wid, "F11")
        c.check(len(wait_for_files(os.path.join(capture, "*.jpg"))) == 1, "F11 writes a JPEG")
        send_close_request(display.name, wid)
        code = g.wait(30)
        c.check(code == 0, "the run ends with exit code 0 (got %s)" % code)
        log = g.log_text()
        c.check("Device Type : " in log, "the device type is logged")
        c.check("失敗" not in log, "no load failed (every system texture and font exists)")
        c.check(log.rstrip("\r\n").endswith(SHUTDOWN), "the log ends with the shutdown line")
    finally:
        g.cleanup()
        shutil.rmtree(cwd, ignore_errors=True)
        display.close()
    c.finish()


if __name__ == "__main__":
    main()
