"""From the loading screen to the stage: no picture in between shows the stage before its first
frame has placed the camera and the heroine. Watched as a player sees it, picture by picture:

- a new game (chapter 1): after the loading screen comes the opening, in event mode, so no
  picture shows the HUD (the heroine's portrait at the lower left) until the opening's message
  waits for its confirmation;
- the debug list's first checkpoint (chapter 1 from a continue point, play mode as soon as the
  blocks around her have streamed in): no picture shows the HUD over an uncovered scene (the
  white of the scene image where the floor is not drawn yet); the play picture with the floor
  follows.

The pictures are looked at every 20 ms; a wrong picture stays on screen until the next frame is
drawn, which on a loaded machine is the longer the slower the frames are."""

import time

from qmplayer import CONFIRM_KEY, DEBUG_ROW, EASY, MENU_ROWS, RouteError, _heading, _prompt_shown, _selected_row
from qmrun import game_run
from qmtest import parse_args

# The first heroine's portrait (drawn at (32, 482)): hair left, right and above the face, and the
# face itself.
HAIR = (224, 112, 128)
SKIN = (248, 220, 200)
HAIR_POINTS = ((56, 578), (168, 578), (112, 522))
SKIN_POINTS = ((112, 610),)
# The scene either side of the heroine, between the sky and the HUD.
SIDE_POINTS = [(x, y) for x in list(range(80, 400, 40)) + list(range(880, 1200, 40)) for y in range(300, 420, 30)]


def near(p, want, tolerance=20):
    return all(abs(a - b) <= tolerance for a, b in zip(p, want))


def loading_shown(pic):
    """The loading caption's white strip at the bottom on black."""
    return all(min(pic.px(x, 670)) > 235 for x in (260, 400, 500)) and max(pic.px(640, 200)) < 20


def hud_shown(pic):
    return all(near(pic.px(x, y), HAIR) for x, y in HAIR_POINTS) and all(near(pic.px(x, y), SKIN)
                                                                        for x, y in SKIN_POINTS)


def white_share(pic):
    """Share of the scene points either side of her that are near white (no floor drawn)."""
    return sum(1 for x, y in SIDE_POINTS if min(pic.px(x, y)) > 180) / float(len(SIDE_POINTS))


def watch(c, p, tag, done, wrong, row, seconds=120, patience=5.0):
    """Looks at every picture from the loading screen on until done(pic); checks that the loading
    screen was seen first and that no picture after it was wrong(pic). The list whose `row` was
    confirmed last (under its heading) still showing after patience seconds did not take the
    press: a player presses again."""
    deadline = time.time() + seconds
    pressed = time.time()
    seen_loading = False
    wrong_seen = 0
    finished = False
    while time.time() < deadline and p.running():
        # A look every 20 ms: a picture stays at least a frame, and grabbing without a pause
        # takes the cores the game needs on a loaded machine.
        time.sleep(0.02)
        pic = p.look()
        if pic is None:
            continue
        if loading_shown(pic):
            seen_loading = True
            continue
        if not seen_loading:
            if _selected_row(pic, MENU_ROWS) == row and _heading(pic) and time.time() - pressed > patience:
                p.tap(CONFIRM_KEY, 100)
                pressed = time.time()
            continue
        if wrong(pic):
            wrong_seen += 1
        elif done(pic):
            finished = True
            break
    c.check(seen_loading, "%s the loading screen shows" % tag)
    c.check(finished, "%s the stage's own picture follows the loading screen within %d s" % (tag, seconds))
    c.check(wrong_seen == 0, "%s no picture between them shows the stage before its first frame (%d looks did)"
            % (tag, wrong_seen))


def new_game(c, p):
    p.start()
    p.reach_menu()
    p.new_game(0, EASY, wait_taken=False)
    # The opening runs in event mode: its HUD-less picture until her message waits.
    watch(c, p, "[new game]", _prompt_shown, hud_shown, EASY)
    c.check(p.wait_log("Stage 1 started", 30), "[new game] the log has the stage's start")
    p.finish("new game")


def checkpoint(c, p):
    p.start()
    p.reach_menu()
    # The main menu's debug row, then its list's first entry.
    p.choose_row(DEBUG_ROW)
    if not p.wait_heading() or not p.wait_row(0):
        raise RouteError("the debug list did not open")
    time.sleep(0.3)
    p.tap(CONFIRM_KEY, 100)
    watch(c, p, "[continue point]", lambda pic: hud_shown(pic) and white_share(pic) < 0.2,
          lambda pic: hud_shown(pic) and white_share(pic) > 0.6, 0)
    c.check(p.wait_log("Stage 1 started", 30), "[continue point] the log has the stage's start")
    p.finish("continue point")


def main():
    args = parse_args()
    with game_run(args) as (c, _, p):
        new_game(c, p)
        if args.debug_key:
            checkpoint(c, p)


if __name__ == "__main__":
    main()
