"""Chapter 1's stage events as a player meets them on a new game (EASY, the first heroine):

- the opening's message is read over a dimmed scene, which brightens once it is confirmed;
- the pause menu then holds what the chapter's start gave her: an ETHER refill on the items tab,
  a third pair of boots and a second weapon, the first card key and the elevator key on the keys
  tab, and an ETHER-maximum item on its own tab;
- walking east to the hint before the step, the place falls quiet but for the chapter's hum
  (an event sound of the chapter's folder), heard in the mix.

Every step waits for what the window shows or the mix holds, with a deadline; a key press that
the menu did not take is pressed again, as a player does who sees nothing change."""

import time

from qmplayer import EASY, MIX_RATE, STEP, RouteError
from qmrun import game_run
from qmtest import parse_args
from test_pause import is_pause, row_plate, selected_tab, settings_home

STARTED = "Stage 1 started"
HUM = "Chapter\\1\\Hum.wav"
# The scene above the message window and the HUD, away from the heroine in the middle.
SCENE_POINTS = [(x, y) for x in list(range(60, 480, 30)) + list(range(800, 1220, 30)) for y in range(40, 380, 30)]
# Darkness 0.5 halves the scene; lit, it is at least this much brighter.
LIT_RATIO = 1.4
# The mix's samples a second, and how closely a stretch of it must match the hum, alone in
# the quiet the hint makes (the music, which holds the hum's tone at times, matches far less).
SECOND = MIX_RATE // STEP
HUM_HEARD = 0.9
ENABLED = 150  # a row plate's light band when its row is listed and enabled
ITEMS, BOOTS, WEAPONS, KEYS, ETHER_MAX = 0, 1, 2, 3, 4


def scene_light(pic):
    return sum(sum(pic.px(x, y)[:3]) / 3.0 for x, y in SCENE_POINTS) / len(SCENE_POINTS)


def wait_look(p, wanted, seconds):
    """The first picture for which wanted(picture) holds, or None at the deadline."""
    deadline = time.time() + seconds
    while time.time() < deadline and p.running():
        pic = p.look()
        if pic is not None and wanted(pic):
            return pic
        time.sleep(0.2)
    return None


def opening_is_dimmed(c, p):
    if not p.wait_message(90):
        raise RouteError("the opening's message did not wait for its confirm")
    dim = scene_light(p.look())
    p.confirm()
    if not p.wait_gone(20):
        raise RouteError("the opening's message did not close")
    lit = wait_look(p, lambda pic: scene_light(pic) > dim * LIT_RATIO, 30)
    c.check(lit is not None, "the scene is dimmed while the opening's line is read (%.0f) and brightens after "
            "its confirm (%.0f)" % (dim, scene_light(p.look())))


def open_pause(p):
    for _ in range(3):
        p.hold("space", 120)
        if wait_look(p, is_pause, 20) is not None:
            time.sleep(1.0)  # the menu takes input once it has opened
            return
    raise RouteError("Space did not open the pause menu")


def go_to_tab(p, tab):
    """Right until the tab is selected; a press that went too far is undone with Left."""
    deadline = time.time() + 60
    while time.time() < deadline:
        pic = wait_look(p, is_pause, 10)
        at = selected_tab(pic) if pic is not None else None
        if at == tab:
            time.sleep(0.5)
            return wait_look(p, lambda s: is_pause(s) and selected_tab(s) == tab, 10)
        if at is not None:
            p.hold("Right" if at < tab else "Left", 120)
            wait_look(p, lambda s: is_pause(s) and selected_tab(s) != at, 6)
    raise RouteError("the pause menu did not reach tab %d" % tab)


def pause_holds_the_gifts(c, p):
    open_pause(p)
    # Rows each tab must show enabled: (tab, row, what it is).
    wanted = (
        (ITEMS, 2, "the ETHER refill"),
        (BOOTS, 2, "the boots given at the start, after the two she owns"),
        (WEAPONS, 1, "the weapon given at the start, after the one she owns"),
        (KEYS, 0, "the first card key"),
        (KEYS, 1, "the elevator key"),
        (ETHER_MAX, 0, "the ETHER-maximum item"),
    )
    for tab, row, what in wanted:
        pic = go_to_tab(p, tab)
        plate = row_plate(pic, row) if pic is not None else -1
        c.check(plate > ENABLED, "tab %d row %d lists %s (plate %.0f)" % (tab, row, what, plate))
    p.hold("space", 120)
    if wait_look(p, lambda s: not is_pause(s), 20) is None:
        raise RouteError("Space did not close the pause menu")


def hum_match(p, start, end):
    """The best match of the hum in the mix between two sample indices (0 to 1)."""
    hum = p.sound(HUM)
    window = len(hum.samples)  # twice the sound's length, in samples
    best, at = 0.0, start
    while at + window <= end:
        best = max(best, p.mix.find_in(hum, at, at + window)[1])
        at += window // 4
    return best


def mix_now(p):
    p.mix.update()
    return p.mix.samples()


def hum_before_the_step(c, p):
    walk_from = mix_now(p)
    p.run("hold_until_message Right 90")
    hint_at = mix_now(p)
    # The hum lasts 2 s from the hint's start; the mix is read once it has ended.
    time.sleep(3.0)
    until = mix_now(p)
    walked = hum_match(p, walk_from, max(walk_from, hint_at - SECOND * 4))
    heard = hum_match(p, hint_at - SECOND * 4, until)
    print("hum match: walking %.2f, at the hint %.2f" % (walked, heard))
    c.check(walked < HUM_HEARD, "the hum is not heard on the way (match %.2f)" % walked)
    c.check(heard >= HUM_HEARD, "at the hint before the step the place falls quiet but for the chapter's hum "
            "(match %.2f)" % heard)
    p.confirm()


def main():
    args = parse_args()
    with game_run(args, data_home=settings_home()) as (c, _, p):
        p.start()
        p.reach_menu()
        p.new_game(0, EASY)
        c.check(p.wait_log(STARTED, 120), "a new game starts chapter 1")
        opening_is_dimmed(c, p)
        pause_holds_the_gifts(c, p)
        hum_before_the_step(c, p)
        p.finish("stage events seen")


if __name__ == "__main__":
    main()
