// Title screen: the intro (black screen, logo, prompt) and the input of the main menu and of its
// lists (scenario, difficulty, debug checkpoints, settings, records).
#include "engine/App.h"
#include "front/TitleConstants.h"
#include "front/TitlePhase.h"
#include "front/TitleServices.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"

using namespace titlescreen;

namespace {

// Buttons that answer the title prompt: 0-7, 9 and 11-15.
bool AnswersPrompt(int32_t button) {
    return button != 8 && button != 10;
}

}  // namespace

// While logoSeen is 0 the black screen leads to the logo; afterwards it goes straight to the
// fade-in and has to start the music itself, because UpdateLogo, which otherwise does so, is
// skipped.
void TitlePhase::UpdateBlack() {
    if (!Timed(kBlackTicks, logoSeen == 0 ? kTitleLogo : kTitleFadeIn)) {
        return;
    }
    if (state == kTitleFadeIn) {
        services_->PlayMusicStream();
    }
    gApp->resetClock = 1;
    // Frees the stage a run left behind; with none the pointer is null and delete does nothing.
    // Clearing it keeps BeginStage, which also deletes mainPhase, from freeing the same stage
    // twice.
    delete gApp->mainPhase;
    gApp->mainPhase = nullptr;
}

void TitlePhase::UpdateLogo() {
    if (counter == kTitleCallTick) {
        services_->PlaySound(kSoundTitleCall, titleCallSound);
    }
    if (Timed(kLogoTicks, kTitleFadeIn)) {
        services_->PlayMusicStream();
        // Set only once the logo has run its full time; from then on UpdateBlack skips it.
        logoSeen = 1;
        gApp->resetClock = 1;
    }
}

void TitlePhase::UpdatePrompt() {
    for (int32_t b = 0; b < kTitleButtons; ++b) {
        if (pushed_[b] && AnswersPrompt(b)) {
            Enter(kTitleMenuSlideIn, kSoundCursorOK);
            // A save that LoadContinue would refuse counts as none: the row is grey from the start.
            hasContinueFile = ContinueLoadable() ? 1 : 0;
            return;
        }
    }
}

void TitlePhase::UpdateMainMenu() {
    if (!ListReady(mainCursor, prevMainCursor)) {
        return;
    }
    int32_t rows = gApp->debugMode ? kMainRowsDebug : kMainRows;
    if (Held(kButtonConfirm)) {
        switch (mainCursor) {
            case kMainNewGame:
                Enter(kTitleToScenario, kSoundCursorOK);
                break;
            case kMainContinue:
                // The file is checked here, before anything of the running state is touched.
                hasContinueFile = hasContinueFile && ContinueLoadable() ? 1 : 0;
                // The flag can only fall here: once it is 0, the && above skips the file check and
                // the row is refused without another read, until UpdatePrompt looks at the file
                // again.
                if (hasContinueFile) {
                    Enter(kTitleFadeToBlack, kSoundCursorOK);
                } else {
                    Refuse();
                }
                break;
            case kMainRecords:
                Enter(kTitleToRecords, kSoundCursorOK);
                break;
            case kMainSettings:
                Enter(kTitleToSettings, kSoundCursorOK);
                break;
            case kMainExit:
                // Exit shares this state with Continue; UpdateExitOrContinue tells them apart by
                // mainCursor, which must therefore stay as it is during the fade.
                Enter(kTitleFadeToBlack, kSoundCursorMove);
                break;
            case kMainDebug:
                Enter(kTitleToDebug, kSoundCursorOK);
                break;
            default:
                break;
        }
    } else if (Held(kButtonUp)) {
        MoveRow(mainCursor, rows, -1, kButtonUp);
    } else if (Held(kButtonDown)) {
        MoveRow(mainCursor, rows, 1, kButtonDown);
    }
}

void TitlePhase::UpdateExitOrContinue() {
    if (++counter < kFadeToBlackTicks) {
        return;
    }
    if (mainCursor == kMainExit) {
        services_->CloseWindow();
        counter = kFadeToBlackTicks - 1;  // Close again on every tick until the game thread ends
    } else if (mainCursor == kMainContinue) {
        // Set before the call, because a failed StartContinue goes through BackToTitle, which sets
        // counter to 0; written afterwards, this value would overwrite that 0.
        counter = kFadeToBlackTicks - 1;
        StartContinue();
    } else {
        counter = 0;
        state = kTitleMainMenu;
    }
}

void TitlePhase::UpdateScenarioList() {
    if (!ListReady(scenarioCursor, prevScenarioCursor)) {
        return;
    }
    if (Held(kButtonConfirm)) {
        if (ScenarioUnlocked(gApp->status->clearFlags, scenarioCursor)) {
            // Opens the list on Normal, which DifficultyUnlocked accepts for any scenario. Both
            // cursors get the value so that no difference between them is left over from an
            // earlier visit.
            difficultyCursor = prevDifficultyCursor = kDifficultyNormal;
            Enter(kTitleToDifficulty, kSoundCursorOK);
        } else {
            Refuse();
        }
    } else if (Held(kButtonCancel)) {
        Enter(kTitleBackToMain, kSoundCursorCancel);
    } else if (Held(kButtonUp)) {
        MoveRow(scenarioCursor, kScenarios, -1, kButtonUp);
    } else if (Held(kButtonDown)) {
        MoveRow(scenarioCursor, kScenarios, 1, kButtonDown);
    }
}

