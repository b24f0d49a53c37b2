"""From the title's settings sub-menu the player opens the sound page, holds Right on the music
volume and leaves with Back: the bar grows on screen, QM.ini holds the new value while the game
runs, the title menu answers Down again, and the recorded music is louder than before."""

import glob
import math
import os
import shutil
import struct
import tempfile
import time

from qmplayer import WINDOW_H, WINDOW_W, Picture, _heading, choose_list_row, confirm_through, press_through
from qmtest import Checker, Display, Game, WindowProbe, parse_args, read_ini, read_png

TITLE = "QUELLMOOR"
SCREEN_W, SCREEN_H = 1280, 720
START_VOLUME = 20


class Shot:
    def __init__(self, path):
        self.w, self.h, self.rows = read_png(path)

    def px(self, x, y):
        sx = min(self.w - 1, int(x * self.w / SCREEN_W))
        sy = min(self.h - 1, int(y * self.h / SCREEN_H))
        return self.rows[sy][sx]


def diff(a, b):
    return sum(abs(p - q) for p, q in zip(a, b))


def brightness(p):
    return sum(p[:3]) / 3.0


class SettingsRun:
    def __init__(self, display, game_dir, debug_key):
        # A private game folder: the real program and packs, and the debug unlock file the
        # screenshot key needs.
        self.folder = tempfile.mkdtemp(prefix="qm_settings_")
        for name in ("QM_Pack.dat", "QM_Pack2.dat"):
            os.symlink(os.path.join(os.path.abspath(game_dir), name), os.path.join(self.folder, name))
        with open(os.path.join(self.folder, "QMBoot_Debug.dat"), "wb") as f:
            f.write(bytes.fromhex(debug_key))
        self.wave = os.path.join(self.folder, "mix.wav")
        conf = os.path.join(self.folder, "alsoft.conf")
        with open(conf, "w") as f:
            f.write("[general]\ndrivers = wave\n[wave]\nfile = %s\n" % self.wave)
        self.game = Game(game_dir, display, cwd=self.folder, env={"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": conf})
        os.makedirs(self.game.user_dir, exist_ok=True)
        self.ini = os.path.join(self.game.user_dir, "QM.ini")
        with open(self.ini, "w") as f:
            f.write("[Sound]\r\nBGMVol=%d\r\n" % START_VOLUME)
        self.game.start()
        self.shots = set()
        self.wid = None
        self.display = display
        self.probe = None

    def focus(self):
        self.game.xdotool("windowfocus", "--sync", self.wid)

    def key(self, name):
        """A fresh press held for a few ticks (fewer than a held repeat needs), in one call."""
        self.focus()
        self.game.xdotool("keydown", name, "sleep", "0.06", "keyup", name)

    def hold(self, name, seconds):
        """Holds a key down over many ticks."""
        self.focus()
        self.game.xdotool("keydown", name)
        time.sleep(seconds)
        self.game.xdotool("keyup", name)

    def look(self):
        """The window's picture as the X server shows it now (faster than a screenshot)."""
        if self.probe is None:
            self.probe = WindowProbe(self.display.name)
        grabbed = self.probe.grab(self.wid, WINDOW_W, WINDOW_H)
        return Picture(grabbed) if grabbed else None

    def choose_row(self, row, timeout=30):
        """Moves a title list's cursor to row and confirms it; whether the cursor got there."""
        return choose_list_row(self.look, self.key, row, timeout)

    def open_row(self, row, heading, timeout=30):
        """Chooses a row of the main menu (heading False) or of its sub-list (True) and sees the
        list leave the screen: a confirm that fell while the list took no key is pressed again."""
        return self.choose_row(row, timeout) and confirm_through(self.look, lambda: self.key("Return"), [(row, heading)], timeout,
                                                                 pressed=True)

    def wait_heading(self, timeout=20):
        """Until a sub-list of the main menu shows under its heading."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            pic = self.look()
            if pic is not None and _heading(pic):
                return True
            time.sleep(0.1)
        return False

    def hold_until(self, name, condition, timeout):
        """Holds a key down until a screenshot meets the condition; that screenshot, or None at
        the deadline."""
        self.focus()
        self.game.xdotool("keydown", name)
        try:
            return self.wait_for_shot(condition, timeout)
        finally:
            self.game.xdotool("keyup", name)

    def screenshot(self, timeout=10):
        folder = os.path.join(self.game.user_dir, "Capture")
        self.key("F10")
        deadline = time.time() + timeout
        while time.time() < deadline:
            for path in sorted(set(glob.glob(os.path.join(folder, "*.png"))) - self.shots):
                time.sleep(0.3)
                try:
                    shot = Shot(path)
                except Exception:
                    continue
                self.shots.add(path)
                return shot
            time.sleep(0.1)
        return None

    def wait_for_shot(self, condition, timeout, between=None):
        """Screenshots until one meets the condition; it, or None at the deadline."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if between:
                between()
            s = self.screenshot()
            if s is not None and condition(s):
                return s
            time.sleep(0.2)
        return None

    def wave_bytes(self):
        try:
            return os.path.getsize(self.wave)
        except OSError:
            return 0

    def close(self):
        keep = os.environ.get("QM_KEEP_SHOTS")
        if keep:
            for path in self.shots:
                shutil.copy(path, keep)
        if self.probe is not None:
            self.probe.close()
        self.game.kill()
        self.game.cleanup()
        shutil.rmtree(self.folder, ignore_errors=True)


