"""An automated player for the program tests: it plays QM as a person at the keyboard does.

It drives the real program under Xvfb with real key presses sent through xdotool (key down, held
over several ticks, key up) and reads the game's state only from what a player meets: the
window's picture and title, the sounds in the mix (OpenAL Soft's wave backend writes it to a
WAV file), the log and the files in the per-user folder. It never looks inside the game.

A chapter is played by its route description, content/QM_Pack/Chapter/<N>/Route.txt beside the
chapter's map, so a change of the map changes its route in the same place. One command a line;
'#' starts a comment; keys are xdotool key names joined by '+' ("Right+Return"); texts are
quoted; times are in milliseconds (<ms>) or seconds (<s>, deadlines):

  tap <keys>                          press and release (about 60 ms)
  hold <keys> <ms>                    hold together for <ms>, then release
  wait <ms>
  wait_log "<text>" <s>               until the log gains a line containing <text>
  hold_until_log <keys> "<text>" <s>  hold keys until that log line appears
  confirm [<s>]                       a message window waits (its prompt shows): tap Return;
                                      waits up to <s> (default 30) for the prompt first
  attack <ms>                         repeat the attack key for <ms>

and these, added for landmarks that are not log lines:

  wait_file <name> <s>                until the per-user file <name> (e.g. Continue.dat) is
                                      written anew
  hold_until_file <keys> <name> <s>   hold keys until then
  wait_sound <sound> <s>              until the pack's sound <sound> (e.g. System\\Dead.wav) is
                                      heard in the mix
  hold_until_sound <keys> <sound> <s> hold keys until then
  attack_until_sound <sound> <s>      repeat the attack key until then
  attack_up_to_sound <sound> <s>      the same, but at most <s> seconds and never failing: two
                                      deaths in one tick sound as one, so a fight whose foes
                                      may have fallen together ends after a while (what was
                                      killed is read from the save afterwards)
  wait_message <s>                    until a message window waits for its confirmation
  hold_until_message <keys> <s>       hold keys until then
  attack_until_message <s>            repeat the attack key until then
  hold_until_text <keys> <s>          hold keys until a message window waits with its text
                                      seen beside its prompt in one look (in play an "EXP+"
                                      number beside a damage number can pass for a prompt)
  wait_gone <s>                       until no message window waits any more
  tap_until_log <keys> "<text>" <s> [<ms>]   tap keys every <ms> (default 500) until the
                                      log line appears (a tally that waits for its confirm);
                                      "<a>|<b>" waits for either (a successor that depends
                                      on the heroine)
  tap_until_ending <keys> <s> [<ms>]  the same until the ending's background shows (the tally
                                      of a scenario's last chapter)
  attack_until_boss_down <s>          repeat the attack key until the boss gauge, once seen,
                                      has left the screen (the boss fell)
  mark <name>                         a landmark where a test may look at what it expects
                                      (Player.on_mark(name) is called; nothing else is done).
                                      Names the tests know: continue_point (its file was just
                                      written), enemy_down (the first enemy's death was heard),
                                      cleared (the clear's message confirmed; the tally begins)

Every hold_until_* command takes an optional tail "tapping <keys> <ms>": while holding, those
keys are tapped every <ms> (hold_until_file Right Continue.dat 60 tapping Return 300 walks right
and jumps every 0.3 s). A deadline that passes raises RouteError, so the test fails at the
step that went wrong rather than at a later one.

"Gains" means: since the landmark last met. The player keeps a cursor in the log and in the mix
and moves it past each line or sound it waited for, so a line that came while keys were still
held for the previous command still counts, and one that was already used does not.

Interface for tests (kept stable):
  Player(checker, display, game_dir, debug_key="", data_home=None, ini=None, env=None)
  .on_mark = function(name) called at every "mark" of a route (set by the test)
  .start() -> window id; .reach_menu(); .new_game(scenario=0, difficulty=EASY); .continue_game()
  .replay_log_line(text): the next route may wait again for a line the last one ended on
  .play_route(chapter) / .run_route(text, name); .run(command line)
  .tap(keys, ms=60), .hold(keys, ms), .key_down(keys), .key_up(keys)
  .wait_log(text, s) -> bool, .wait_file(name, s) -> bool, .wait_sound(sound, s) -> bool,
  .message_waiting() -> bool, .wait_message(s) -> bool
  .look() -> picture of the window (px(x, y) in 1280 x 720 screen coordinates), .window_title()
  .continue_data() -> dict of Continue.dat fields (read_continue), .sounds_heard(sound) -> count
  .close() -> exit code (window closed as a window manager does); .finish(): close, then
  qmtest.check_clean_end; .cleanup()
"""

import array
import os
import shlex
import shutil
import struct
import tempfile
import time
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import audioop

from qmtest import (Game, WindowProbe, check_clean_end, load_error_lines, press_key_alone, read_pack,
                    send_close_request)

TITLE = "QUELLMOOR"
SCREEN_W, SCREEN_H = 1280, 720
WINDOW_W, WINDOW_H = 1024, 576
EASY, NORMAL, HARD = 0, 1, 2
MENU_ROWS = 6  # the longest title list (the main menu in debug mode)
DEBUG_ROW = 5  # the main menu's debug-play row
NORMAL_ROW = 1
ATTACK_KEY = "bracketleft"  # logical button 3, the heroine's attack
CONFIRM_KEY = "Return"  # logical button 1: confirm, and the heroine's jump
TAP_MS = 60
ATTACK_EVERY_MS = 120
PROMPT_BLINK_FRAMES = 8  # frames the prompt shows, and then stays away
MESSAGE_TEXT = 40  # outlined white pixels that tell a message (a short line has some 200)
CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")

