// Title screen: the object, its textures, one tick's dispatch over the states and the cursor
// scheme every list shares.
#include "front/TitlePhase.h"

#include <cstring>

#include "engine/App.h"
#include "engine/sound/Sound.h"
#include "front/TitleConstants.h"
#include "front/TitleDrawing.h"
#include "front/TitleServices.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/gpu/Texture.h"

using namespace titlescreen;

int32_t titleFrameCounter = 0;
int32_t logoSeen = 0;
// Advanced by the drawing of the prompt, not by Update, and not reset by Init, so the pulse goes
// on from where it stood.
int32_t promptPulseCounter = 0;
int32_t scoreRecordFlag = 0;
int32_t timeRecordFlag = 0;
double clearTime = 0.0;
int32_t unlockNotice = -1;

namespace {

// Deleting null does nothing, so a texture that never loaded may be passed. Texture.h has to be
// included here, because TitlePhase.h only declares the class and delete needs its full
// definition.
void ReleaseTitleTexture(gpu::Texture* texture) {
    delete texture;
}

audio::SoundBuffer* LoadTitleSound(const char* path) {
    audio::SoundBuffer* buffer = nullptr;
    if (gApp->sound) {
        gApp->sound->LoadSE(path, &buffer);
    }
    return buffer;
}

}  // namespace

// Each pointer to a texture or sound starts null so that the destructor works even when Init never
// ran.
TitlePhase::TitlePhase()
    : mainCursor(0),
      prevMainCursor(0),
      scenarioCursor(0),
      prevScenarioCursor(0),
      difficultyCursor(0),
      prevDifficultyCursor(0),
      debugRow(0),
      prevDebugRow(0),
      recordsPage(0),
      prevRecordsPage(0),
      recordsEntry(0),
      prevRecordsEntry(0),
      settingsCursor(0),
      prevSettingsCursor(0),
      debugScroll(0),
      cursorAnim(0),
      helpText{},
      hasContinueFile(0),
      texBGTitle(nullptr),
      texTitle(nullptr),
      texCaution(nullptr),
      texBGED(nullptr),
      texIntroLogo(nullptr),
      texChara{},
      texEDRoll{},
      titleCallSound(nullptr),
      services_(new TitleServices),
      bestScoreBefore_(0),
      bestTimeBefore_(0.0),
      clearFlagsBefore_(0),
      held_{},
      pushed_{} {
    state = 0;
    counter = 0;
}

TitlePhase::~TitlePhase() {
    ReleaseTexture(texBGTitle);
    ReleaseTexture(texTitle);
    ReleaseTexture(texCaution);
    ReleaseTexture(texBGED);
    ReleaseTexture(texIntroLogo);
    for (gpu::Texture*& texture : texChara) {
        ReleaseTexture(texture);
    }
    for (gpu::Texture*& texture : texEDRoll) {
        ReleaseTexture(texture);
    }
    if (titleCallSound) {
        titleCallSound->Release();
        titleCallSound = nullptr;
    }
    delete services_;
}

// The old object is deleted first, so the replacement must be a different one, and not null
// because Init and Update call it untested. Set it before Init, which already uses it for the
// music and the controller check.
void TitlePhase::SetServices(TitleServices* replacement) {
    delete services_;
    services_ = replacement;
}

void TitlePhase::Init() {
    texBGTitle = LoadTitleTexture("System\\BG_Title.png");
    texTitle = LoadTitleTexture("System\\Title.png");
    texIntroLogo = LoadTitleTexture("System\\Intro_Logo.png");
    static const char* const kCharaFiles[kScenarios] = {"System\\Chara0.png", "System\\Chara1.png",
                                                        "System\\Chara2.png", "System\\Chara3.png"};
    for (int32_t i = 0; i < kScenarios; ++i) {
        texChara[i] = LoadTitleTexture(kCharaFiles[i]);
    }
    state = 0;
    counter = 0;
    mainCursor = prevMainCursor = 0;
    scenarioCursor = prevScenarioCursor = 0;
    difficultyCursor = prevDifficultyCursor = 0;
    debugRow = prevDebugRow = 0;
    recordsPage = prevRecordsPage = 0;
    recordsEntry = prevRecordsEntry = 0;
    settingsCursor = prevSettingsCursor = 0;
    debugScroll = 0;
    cursorAnim = 0;
    memset(helpText, 0, sizeof helpText);
    services_->PlayBGM("BGM\\MainTitle.ogg");
    titleCallSound = LoadTitleSound("System\\TitleCall.wav");
    // The caution page is loaded and shown only without a controller. Otherwise the black state
    // starts at counter 0, not at the 56 that the caution page leaves.
    if (!services_->HasController()) {
        texCaution = LoadTitleTexture("System\\caution.png");
        state = kTitleCaution;
    } else {
        state = kTitleBlack;
    }
    gApp->resetClock = 1;
}

