// The stage's pause menu: items, boots, weapons, keys, ETHER-maximum items and the system tab
// with the settings pages and the return to the title. The stage stays frozen while it is open.
#include <cstdint>

#include "engine/App.h"
#include "engine/BasePhase.h"
#include "engine/input/Input.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"

namespace {

// Pause states.
const int32_t kPauseClosed = 0, kPauseOpening = 1, kPauseClosing = 2, kPauseMenu = 3, kPauseTabSwitch = 4,
              kPauseToSettings = 5, kPauseFromSettings = 6, kPauseAskOpening = 7, kPauseAskClosing = 8,
              kPauseAsk = 9, kPauseToTitle = 10;

// Logical buttons.
const int32_t kPadCancel = 0, kPadConfirm = 1, kPadMenu = 9, kPadUp = 12, kPadRight = 13, kPadDown = 14,
              kPadLeft = 15;

// System sounds.
const int32_t kSeCursorMove = 0, kSeCursorOK = 1, kSeCursorCancel = 2, kSeCursorNG = 3, kSeWeaponChange = 7,
              kSeEnergyDrink = 8, kSeChapterSelect = 12;

// The input lock after a move: a fresh push locks until 76 (12 frames), a held one until 134 (6).
const int32_t kLockPushed = 64, kLockPushedEnd = 76, kLockHeld = 128, kLockHeldEnd = 134;

// Tab numbers index pauseCursor, so each tab keeps its own cursor.
const int32_t kTabItems = 0, kTabBoots = 1, kTabWeapons = 2, kTabKeys = 3, kTabEtherMax = 4, kTabSystem = 5;
const int32_t kItemKinds = 3, kKeyRows = 2, kBootsBits = 8, kWeaponBits = 16;
// The debug row comes last, so leaving it out shortens the list without renumbering the rows
// before it.
const int32_t kOptionQuit = 3, kOptionDebug = 4;

// Length of each timed state (0: the state waits on input).
const int32_t kStateFrames[] = {0, 16, 16, 0, 12, 16, 16, 16, 16, 0, 32};

bool Pushed(int32_t n) {
    return gApp && gApp->input && gApp->input->IsPushed(n);
}

bool Down(int32_t n) {
    return gApp && gApp->input && gApp->input->IsDown(n);
}

PlayerStatus* Status() {
    return gApp ? gApp->status : nullptr;
}

int32_t OwnedCount(uint32_t owned, int32_t bits) {
    int32_t n = 0;
    for (int32_t b = 0; b < bits; ++b) n += (owned >> b) & 1u;
    return n;
}

// The bit of the k-th (0-based) set bit among the low bits, or -1.
int32_t NthOwnedBit(uint32_t owned, int32_t bits, int32_t k) {
    for (int32_t b = 0; b < bits; ++b) {
        // The && lets k count down on set bits alone. With owned 0b10110 and k = 1, bit 1 takes k
        // to 0 and bit 2 is returned.
        if (((owned >> b) & 1u) && k-- == 0)
            return b;
    }
    return -1;
}

bool DebugMode() {
    return gApp && gApp->debugMode;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

}  // namespace

// Rows of a tab's cursor: 0 for a tab without one (or without anything owned).
int32_t PauseRows(int32_t tab) {
    PlayerStatus* status = Status();
    switch (tab) {
        case kTabItems:
            return kItemKinds;
        case kTabBoots:
            return status ? OwnedCount(status->bootsOwned, kBootsBits) : 0;
        case kTabWeapons:
            return status ? OwnedCount(status->weaponsOwned, kWeaponBits) : 0;
        case kTabKeys:
            return kKeyRows;
        case kTabSystem:
            // Five rows with debug mode on, four without, so a stored cursor of 4 can outlive its
            // row.
            return DebugMode() ? kOptionDebug + 1 : kOptionQuit + 1;
        default:
            return 0;
    }
}

// A tab's cursor kept inside its rows: a continue or an event may have changed what is owned.
int32_t PauseCursorOf(const MainPhase& stage, int32_t tab) {
    int32_t rows = PauseRows(tab);
    // Only the returned value is clamped; pauseCursor keeps what was stored. A stored 4 with four
    // rows reads as 3.
    return rows > 0 ? Clamp(stage.pauseCursor[tab][0], 0, rows - 1) : 0;
}

// Runs one frame of the menu. The menu and question states read input while pauseCounter is 0 and
// otherwise treat it as a lock; the remaining states count it up to their length in kStateFrames
// and then move on.
void MainPhase::UpdatePauseMenu() {
    switch (pauseState) {
        case kPauseMenu:
            if (pauseCounter == 0)
                UpdatePauseInput();
            else
                UpdatePauseTimers();
            break;
        case kPauseAsk:
            if (pauseCounter == 0)
                UpdatePauseQuestion();
            else
                UpdatePauseTimers();
            break;
        default:
            // The closed state lands here as well. The test must stay ahead of the kStateFrames
            // lookup, which has entries for states 0 to 10 only.
            if (pauseState < kPauseOpening || pauseState > kPauseToTitle) {
                pauseState = kPauseClosed;
                pauseCounter = 0;
                break;
            }
            // A 16-frame state shows counters 1 to 15 to the drawing code and changes on its 16th
            // call.
            if (++pauseCounter < kStateFrames[pauseState])
                break;
            // Cleared before the next state starts, because a leftover count would be taken as an
            // input lock in the menu or the question.
            pauseCounter = 0;
            switch (pauseState) {
                case kPauseClosing:
                    pauseState = kPauseClosed;
                    break;
                case kPauseTabSwitch:
                    pauseState = kPauseMenu;
                    // Until here pauseShownTab still names the old tab, which the drawing code
                    // needs to slide that list out.
                    pauseShownTab = pauseTab;
                    break;
                case kPauseToSettings:
                    // The fade back in is set up before the page is opened, so the next update of
                    // this menu carries on from there.
                    pauseState = kPauseFromSettings;
                    if (pauseTab == kTabSystem && gApp) {
                        // Entry states of the graphics, camera, sound and debug pages by option.
                        static const int32_t kPageStates[] = {0, 10, 20, -1, 30};
                        // The clamped cursor is 0 to 4, which fits the five entries. The -1
                        // belongs to the quit row, which UsePauseAction sends to the question
                        // instead.
                        int32_t page = kPageStates[PauseCursorOf(*this, kTabSystem)];
                        if (page >= 0)
                            gApp->OpenConfigPage(page);
                    }
                    break;
                case kPauseAskOpening:
                    pauseState = kPauseAsk;
                    break;
                case kPauseToTitle:
                    pauseState = kPauseClosed;
                    HandBack(kHandBackQuit);
                    break;
                default:  // opening, back from a page, question closed
                    pauseState = kPauseMenu;
                    break;
            }
            break;
    }
    // Reached from every state, since the breaks above leave only the switch.
    FollowHeroineGauges();
}

// The lock after a move runs out; then the shown cursor or answer catches up.
void MainPhase::UpdatePauseTimers() {
    // The range of the counter tells which lock is running. A push starts at 64 and is released on
    // the 12th call; a held button starts at 128 and is released on the 6th, which sets the repeat
    // rate.
    int32_t end = pauseCounter >= kLockHeld ? kLockHeldEnd : kLockPushedEnd;
    if (pauseCounter >= kLockPushed && ++pauseCounter < end)
        return;
    pauseCounter = 0;
    // Slot [0] is the chosen row and slot [1] the row the cursor is drawn leaving. They may differ
    // only while the lock runs, when the drawing code blends between them.
    if (pauseState == kPauseMenu)
        pauseCursor[pauseTab][1] = pauseCursor[pauseTab][0];
    else
        confirmPrev = confirmChoice;
}

// One action per frame, in order of priority: confirm, cancel or menu, tab change, cursor. Confirm
// and cancel need a fresh push, while the directions also react to being held.
void MainPhase::UpdatePauseInput() {
    if (Pushed(kPadConfirm)) {
        UsePauseAction();
    } else if (Pushed(kPadCancel) || Pushed(kPadMenu)) {
        PlaySystemSound(kSeCursorCancel);
        pauseState = kPauseClosing;
        pauseCounter = 0;
    } else if (Down(kPadLeft) || Down(kPadRight)) {
        // Adding kPauseTabs - 1 instead of subtracting 1 keeps the remainder from going negative,
        // so left from tab 0 reaches the last tab. Left wins when both directions are down.
        pauseTab = Down(kPadLeft) ? (pauseTab + kPauseTabs - 1) % kPauseTabs : (pauseTab + 1) % kPauseTabs;
        pauseState = kPauseTabSwitch;
        pauseCounter = 0;
        PlaySystemSound(kSeCursorMove);
    } else if (Down(kPadUp)) {
        MovePauseCursor(-1, Pushed(kPadUp));
    } else if (Down(kPadDown)) {
        MovePauseCursor(1, Pushed(kPadDown));
    }
}

// Moves the cursor with wrap-around and starts the lock. On a tab without rows the cursor stays
// put, but the sound and the lock still happen.
void MainPhase::MovePauseCursor(int32_t step, bool pushed) {
    int32_t rows = PauseRows(pauseTab);
    if (rows > 0) {
        int32_t& cursor = pauseCursor[pauseTab][0];
        if (step < 0)
            cursor = cursor <= 0 ? rows - 1 : cursor - 1;
        else
            cursor = cursor >= rows - 1 ? 0 : cursor + 1;
        // Catches a stored cursor beyond the present rows: stepping up from 7 with three rows
        // gives 6, which becomes 2.
        cursor = Clamp(cursor, 0, rows - 1);
    }
    pauseCounter = pushed ? kLockPushed : kLockHeld;
    PlaySystemSound(kSeCursorMove);
}

void MainPhase::UsePauseAction() {
    int32_t cursor = PauseCursorOf(*this, pauseTab);
    switch (pauseTab) {
        case kTabItems:
            PlaySystemSound(UsePauseItem(cursor) ? kSeEnergyDrink : kSeCursorNG);
            // The lock also replays the row's slide in the drawing code, although the cursor has
            // not moved.
            pauseCounter = kLockPushed;
            break;
        case kTabBoots:
        case kTabWeapons:
            WearOwned(pauseTab);
            pauseCounter = kLockPushed;
            break;
        case kTabSystem:
            if (cursor == kOptionQuit) {
                PlaySystemSound(kSeCursorOK);
                pauseState = kPauseAskOpening;
                pauseCounter = 0;
                // Answer 0 is "no", so a second confirm does not leave the stage by accident.
                // Setting both values keeps the answer cursor from sliding.
                confirmChoice = confirmPrev = 0;
            } else if (cursor == kOptionDebug && !DebugMode()) {
                PlaySystemSound(kSeCursorNG);
                pauseCounter = kLockPushed;
            } else {
                PlaySystemSound(kSeCursorOK);
                // The page is not chosen yet: UpdatePauseMenu reads the same cursor again when
                // this state ends.
                pauseState = kPauseToSettings;
                pauseCounter = 0;
            }
            break;
        default:  // keys and ETHER-maximum items have no action
            break;
    }
}

// Drinks restore half or all of her LIFE, a refill all of her ETHER; only what would help is used.
bool MainPhase::UsePauseItem(int32_t item) {
    PlayerStatus* status = Status();
    HeroineGauge h;
    if (!status || !ReadHeroine(h))
        return false;
    if (item == 0 && status->drinks > 0 && h.life < h.maxLife) {
        // Summed in 64 bits so that it cannot overflow before the cap. With 80 of 100 LIFE, 80 +
        // 50 = 130 is cut to 100.
        int64_t life = int64_t(h.life) + h.maxLife / 2;
        h.life = static_cast<int32_t>(life < h.maxLife ? life : h.maxLife);
        --status->drinks;
    } else if (item == 1 && status->drinksEx > 0 && h.life < h.maxLife) {
        h.life = h.maxLife;
        --status->drinksEx;
    } else if (item == 2 && status->etherRefills > 0 && h.ether < h.maxEther) {
        h.ether = h.maxEther;
        --status->etherRefills;
    } else {
        return false;
    }
    if (!WriteHeroine(h))
        return false;
    // Counts drinks and refills alike; the tally's bonus 11 requires this count to be 0 for the
    // chapter.
    if (status->chapter >= 0 && status->chapter < kChapterSlots)
        ++status->itemsUsed[status->chapter];
    return true;
}

// The cursor names the (cursor + 1)-th owned boots or weapon.
void MainPhase::WearOwned(int32_t tab) {
    PlayerStatus* status = Status();
    int32_t bit = -1;
    if (status) {
        bool boots = tab == kTabBoots;
        // The list shows owned pieces only, so a row must be turned back into a bit number. With
        // weapons 0x15 owned, row 1 is bit 2.
        bit = NthOwnedBit(boots ? status->bootsOwned : status->weaponsOwned, boots ? kBootsBits : kWeaponBits,
                          PauseCursorOf(*this, tab));
    }
    // No status, or nothing owned on this tab.
    if (bit < 0) {
        PlaySystemSound(kSeCursorNG);
        return;
    }
    if (tab == kTabBoots) {
        status->bootsIndex = bit;
        status->PointAtEquipment();
        // The new boots stay selected even when there is no model to update.
        if (C3DModel* model = HeroineModel())
            UpdateBodyMesh(model, bit);
    } else {
        status->weaponIndex = bit;
        status->PointAtEquipment();
    }
    PlaySystemSound(kSeWeaponChange);
}

// Cancel does the same as confirming "no": the question closes and the menu returns. "Yes" starts
// the 32-frame fade, after which UpdatePauseMenu hands the stage back.
void MainPhase::UpdatePauseQuestion() {
    if (Pushed(kPadConfirm)) {
        PlaySystemSound(confirmChoice == 1 ? kSeChapterSelect : kSeCursorCancel);
        pauseState = confirmChoice == 1 ? kPauseToTitle : kPauseAskClosing;
        pauseCounter = 0;
    } else if (Pushed(kPadCancel)) {
        PlaySystemSound(kSeCursorCancel);
        pauseState = kPauseAskClosing;
        pauseCounter = 0;
    } else if (Down(kPadUp) || Down(kPadDown)) {
        bool up = Down(kPadUp);
        confirmChoice = confirmChoice == 0 ? 1 : 0;  // two answers: either direction flips
        // The push is tested on the button that was acted on, so holding it repeats at the faster
        // rate.
        pauseCounter = Pushed(up ? kPadUp : kPadDown) ? kLockPushed : kLockHeld;
        PlaySystemSound(kSeCursorMove);
    }
}

// Moves the shown gauges one point per frame towards the real ones, so a drink worth 50 LIFE takes
// 50 frames to fill in.
void MainPhase::FollowHeroineGauges() {
    HeroineGauge h;
    if (!ReadHeroine(h))
        return;
    if (shownLife != h.life)
        shownLife += shownLife < h.life ? 1 : -1;
    if (shownEther != h.ether)
        shownEther += shownEther < h.ether ? 1 : -1;
}
