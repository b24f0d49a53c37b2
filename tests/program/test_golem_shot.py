"""The heroine shoots a Golem with real key presses: the chapter's own event script runs from
QM_Pack2.dat with one Golem standing on her way east, 18 units ahead of her start, in place of
the second block's chasers (so the shots and the fall are that one Golem's). Past the
opening message she swings once where she stands (her weapon drawn for the swing and put away
after it), then walks toward the Golem, locks on and fires her weapon's shot; each shot that lands pops its damage over the
Golem, and shot after shot the Golem falls: its ringing knell (a 2960 Hz tone no other demo sound holds) is heard in the
mix OpenAL Soft writes to a WAV file, and its ether orbs reach her, each with the rising chime
of a pick-up. The log holds no script error and closing the window ends the game normally."""

import math
import os
import shutil
import struct
import tempfile
import time

from qmtest import (Checker, Display, copy_game_folder, parse_args, read_pack, send_close_request,
                    write_pack)
from test_stage import STARTED, new_game, reach_menu
from test_stage_event import close_message, wait_for_shot
from test_title import TITLE, TitleRun

EVENT = b"CHAPTER\\1\\EVENT.LUA"

# Appended to the chapter's script: the second block brings, in place of its chasers, one Golem
# standing on the line she walks, in reach of her shot once she has walked toward it. The
# chapter's own block callback places it once that block is ready, as it places every enemy: set
# down before its block's floor is there, a Golem would drop out of the map on a slow machine.
TARGET = b"""
ENEMIES["1,0,0"] = {{9, "Golem", START_X + 18, 0, 0}}
"""

RATE = 44100
WINDOW = 1024  # 23 ms of the mix per analysis window
KNELL = 2960.0
KNELL_WINDOWS = 5  # windows in a row the knell's tone holds before it counts as heard
MAX_SHOTS = 30  # far more than the Golem takes
WEAPON_SEEN = 25  # violet pixels (of a ninth of the picture's) the drawn weapon shows at least
LOCK_RING = 150  # red pixels (of a third of the picture's) the lock's ring adds to the scene's
# The pick-up chime glides from 1500 to 2500 Hz in 0.3 s.
CHIME = [1550.0 + 50.0 * i for i in range(19)]
# The bins looked at: the chime's, and four more on either side to tell its tones from
# broader sounds at the band's edges.
BAND = [CHIME[0] - 200.0 + 50.0 * i for i in range(len(CHIME) + 8)]
# A Hann window keeps a loud note's side lobes out of the bins of a chime beside it.
HANN = [0.5 - 0.5 * math.cos(2 * math.pi * i / (WINDOW - 1)) for i in range(WINDOW)]