void TitlePhase::Update() {
    // Buttons are sampled once, ahead of the handlers, so that they see the same input for the
    // whole tick.
    for (int32_t b = 0; b < kTitleButtons; ++b) {
        pushed_[b] = services_->IsPushed(b);
        held_[b] = services_->IsDown(b);
    }
    if (UpdateHandBack()) {
        return;
    }
    switch (state) {
        case kTitleCaution:
            if (Timed(kCautionTicks, kTitleBlack)) {
                // Timed has just zeroed the counter, so this start value can only be set after it
                // returns true.
                counter = kBlackAfterCaution;
            }
            break;
        case kTitleBlack:
            UpdateBlack();
            break;
        case kTitleLogo:
            UpdateLogo();
            break;
        case kTitleFadeIn:
            Timed(kFadeInTicks, kTitlePrompt);
            break;
        case kTitlePrompt:
            UpdatePrompt();
            break;
        case kTitleMenuSlideIn:
            Timed(kSlideInTicks, kTitleMainMenu);
            break;
        case kTitleFadeToBlack:
            UpdateExitOrContinue();
            break;
        case kTitleMainMenu:
            UpdateMainMenu();
            break;
        case kTitleToScenario:
            Timed(kStepTicks, kTitleScenarioList);
            break;
        case kTitleBackToMain:
            Timed(kStepTicks, kTitleMainMenu);
            break;
        case kTitleScenarioList:
            UpdateScenarioList();
            break;
        case kTitleToDifficulty:
            Timed(kStepTicks, kTitleDifficultyList);
            break;
        case kTitleBackToScenario:
            Timed(kStepTicks, kTitleScenarioList);
            break;
        case kTitleDifficultyList:
            UpdateDifficultyList();
            break;
        case kTitleFadeOutRun:
            // The counter is pulled back to 31, which keeps the drawn fade at 8 * 31 = 248. If
            // StartRun leaves state and counter alone, the next tick reaches 32 and calls it
            // again.
            if (++counter >= kRunFadeTicks) {
                counter = kRunFadeTicks - 1;
                StartRun();
            }
            break;
        case kTitleToDebug:
            Timed(kStepTicks, kTitleDebugList);
            break;
        case kTitleBackFromDebug:
            Timed(kStepTicks, kTitleMainMenu);
            break;
        case kTitleDebugList:
            UpdateDebugList();
            break;
        case kTitleFadeOutDebug:
            if (++counter >= kRunFadeTicks) {
                counter = kRunFadeTicks - 1;
                state = kTitleFadeOutRun;
                StartCheckpoint();
            }
            break;
        case kTitleToRecords:
            Timed(kStepTicks, kTitleRecords);
            break;
        case kTitleRecords:
        case kTitleBackFromRecords:
        case kTitleRecordsPage:
            UpdateRecords();
            break;
        case kTitleToSettings:
            Timed(kStepTicks, kTitleSettings);
            break;
        case kTitleSettings:
            UpdateSettings();
            break;
        case kTitleBackFromSettings:
            Timed(kStepTicks, kTitleMainMenu);
            break;
        case kTitleFadeToConfig:
            // The hand-over comes after Timed has moved on to kTitleFadeFromConfig with counter 0,
            // so the title resumes by fading in from black.
            if (Timed(kConfigFadeTicks, kTitleFadeFromConfig)) {
                HandOverToConfig();
            }
            break;
        case kTitleFadeFromConfig:
            Timed(kConfigFadeTicks, kTitleSettings);
            break;
        case kTitleEndingFadeIn:
            Timed(kEndingFadeTicks, kTitleEndingRoll);
            break;
        case kTitleEndingRoll:
            UpdateEndingRoll();
            break;
        case kTitleEndingFadeOut:
            if (Timed(kEndingFadeTicks, kTitleResults)) {
                services_->StopBGM();
            }
            break;
        case kTitleResults:
            UpdateResults();
            break;
        case kTitleResultsFadeOut:
            UpdateResultsFadeOut();
            break;
        default:
            break;
    }
    ++titleFrameCounter;
}

// The counter is raised before the test: from 0 with length 24, the first 23 calls return false
// and the 24th switches, so drawing sees 0 to 23 in that state. The next state's handler first
// runs on the following tick.
bool TitlePhase::Timed(int32_t length, int32_t next) {
    if (++counter < length) {
        return false;
    }
    counter = 0;
    state = next;
    return true;
}

void TitlePhase::Enter(int32_t next) {
    state = next;
    counter = 0;
}

void TitlePhase::Enter(int32_t next, TitleSound sound) {
    Enter(next);
    services_->PlaySound(sound, gApp->systemSE[sound]);
}

// Runs the lock that MoveRow or Refuse starts. The start value picks the length: 0x40 to 0x4c is
// 12 ticks, 0x80 to 0x86 is 6, 0x90 to 0xa0 is 16. prevRow keeps the row left behind until the
// lock ends, for the drawing to animate from. The tick that ends the lock still returns false.
bool TitlePhase::ListReady(int32_t& row, int32_t& prevRow) {
    if (cursorAnim == 0) {
        return true;
    }
    ++cursorAnim;
    if (cursorAnim == kLockPushedEnd || cursorAnim == kLockHeldEnd || cursorAnim == kLockRefusedEnd) {
        cursorAnim = 0;
        prevRow = row;
    }
    return false;
}

void TitlePhase::MoveRow(int32_t& row, int32_t rows, int32_t delta, int32_t button) {
    // Adding rows before the remainder keeps it from going negative: row 0 of 4 with delta -1
    // gives 3, and row 3 with delta 1 gives 0.
    row = (row + delta + rows) % rows;
    services_->PlaySound(kSoundCursorMove, gApp->systemSE[kSoundCursorMove]);
    // A fresh press locks for 12 ticks, a held button for 6, so holding it repeats faster after a
    // longer first pause.
    cursorAnim = pushed_[button] ? kLockPushed : kLockHeld;
}

void TitlePhase::Refuse() {
    services_->PlaySound(kSoundCursorNG, gApp->systemSE[kSoundCursorNG]);
    // The rows stay as they are; 0x90 % 64 is 16, past the 6 slide ticks that DrawPortraits tests
    // for.
    cursorAnim = kLockRefused;
}

void TitlePhase::ReleaseTexture(gpu::Texture*& texture) {
    ReleaseTitleTexture(texture);
    texture = nullptr;
}