def rms(path, start, end):
    """RMS level of the recorded mix between two byte offsets of the file."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 44:
        return 0.0
    bits = struct.unpack("<H", data[34:36])[0]
    width = bits // 8
    start = max(44, start - (start - 44) % (width * 2))
    end = min(len(data), end)
    count = (end - start) // width
    if count <= 0:
        return 0.0
    chunk = data[start:start + count * width]
    if bits == 16:
        samples = struct.unpack("<%dh" % count, chunk)
        scale = 32768.0
    elif bits == 32:
        samples = struct.unpack("<%df" % count, chunk)
        scale = 1.0
    else:
        samples = [b - 128 for b in chunk]
        scale = 128.0
    return math.sqrt(sum((s / scale) ** 2 for s in samples) / count)


def is_cursor_yellow(p):
    r, g, b = p[:3]
    return r > 200 and g > 150 and b < 120


def luminance(p):
    def lin(v):
        v /= 255.0
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(v) for v in p[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def mark_label_gap(s, top):
    """Pixels between the check mark's rightmost yellow and the first dark outline pixel of the
    label to its right, in the row band from top; None when either is missing."""
    right = max((x for x in range(112, 200) for y in range(top, top + 48)
                 if is_cursor_yellow(s.px(x, y))), default=None)
    if right is None:
        return None
    outline = min((x for x in range(right + 1, 240) for y in range(top, top + 48)
                   if brightness(s.px(x, y)) < 12), default=None)
    return None if outline is None else outline - right - 1


def arrow_top(s):
    """The top row of the settings page's yellow cursor arrow (left of the labels), or None."""
    for y in range(100, 700, 2):
        if any(is_cursor_yellow(s.px(x, y)) for x in range(0, 100, 2)):
            return y
    return None


def cursor_right_edge(s, top):
    """The rightmost x of the cursor arrow's pixels in the row band starting at top."""
    right = -1
    for y in range(top, top + 96, 2):
        for x in range(0, 200):
            if is_cursor_yellow(s.px(x, y)):
                right = max(right, x)
    return right


def label_contrast(s, x0, x1, y0, y1, plate):
    """Contrast of the darkest pixel of a label area against its plate."""
    darkest = min((s.px(x, y) for x in range(x0, x1, 2) for y in range(y0, y1, 2)), key=luminance)
    return contrast(darkest, plate)


def is_menu(s):
    # The main menu: row 0's plate shifted right, row 1's in line.
    return diff(s.px(440, 216), s.px(440, 268)) > 30


def is_sound_page(s):
    # The sound page: the panel over the settings background and the bar frame of row 0.
    return brightness(s.px(700, 168)) < 40 and brightness(s.px(540, 164)) > 60


