"""In the demo stage, drawn at Resolution 480, Space opens the pause menu over the frozen scene
on the whole target: its tabs, rows and status panel; the items tab lists the drinks the
chapter gives; the system tab opens the sound page of the settings screen and Backspace comes
back to the menu; "はい" to the return question leads to the title's menu without the logo;
closing the window then ends the program normally."""

import os
import re
import tempfile
import time

from qmtest import Checker, Display, send_close_request, parse_args
from test_settings import is_sound_page
from test_stage import STARTED, new_game, reach_menu
from test_title import TITLE, TitleRun, is_logo

SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# The tabs' x on the target; each tab's name sits in its last 96 columns, above the strip.
TAB_X = (-32, 104, 240, 392, 492, 640)
ROW_Y0, ROW_STEP = 194, 52


def brightness(p):
    return sum(p[:3]) / 3.0


def lightest(shot, x0, x1, y0, y1):
    return max(brightness(shot.px(x, y)) for x in range(x0, x1, 2) for y in range(y0, y1, 2))


def tab_name_light(shot, tab):
    """The brightest pixel of a tab's name: white for the selected tab, dimmed for the others."""
    x = TAB_X[tab] + 222
    return lightest(shot, x, x + 92, 148, 170)


def selected_tab(shot):
    """The one tab whose name is drawn white, or None."""
    lit = [t for t in range(6) if tab_name_light(shot, t) > 200]
    return lit[0] if len(lit) == 1 else None


def row_plate(shot, row):
    """The plate's light band under a row's name, below most of its ink: light when the row
    is enabled, grey when not (the count's darker well lies further right)."""
    y = ROW_Y0 + ROW_STEP * row + 40
    return lightest(shot, 280, 330, y, y + 4)


def status_panel_shown(shot):
    # The LIFE gauge's bright green fill at its start (x 210, y 573), below the 480 rows of
    # the scene image: the menu is drawn on the whole target.
    return shot.px(212, 573)[1] > 170


def life_full(shot):
    """Whether the status panel's LIFE gauge is full: its fill (green at full strength) runs up
    to the gauge's dark end piece, with none of the grey track an emptier gauge leaves."""
    end = max((x for x in range(208, 1000, 2) if shot.px(x, 573)[1] > 200), default=None)
    return end is not None and brightness(shot.px(end + 4, 573)) < 30


def guide_shown(shot):
    # The guide's first icon, the green confirm mark at x 256..288 of the row at y 448.
    return sum(1 for x in range(258, 290, 2) if shot.px(x, 464)[1] > shot.px(x, 464)[0] + 60) > 4


def is_pause(shot):
    return shot is not None and selected_tab(shot) is not None and status_panel_shown(shot)


def is_question(shot):
    # The opaque black box (256, 256, 800, 256) with its white question text.
    return (shot is not None and brightness(shot.px(1000, 480)) < 8
            and lightest(shot, 272, 900, 292, 330) > 200)


def gold_in(shot, x0, x1, y0, y1):
    n = 0
    for x in range(x0, x1, 4):
        for y in range(y0, y1, 4):
            r, g, b = shot.px(x, y)[:3]
            n += r > 200 and g > 170 and b < 180
    return n


def is_title_prompt(shot):
    # The title's "QUELLMOOR" in gold, centred above its prompt.
    return shot is not None and gold_in(shot, 430, 850, 240, 310) > 40


def is_title_menu(shot):
    # The main menu: row 0's plate shifted right, beside the title's gold "QUELLMOOR" on its
    # navy band (nothing of the pause screen or its question is gold there).
    if shot is None or abs(sum(shot.px(440, 216)) - sum(shot.px(440, 268))) <= 30:
        return False
    return gold_in(shot, 690, 1100, 240, 310) > 40


def chapter_gives(call):
    """Whether the demo chapter's stage events call `call` (the rows the items tab must show)."""
    path = os.path.join(SOURCE_DIR, "content", "QM_Pack", "Chapter", "1", "Event.lua")
    with open(path, "rb") as f:
        text = f.read().decode("cp932", errors="replace")
    return re.search(r"^[^-\n]*\b%s\s*\(" % call, text, re.M) is not None


def settings_home():
    """A per-user data folder whose settings draw the stage at Resolution 480 (an 853 x 480
    scene image inside the 1280 x 720 target)."""
    home = tempfile.mkdtemp(prefix="qm_pause_")
    user = os.path.join(home, "Tessivar", "Quellmoor")
    os.makedirs(user)
    with open(os.path.join(user, "QM.ini"), "wb") as f:
        f.write(b"[Graphics]\r\nResolution=480\r\n")
    return home


def message_shown(shot):
    # The message window's white text on its line at y 480 (event mode).
    return sum(1 for x in range(80, 800, 3) for y in range(484, 580, 3) if brightness(shot.px(x, y)) > 235) > 20


def end_opening_message(run):
    for _ in range(10):
        shot = run.screenshot()
        if shot is not None and not message_shown(shot):
            return True
        run.key("Return")
        time.sleep(1.0)
    return False


