// Title screen: the three hand-backs of a stage (cleared, retry, quit) and the successor of a
// cleared chapter.
#include <string>

#include "engine/App.h"
#include "engine/Log.h"
#include "front/TitleConstants.h"
#include "front/TitlePhase.h"
#include "front/TitleServices.h"
#include "platform/os/FileSystem.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/SaveFiles.h"

using namespace titlescreen;

int32_t NextChapter(int32_t heroine, int32_t chapter) {
    if (chapter == 4 || chapter == 12) {
        return chapter + (heroine == 1 ? 2 : 1);
    }
    if (chapter == 5 || chapter == 6) {
        return kStoryEndChapter;
    }
    if (chapter == 13 || chapter == 14) {
        return kBossRushEndChapter;
    }
    return chapter + 1;
}

int32_t FinishedScenario(int32_t heroine, int32_t chapter) {
    if (heroine != 0 && heroine != 1) {
        return -1;
    }
    if (chapter == kStoryEndChapter) {
        return heroine;
    }
    if (chapter == kBossRushEndChapter) {
        return 2 + heroine;
    }
    return -1;
}

bool TitlePhase::UpdateHandBack() {
    switch (state) {
        case kTitleHandBackCleared:
            UpdateStageCleared();
            return true;
        case kTitleHandBackRetry:
            UpdateRetry();
            return true;
        case kTitleHandBackQuit:
            UpdateQuit();
            return true;
        default:
            return false;
    }
}

void TitlePhase::UpdateStageCleared() {
    PlayerStatus* status = gApp->status;
    status->chapter = NextChapter(status->heroine, status->chapter);
    status->continuePoint = 0;
    delete gApp->mainPhase;
    gApp->mainPhase = nullptr;
    if (status->chapter == kStoryEndChapter || status->chapter == kBossRushEndChapter) {
        BeginEnding();
        return;
    }
    // Story chapters are saved for the continue; boss-rush chapters never are.
    if (status->chapter < kStoryEndChapter) {
        // The next chapter starts her with full LIFE and ETHER and an empty gauge; its
        // continue must start her the same, not with what the last continue point stored (or
        // with nothing, when the chapter had no continue point).
        status->life = status->maxLife;
        status->ether = status->maxEther;
        status->savedGauge = 0;
        SaveContinue(0, status);
    }
    MainPhase* stage = BeginStage();
    if (stage) {
        stage->Init();
    }
    gApp->resetClock = 1;
}

namespace {

enum ContinueOwner { kContinueMissing, kContinueUnreadable, kContinueForeign, kContinueOwn };

// Whether the continue file was written by this very run: a retry must not pick up the
// equipment and flags of another heroine, difficulty or chapter.
ContinueOwner ContinueOwnerOf(const PlayerStatus& run) {
    std::string path = os::UserDataFolder() + "/" + kContinueFileName;
    if (!os::FileExists(path)) {
        return kContinueMissing;
    }
    std::string bytes;
    if (!ReadSaveFile(path, kMaxContinueBytes, bytes)) {
        return kContinueUnreadable;
    }
    PlayerStatus* saved = new PlayerStatus;
    ContinueOwner owner = kContinueUnreadable;
    if (DecodeContinue(bytes, saved, false)) {
        bool same = saved->heroine == run.heroine && saved->difficulty == run.difficulty &&
                    saved->chapter == run.chapter;
        owner = same ? kContinueOwn : kContinueForeign;
    }
    delete saved;
    return owner;
}

}  // namespace

void TitlePhase::UpdateRetry() {
    MainPhase* stage = BeginStage();
    if (!stage) {
        return;
    }
    switch (ContinueOwnerOf(*gApp->status)) {
        case kContinueOwn:
            LoadContinue(gApp->status, 1);
            break;
        case kContinueMissing:
            LogPrintf("%s がないため，章のはじめから再開します．\n", kContinueFileName);
            break;
        case kContinueUnreadable:
            LogPrintf("%s を読み込めないため，章のはじめから再開します．\n", kContinueFileName);
            break;
        case kContinueForeign:
            LogPrintf("%s はこのプレイのものではないため，章のはじめから再開します．\n", kContinueFileName);
            break;
    }
    stage->Init();
}

void TitlePhase::UpdateQuit() {
    delete gApp->mainPhase;
    gApp->mainPhase = nullptr;
    BackToTitle();
    services_->PlayBGM("BGM\\MainTitle.ogg");
    gApp->resetClock = 1;
}