# The mix is matched at a quarter of the output rate: enough for the demo's sounds, and cheap.
MIX_RATE = 44100
STEP = 4
# Correlation of the mix with a sound at which that sound counts as heard.
HEARD = 0.6


class RouteError(Exception):
    pass


def read_continue(path):
    """The fields of a version-3 Continue.dat a player's test looks at, or None."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return None
    if len(data) < 1472:
        return None
    i = lambda at: struct.unpack_from("<i", data, at)[0]
    chapter = i(84)
    stat = lambda k: i(348 + 64 * k + 4 * chapter) if 0 <= chapter < 16 else 0
    return {
        "header": i(0), "level": i(4), "exp": i(8), "life": i(20), "ether": i(24), "maxLife": i(28),
        "maxEther": i(32), "heroine": i(36), "chapter": chapter, "difficulty": i(88),
        "kills": stat(0), "damageTaken": stat(6), "continues": stat(7), "jumps": stat(11),
        "chapterKills": [i(348 + 4 * k) for k in range(16)],
        "playTime": struct.unpack_from("<d", data, 220 + 8 * chapter)[0] if 0 <= chapter < 16 else 0.0,
        "score": struct.unpack_from("<q", data, 1436)[0], "continuePoint": i(1452), "size": len(data),
    }


def _wave_body(data):
    """(channels, bits, format tag, offset of the samples) of a RIFF WAVE file's bytes."""
    at = 12
    fmt = None
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        if kind == b"fmt ":
            tag, channels = struct.unpack_from("<HH", data, at + 8)
            bits = struct.unpack_from("<H", data, at + 22)[0]
            fmt = (channels, bits, tag)
        elif kind == b"data":
            return fmt + (at + 8,) if fmt else None
        at += 8 + size + (size & 1)
    return None