def fill_reaches(s, volume):
    # The fill of row 0 at x 540 + 3 * volume (the track around it stays grey).
    x = 540 + 3 * volume - 2
    return brightness(s.px(x, 163)) > 150


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    run = None
    try:
        run = SettingsRun(display, args.game_dir, args.debug_key)
        run.wid = run.game.wait_for_window(TITLE)
        c.check(run.wid is not None, "the window opens")
        if run.wid is None:
            return
        def answer_prompt():
            # Let the menu finish sliding in before looking, so no second Return picks a row.
            run.key("Return")
            time.sleep(1.5)

        menu = run.wait_for_shot(is_menu, 120, between=answer_prompt)
        c.check(menu is not None, "the title prompt leads to the main menu")
        if menu is None:
            return
        # Main menu row 3 opens the settings sub-menu; its row 2 the sound page.
        c.check(run.open_row(3, False), "the main menu's cursor reaches the settings row, which opens")
        c.check(run.wait_heading(), "the settings sub-menu shows under its heading")
        c.check(run.open_row(2, True), "the settings sub-menu's cursor reaches the sound row, which opens")
        page = run.wait_for_shot(is_sound_page, 20)
        c.check(page is not None, "the sound page opens from the settings sub-menu")
        if page is None:
            return
        c.check(fill_reaches(page, START_VOLUME) and not fill_reaches(page, START_VOLUME + 10),
                "the music volume bar shows the stored volume")
        edge = cursor_right_edge(page, 124)
        c.check(0 <= edge < 112, "the cursor arrow stays left of the row label (right edge %d)" % edge)
        # The music before the change, once the menu sounds have died away.
        time.sleep(1.0)
        quiet_from = run.wave_bytes()
        time.sleep(1.5)
        quiet_to = run.wave_bytes()

        # Held until the bar shows the raise, as a player holds it: a loaded machine runs fewer
        # ticks in a second, and the bar grows by ticks.
        raised = run.hold_until("Right", lambda s: fill_reaches(s, START_VOLUME + 22), 30)
        c.check(raised is not None, "holding Right grows the bar fill")
        # Backspace leaves the page and stores the settings; a press the page did not take (a
        # loaded machine holds the raise's last ticks) is made again while the page stays.
        press_through(run.look, lambda: run.key("BackSpace"), [is_sound_page], 30, patience=4.0)
        deadline = time.time() + 20
        stored = None
        while time.time() < deadline:
            try:
                stored = int(read_ini(run.ini).get(("Sound", "BGMVol"), "0"))
            except (OSError, ValueError):
                stored = None
            if stored and stored > START_VOLUME:
                break
            time.sleep(0.2)
        c.check(stored is not None and stored > START_VOLUME + 20,
                "QM.ini holds the raised volume while the game runs (%s)" % stored)
        c.check(run.game.proc.poll() is None, "the game is still running")

        # Back in the title's settings sub-menu, with the music at its new volume.
        time.sleep(1.0)
        loud_from = run.wave_bytes()
        time.sleep(1.5)
        loud_to = run.wave_bytes()
        before = run.screenshot()
        run.key("Down")
        time.sleep(1.0)
        after = run.screenshot()
        # The sound row was selected; Down wraps to row 0, whose plate now reaches past x 590
        # (its light band, or the mid blue toward its right end, over the dark background).
        c.check(before is not None and after is not None and brightness(before.px(590, 216)) < 100
                and brightness(after.px(590, 216)) > 120,
                "the title menu answers Down after the settings screen")
        if after is not None:
            # Row 1's label in black on its plate, and the plate beyond the label.
            ratio = label_contrast(after, 44, 340, 252, 284, after.px(500, 268))
            c.check(ratio >= 4.5, "the menu's row text against its plate measures %.1f:1" % ratio)

        # The graphics page: row 6 column 0 is the soft-shadow switch and its check mark.
        run.key("Return")
        # The page once faded in: its panel over the background, no longer black.
        graphics = run.wait_for_shot(lambda s: 8 < brightness(s.px(700, 168)) < 60, 20)
        time.sleep(0.5)
        # Down until the cursor arrow points at the switch's row (its top at y 472), each press
        # seen to move the arrow before the next (the page takes no key while it moves).
        at_switch = False
        for _ in range(12):
            shot = run.screenshot()
            top = arrow_top(shot) if shot is not None else None
            if top is not None and 466 <= top <= 480:
                at_switch = True
                break
            run.key("Down")
            run.wait_for_shot(lambda s: arrow_top(s) not in (None, top), 10)
        c.check(at_switch, "the graphics page's cursor reaches the soft-shadow row")
        ini = read_ini(run.ini)
        shadow_before = ini.get(("Graphics", "SoftShadow"))
        marked_before = run.screenshot()
        run.key("Return")
        time.sleep(0.8)
        marked_after = run.screenshot()
        def has_mark(shot):
            # The mark's cell at (112, 472), 48 x 48, drawn in yellow.
            return any(is_cursor_yellow(shot.px(x, y)) for x in range(114, 160, 2) for y in range(474, 520, 2))

        c.check(graphics is not None and marked_before is not None and marked_after is not None
                and has_mark(marked_before) != has_mark(marked_after),
                "confirm on the soft-shadow switch toggles its check mark (SoftShadow was %s)" % shadow_before)
        marked = next((s for s in (marked_before, marked_after) if s is not None and has_mark(s)), None)
        if marked is not None:
            # The mark sits in its box, clear of the label's first letter and its outline.
            gap = mark_label_gap(marked, 472)
            c.check(gap is not None and gap >= 4, "the check mark leaves a gap before its label (%s px)" % gap)

        quiet = rms(run.wave, quiet_from, quiet_to)
        loud = rms(run.wave, loud_from, loud_to)
        c.check(quiet > 0 and loud > quiet * 1.5,
                "the recorded music is louder after the change (%.4f -> %.4f)" % (quiet, loud))
    finally:
        if run:
            run.close()
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
