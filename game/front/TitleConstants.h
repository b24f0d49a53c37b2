// Lengths of the title's timed states, its list sizes and the chapters and difficulties it
// starts runs with: shared by its state machine and its drawing.
#pragma once

#include <cstdint>

namespace titlescreen {

// Lengths of the timed states, in ticks.
const int32_t kCautionTicks = 288;
const int32_t kBlackAfterCaution = 56;  // 0x400 then lasts 8 ticks
const int32_t kBlackTicks = 64;
const int32_t kLogoTicks = 256;
const int32_t kTitleCallTick = 72;
const int32_t kFadeInTicks = 64;
const int32_t kSlideInTicks = 32;
const int32_t kFadeToBlackTicks = 64;
const int32_t kStepTicks = 24;
const int32_t kRunFadeTicks = 32;
const int32_t kConfigFadeTicks = 16;

// Cursor lock: start and end values of cursorAnim.
const int32_t kLockPushed = 0x40;
const int32_t kLockPushedEnd = 0x4c;
const int32_t kLockHeld = 0x80;
const int32_t kLockHeldEnd = 0x86;
const int32_t kLockRefused = 0x90;
const int32_t kLockRefusedEnd = 0xa0;

const int32_t kMainRows = 5;
const int32_t kMainRowsDebug = 6;
const int32_t kRecordsRows = 5;
const int32_t kRecordsBonusRow = 4;
const int32_t kBonusPages = 3;
const int32_t kRecordsPageTicks = 8;

const int32_t kStoryEndChapter = 7;
const int32_t kBossRushEndChapter = 15;
const int32_t kEndingFadeTicks = 64;
const int32_t kRollTicks = 3840;
const int32_t kRollHurryStep = 32;
const int32_t kRollHurryButton = 3;
const int32_t kResultsScoreTick = 32;
const int32_t kResultsTimeTick = 64;
const int32_t kResultsUnlockTick = 96;
const int32_t kResultsWaitTick = 128;
const int32_t kResultsFadeTicks = 32;

const int32_t kFirstDebugFlag = 1000;
const int32_t kBossRushChapter = 9;
const int32_t kFirstChapter = 1;
const int32_t kDifficultyEasy = 0;
const int32_t kDifficultyNormal = 1;
const int32_t kDifficultyHard = 2;

}  // namespace titlescreen