def _to_mono16(raw, channels, bits, step):
    """Samples (float or 16-bit, interleaved) as mono 16-bit bytes, every `step` frames averaged."""
    if bits == 32:
        values = array.array("f")
        values.frombytes(raw[:len(raw) // 4 * 4])
        scale = 32767.0
    else:
        values = array.array("h")
        values.frombytes(raw[:len(raw) // 2 * 2])
        scale = 1.0
    frame = channels * step
    n = len(values) // frame
    out = array.array("h", bytes(2 * n))
    for k in range(n):
        s = sum(values[k * frame:(k + 1) * frame]) * scale / frame
        out[k] = max(-32767, min(32767, int(s)))
    return out.tobytes()


def _emphases(mono, before=b"\0\0\0\0"):
    """The first and second differences of mono 16-bit samples (`before` holds the two samples
    ahead of them). The chapter's music lies mostly in low, steady tones that the first
    difference all but takes away, while the effects' noise bursts and chimes keep their shape:
    compared this way, a death's crash that the music drowns in the plain mix still stands out
    clearly. A tone under an effect (chapter 1's hum beyond the step, the music's upper notes)
    loses most of what is left in the second difference, where a voice's own low tones are weak."""
    if not mono:
        return b"", b""
    x = before + mono
    quiet = audioop.mul(x, 2, 0.25)  # the second difference stays within 16 bits
    first = audioop.add(x[4:], audioop.mul(x[2:-2], 2, -1.0), 2)
    second = audioop.add(audioop.add(quiet[4:], audioop.mul(quiet[2:-2], 2, -2.0), 2), quiet[:-4], 2)
    return first, second


class Sound:
    """A sound of the packs, as the matcher compares it with the mix."""

    def __init__(self, name, data):
        self.name = name
        body = _wave_body(data)
        if body is None:
            raise RouteError("%s is no wave file" % name)
        channels, bits, _, at = body
        # The sounds' onsets hold what tells them apart; a quarter second is enough.
        self.forms = _emphases(_to_mono16(data[at:], channels, bits, STEP)[:2 * (MIX_RATE // STEP // 4)])
        self.samples = self.forms[0]


class Mix:
    """The WAV file the game's sound device writes, read as it grows."""

    def __init__(self, path):
        self.path = path
        self.body = None
        self.read_to = 0
        # Mono 16-bit at MIX_RATE / STEP from the start of the file, emphasised both ways.
        self.forms = (b"", b"")
        self.last = b"\0\0\0\0"  # the last two plain samples read
        self.cursor = {}  # sound name -> sample index past its last use
        self.floor = 0  # where a route began: what came before is not waited for

    def update(self):
        try:
            with open(self.path, "rb") as f:
                if self.body is None:
                    head = f.read(4096)
                    self.body = _wave_body(head)
                    if self.body is None:
                        return
                    self.read_to = self.body[3]
                channels, bits = self.body[0], self.body[1]
                frame = channels * bits // 8 * STEP
                f.seek(self.read_to)
                raw = f.read()
        except FileNotFoundError:
            return
        raw = raw[:len(raw) // frame * frame]
        self.read_to += len(raw)
        plain = _to_mono16(raw, channels, bits, STEP)
        first, second = _emphases(plain, self.last)
        self.forms = (self.forms[0] + first, self.forms[1] + second)
        self.last = (self.last + plain)[-4:]

    def samples(self):
        return len(self.forms[0]) // 2

    @staticmethod
    def _fit(mono, ref, since):
        """(sample index, correlation) of the best match of ref in mono at or after `since`."""
        if len(mono) - 2 * since <= len(ref):
            return None, 0.0
        frag = mono[2 * since:]
        offset, factor = audioop.findfit(frag, ref)
        seg = frag[2 * offset:2 * offset + len(ref)]
        energy = audioop.rms(seg, 2)
        if energy == 0:
            return since + offset, 0.0
        rest = audioop.add(seg, audioop.mul(ref, 2, -factor), 2)
        residual = audioop.rms(rest, 2)
        corr = max(0.0, 1.0 - (residual / float(energy)) ** 2) ** 0.5
        return since + offset, corr

    def find_in(self, sound, start, end):
        """(sample index, correlation) of the best match of the sound from `start` to `end`,
        the better of its two forms."""
        if (end - start) * 2 <= len(sound.samples):
            return None, 0.0
        # Only the window is copied: the mix grows for the whole game.
        fits = [self._fit(mono[2 * start:2 * end], ref, 0) for mono, ref in zip(self.forms, sound.forms)]
        at, corr = max(fits, key=lambda fit: fit[1])
        return (None if at is None else start + at), corr

    def heard(self, sound, since):
        """Index past the sound when it is heard at or after `since`, else None. The mix is
        searched in windows only half as long again as the sound, so a loud sound beside it
        (a hit with a death) does not pull the best fit away from it."""
        n = len(sound.samples) // 2
        window = n + max(1, n // 2)
        at = since
        while at + n < self.samples():
            found, corr = self.find_in(sound, at, min(self.samples(), at + window))
            if found is not None and corr >= HEARD:
                return found + n
            at += window - n
        return None

    def count(self, sound):
        """How many times the sound is heard in the whole mix."""
        n = len(sound.samples) // 2
        at, count = 0, 0
        while True:
            past = self.heard(sound, at)
            if past is None:
                return count
            count += 1
            at = past


class Picture:
    """The window's picture with px() in the 1280 x 720 screen coordinates the game draws in."""

    def __init__(self, grabbed):
        self.w, self.h, self.read = grabbed

    def px(self, x, y):
        return self.read(min(self.w - 1, int(x * self.w / SCREEN_W)), min(self.h - 1, int(y * self.h / SCREEN_H)))


def _prompt_pixel(p):
    r, g, b = p
    return r > 200 and g > 200 and b < 80


def _signature(pic):
    """A coarse sample of the whole picture, which changes from frame to frame in play (the
    capes and the skirt move, the blink, the lights)."""
    return tuple(pic.px(x, y) for y in range(20, 720, 70) for x in range(20, 1280, 80))


def _message_text_shown(pic):
    """The message window's text: white strokes outlined in black where the stage writes its
    messages (from x 64, at y 400 in play and 480 in an event). The white sky, lit floors and
    the HUD's labels have no black edge there."""
    n = 0
    for y in range(396, 600, 2):
        for x in range(60, 900, 2):
            if min(pic.px(x, y)) > 220 and (max(pic.px(x - 3, y)) < 60 or max(pic.px(x + 3, y)) < 60):
                n += 1
                if n > MESSAGE_TEXT:
                    return True
    return False


def _prompt_shown(pic):
    """The message window's prompt: a small patch of yellow with the message's white text
    left of it on its line. Larger yellow shapes (a burst of light, an "EXP+" number, a lit
    floor) are not it, nor a small piece of one with no text beside it."""
    yellow = {(x, y) for y in range(396, 640, 4) for x in range(80, 1260, 6) if _prompt_pixel(pic.px(x, y))}
    while yellow:
        patch, todo = set(), [yellow.pop()]
        while todo:
            x, y = todo.pop()
            patch.add((x, y))
            for n in [(x + dx, y + dy) for dx in (-12, -6, 0, 6, 12) for dy in (-8, -4, 0, 4, 8)]:
                if n in yellow:
                    yellow.discard(n)
                    todo.append(n)
        xs, ys = [x for x, _ in patch], [y for _, y in patch]
        if max(xs) - min(xs) > 48 or max(ys) - min(ys) > 40:
            continue
        cy = (min(ys) + max(ys)) // 2
        text = sum(1 for y in range(cy - 16, cy + 17, 4) for x in range(max(0, min(xs) - 700), min(xs) - 12, 4)
                   if min(pic.px(x, y)) > 200)
        if text >= 4:
            return True
    return False


BOSS_GAUGE_X0, BOSS_GAUGE_W, BOSS_GAUGE_Y = 72, 1088, 52  # the boss gauge's fill line


def _boss_fill(p):
    """The gauge's fill: cyan to pale green (green 230, blue 255 to 195), unlike the grey track."""
    r, g, b = p
    return g > 200 and b > 170 and g - r >= 8


def boss_gauge_width(pic):
    """How far the boss gauge's bright fill reaches (pixels of 1088), or None without the gauge
    (its white "BOSS:" caption above it)."""
    caption = sum(1 for x in range(64, 160, 2) for y in range(22, 50, 2) if min(pic.px(x, y)) > 215)
    if caption < 10:
        return None
    lit = [x for x in range(BOSS_GAUGE_X0, BOSS_GAUGE_X0 + BOSS_GAUGE_W, 4) if _boss_fill(pic.px(x, BOSS_GAUGE_Y))]
    return (max(lit) - BOSS_GAUGE_X0 + 4) if lit else 0


def _near(v, want, tolerance):
    return want - tolerance <= v <= want + tolerance


def ending_background(pic):
    """The ending's background left of the roll: a gradient from blue-black at the top to
    purple at the bottom, as the picture generator paints it."""
    want = ((20, (9, 9, 34)), (360, (24, 16, 52)), (700, (39, 23, 71)))
    return all(all(_near(v, w, 12) for v, w in zip(pic.px(40, y), colour)) for y, colour in want)


class Player:
    def __init__(self, c, display, game_dir, debug_key="", data_home=None, ini=None, env=None):
        self.c = c
        self.display = display
        self.game_dir = os.path.abspath(game_dir)
        # A private game folder: the real program's packs, with the debug unlock file when given.
        self.folder = tempfile.mkdtemp(prefix="qm_player_")
        for name in ("QM_Pack.dat", "QM_Pack2.dat"):
            os.symlink(os.path.join(self.game_dir, name), os.path.join(self.folder, name))
        if debug_key:
            with open(os.path.join(self.folder, "QMBoot_Debug.dat"), "wb") as f:
                f.write(bytes.fromhex(debug_key))
        self.wave_path = os.path.join(self.folder, "mix.wav")
        conf = os.path.join(self.folder, "alsoft.conf")
        with open(conf, "w") as f:
            # Pan-pot stereo keeps every sound's waveform as it is in the pack, only scaled.
            f.write("[general]\ndrivers = wave\nstereo-encoding = panpot\nhrtf = false\n"
                    "[wave]\nfile = %s\n" % self.wave_path)
        e = {"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": conf}
        e.update(env or {})
        self.data_home = data_home
        self.ini = ini
        self.env = e
        self.game = None
        self.wid = None
        self.probe = None
        self.sounds = {}
        self.pack = None
        self.log_cursor = 0
        self.file_marks = {}
        self.on_mark = lambda name: None
        # Boss fights strike as fast as a player would; a test that reads the gauge's every
        # step sets this, and each hit then waits for the gauge to move (see _boss_down_watch).
        self.pace_boss_attacks = False

    # -- the program --------------------------------------------------------------------------

    def start(self, timeout=120):
        """Starts QM (a run after an earlier one keeps the same per-user folder); the window id."""
        if os.path.exists(self.wave_path):
            os.remove(self.wave_path)
        self.mix = Mix(self.wave_path)
        self.game = Game(self.game_dir, self.display, cwd=self.folder, env=self.env, data_home=self.data_home)
        self.data_home = self.game.data_home
        if self.ini:
            os.makedirs(self.game.user_dir, exist_ok=True)
            with open(os.path.join(self.game.user_dir, "QM.ini"), "w") as f:
                f.write(self.ini)
        # The log is appended to: a run's landmarks are the lines after what earlier runs wrote.
        self.log_cursor = len(self.game.log_text())
        self.game.start()
        self.file_marks = {}
        self.wid = self.game.wait_for_window(TITLE, timeout)
        if self.wid is None:
            raise RouteError("the window did not open")
        return self.wid

    def running(self):
        return self.game is not None and self.game.proc.poll() is None

    def close(self, timeout=60):
        """Closes the window as a window manager does; the exit code."""
        if self.running() and self.wid is not None:
            send_close_request(self.display.name, self.wid)
        return self.game.wait(timeout)

    def finish(self, what=""):
        """Closes the window and checks a clean end: exit code 0, the normal last log line, no
        error line of a script, model, texture or sound."""
        code = self.close()
        check_clean_end(self.c, self.game, code, what)
        bad = load_error_lines(self.game.log_text())
        self.c.check(not bad, "%sthe log has no failure line of the chapters played (%r)" %
                     ("[%s] " % what if what else "", bad[:3]))
        return code

    def cleanup(self):
        if self.probe:
            self.probe.close()
            self.probe = None
        if self.game:
            self.game.kill()
        keep = os.environ.get("QM_TEST_KEEP")
        if keep:
            # What a failed run leaves to look at: the mix, the log, the saves.
            target = tempfile.mkdtemp(prefix="kept_", dir=keep)
            shutil.copytree(self.folder, os.path.join(target, "game"), symlinks=True)
            if self.data_home:
                shutil.copytree(self.data_home, os.path.join(target, "user"))
        if self.data_home:
            shutil.rmtree(self.data_home, ignore_errors=True)
        shutil.rmtree(self.folder, ignore_errors=True)

    # -- keys ---------------------------------------------------------------------------------

    @staticmethod
    def _keys(keys):
        return [k for k in keys.split("+") if k]

    def _focus(self):
        self.game.xdotool("windowfocus", "--sync", self.wid)

    def key_down(self, keys):
        self._focus()
        self.game.xdotool("keydown", *self._keys(keys))

    def key_up(self, keys):
        self.game.xdotool("keyup", *reversed(self._keys(keys)))

    def hold(self, keys, ms):
        self._focus()
        k = self._keys(keys)
        if k == ["Shift_R"]:
            press_key_alone(self.game.env["DISPLAY"], "Shift_R", ms / 1000.0)
            return
        self.game.xdotool("keydown", *k, "sleep", "%.3f" % (ms / 1000.0), "keyup", *reversed(k))

    def tap(self, keys, ms=TAP_MS):
        self.hold(keys, ms)

    def _hold_until(self, keys, met, seconds, tapping=None):
        """Holds keys (none for "") until met() is true, tapping others every so often; whether met."""
        deadline = time.time() + seconds
        if keys:
            self.key_down(keys)
        try:
            next_tap = time.time()
            while time.time() < deadline:
                if met():
                    return True
                if not self.running():
                    return met()
                if tapping and time.time() >= next_tap and (len(tapping) < 3 or tapping[2]()):
                    tap_keys, every = tapping[:2]
                    self.game.xdotool("keydown", *self._keys(tap_keys), "sleep", "%.3f" % (TAP_MS / 1000.0),
                                      "keyup", *self._keys(tap_keys))
                    next_tap = time.time() + every / 1000.0
                time.sleep(0.02)
            return met()
        finally:
            if keys:
                self.key_up(keys)

    # -- what a player sees and hears ---------------------------------------------------------

    def look(self):
        if self.probe is None:
            self.probe = WindowProbe(self.display.name)
        grabbed = self.probe.grab(self.wid, WINDOW_W, WINDOW_H)
        return Picture(grabbed) if grabbed else None

    def _seen(self, shown):
        pic = self.look()
        return pic is not None and shown(pic)

    def _boss_down_watch(self, gone_for=1.0, patience=1.5):
        """A test for _hold_until: true once the boss gauge, seen at least once, has been off
        the screen for gone_for seconds (a single look without it may fall on a frame between
        two pictures); and, where pace_boss_attacks is set, a pace for the attacks (ready):
        after a hit the player waits until the gauge is seen to drop, or for a little patience
        when nothing changes, so every step of the gauge reaches the screen however few pictures
        a loaded machine draws. Paced, a fight lasts longer: two bosses at once can then fell a
        heroine that a player striking at a normal rate keeps alive."""
        seen = {"gauge": False, "gone_since": None, "width": None, "at_attack": None, "attacked": 0.0}

        def met():
            pic = self.look()
            if pic is None:
                return False
            width = boss_gauge_width(pic)
            if width is not None:
                seen["gauge"], seen["gone_since"], seen["width"] = True, None, width
                return False
            if not seen["gauge"]:
                return False
            if seen["gone_since"] is None:
                seen["gone_since"] = time.time()
            return time.time() - seen["gone_since"] >= gone_for

        def ready():
            if not self.pace_boss_attacks:
                return True
            changed = seen["width"] != seen["at_attack"]
            if changed or time.time() - seen["attacked"] >= patience:
                seen["at_attack"], seen["attacked"] = seen["width"], time.time()
                return True
            return False

        met.ready = ready
        return met

    def window_title(self):
        return self.game.xdotool("getwindowname", self.wid).stdout.strip()

    def message_waiting(self, looks=4):
        """The message window's blinking prompt is seen in one of a few looks (it blinks every
        eight frames)."""
        for _ in range(looks):
            pic = self.look()
            if pic is not None and _prompt_shown(pic):
                return True
            time.sleep(0.05)
        return False

    def wait_message(self, seconds=30):
        deadline = time.time() + seconds
        while time.time() < deadline and self.running():
            if self.message_waiting():
                return True
        return False

    def wait_gone(self, seconds=10):
        """Until no message window waits: its text has left the window (two looks a little
        apart), or its prompt stayed away over more frames than it blinks (a message that the
        next one follows at once keeps text on the screen). Frames are told apart by the
        picture changing, as a loaded machine may show one frame for a second."""
        deadline = time.time() + seconds
        clear, frames, last = 0, 0, None
        while time.time() < deadline and self.running():
            pic = self.look()
            if pic is None:
                continue
            if _prompt_shown(pic):
                clear, frames = 0, 0
            else:
                clear = clear + 1 if not _message_text_shown(pic) else 0
                seen = _signature(pic)
                frames += seen != last
                last = seen
            if clear >= 2 or frames > 2 * PROMPT_BLINK_FRAMES:
                return True
            time.sleep(0.1)
        return False

    def confirm(self, seconds=30):
        """Waits for a message window to wait, and confirms it; presses again while the same
        prompt stays (a press can fall between two reads of the input under load)."""
        if not self.wait_message(seconds):
            raise RouteError("no message window waited within %s s" % seconds)
        for _ in range(3):
            self.tap(CONFIRM_KEY, 2 * TAP_MS)
            if self.wait_gone(20):
                return
        raise RouteError("the message window did not take the confirm key")

    def log_text(self):
        return self.game.log_text()

    def _log_met(self, text):
        log = self.log_text()
        at = log.find(text, self.log_cursor)
        if at < 0:
            return False
        end = log.find("\n", at)
        self.log_cursor = len(log) if end < 0 else end + 1
        return True

    def wait_log(self, text, seconds=30):
        return self._hold_until("", lambda: self._log_met(text), seconds)

    def replay_log_line(self, text):
        """Moves the log cursor back to the start of the last line holding text that it has
        passed: one chapter's route ends on the next chapter's start line, which that chapter's
        route waits for first. False when no such line was passed."""
        log = self.log_text()
        at = log.rfind(text, 0, self.log_cursor)
        if at < 0:
            return False
        self.log_cursor = log.rfind("\n", 0, at) + 1
        return True

    def user_file(self, name):
        return os.path.join(self.game.user_dir, name)

    def _stamp(self, name):
        try:
            st = os.stat(self.user_file(name))
            return (st.st_mtime_ns, st.st_size, st.st_ino)
        except FileNotFoundError:
            return None

    def mark_file(self, name):
        """Remembers the file as it is, so that wait_file waits for a newer write."""
        self.file_marks[name] = self._stamp(name)

    def _file_met(self, name):
        stamp = self._stamp(name)
        if stamp is None or stamp == self.file_marks.get(name):
            return False
        time.sleep(0.2)  # the writer finishes its few kilobytes
        self.file_marks[name] = self._stamp(name)
        return True

    def wait_file(self, name, seconds=30):
        self.file_marks.setdefault(name, self._stamp(name))
        return self._hold_until("", lambda: self._file_met(name), seconds)

    def continue_data(self):
        return read_continue(self.user_file("Continue.dat"))

    def sound(self, name):
        """A sound of the packs by its stored name (QM_Pack2 overrides QM_Pack)."""
        if name not in self.sounds:
            if self.pack is None:
                self.pack = read_pack(os.path.join(self.game_dir, "QM_Pack.dat"))
                self.pack.update(read_pack(os.path.join(self.game_dir, "QM_Pack2.dat")))
            key = name.replace("/", "\\").encode("cp932")
            found = [v for k, v in self.pack.items() if k.lower() == key.lower()]
            if not found:
                raise RouteError("no sound %s in the packs" % name)
            self.sounds[name] = Sound(name, found[0])
        return self.sounds[name]

    def _sound_met(self, name):
        s = self.sound(name)
        self.mix.update()
        past = self.mix.heard(s, max(self.mix.cursor.get(name, 0), self.mix.floor))
        if past is None:
            # What was searched is not searched again (but a sound cut at the end may still come).
            self.mix.cursor[name] = max(self.mix.cursor.get(name, 0), self.mix.samples() - len(s.samples) // 2)
            return False
        self.mix.cursor[name] = past
        return True

    def wait_sound(self, name, seconds=30):
        self.mix.cursor.setdefault(name, 0)
        return self._hold_until("", lambda: self._sound_met(name), seconds)

    def sounds_heard(self, name):
        """How many times the sound is in the mix so far."""
        self.mix.update()
        return self.mix.count(self.sound(name))

    # -- the title ----------------------------------------------------------------------------

    def reach_menu(self, seconds=120):
        """Past the caution page, the logo and the title's prompt to the main menu."""
        shown = lambda pic: _selected_row(pic, MENU_ROWS) is not None and not _heading(pic)
        if not answer_title_prompt(self.look, lambda: self.tap(CONFIRM_KEY, 100), shown, seconds):
            raise RouteError("the main menu did not open")
        return True

    def selected_row(self, rows=MENU_ROWS):
        pic = self.look()
        return _selected_row(pic, rows) if pic is not None else None

    def wait_row(self, row, seconds=20):
        """Until the list shows its cursor on `row`."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            if self.selected_row() == row:
                return True
            time.sleep(0.1)
        return False

    def wait_heading(self, seconds=20):
        """Until a sub-list of the main menu shows its heading."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            pic = self.look()
            if pic is not None and _heading(pic):
                return True
            time.sleep(0.1)
        return False

    def choose_row(self, row, seconds=60):
        """Moves the list's cursor to `row` and confirms it (choose_list_row)."""
        if not choose_list_row(self.look, lambda key: self.tap(key, 100), row, seconds):
            raise RouteError("the menu's cursor did not reach row %d" % row)

    def new_game(self, scenario=0, difficulty=EASY, wait_taken=True):
        """New game, the scenario, the difficulty; the first chapter's stage then loads. Unless
        wait_taken is false, returns once the difficulty list has taken the confirm and gone."""
        self.choose_row(0)
        # The scenario list (under its heading) opens on its first row, the difficulty list on NORMAL.
        if not self.wait_heading() or not self.wait_row(0):
            raise RouteError("the scenario list did not open")
        self.choose_row(scenario)
        if scenario == NORMAL_ROW:
            time.sleep(2.0)
        elif not self.wait_row(NORMAL_ROW):
            raise RouteError("the difficulty list did not open")
        self.choose_row(difficulty)
        if not wait_taken:
            return
        for _ in range(4):
            if self.confirm_taken(difficulty, True, 15):
                return
            # A tap repeated over a stall moved the cursor on past the row: it is chosen again.
            self.choose_row(difficulty)
        raise RouteError("the difficulty list did not take the confirm")

    def continue_game(self, seconds=60, patience=5.0):
        """つづきから: the main menu's second row. Chosen, the menu fades to black at once; a
        confirm that falls while the list still takes no key leaves the menu as it was, and a
        player presses again (the menu still lit after a few seconds)."""
        self.choose_row(1)
        self.confirm_taken(1, False, seconds, patience)

    def confirm_taken(self, row, heading, seconds=60, patience=5.0):
        """After a confirm on `row` of a list (under a heading or not): true once the list has
        left the screen; pressed again while it stays."""
        return confirm_through(self.look, lambda: self.tap(CONFIRM_KEY, 100), [(row, heading)], seconds,
                               patience, pressed=True)

    # -- routes -------------------------------------------------------------------------------

    def route_text(self, chapter):
        path = os.path.join(CONTENT, "QM_Pack", "Chapter", str(chapter), "Route.txt")
        with open(path, encoding="utf-8") as f:
            return f.read()

    def play_route(self, chapter):
        self.run_route(self.route_text(chapter), "chapter %d" % chapter)

    def run_route(self, text, name="route"):
        began = len(self.log_text())
        # A death heard after the last wait of the chapter before (a chaser felled on the walk
        # to its way out) is not one of this route's.
        self.mix.update()
        self.mix.floor = self.mix.samples()
        start = time.time()
        for number, line in enumerate(text.splitlines(), 1):
            words = shlex.split(line, comments=True, posix=True)
            if not words:
                continue
            print("route %s:%d (%.1f s): %s" % (name, number, time.time() - start, " ".join(words)), flush=True)
            try:
                self.run_words(words)
            except RouteError as e:
                # What the game logged meanwhile tells a lost heroine (the stage started again)
                # from a route that went astray; the length of the mix, a sound device that
                # stopped from a sound not made.
                logged = self.log_text()[began:].strip().splitlines()[-6:]
                self.mix.update()
                raise RouteError("%s line %d (%s): %s; logged since the route began: %r; %.1f s of sound mixed" %
                                 (name, number, line.strip(), e, logged, self.mix.samples() * STEP / MIX_RATE))

    def run(self, line):
        self.run_words(shlex.split(line, comments=True, posix=True))

    def run_words(self, words):
        cmd, args = words[0], words[1:]
        tapping = None
        if "tapping" in args:
            at = args.index("tapping")
            tapping = (args[at + 1], float(args[at + 2]))
            args = args[:at]

        def need(met, what, seconds):
            if not met:
                raise RouteError("%s not met within %s s" % (what, seconds))

        if cmd == "tap":
            self.tap(args[0])
        elif cmd == "hold":
            self.hold(args[0], float(args[1]))
        elif cmd == "wait":
            time.sleep(float(args[0]) / 1000.0)
        elif cmd == "confirm":
            self.confirm(float(args[0]) if args else 30)
        elif cmd == "attack":
            end = time.time() + float(args[0]) / 1000.0
            while time.time() < end:
                self.tap(ATTACK_KEY)
                time.sleep(ATTACK_EVERY_MS / 1000.0)
        elif cmd in ("wait_log", "hold_until_log"):
            keys = args.pop(0) if cmd == "hold_until_log" else ""
            text, s = args[0], float(args[1])
            need(self._hold_until(keys, lambda: self._log_met(text), s, tapping), "log line %r" % text, s)
        elif cmd in ("wait_file", "hold_until_file"):
            keys = args.pop(0) if cmd == "hold_until_file" else ""
            name, s = args[0], float(args[1])
            self.file_marks.setdefault(name, self._stamp(name))
            need(self._hold_until(keys, lambda: self._file_met(name), s, tapping), "a new %s" % name, s)
        elif cmd in ("wait_sound", "hold_until_sound", "attack_until_sound", "attack_up_to_sound"):
            keys = args.pop(0) if cmd == "hold_until_sound" else ""
            if cmd in ("attack_until_sound", "attack_up_to_sound"):
                tapping = (ATTACK_KEY, ATTACK_EVERY_MS)
            name, s = args[0], float(args[1])
            self.mix.cursor.setdefault(name, 0)
            met = self._hold_until(keys, lambda: self._sound_met(name), s, tapping)
            if cmd != "attack_up_to_sound":
                need(met, "the sound %s" % name, s)
        elif cmd in ("wait_message", "hold_until_message", "attack_until_message"):
            keys = args.pop(0) if cmd == "hold_until_message" else ""
            if cmd == "attack_until_message":
                tapping = (ATTACK_KEY, ATTACK_EVERY_MS)
            s = float(args[0])
            need(self._hold_until(keys, lambda: self.message_waiting(looks=2), s, tapping), "a message window", s)
        elif cmd == "hold_until_text":
            keys, s = args[0], float(args[1])
            shown = lambda pic: _prompt_shown(pic) and _message_text_shown(pic)
            need(self._hold_until(keys, lambda: self._seen(shown), s, tapping), "a message window with its text", s)
        elif cmd == "tap_until_log":
            keys, text, s = args[0], args[1], float(args[2])
            every = float(args[3]) if len(args) > 3 else 500
            texts = text.split("|")
            need(self._hold_until("", lambda: any(self._log_met(t) for t in texts), s, (keys, every)),
                 "log line %r" % text, s)
        elif cmd == "tap_until_ending":
            keys, s = args[0], float(args[1])
            every = float(args[2]) if len(args) > 2 else 500
            need(self._hold_until("", lambda: self._seen(ending_background), s, (keys, every)), "the ending", s)
        elif cmd == "attack_until_boss_down":
            s = float(args[0])
            watch = self._boss_down_watch()
            need(self._hold_until("", watch, s, (ATTACK_KEY, ATTACK_EVERY_MS, watch.ready)), "the boss's fall", s)
        elif cmd == "mark":
            self.on_mark(args[0])
        elif cmd == "wait_gone":
            s = float(args[0])
            need(self.wait_gone(s), "the message window's end", s)
        else:
            raise RouteError("unknown route command %r" % cmd)


def choose_list_row(look, press, row, seconds=60, rows=MENU_ROWS):
    """Moves a title list's cursor to `row`, a press at a time, each seen on the screen before
    the next (the list takes no key while its cursor moves), then confirms it; whether the
    cursor got there. A tap the game reads over a run of catch-up ticks is held long enough for
    the list to repeat it: the cursor may move on, so it must still stand there to be confirmed,
    and is walked back where it went past."""
    def now():
        pic = look()
        return _selected_row(pic, rows) if pic is not None else None

    deadline = time.time() + seconds
    while time.time() < deadline:
        at = now()
        if at is None:
            time.sleep(0.1)
            continue
        if at == row:
            time.sleep(0.3)
            if now() != row:
                continue
            press(CONFIRM_KEY)
            return True
        press("Down" if at < row else "Up")
        moved = time.time() + 5
        while time.time() < moved and now() in (None, at):
            time.sleep(0.1)
    return False


def _selected_row(pic, rows):
    """The row of a title list (rows 52 apart from y 216) that its yellow arrow points at."""
    found = [k for k in range(rows)
             if any(_arrow_pixel(pic.px(x, y)) for y in range(208 + 52 * k, 226 + 52 * k, 4) for x in range(40, 110, 3))]
    return found[0] if len(found) == 1 else None


def confirm_through(look, press, lists, seconds=60, patience=5.0, pressed=False):
    """Confirms title lists one after another: `lists` holds (row, heading) of each list as its
    cursor stands when it is confirmed (under a heading or not); after the last, the lists leave
    the screen. True once the last press is taken (see press_through)."""
    stands = [lambda pic, row=row, heading=heading: _selected_row(pic, MENU_ROWS) == row and _heading(pic) == heading
              for row, heading in lists]
    last_heading = lists[-1][1]
    return press_through(look, press, stands, seconds, patience, pressed,
                         shown=lambda pic: _list_shown(pic, last_heading))


def _list_shown(pic, heading, rows=MENU_ROWS):
    """A title list is on the screen, wherever its arrow stands: between two rows while the
    cursor's move replays (every 64 ticks, a frame of it shown for a second on a loaded
    machine), the list is still there and a confirm may not have been taken."""
    return _heading(pic) == heading and any(_arrow_pixel(pic.px(x, y)) for y in range(200, 212 + 52 * rows, 4)
                                            for x in range(40, 110, 3))


def press_through(look, press, stands, seconds=60, patience=5.0, pressed=False, gone_for=1.0, shown=None):
    """Presses through screens one after another, each told by stands[k](picture): a screen is
    pressed once seen, and again while it still shows patience seconds after a press (a press
    falling while it takes no key is lost). The next screen seen, or for the last none for
    gone_for seconds (a single look may fall between two pictures of a move), shows the press
    taken; shown(picture), where given, tells the last screen still there in a form that takes
    no press (it is not gone then). True once the last press is taken; pressed: the first press
    was made already."""
    deadline = time.time() + seconds
    at = 0
    pressed_at = time.time() if pressed else None
    gone_since = None
    while time.time() < deadline:
        pic = look()
        if pic is None:
            time.sleep(0.1)
            continue
        if at + 1 < len(stands) and stands[at + 1](pic):
            at, pressed_at = at + 1, None
        if stands[at](pic):
            gone_since = None
            if pressed_at is None or time.time() - pressed_at > patience:
                press()
                pressed_at = time.time()
        elif shown is not None and at + 1 == len(stands) and shown(pic):
            gone_since = None
        elif at + 1 == len(stands) and pressed_at is not None:
            gone_since = gone_since or time.time()
            if time.time() - gone_since >= gone_for:
                return True
        time.sleep(0.1)
    return False


TITLE_FADE_IN_SECONDS = 1.2  # the title's fade-in after the logo (64 ticks): it takes no press
MENU_WAIT_SECONDS = 6.0  # a press the prompt took shows the menu within this, however slow the frames


def logo_shown(pic):
    """The maker's logo: a white screen to its corners."""
    return all(sum(255 - v for v in pic.px(x, y)) < 40 for x, y in ((40, 40), (1240, 680)))


def answer_title_prompt(look, press, menu_shown, seconds=120):
    """From the game's start past the caution page and the logo to the main menu: True once
    menu_shown(picture) holds. The prompt takes a press only after the title's fade-in that
    follows the logo; a press goes again only when no menu has come for a while, since one that
    reached the menu would choose its first row."""
    deadline = time.time() + seconds
    seen_logo = False
    # The logo, then its end (a run that never shows it, from a slow start, goes on at half time).
    while time.time() < deadline - seconds / 2:
        pic = look()
        if pic is not None and logo_shown(pic):
            seen_logo = True
        elif pic is not None and seen_logo:
            break
        time.sleep(0.1)
    time.sleep(TITLE_FADE_IN_SECONDS)
    while time.time() < deadline:
        press()
        wait_until = time.time() + MENU_WAIT_SECONDS
        while time.time() < wait_until:
            pic = look()
            if pic is not None and menu_shown(pic):
                return True
            time.sleep(0.1)
    return False


def _heading(pic):
    """The plate above a sub-list's heading naming what was chosen (scenario or difficulty
    list); the main menu has none."""
    return all(min(pic.px(x, y)) > 180 for x in (16, 30, 44) for y in (92, 104, 114))


def _arrow_pixel(p):
    r, g, b = p
    return r > 200 and g > 170 and b < 90


def _main_menu(pic):
    """The main menu: its first plate (selected, shifted right) differs from the second."""
    a, b = pic.px(440, 216), pic.px(440, 268)
    return sum(abs(p - q) for p, q in zip(a, b)) > 30