def wait_shot(run, wanted, timeout=20):
    """The first screenshot that satisfies wanted, or None."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        shot = run.screenshot()
        if shot is not None and wanted(shot):
            return shot
        time.sleep(0.3)
    return None


def press(run, name, times=1, settle=0.5):
    for _ in range(times):
        run.key(name)
        time.sleep(settle)


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    run = None
    try:
        run = TitleRun(c, display, args.game_dir, args.debug_key, data_home=settings_home())
        run.wid = run.game.wait_for_window(TITLE)
        c.check(run.wid is not None, "the window opens")
        if run.wid is None:
            return
        c.check(reach_menu(run), "the main menu opens")
        new_game(run)
        c.check(run.game.wait_for_log(STARTED, 90), "the stage loads and starts")
        time.sleep(1.0)
        # The chapter opens with a message in event mode, where the menu does not open: the
        # confirm button ends it (a first press may only finish its typing) and play begins.
        c.check(end_opening_message(run), "the opening message closes on confirm")
        time.sleep(1.0)

        run.key("space")
        menu = wait_shot(run, is_pause)
        c.check(menu is not None, "Space opens the pause menu: tabs and status panel on the whole target")
        if menu is None:
            return
        time.sleep(1.0)  # the menu takes input once it has opened
        menu = run.screenshot()
        c.check(menu is not None and selected_tab(menu) == 0, "the items tab is selected first")
        if menu is None:
            return
        c.check(guide_shown(menu), "the button guide's green confirm mark shows at (272, 464)")
        c.check(row_plate(menu, 0) > 150, "the drink row is listed and enabled (plate %.0f)" % row_plate(menu, 0))
        if chapter_gives("PlusDrinkEx"):
            c.check(row_plate(menu, 1) > 150, "the chapter's EX drink is listed (plate %.0f)" % row_plate(menu, 1))
            # At full LIFE the drink is refused, so it stays listed with its count and its row
            # stays enabled. A machine slow to open the menu may let the chasers reach her
            # first: below full LIFE the chapter's one EX drink is used, and its row greys.
            full = life_full(menu)
            press(run, "Down")
            run.key("Return")
            time.sleep(1.0)
            after = wait_shot(run, lambda s: is_pause(s) and selected_tab(s) == 0, 10)
            plate = row_plate(after, 1) if after else -1
            if full:
                c.check(plate > 150, "at full LIFE the EX drink is not used up (plate %.0f)" % plate)
            else:
                c.check(0 <= plate <= 150, "below full LIFE the EX drink is used up (plate %.0f)" % plate)
            press(run, "Up")
        else:
            c.check(row_plate(menu, 1) < 130, "without an EX drink its row is the grey unknown one")

        # Left from the items tab wraps to the system tab; its row 2 opens the sound page.
        run.key("Left")
        system = wait_shot(run, lambda s: is_pause(s) and selected_tab(s) == 5, 10)
        c.check(system is not None, "Left switches to the system tab (its name drawn past x 853)")
        time.sleep(0.5)
        # Each press given time past the rows' hold, which a loaded machine runs longer.
        press(run, "Down", 2, settle=1.2)
        run.key("Return")
        page = wait_shot(run, is_sound_page, 20)
        c.check(page is not None, "the system tab's third row opens the sound page")
        if page is None:
            return
        time.sleep(1.0)
        run.key("BackSpace")
        back = wait_shot(run, lambda s: is_pause(s) and selected_tab(s) == 5, 20)
        c.check(back is not None, "Backspace on the sound page comes back to the pause menu")
        if back is None:
            return
        time.sleep(1.0)

        # Row 3 asks whether to return to the title; Down picks "はい".
        press(run, "Down", settle=1.2)
        run.key("Return")
        question = None
        # A press the menu did not take (a loaded machine holds it longer after it came back) is
        # made again, as a player does who sees what opened: the sound page again means the Down
        # was not taken, the menu unchanged means the Return was not.
        for _ in range(3):
            seen = wait_shot(run, lambda s: is_question(s) or is_sound_page(s), 20)
            if seen is not None and is_question(seen):
                question = seen
                break
            if seen is not None:
                run.key("BackSpace")
                wait_shot(run, lambda s: is_pause(s) and selected_tab(s) == 5, 20)
                time.sleep(2.0)
                press(run, "Down", settle=1.2)
            run.key("Return")
        c.check(question is not None, "the return-to-title question shows")
        if question is None:
            return
        time.sleep(0.8)
        press(run, "Down")
        run.key("Return")
        # The title fades in again on its prompt, without the maker's logo; a button leads on
        # to its menu.
        deadline = time.time() + 40
        prompt, logo = None, False
        while time.time() < deadline and prompt is None:
            shot = run.screenshot()
            if shot is not None and is_logo(shot):
                logo = True
            if is_title_prompt(shot):
                prompt = shot
            time.sleep(0.3)
        c.check(prompt is not None, "はい returns to the title")
        c.check(not logo, "the title comes back without the maker's logo")
        # A press is pressed again only while the prompt still stands: one taken during the
        # slide to the menu would choose the menu's first row on a slow machine.
        title = None
        for _ in range(3):
            if prompt is None:
                break
            run.key("Return")
            moved = wait_shot(run, lambda s: is_title_menu(s) or not is_title_prompt(s), 30)
            if moved is None:
                continue
            title = moved if is_title_menu(moved) else wait_shot(run, is_title_menu, 60)
            break
        c.check(title is not None, "the title's menu follows its prompt")

        send_close_request(display.name, run.wid)
        code = run.game.wait(60)
        c.check(code == 0, "closing the window ends with exit code 0 (got %s)" % code)
    finally:
        if run is not None:
            run.close()
        display.close()
        c.finish()


if __name__ == "__main__":
    main()
