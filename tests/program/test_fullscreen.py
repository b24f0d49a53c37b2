"""Full screen in a mode the screen does not have: the picture is fitted to the window's real
size, centred and letterboxed, read back from the X screen itself."""

import ctypes
import ctypes.util
import os
import time

from qmtest import TITLE, Checker, Display, Game, parse_args, send_close_request

SCREEN_W, SCREEN_H = 1280, 1024
# A 16:9 picture fitted to a 1280 x 1024 screen: 1280 x 720, from y 152 to 872.
PICTURE_TOP, PICTURE_BOTTOM = 152, 872


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def column(display_name, x):
    """Brightness (r + g + b) of every pixel of screen column x, top to bottom."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display_name)
    image = x11.XGetImage(dpy, x11.XDefaultRootWindow(dpy), x, 0, 1, SCREEN_H, 0xFFFFFFFF, 2)  # ZPixmap
    if not image:
        x11.XCloseDisplay(dpy)
        raise RuntimeError("XGetImage failed")
    img = image.contents
    values = [sum(img.data[y * img.bytes_per_line + k] for k in range(3)) for y in range(img.height)]
    x11.XCloseDisplay(dpy)
    return values


def lit_rows(values):
    rows = [y for y, v in enumerate(values) if v > 60]
    return (rows[0], rows[-1]) if rows else None


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    g = Game(args.game_dir, display)
    try:
        os.makedirs(g.user_dir, exist_ok=True)
        with open(os.path.join(g.user_dir, "QM.ini"), "wb") as f:
            f.write(b"[Graphics]\r\nWindowed=0\r\nFullWidth=800\r\nFullHeight=600\r\n")
        g.start()
        wid = g.wait_for_window(TITLE)
        c.check(wid is not None, "the full-screen window opens")
        # The caution page's rule and text, then the title: wait until the picture shows.
        span = None
        deadline = time.time() + 60
        while time.time() < deadline and g.proc.poll() is None:
            span = lit_rows(column(display.name, SCREEN_W // 2))
            if span and span[1] - span[0] > 200:
                break
            time.sleep(0.2)
        c.check(span is not None, "the picture shows")
        if span:
            c.check(PICTURE_TOP <= span[0] and span[1] < PICTURE_BOTTOM,
                    "the picture lies inside the centred 16:9 band %d to %d (lit %s)" % (PICTURE_TOP, PICTURE_BOTTOM, span))
            c.check(span[1] > SCREEN_H // 2, "and reaches below the middle of the screen (not drawn at 800 x 600)")
        if wid:
            send_close_request(display.name, wid)
            c.check(g.wait(60) == 0, "the game ends normally")
    finally:
        g.cleanup()
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
