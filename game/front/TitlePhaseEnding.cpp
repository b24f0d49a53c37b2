// Title screen: the records of a finished scenario, stored as it is cleared, the ending roll,
// and the results page that shows what became a record and what became playable.
#include <cmath>

#include "engine/App.h"
#include "front/TitleConstants.h"
#include "front/TitleDrawing.h"
#include "front/TitlePhase.h"
#include "front/TitleServices.h"
#include "stage/PlayerStatus.h"
#include "stage/SaveFiles.h"

using namespace titlescreen;

namespace {

bool RecordSlot(int32_t s, int32_t d) {
    return s >= 0 && s < kRecordSlots && d >= 0 && d < kDifficulties;
}

// A stored time counts only when it is a real, positive duration.
bool TimeSet(double t) {
    return std::isfinite(t) && t > 0.0;
}

// A best score of 0 is always replaced; an equal score is no record.
bool ScoreBeats(int64_t score, int64_t best) {
    return score > best || best == 0;
}

bool TimeBeats(double time, double best) {
    return TimeSet(time) && (time < best || !TimeSet(best));
}

double TotalPlayTime(const PlayerStatus& status) {
    double total = 0.0;
    for (int32_t i = 0; i < kChapterSlots; ++i) {
        total += status.playTime[i];
    }
    return total;
}

}  // namespace

void TitlePhase::BeginEnding() {
    StoreClear();
    // A second ending in the same process loads its pictures afresh.
    ReleaseTexture(texBGED);
    texBGED = LoadTitleTexture("System\\BG_ED.png");
    static const char* const kRollFiles[3] = {"System\\ED_Roll1.png", "System\\ED_Roll2.png",
                                              "System\\ED_Roll3.png"};
    for (int32_t i = 0; i < 3; ++i) {
        ReleaseTexture(texEDRoll[i]);
        texEDRoll[i] = LoadTitleTexture(kRollFiles[i]);
    }
    Enter(kTitleEndingFadeIn);
    gApp->resetClock = 1;
}

void TitlePhase::StoreClear() {
    PlayerStatus* status = gApp->status;
    int32_t s = FinishedScenario(status->heroine, status->chapter);
    int32_t d = status->difficulty;
    clearFlagsBefore_ = status->clearFlags;
    bestScoreBefore_ = 0;
    bestTimeBefore_ = 0.0;
    if (!RecordSlot(s, d)) {
        return;
    }
    bestScoreBefore_ = status->bestScore[s][d];
    bestTimeBefore_ = status->bestTime[s][d];
    if (ScoreBeats(status->score, bestScoreBefore_)) {
        status->bestScore[s][d] = status->score;
    }
    double time = TotalPlayTime(*status);
    if (TimeBeats(time, bestTimeBefore_)) {
        status->bestTime[s][d] = time;
    }
    status->clearFlags |= 1u << s;
    // Written before the roll, so a game closed during the roll or the results keeps the clear.
    SaveGlobal(status);
}

void TitlePhase::UpdateEndingRoll() {
    ++counter;
    // Only a player who had already seen the first scenario's ending before this one may hurry it.
    bool hurry = (clearFlagsBefore_ & 1u) != 0 &&
                 (Held(kButtonConfirm) || Held(kButtonCancel) || Held(kRollHurryButton));
    if (hurry) {
        counter += kRollHurryStep;
    }
    if (counter >= kRollTicks) {
        counter = 0;
        state = kTitleEndingFadeOut;
    }
}

// The results page shows what the clear changed: it compares with the records as they stood
// before the clear was stored.
void TitlePhase::RecordScore(int32_t s, int32_t d) {
    scoreRecordFlag = 0;
    if (RecordSlot(s, d) && ScoreBeats(gApp->status->score, bestScoreBefore_)) {
        scoreRecordFlag = 1;
        services_->PlaySound(kSoundCursorOK, gApp->systemSE[kSoundCursorOK]);
    } else {
        services_->PlaySound(kSoundCursorMove, gApp->systemSE[kSoundCursorMove]);
    }
}

void TitlePhase::RecordTime(int32_t s, int32_t d) {
    clearTime = TotalPlayTime(*gApp->status);
    timeRecordFlag = 0;
    if (RecordSlot(s, d) && TimeBeats(clearTime, bestTimeBefore_)) {
        timeRecordFlag = 1;
        services_->PlaySound(kSoundCursorOK, gApp->systemSE[kSoundCursorOK]);
    } else {
        services_->PlaySound(kSoundCursorMove, gApp->systemSE[kSoundCursorMove]);
    }
}

void TitlePhase::RecordUnlocks(int32_t s, int32_t d) {
    unlockNotice = -1;
    if (!RecordSlot(s, d)) {
        return;
    }
    uint32_t before = clearFlagsBefore_;
    if (s == 0 && (before & 1u) == 0) {
        services_->PlaySound(kSoundCursorOK, gApp->systemSE[kSoundCursorOK]);
        unlockNotice = 1;
    } else if (s == 1 && (before & 2u) == 0) {
        services_->PlaySound(kSoundCursorOK, gApp->systemSE[kSoundCursorOK]);
        unlockNotice = 2;
    }
    uint32_t after = before | (1u << s);
    if ((after & 0xfu) == 0xfu && (before & 0xfu) != 0xfu) {
        unlockNotice = 3;
    }
}

void TitlePhase::UpdateResults() {
    PlayerStatus* status = gApp->status;
    int32_t s = FinishedScenario(status->heroine, status->chapter);
    int32_t d = status->difficulty;
    if (counter == kResultsScoreTick) {
        RecordScore(s, d);
    } else if (counter == kResultsTimeTick) {
        RecordTime(s, d);
    } else if (counter == kResultsUnlockTick) {
        RecordUnlocks(s, d);
    }
    if (++counter < kResultsWaitTick) {
        return;
    }
    if (pushed_[kButtonConfirm]) {
        Enter(kTitleResultsFadeOut, kSoundCursorOK);
    } else {
        counter = kResultsWaitTick - 1;
    }
}

void TitlePhase::UpdateResultsFadeOut() {
    if (!Timed(kResultsFadeTicks, kTitleLogo)) {
        return;
    }
    SaveGlobal(gApp->status);
    services_->PlayBGM("BGM\\MainTitle.ogg");
    gApp->resetClock = 1;
}
