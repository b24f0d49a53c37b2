"""Chapter 1 as a player meets it, on EASY with real key presses: while the opening's message
waits for its confirm, the two chasers stand (no bite, no hurt voice in the mix, the LIFE gauge
stays full); once it is confirmed they come and bite, and her hurt voice is heard while the
chapter's opening line is not heard again."""

import time

from qmplayer import EASY
from qmrun import game_run
from qmtest import parse_args

HURT = "Agent\\Serka\\Hurt.wav"
BITE = "Agent\\Golem\\Bite.wav"
LINE = "Chapter\\1\\voice\\Voice01.wav"
STARTED = "Stage 1 started"


def _fill(p):
    return p[1] > 170 and p[2] > 150


def _track(p):
    """The gauge's grey track where the fill does not cover it."""
    return max(p) - min(p) < 24 and 60 < min(p) and max(p) < 200


def life_fill(pic):
    """How far the LIFE gauge's bright fill reaches (from x 208 at y 573), in screen pixels."""
    lit = [x for x in range(208, 470, 2) if _fill(pic.px(x, 573))]
    return max(lit) - 208 if lit else 0


def life_gap(pic):
    """How much of the LIFE gauge's track shows right of its fill (0 at full LIFE)."""
    end = 208 + life_fill(pic)
    grey = [x for x in range(end, end + 120, 2) if _track(pic.px(x, 573))]
    return max(grey) - end if grey else 0


def full_life(p, seconds=60):
    """The LIFE gauge once it is seen full, or its last reading when it is not within the
    deadline or her hurt voice is heard first. The gauge runs up a point a frame, and a loaded
    machine shows the same picture for seconds: a reading that holds still is no end of it."""
    deadline = time.time() + seconds
    last = None
    listened = time.time()
    while time.time() < deadline:
        pic = p.look()
        if pic is not None:
            last = (life_fill(pic), life_gap(pic))
            if last[0] > 0 and last[1] <= 4:
                return last
        # The mix is searched whole: every few seconds is enough.
        if time.time() - listened > 3.0:
            listened = time.time()
            if p.sounds_heard(HURT) > 0:
                return last
        time.sleep(0.3)
    return last


def opening_waits_without_bites(c, p):
    c.check(p.wait_message(90), "the opening's message waits for its confirm")
    # The chasers start 22 and 26 away at 3 a second: 30 s is long enough for them to reach
    # her, and to bite, even on a busy machine.
    c.check(not p.wait_sound(BITE, 30), "no Golem bites while the opening waits")
    c.check(p.wait_message(20), "the opening still waits after 30 s")
    c.check(p.sounds_heard(HURT) == 0, "her hurt voice is not heard while the opening waits")
    # The line is matched in a mix the Golems' calls share at the stage's start, which can hide
    # it: a replay is what the player must never hear, so at most once.
    lines = p.sounds_heard(LINE)  # the whole mix is searched: once
    c.check(lines <= 1, "the opening's line is not heard twice (%d)" % lines)


def hit_is_heard(c, p):
    p.confirm()
    life = full_life(p)
    # On a loaded machine the chasers may reach her before the gauge has run up and been seen
    # full: the gauge is full unless a bite since the confirm hurt her (her hurt voice tells).
    hurt_since = p.sounds_heard(HURT)
    c.check(life is not None and (life[1] <= 4 or hurt_since > 0),
            "after the opening her LIFE gauge is full: no bite hurt her while it waited (fill, gap %r; hurt "
            "voice heard %d times since)" % (life, hurt_since))
    # She stands; the chasers come and bite.
    c.check(p.wait_sound(HURT, 90), "a bite's hit plays her hurt voice")
    time.sleep(1.0)
    lines = p.sounds_heard(LINE)
    c.check(lines <= 1, "the opening's line is not replayed by a hit (heard %d times)" % lines)


def main():
    args = parse_args()
    with game_run(args) as (c, _, p):
        p.start()
        p.reach_menu()
        p.new_game(0, EASY)
        c.check(p.wait_log(STARTED, 120), "a new game starts chapter 1")
        opening_waits_without_bites(c, p)
        hit_is_heard(c, p)
        p.finish("hurt and heard")


if __name__ == "__main__":
    main()