void TitlePhase::UpdateDifficultyList() {
    if (!ListReady(difficultyCursor, prevDifficultyCursor)) {
        return;
    }
    if (Held(kButtonConfirm)) {
        // A locked difficulty is stopped here: StartRun uses scenarioCursor and difficultyCursor
        // as they stand, without asking again.
        if (DifficultyUnlocked(gApp->status->clearFlags, scenarioCursor, difficultyCursor)) {
            Enter(kTitleFadeOutRun, kSoundChapterSelect);
        } else {
            Refuse();
        }
    } else if (Held(kButtonCancel)) {
        Enter(kTitleBackToScenario, kSoundCursorCancel);
    } else if (Held(kButtonUp)) {
        MoveRow(difficultyCursor, kDifficultyRows, -1, kButtonUp);
    } else if (Held(kButtonDown)) {
        MoveRow(difficultyCursor, kDifficultyRows, 1, kButtonDown);
    }
}

// debugRow is the position inside the visible window and debugScroll the table index of the
// window's first row; StartCheckpoint adds them, so scroll 5 and row 2 mean checkpoint index 7.
// The row moves first, and only at the window's edge does the list scroll, stopping at 0 and
// kDebugScrollMax without wrapping.
void TitlePhase::UpdateDebugList() {
    if (!ListReady(debugRow, prevDebugRow)) {
        return;
    }
    if (Held(kButtonConfirm)) {
        Enter(kTitleFadeOutDebug, kSoundChapterSelect);
    } else if (Held(kButtonCancel)) {
        Enter(kTitleBackFromDebug, kSoundCursorCancel);
    } else if (Held(kButtonUp) || Held(kButtonDown)) {
        bool up = Held(kButtonUp);
        if (up && debugRow == 0) {
            debugScroll -= debugScroll > 0 ? 1 : 0;
        } else if (up) {
            --debugRow;
        } else if (debugRow == kDebugVisibleRows - 1) {
            debugScroll += debugScroll < kDebugScrollMax ? 1 : 0;
        } else {
            ++debugRow;
        }
        // The sound and the lock come even when nothing moved at either end.
        services_->PlaySound(kSoundCursorMove, gApp->systemSE[kSoundCursorMove]);
        cursorAnim = pushed_[up ? kButtonUp : kButtonDown] ? kLockPushed : kLockHeld;
    }
}

void TitlePhase::UpdateSettings() {
    if (!ListReady(settingsCursor, prevSettingsCursor)) {
        return;
    }
    if (Held(kButtonConfirm)) {
        Enter(kTitleFadeToConfig, kSoundCursorOK);
    } else if (Held(kButtonCancel)) {
        Enter(kTitleBackFromSettings, kSoundCursorCancel);
    } else if (Held(kButtonUp)) {
        MoveRow(settingsCursor, kSettingsRows, -1, kButtonUp);
    } else if (Held(kButtonDown)) {
        MoveRow(settingsCursor, kSettingsRows, 1, kButtonDown);
    }
}

void TitlePhase::HandOverToConfig() {
    // Indexed by settingsCursor, so row 2 opens page state 20. An added row needs its own entry: a
    // missing one would be zero-filled and open the same page as row 0.
    static const int32_t kPageStates[kSettingsRows] = {0, 10, 20};
    gApp->OpenConfigPage(kPageStates[settingsCursor]);
}

void TitlePhase::UpdateRecords() {
    // Both timed states return before any button is read, so input is ignored until they end.
    if (state == kTitleBackFromRecords) {
        Timed(kStepTicks, kTitleMainMenu);
        return;
    }
    if (state == kTitleRecordsPage) {
        if (Timed(kRecordsPageTicks, kTitleRecords)) {
            // During the turn recordsPage is already the new page while prevRecordsPage keeps the
            // old one; they become equal only when the turn ends.
            prevRecordsPage = recordsPage;
        }
        return;
    }
    if (!ListReady(recordsEntry, prevRecordsEntry)) {
        return;
    }
    if (Held(kButtonCancel)) {
        Enter(kTitleBackFromRecords, kSoundCursorCancel);
    } else if (Held(kButtonUp)) {
        MoveRow(recordsEntry, kRecordsRows, -1, kButtonUp);
    } else if (Held(kButtonDown)) {
        MoveRow(recordsEntry, kRecordsRows, 1, kButtonDown);
    } else if (recordsEntry == kRecordsBonusRow && (Held(kButtonLeft) || Held(kButtonRight))) {
        int32_t delta = Held(kButtonLeft) ? -1 : 1;
        // C++ remainders keep the sign, hence the second step: left from page 0 gives -1, and
        // adding kBonusPages makes it kBonusPages - 1, the last page. Right from the last page
        // gives 0.
        recordsPage = ((recordsPage + delta) % kBonusPages + kBonusPages) % kBonusPages;
        Enter(kTitleRecordsPage, kSoundCursorMove);
    }
}