class Mix:
    """The left channel of the growing WAV file the wave backend writes (32-bit float)."""

    def __init__(self, path):
        self.path = path

    def seconds(self):
        try:
            return max(0, os.path.getsize(self.path) - 44) / (RATE * 2 * 4)
        except OSError:
            return 0.0

    def left(self, start, end):
        """Samples of the left channel from start to end seconds (as far as written)."""
        with open(self.path, "rb") as f:
            data = f.read()
        at = data.find(b"data", 12) + 8
        first = at + int(start * RATE) * 8
        last = min(len(data), at + int(end * RATE) * 8)
        count = max(0, (last - first) // 8)
        values = struct.unpack_from("<%df" % (2 * count), data, first) if count else ()
        return values[::2]


def power(samples, freq):
    """Goertzel power of one frequency over a window of samples."""
    k = 2 * math.cos(2 * math.pi * freq / RATE)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    return s1 * s1 + s2 * s2 - k * s1 * s2


def knell_windows(samples):
    """Start times (in windows) of the knell: its tone standing far above its neighbours for
    a tenth of a second and more (it rings for most of a second; a hit's noise can put a lone
    window's power there)."""
    found, run = [], 0
    for w in range(0, len(samples) - WINDOW, WINDOW):
        part = samples[w:w + WINDOW]
        tone = power(part, KNELL)
        side = power(part, KNELL - 400) + power(part, KNELL + 400) + 1e-9
        run = run + 1 if tone > 1e-4 and tone > 30 * side else 0
        if run == KNELL_WINDOWS:
            found.append(w // WINDOW - KNELL_WINDOWS + 1)
    return found


def tone_peaks(powers):
    """The chime's bins that hold a tone, from the powers of the BAND's: each the strongest
    within two bins and far above a bin four away on one side at least (a chime's glide
    through the window is narrower than that, while a voice's harmonics stand on both sides;
    a chime may pass close to another sound's note on one side)."""
    found = []
    for i in range(4, len(powers) - 4):
        p = powers[i]
        if p > 1e-4 and p >= max(powers[i - 2:i + 3]) and p > 20 * min(powers[i - 4], powers[i + 4]):
            found.append(i - 4)
    return found


def rises(points):
    """Whether a track of (window, bin) climbs as a chime's glide does: from the band's foot
    (1700 Hz or below) to its top (2300 Hz or above) in 6 to 16 windows, seen in 5 of them and
    in three in five at least (a cursor or lock sound's sweep jumps through it in two windows;
    the stray peaks of a hit's noise line up only here and there)."""
    for i, (w0, b0) in enumerate(points):
        if b0 > 3:
            continue
        for j in range(i + 1, len(points)):
            w1, b1 = points[j]
            if b1 >= 15:
                if 6 <= w1 - w0 <= 16 and j - i + 1 >= max(5, 0.6 * (w1 - w0 + 1)):
                    return True
                break
    return False


def chime_windows(samples):
    """Where (in windows) the samples' pick-up chimes start. The orbs arrive close together,
    often while the level-up jingle plays, so their chimes overlap each other and other notes:
    each window's tones are followed as tracks (a tone carries on a track that ended a window
    or up to five before, as far lower as a chime rises meanwhile), and a track that rises as
    a chime does counts once. Chimes that start within a window or two of each other merge."""
    tracks = []  # each: [last window, last bin, [(window, bin), ...]]
    for w in range(0, len(samples) - WINDOW, WINDOW):
        at = w // WINDOW
        part = [x * h for x, h in zip(samples[w:w + WINDOW], HANN)]
        extended = []
        for p in tone_peaks([power(part, f) for f in BAND]):
            fits = [t for t in tracks if all(t is not u for u in extended) and 1 <= at - t[0] <= 5
                    and 0 <= p - t[1] <= 2 * (at - t[0]) + 1]
            # The track seen last, and of those the highest: a chime's own, not a stray tone's
            # left a few windows before.
            track = max(fits, key=lambda t: (t[0], t[1])) if fits else None
            if track is None:
                track = [at, p, []]
                tracks.append(track)
            track[0], track[1] = at, p
            track[2].append((at, p))
            extended.append(track)
    return [t[2][0][0] for t in tracks if rises(t[2])]


def chimes(samples):
    """How many pick-up chimes the samples hold."""
    return len(chime_windows(samples))


def orb_chimes(mix, dead_at, seconds=60):
    """The pick-up chimes heard after the Golem's fall: its orbs fly to her within a few
    seconds of play, which a loaded machine stretches. The mix is read in pieces as it grows
    (each overlapping the last by a chime's length, a chime met twice counted once) until
    two seconds of it have passed without a new chime after the first, or the deadline."""
    heard, scanned = set(), dead_at
    deadline = time.time() + seconds
    while time.time() < deadline:
        time.sleep(1.0)
        now = mix.seconds()
        for w in chime_windows(mix.left(scanned, now)):
            at = scanned + w * WINDOW / RATE
            if all(abs(at - h) > 0.1 for h in heard):
                heard.add(at)
        if heard and now - max(heard) > 2.0:
            break
        scanned = max(scanned, now - 0.5)
    return len(heard)


def cape_pixels(seen):
    """Pixels of a Golem's dark red cape in the picture above the HUD."""
    n = 0
    for y in range(0, 380, 3):
        for x in range(0, 1024, 3):
            r, g, b = seen.px(x, y)
            if r > 100 and g < 70 and b < 70 and r > 2 * g:
                n += 1
    return n


def lock_ring_pixels(seen):
    """Pixels of the red ring the HUD draws over a locked target, in the picture above the HUD
    (far more than a red damage number or the lamp's glow hold)."""
    n = 0
    for y in range(0, 380, 3):
        for x in range(0, 1024, 3):
            r, g, b = seen.px(x, y)
            if r > 150 and g < 90 and b < 90:
                n += 1
    return n


def lock_on(run, seconds):
    """Presses lock until the ring shows over the Golem, within the given seconds: the Golem
    stands there once its block has streamed in, which a loaded machine delays, and a loaded
    machine can miss a press. A press while locked lets go, so she presses again only after
    the ring has stayed away for a while."""
    deadline = time.time() + seconds
    # The ring is told against the red the scene holds before it (the Golem's cape, the lamp):
    # farther off, as a loaded machine leaves her after her steps, the ring is smaller.
    looks = [run.look() for _ in range(3)]
    before = max(lock_ring_pixels(s) for s in looks if s is not None) if any(looks) else 0
    most, presses = 0, 0
    while time.time() < deadline:
        run.key("Control_R")
        presses += 1
        # A loaded machine may draw a picture every second or two: the ring is looked for over
        # several of them before a press that would let go again.
        waited = time.time() + 5.0
        while time.time() < min(waited, deadline):
            s = run.look()
            seen = lock_ring_pixels(s) if s is not None else 0
            most = max(most, seen)
            if seen > before + LOCK_RING:
                return True
            time.sleep(0.1)
    print("no lock ring after %d presses: at most %d of its pixels seen, %d before" % (presses, most, before))
    return False


def number_white(p):
    """A pixel of a damage number: the numbers are white, drawn over the scene and brought down
    to the window's size, so a thin stroke or a frame of the fade-out lies a little below full
    white; the scene here holds no pixel that light and that grey."""
    return min(p) > 200 and max(p) - min(p) < 30


def popped_digits(seen):
    """White pixels of the damage numbers that pop over the Golem (ahead of her and above
    her head, clear of the HUD and the white sky at the picture's top corners)."""
    n = 0
    for y in range(40, 250, 2):
        for x in range(300, 720, 2):
            if number_white(seen.px(x, y)):
                n += 1
    return n


def weapon_pixels(seen):
    """Pixels of the heroine's weapon: a violet that nothing else in the demo wears, lit or in
    shade (blue and red both well above green)."""
    n = 0
    for y in range(0, 576, 3):
        for x in range(0, 1024, 3):
            r, g, b = seen.px(x, y)
            if r > 60 and b > 70 and 2 * g < min(r, b):
                n += 1
    return n


def swing_shows_weapon(c, run, seconds):
    """Swings until her weapon is seen drawn, then waits for it to be put away; before the first
    swing no weapon shows. A loaded machine may draw a picture every second or two, so she
    swings again until one of them falls inside a swing."""
    looks = [s for s in (run.look() for _ in range(3)) if s is not None]
    idle = min(weapon_pixels(s) for s in looks) if looks else None
    c.check(idle is not None and idle < WEAPON_SEEN, "no weapon drawn while she stands (%s pixels)" % idle)
    most = 0
    deadline = time.time() + seconds
    while time.time() < deadline and most < WEAPON_SEEN:
        run.key("bracketleft")
        swing = time.time() + 1.5
        while time.time() < swing and most < WEAPON_SEEN:
            s = run.look()
            most = max(most, weapon_pixels(s) if s is not None else 0)
    c.check(most >= WEAPON_SEEN, "her weapon is drawn while she swings (%d pixels at most)" % most)
    put_away = False
    deadline = time.time() + seconds
    while time.time() < deadline and not put_away:
        s = run.look()
        put_away = s is not None and weapon_pixels(s) < WEAPON_SEEN
        time.sleep(0.1)
    c.check(put_away, "she puts the weapon away after the swing")


def enter_play(c, run, before_confirm=None):
    """From the title to play: window, main menu, a new game, the stage, and its opening
    message shown (before_confirm() is called then) and closed with Return. False when a step
    fails."""
    run.wid = run.game.wait_for_window(TITLE)
    c.check(run.wid is not None, "the window opens")
    if run.wid is None:
        return False
    c.check(reach_menu(run), "the main menu opens")
    new_game(run)
    c.check(run.game.wait_for_log(STARTED, 90), "the stage loads and starts")
    c.check(wait_for_shot(run, True, 30), "the opening's text shows")
    if before_confirm:
        before_confirm()
    closed = close_message(run)
    c.check(closed, "Return closes the opening's message")
    return closed


def end_cleanly(c, display, run):
    """No script error in the log, and closing the window ends the game with exit code 0."""
    bad = [l for l in run.game.log_text().splitlines()
           if "Error" in l or "Cannot Run" in l or "File Error" in l]
    c.check(not bad, "the log has no script error line (%r)" % bad[:3])
    send_close_request(display.name, run.wid)
    c.check(run.game.wait(60) == 0, "closing the window ends with exit code 0")


def target_folder(game_dir, folder):
    """A copy of the game folder whose QM_Pack2.dat holds the chapter's script with the Golem."""
    game = copy_game_folder(game_dir, os.path.join(folder, "game"))
    files = read_pack(os.path.join(game_dir, "QM_Pack2.dat"))
    chapter = read_pack(os.path.join(game_dir, "QM_Pack.dat"))[EVENT]
    files[EVENT] = chapter + TARGET
    write_pack(os.path.join(game, "QM_Pack2.dat"), files)
    return game


def main():
    args = parse_args()
    c = Checker()
    folder = tempfile.mkdtemp(prefix="qm_golem_")
    game = target_folder(os.path.abspath(args.game_dir), folder)
    out = os.path.join(folder, "mix.wav")
    conf = os.path.join(folder, "alsoft.conf")
    with open(conf, "w") as f:
        f.write("[general]\ndrivers = wave\n[wave]\nfile = %s\n" % out)
    # The game's environment is this process's: the wave backend replaces the silent default.
    os.environ["ALSOFT_DRIVERS"] = "wave"
    os.environ["ALSOFT_CONF"] = conf
    display = Display()
    run = TitleRun(c, display, game, args.debug_key)
    mix = Mix(out)
    try:
        if not enter_play(c, run):
            return
        swing_shows_weapon(c, run, 30)
        # A few steps toward the Golem (18 units east, in reach of her shot), well short of the
        # hint's trigger before the step (13 units east), which would hold her in its message
        # however long a loaded machine lets the key's hold run. Unlocked, her shots fly past
        # the Golem: she locks on to it first.
        run.key("Right", 0.25)
        c.check(lock_on(run, 60), "she locks on to the Golem: its red ring shows")
        before = mix.seconds()
        quiet = popped_digits(run.look())
        popped = False
        dead_at = None
        # Shot after shot until the knell rings (a loaded machine runs fewer ticks a second);
        # each look at the mix starts a little before where the last one ended.
        scanned = before
        for _ in range(MAX_SHOTS):
            run.key("bracketright")
            deadline = time.time() + 1.5
            while time.time() < deadline:
                s = run.look()
                if s is not None:
                    white = popped_digits(s)
                    # One number, brought down to the window, was seen as 37 to 61 of these
                    # points, several at once as more; the scene holds none.
                    popped = popped or white > quiet + 8
                    # The chapter's logo may still fade out over the same place: a number pops
                    # above the least white seen so far.
                    quiet = min(quiet, white)
                time.sleep(0.05)
            now = mix.seconds()
            heard = knell_windows(mix.left(scanned, now))
            if heard:
                dead_at = scanned + heard[0] * WINDOW / RATE
                break
            scanned = max(scanned, now - 2 * KNELL_WINDOWS * WINDOW / RATE)
        c.check(popped, "her shots land: damage numbers pop over the Golem")
        c.check(dead_at is not None, "the Golem's knell is heard after her shots")
        if not popped or dead_at is None:
            print("the game's log ends:\n  " + "\n  ".join(run.game.log_text().splitlines()[-12:]))
        earlier = max(0.0, before - 15)
        c.check(not knell_windows(mix.left(earlier, before)), "no knell before she shoots")
        c.check(chimes(mix.left(earlier, before)) == 0, "no pick-up chime before the Golem falls")
        if dead_at is not None:
            got = orb_chimes(mix, dead_at)
            c.check(got >= 1, "its ether orbs reach her (%d pick-up chimes)" % got)
        end_cleanly(c, display, run)
    finally:
        run.close()
        display.close()
        shutil.rmtree(folder, ignore_errors=True)
        c.finish()


if __name__ == "__main__":
    main()
