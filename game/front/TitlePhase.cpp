// Title screen: state machine, run preparation and the start of stage runs.
#include "front/TitlePhase.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/graphics/Graphics.h"
#include "engine/sound/Sound.h"
#include "front/ConfigPhase.h"
#include "front/TitleServices.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Texture.h"
#include "platform/os/FileSystem.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/SaveFiles.h"

int32_t titleFrameCounter = 0;
int32_t logoSeen = 0;
int32_t promptPulseCounter = 0;
int32_t scoreRecordFlag = 0;
int32_t timeRecordFlag = 0;
double clearTime = 0.0;
int32_t unlockNotice = -1;

namespace {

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

// Buttons that answer the title prompt: 0-7, 9 and 11-15.
bool AnswersPrompt(int32_t button) {
    return button != 8 && button != 10;
}

void SetFlag(PlayerStatus* status, int32_t n) {
    status->flags[n / 32] |= 1u << (n % 32);
}

gpu::Texture* LoadTitleTexture(const char* path) {
    gpu::Texture* texture = nullptr;
    if (gApp->graphics) {
        gApp->graphics->LoadTextureFile(path, &texture, 0);
    }
    return texture;
}

void ReleaseTitleTexture(gpu::Texture* texture) {
    delete texture;
}

// Drawing through Graphics; nothing is drawn without it or with an empty texture.
bool TitleBeginFrame() {
    Graphics* g = gApp->graphics;
    if (!g) {
        return false;
    }
    if (g->ready && g->device) {
        g->device->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xff000000u, 1.0f, 0);
    }
    return true;
}
bool TitleBeginScene() {
    return gApp->graphics->BeginScene();
}
void TitleEndScene() {
    gApp->graphics->EndScene();
}
void DrawTitleSprite(gpu::Texture* texture, float dw, float dh, float x, float y, uint32_t colour, float sx,
                     float sy, float sw, float sh) {
    if (texture) {
        gApp->graphics->DrawSprite(texture, dw, dh, x, y, colour, static_cast<int32_t>(sx),
                                   static_cast<int32_t>(sy), static_cast<int32_t>(sw),
                                   static_cast<int32_t>(sh), kBlendAlpha);
    }
}
void DrawTitleText(const char* text, float x, float y, uint32_t colour) {
    gApp->graphics->DrawText(text, static_cast<int32_t>(x), static_cast<int32_t>(y), colour, kBlendAlpha, 0);
}
void DrawTitleRect(float x, float y, float w, float h, uint32_t colour) {
    gApp->graphics->FillRect(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
                             static_cast<int32_t>(h), colour);
}

void DrawTitleAscii(const char* text, float x, float y, int32_t size, uint32_t colour) {
    gApp->graphics->DrawAscii(static_cast<int32_t>(x), static_cast<int32_t>(y), size, colour, text);
}

audio::SoundBuffer* LoadTitleSound(const char* path) {
    audio::SoundBuffer* buffer = nullptr;
    if (gApp->sound) {
        gApp->sound->LoadSE(path, &buffer);
    }
    return buffer;
}

}  // namespace

const DebugCheckpoint kDebugCheckpointTable[kDebugCheckpoints] = {
    {0, 1, 0, 3, "＃１ＳＲ－ＢＬ", "＃１（セルカ）　ブラックヘッド戦"},
    {0, 1, 1000, 4, "＃１ＳＲ－ＦＥ", "＃１（セルカ）　フェンリル戦"},
    {0, 2, 1000, 0, "＃２ＳＲ", "＃２（セルカ）　初期"},
    {0, 2, 1001, 2, "＃２ＳＲ－ＪＯ", "＃２（セルカ）　ヨルムンガンド戦"},
    {0, 3, 1001, 0, "＃３ＳＲ", "＃３（セルカ）　初期"},
    {0, 3, 1002, 2, "＃３ＳＲ－ＭＹ", "＃３（セルカ）　ミステリアスボックス戦"},
    {0, 3, 1003, 4, "＃３ＳＲ－ＹＳ", "＃３（セルカ）　ユサ戦"},
    {0, 4, 1003, 0, "＃４ＳＲ", "＃４（セルカ）　初期"},
    {0, 4, 1004, 3, "＃４ＳＲ－ＳＷ", "＃４（セルカ）　スイッチ解読前"},
    {0, 4, 1005, 4, "＃４ＳＲ－ＨＥ", "＃４（セルカ）　ヘル＆ガルム戦"},
    {0, 5, 1005, 0, "＃５ＳＲ", "＃５（セルカ）　初期"},
    {0, 5, 1005, 2, "＃５ＳＲ－ＬＡＳＴ", "＃５（セルカ）　ルドー戦"},
    {1, 1, 0, 3, "＃１ＹＳ－ＢＬ", "＃１（ユサ）　ブラックヘッド戦"},
    {1, 1, 1000, 4, "＃１ＹＳ－ＦＥ", "＃１（ユサ）　フェンリル戦"},
    {1, 2, 1000, 0, "＃２ＹＳ", "＃２（ユサ）　初期"},
    {1, 2, 1001, 2, "＃２ＹＳ－ＪＯ", "＃２（ユサ）　ヨルムンガンド戦"},
    {1, 3, 1001, 0, "＃３ＹＳ", "＃３（ユサ）　初期"},
    {1, 3, 1002, 2, "＃３ＹＳ－ＭＹ", "＃３（ユサ）　ミステリアスボックス戦"},
    {1, 3, 1003, 4, "＃３ＹＳ－ＳＲ", "＃３（ユサ）　セルカ戦"},
    {1, 4, 1003, 0, "＃４ＹＳ", "＃４（ユサ）　初期"},
    {1, 4, 1004, 3, "＃４ＹＳ－ＳＷ", "＃４（ユサ）　スイッチ解読前"},
    {1, 4, 1005, 4, "＃４ＹＳ－ＨＥ", "＃４（ユサ）　ヘル＆ガルム戦"},
    {1, 6, 1005, 0, "＃５ＹＳ", "＃５（ユサ）　初期"},
    {1, 6, 1005, 2, "＃５ＹＳ－ＬＡＳＴ", "＃５（ユサ）　ガルザ戦"},
};

bool ScenarioUnlocked(uint32_t clearFlags, int32_t s) {
    switch (s) {
        case 0:
            return true;
        case 1:
            return (clearFlags & 1u) != 0;
        case 2:
        case 3:
            return (clearFlags & 2u) != 0;
        default:
            return false;
    }
}

bool DifficultyUnlocked(uint32_t clearFlags, int32_t s, int32_t d) {
    if (d == kDifficultyEasy || d == kDifficultyNormal) {
        return true;
    }
    if (d != kDifficultyHard) {
        return false;
    }
    switch (s) {
        case 0:
            return (clearFlags & 1u) != 0;
        case 1:
            return (clearFlags & 2u) != 0;
        case 2:
        case 3:
            return true;
        default:
            return false;
    }
}

namespace {

void AddBossRushBonus(PlayerStatus* status, int32_t d) {
    if (d == kDifficultyEasy) {
        status->exp += 290;
        AddLevels(status);
        status->drinksExKnown = 1;
        status->drinksEx = 2;
        status->etherRefillsKnown = 1;
        status->etherRefills = 2;
        status->drinks = 4;
        status->etherMaxItems = 4;
        status->maxEther += 100;
    } else if (d == kDifficultyNormal) {
        status->exp += 100;
        AddLevels(status);
        status->drinksExKnown = 1;
        status->drinksEx = 1;
        status->etherRefillsKnown = 1;
        status->etherRefills = 1;
        status->etherMaxItems = 2;
        status->maxEther += 50;
    }
}

}  // namespace

void PrepareRun(PlayerStatus* status, int32_t s, int32_t d) {
    int32_t heroine = s % 2;  // scenarios 0 and 2 are the first heroine's, 1 and 3 the second's
    InitCharacter(heroine, status);
    status->chapter = s < 2 ? kFirstChapter : kBossRushChapter;
    status->heroine = heroine;
    status->difficulty = d;
    if (s >= 2) {
        AddBossRushBonus(status, d);
    }
}

void PrepareCheckpoint(PlayerStatus* status, int32_t k) {
    const DebugCheckpoint& point = kDebugCheckpointTable[k];
    InitCharacter(point.heroine, status);
    if (point.heroine == 1) {
        status->heroine = 1;
    }
    status->chapter = point.chapter;
    for (int32_t n = kFirstDebugFlag; n <= point.lastFlag; ++n) {
        SetFlag(status, n);
    }
    status->continuePoint = point.continuePoint;
}

bool ContinueLoadable() {
    std::string bytes;
    if (!os::ReadWholeFile(os::UserDataFolder() + "/" + kContinueFileName, bytes)) {
        return false;
    }
    PlayerStatus* scratch = new PlayerStatus;
    bool sound = DecodeContinue(bytes, scratch, false);
    delete scratch;
    return sound;
}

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
    if (!services_->HasController()) {
        texCaution = LoadTitleTexture("System\\caution.png");
        state = kTitleCaution;
    } else {
        state = kTitleBlack;
    }
    gApp->resetClock = 1;
}

void TitlePhase::Update() {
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
    row = (row + delta + rows) % rows;
    services_->PlaySound(kSoundCursorMove, gApp->systemSE[kSoundCursorMove]);
    cursorAnim = pushed_[button] ? kLockPushed : kLockHeld;
}

void TitlePhase::Refuse() {
    services_->PlaySound(kSoundCursorNG, gApp->systemSE[kSoundCursorNG]);
    cursorAnim = kLockRefused;
}

void TitlePhase::UpdateBlack() {
    if (!Timed(kBlackTicks, logoSeen == 0 ? kTitleLogo : kTitleFadeIn)) {
        return;
    }
    if (state == kTitleFadeIn) {
        services_->PlayMusicStream();
    }
    gApp->resetClock = 1;
    delete gApp->mainPhase;
    gApp->mainPhase = nullptr;
}

void TitlePhase::UpdateLogo() {
    if (counter == kTitleCallTick) {
        services_->PlaySound(kSoundTitleCall, titleCallSound);
    }
    if (Timed(kLogoTicks, kTitleFadeIn)) {
        services_->PlayMusicStream();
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
    static const int32_t kPageStates[kSettingsRows] = {0, 10, 20};
    gApp->OpenConfigPage(kPageStates[settingsCursor]);
}

void TitlePhase::UpdateRecords() {
    if (state == kTitleBackFromRecords) {
        Timed(kStepTicks, kTitleMainMenu);
        return;
    }
    if (state == kTitleRecordsPage) {
        if (Timed(kRecordsPageTicks, kTitleRecords)) {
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
        recordsPage = ((recordsPage + delta) % kBonusPages + kBonusPages) % kBonusPages;
        Enter(kTitleRecordsPage, kSoundCursorMove);
    }
}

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

// Whether the continue file was written by this very run: a retry must not pick up the
// equipment and flags of another heroine, difficulty or chapter.
bool ContinueBelongsTo(const PlayerStatus& run) {
    std::string bytes;
    if (!os::ReadWholeFile(os::UserDataFolder() + "/" + kContinueFileName, bytes)) {
        return false;
    }
    PlayerStatus* saved = new PlayerStatus;
    bool sound = DecodeContinue(bytes, saved, false);
    bool same = sound && saved->heroine == run.heroine && saved->difficulty == run.difficulty &&
                saved->chapter == run.chapter;
    delete saved;
    return same;
}

}  // namespace

void TitlePhase::UpdateRetry() {
    MainPhase* stage = BeginStage();
    if (!stage) {
        return;
    }
    if (ContinueBelongsTo(*gApp->status)) {
        LoadContinue(gApp->status, 1);
    } else {
        LogPrintf("%s はこのプレイのものではないため，章のはじめから再開します．\n", kContinueFileName);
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

void TitlePhase::BeginEnding() {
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

void TitlePhase::UpdateEndingRoll() {
    ++counter;
    // Only a player who has already seen the first scenario's ending may hurry it.
    bool hurry = (gApp->status->clearFlags & 1u) != 0 &&
                 (Held(kButtonConfirm) || Held(kButtonCancel) || Held(kRollHurryButton));
    if (hurry) {
        counter += kRollHurryStep;
    }
    if (counter >= kRollTicks) {
        counter = 0;
        state = kTitleEndingFadeOut;
    }
}

namespace {

bool RecordSlot(int32_t s, int32_t d) {
    return s >= 0 && s < kRecordSlots && d >= 0 && d < kDifficulties;
}

// A stored time counts only when it is a real, positive duration.
bool TimeSet(double t) {
    return std::isfinite(t) && t > 0.0;
}

}  // namespace

void TitlePhase::RecordScore(int32_t s, int32_t d) {
    PlayerStatus* status = gApp->status;
    scoreRecordFlag = 0;
    if (RecordSlot(s, d) && (status->score > status->bestScore[s][d] || status->bestScore[s][d] == 0)) {
        scoreRecordFlag = 1;
        status->bestScore[s][d] = status->score;
        services_->PlaySound(kSoundCursorOK, gApp->systemSE[kSoundCursorOK]);
    } else {
        services_->PlaySound(kSoundCursorMove, gApp->systemSE[kSoundCursorMove]);
    }
}

void TitlePhase::RecordTime(int32_t s, int32_t d) {
    PlayerStatus* status = gApp->status;
    clearTime = 0.0;
    for (int32_t i = 0; i < kChapterSlots; ++i) {
        clearTime += status->playTime[i];
    }
    timeRecordFlag = 0;
    if (RecordSlot(s, d) && TimeSet(clearTime) &&
        (clearTime < status->bestTime[s][d] || !TimeSet(status->bestTime[s][d]))) {
        timeRecordFlag = 1;
        status->bestTime[s][d] = clearTime;
        services_->PlaySound(kSoundCursorOK, gApp->systemSE[kSoundCursorOK]);
    } else {
        services_->PlaySound(kSoundCursorMove, gApp->systemSE[kSoundCursorMove]);
    }
}

void TitlePhase::RecordUnlocks(int32_t s, int32_t d) {
    PlayerStatus* status = gApp->status;
    unlockNotice = -1;
    if (!RecordSlot(s, d)) {
        return;
    }
    uint32_t before = status->clearFlags;
    if (s == 0 && (before & 1u) == 0) {
        services_->PlaySound(kSoundCursorOK, gApp->systemSE[kSoundCursorOK]);
        unlockNotice = 1;
    } else if (s == 1 && (before & 2u) == 0) {
        services_->PlaySound(kSoundCursorOK, gApp->systemSE[kSoundCursorOK]);
        unlockNotice = 2;
    }
    status->clearFlags |= 1u << s;
    if ((status->clearFlags & 0xfu) == 0xfu && (before & 0xfu) != 0xfu) {
        unlockNotice = 3;
    }
    // The clear is written at once, so closing the game on the results page does not lose it.
    SaveGlobal(status);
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

MainPhase* TitlePhase::BeginStage() {
    delete gApp->mainPhase;
    gApp->mainPhase = nullptr;
    MainPhase* stage = services_->NewStage();
    if (!stage) {
        LogPrintf("ステージを作成できませんでした．\n");
        BackToTitle();
        return nullptr;
    }
    gApp->mainPhase = stage;
    gApp->currentPhase = stage;
    return stage;
}

void TitlePhase::BackToTitle() {
    gApp->currentPhase = this;
    state = kTitleBlack;
    counter = 0;
}

void TitlePhase::StartRun() {
    MainPhase* stage = BeginStage();
    if (stage) {
        PrepareRun(gApp->status, scenarioCursor, difficultyCursor);
        stage->Init();
    }
}

void TitlePhase::StartCheckpoint() {
    int32_t k = debugScroll + debugRow;
    if (k < 0 || k >= kDebugCheckpoints) {
        BackToTitle();
        return;
    }
    MainPhase* stage = BeginStage();
    if (stage) {
        PrepareCheckpoint(gApp->status, k);
        stage->Init();
    }
}

void TitlePhase::StartContinue() {
    MainPhase* stage = BeginStage();
    if (!stage) {
        return;
    }
    InitCharacter(0, gApp->status);
    gApp->status->chapter = kFirstChapter;
    gApp->status->heroine = 0;
    if (LoadContinue(gApp->status, 0) == 0) {
        // The file went away or changed since the choice: never start a fresh run as a continue.
        LogPrintf("%s を読み込めませんでした．\n", kContinueFileName);
        delete gApp->mainPhase;
        gApp->mainPhase = nullptr;
        hasContinueFile = 0;
        BackToTitle();
        return;
    }
    stage->Init();
    stage->continueStart = 1;
}

void TitlePhase::ReleaseTexture(gpu::Texture*& texture) {
    ReleaseTitleTexture(texture);
    texture = nullptr;
}

// ---- Drawing ----

namespace {

const float kScreenWidth = 1280.0f;
const float kScreenHeight = 720.0f;
const uint32_t kWhite = 0xffffffffu;
const uint32_t kBlack = 0xff000000u;
const uint32_t kGreyRow = 0xff606060u;
const int32_t kRowPitch = 52;
const int32_t kSelectedShift = 72;
const int32_t kCollapseTicks = 16;
const int32_t kAnimTicks = 6;

int32_t ClampAlpha(int32_t a) {
    return a < 0 ? 0 : (a > 255 ? 255 : a);
}
uint32_t Alpha(int32_t a) {
    return (static_cast<uint32_t>(ClampAlpha(a)) << 24) | 0xffffffu;
}
uint32_t WithAlpha(uint32_t colour, int32_t a) {
    return (colour & 0xffffffu) | (static_cast<uint32_t>(ClampAlpha(a)) << 24);
}
uint32_t BlackAlpha(int32_t a) {
    return static_cast<uint32_t>(ClampAlpha(a)) << 24;
}

using Rect = TitleRect;

// Sources in BaseUI.
const Rect kHelpBand = {64, 0, 640, 32};
const Rect kHelpCap = {0, 64, 192, 48};
const Rect kListBand = {576, 0, 448, 32};
const Rect kBottomBar = {0, 576, 1280, 64};
const Rect kPlateMain = {528, 512, 496, 64};
const Rect kPlateScenario = {448, 512, 576, 64};
const Rect kPlateDifficulty = {544, 512, 480, 64};
const Rect kPlateSettings = {384, 512, 640, 64};
const Rect kPlateDebug = {304, 512, 720, 64};
const Rect kLegendGlyphOK = {0, 640, 32, 32};
const Rect kLegendCaptionOK = {0, 672, 192, 32};
const Rect kLegendGlyphMove = {192, 640, 32, 32};
const Rect kLegendCaptionMove = {192, 672, 64, 32};
const Rect kLegendGlyphBack = {224, 640, 32, 32};
const Rect kLegendCaptionBack = {256, 672, 192, 32};
const float kIconCellWidth = 128;
const float kIconCellHeight = 96;
const float kIconStripY = 896;
const int32_t kIconCells = 6;

void Sprite(gpu::Texture* texture, float x, float y, const Rect& source, uint32_t colour) {
    DrawTitleSprite(texture, source.w, source.h, x, y, colour, source.x, source.y, source.w, source.h);
}

void Label(const char* text, float x, float y, uint32_t rowColour) {
    DrawTitleText(text, x + 2, y + 2, WithAlpha(rowColour, 128));
    DrawTitleText(text, x, y, kBlack);
}

// Sections of the menu screen.
enum Section {
    kSectionMain,
    kSectionScenario,
    kSectionDifficulty,
    kSectionRecords,
    kSectionSettings,
    kSectionDebug,
    kSections
};
const Rect kSectionTitles[kSections] = {{0, 128, 320, 48}, {320, 128, 320, 48}, {640, 128, 320, 48},
                                        {0, 192, 320, 48}, {320, 192, 320, 48}, {640, 192, 320, 48}};

bool LeavesMain(int32_t s) {
    return s == kTitleToScenario || s == kTitleToDebug || s == kTitleToRecords || s == kTitleToSettings;
}
bool ReturnsToMain(int32_t s) {
    return s == kTitleBackToMain || s == kTitleBackFromDebug || s == kTitleBackFromRecords ||
           s == kTitleBackFromSettings;
}

// The section whose screen a state belongs to (the one entered or left besides the main menu).
Section SectionOf(int32_t s) {
    switch (s) {
        case kTitleToScenario:
        case kTitleBackToMain:
        case kTitleScenarioList:
            return kSectionScenario;
        case kTitleToDifficulty:
        case kTitleBackToScenario:
        case kTitleDifficultyList:
        case kTitleFadeOutRun:
            return kSectionDifficulty;
        case kTitleToDebug:
        case kTitleBackFromDebug:
        case kTitleDebugList:
        case kTitleFadeOutDebug:
            return kSectionDebug;
        case kTitleToRecords:
        case kTitleRecords:
        case kTitleBackFromRecords:
        case kTitleRecordsPage:
            return kSectionRecords;
        case kTitleToSettings:
        case kTitleSettings:
        case kTitleBackFromSettings:
        case kTitleFadeToConfig:
        case kTitleFadeFromConfig:
            return kSectionSettings;
        default:
            return kSectionMain;
    }
}

// Fraction 0..1 of the collapse of a list into its heading.
float Collapse(bool collapsing, bool expanding, bool collapsed, int32_t c) {
    float f = (c < kCollapseTicks ? c : kCollapseTicks) / static_cast<float>(kCollapseTicks);
    if (collapsing)
        return f;
    if (expanding)
        return 1.0f - f;
    return collapsed ? 1.0f : 0.0f;
}

const char* const kMainLabels[kMainRowsDebug] = {"はじめから", "つづきから", "実績",
                                                 "コンフィグ", "終了",       "デバッグプレイ"};
const char* const kMainHelp[kMainRowsDebug] = {
    "ゲームをはじめからプレイします",     "ゲームをつづきからプレイします",
    "今までの実績を見ることができます",   "設定を変更することができます",
    "「ＱＵＥＬＬＭＯＯＲ」を終了します", "デバッグプレイを行います"};
const char* const kScenarioLabels[kScenarios] = {"「ミルテアとセルカ色」", "「決意に染まるユサ色」",
                                                 "「百戦錬磨のセルカ色」", "「一騎当千のユサ色」"};
const char* const kScenarioHelp[kScenarios] = {
    "セルカがさらわれた弟のルドーを助けに行くシナリオです", "ユサが父親の企みを止めに行くシナリオです",
    "「ミルテアのセルカ色」のボスと連続戦闘を行います", "「決意に染まるユサ色」のボスと連続戦闘を行います"};
const char* const kLockedLabel = "？？？";
const char* const kDifficultyLabels[kDifficultyRows] = {"ＥＡＳＹ", "ＮＯＲＭＡＬ", "ＨＡＲＤ"};
const char* const kDifficultyHelp[kDifficultyRows] = {
    "やさしめで初心者向けに設計されています", "標準的な難易度です", "一度クリアしている方におすすめです"};
const char* const kSettingsLabels[kSettingsRows] = {"グラフィックの設定", "カメラ操作の設定",
                                                    "サウンドの設定"};
const char* const kSettingsHelp[kSettingsRows] = {"グラフィックに関する設定を行います",
                                                  "カメラ操作に関する設定を行います",
                                                  "サウンドに関する設定を行います"};

const char* const kRecordsLabels[kRecordsRows] = {"「ミルテアとセルカ色」", "「決意に染まるユサ色」",
                                                  "「百戦錬磨のセルカ色」", "「一騎当千のユサ色」",
                                                  "取得クリアボーナス"};
const char* const kRecordsHelp[kRecordsRows] = {
    "シナリオ「ミルテアとセルカ色」のベストスコアです", "シナリオ「決意に染まるユサ色」のベストスコアです",
    "シナリオ「百戦錬磨のセルカ色」のベストスコアです", "シナリオ「一騎当千のユサ色」のベストスコアです",
    "これまでに取得したクリアボーナス一覧です"};
const int32_t kBonusNames = 24;
const int32_t kBonusesPerPage = 8;
const char* const kBonusNameTable[kBonusNames] = {
    "イージークリア", "ノーマルクリア", "ハードクリア",       "連戦クリア",   "レベル１クリア",
    "低レベルクリア", "高レベルクリア", "ノーコンティニュー", "ノーダメージ", "マップ全制覇",
    "アイテム全回収", "モノを大事に",   "動物愛護",           "省エネプレイ", "革靴プレイ",
    "連射マスター",   "狙撃マスター",   "拳で語る",           "撃墜王",       "マッハクリア",
    "くじけぬ心",     "緊急回避縛り",   "ジャンプ縛り",       "ブースト縛り"};
const char* const kUnlockNotices[3] = {
    "シナリオ「ミルテアとセルカ色」ＨＡＲＤ\nシナリオ「決意に染まるユサ色」が\n遊べるようになりました！",
    "シナリオ「決意に染まるユサ色」ＨＡＲＤ\nシナリオ「百戦錬磨のセルカ色」\nシナリオ「一騎当千のユサ色」が\n"
    "遊べるようになりました！",
    "サウンドテストが\nできるようになりました！"};
const char* const kDifficultyAscii[kDifficultyRows] = {"- EASY -", "- NORMAL -", "- HARD -"};
const uint32_t kDifficultyColours[kDifficultyRows] = {0xff40ff40u, 0xffffff40u, 0xffff4040u};
const uint32_t kRecordYellow = 0xffffff00u;
const uint32_t kPanelColour = 0xa0101020u;
const uint32_t kStripeColour = 0x80202040u;
const uint32_t kLockedBonusColour = 0x80808080u;

// Rows 0 to 3 follow the scenario locks; the bonus row is always open.
bool RecordsEntryOpen(uint32_t clearFlags, int32_t entry) {
    if (entry == kRecordsBonusRow) {
        return true;
    }
    return entry >= 0 && entry < kScenarios && ScenarioUnlocked(clearFlags, entry);
}

// A colour whose own alpha is scaled by a (0..255).
uint32_t Faded(uint32_t colour, int32_t a) {
    uint32_t own = colour >> 24;
    return (colour & 0xffffffu) | ((own * static_cast<uint32_t>(ClampAlpha(a)) / 255u) << 24);
}

// "%2d:%02d:%02d" of minutes, seconds and hundredths; dashes for no time or one too large to convert.
void FormatTime(double ms, char* out, size_t size) {
    const double kMaxHundredths = 2147483647.0;
    if (!std::isfinite(ms) || ms <= 0.0 || ms / 10.0 >= kMaxHundredths) {
        snprintf(out, size, "--:--:--");
        return;
    }
    int32_t hundredths = static_cast<int32_t>(ms / 10.0);
    snprintf(out, size, "%2d:%02d:%02d", hundredths / 6000, (hundredths / 100) % 60, hundredths % 100);
}

void OutlinedText(const char* text, float x, float y, uint32_t colour, uint32_t outline) {
    static const int kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto& o : kAround) {
        DrawTitleText(text, x + o[0], y + o[1], outline);
    }
    DrawTitleText(text, x, y, colour);
}

bool InMenuStates(int32_t s) {
    return (s >= kTitleMenuSlideIn && s <= kTitleFadeOutDebug) ||
           (s >= kTitleToRecords && s <= kTitleRecordsPage) ||
           (s >= kTitleToSettings && s <= kTitleFadeFromConfig);
}

}  // namespace

void DrawAnimatedIcon(float x, float y, uint32_t colour, int32_t n) {
    if (!gApp->graphics) {
        return;
    }
    int32_t cell = ((n / 3) % kIconCells + kIconCells) % kIconCells;
    Rect source = {kIconCellWidth * cell, kIconStripY, kIconCellWidth, kIconCellHeight};
    Sprite(gApp->texBaseUI, x, y, source, colour);
}

void TitlePhase::Draw() {
    if (!TitleBeginFrame()) {
        return;
    }
    // The stage hand-back states and the black screen show nothing but the cleared screen.
    if (state == kTitleBlack || (state >= kTitleHandBackQuit && state <= kTitleHandBackCleared)) {
        return;
    }
    if (!TitleBeginScene()) {
        return;
    }
    if (state == kTitleCaution) {
        DrawCaution();
    } else if (state >= kTitleEndingFadeIn && state <= kTitleEndingFadeOut) {
        DrawEnding();
    } else if (state == kTitleResults || state == kTitleResultsFadeOut) {
        DrawResults();
    } else if (state == kTitleLogo) {
        DrawLogo();
    } else if (state == kTitleFadeIn || state == kTitlePrompt || InMenuStates(state)) {
        DrawTitleBackground();
        if (InMenuStates(state)) {
            DrawMenuScreen();
        } else {
            DrawTitleLogo();
        }
        if (state == kTitleFadeIn) {
            DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, BlackAlpha(255 - 4 * counter));
        }
    }
    TitleEndScene();
}

void TitlePhase::DrawCaution() {
    int32_t c = counter;
    if (c < 32) {
        return;
    }
    Sprite(texCaution, 0, 0, {0, 0, kScreenWidth, kScreenHeight}, kWhite);
    if (c < 64) {
        DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, BlackAlpha(255 - 8 * (c - 32)));
    } else if (c >= 256) {
        DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, BlackAlpha(8 * (c - 256)));
    }
}

void TitlePhase::DrawLogo() {
    int32_t c = counter;
    if (c < 32) {
        DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, Alpha(8 * c));
        return;
    }
    DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, kWhite);
    Sprite(texIntroLogo, 128, 168, {0, 0, 1024, 384}, kWhite);
    if (c < 64) {
        float x = static_cast<float>((c - 40) * 32);
        Sprite(texIntroLogo, x, 168, {256, 448, 768, 384}, kWhite);
        DrawTitleRect(x + 768, 168, 512, 384, kWhite);
    }
    for (int32_t i = 0; i < 8; ++i) {
        int32_t t = c - (96 + 6 * i);
        if (t < 0) {
            continue;
        }
        float size = t < 16 ? static_cast<float>((24 - t) * 8) : 64.0f;
        uint32_t colour = t < 16 ? Alpha(16 * t) : kWhite;
        float cx = static_cast<float>(672 + 48 * i);
        float cy = 424.0f;
        DrawTitleSprite(texIntroLogo, size, size, cx - size / 2, cy - size / 2, colour, 64.0f * i, 896, 64,
                        64);
    }
    if (c >= 224) {
        DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, BlackAlpha(8 * (c - 224)));
    }
}

void TitlePhase::DrawTitleBackground() {
    int32_t c = counter;
    bool intro = state == kTitleFadeIn || state == kTitlePrompt;
    int32_t bgAlpha = intro ? 255 : (state == kTitleMenuSlideIn ? 255 - 4 * c : 128);
    Sprite(texBGTitle, 0, 0, {0, 0, kScreenWidth, kScreenHeight}, Alpha(bgAlpha));
    if (intro || state == kTitleMenuSlideIn) {
        Sprite(texTitle, 256, 640, {0, 576, 768, 64}, Alpha(intro ? 255 : 255 - 8 * c));
    }
    if (state == kTitlePrompt) {
        ++promptPulseCounter;
        int32_t pulse = static_cast<int32_t>((std::sin(0.05 * promptPulseCounter) + 1.0) * 127.0);
        Sprite(texTitle, 416, 512, {0, 512, 448, 64}, Alpha(pulse));
    }
}

void TitlePhase::DrawTitleLogo() {
    int32_t c = counter;
    float dx = 0;
    int32_t alpha = 255;
    if (state == kTitleFadeIn || state == kTitlePrompt) {
        dx = 0;
    } else if (state == kTitleMenuSlideIn) {
        dx = static_cast<float>(8 * c);
    } else if (state == kTitleFadeToBlack || state == kTitleMainMenu) {
        dx = 256;
    } else if (LeavesMain(state)) {
        dx = 256 + c * c / 3.0f;
        alpha = 255 - 10 * c;
    } else if (ReturnsToMain(state)) {
        dx = 256 + (kStepTicks - c) * (kStepTicks - c) / 3.0f;
        alpha = 10 * c;
    } else {
        return;
    }
    Sprite(texTitle, 256 + dx, 64, {0, 0, 768, 448}, Alpha(alpha));
}

int32_t TitlePhase::SectionAlpha(int32_t section) const {
    int32_t c = counter;
    Section own = SectionOf(state);
    if (section == kSectionMain) {
        if (state == kTitleMenuSlideIn)
            return 8 * c;
        if (state == kTitleFadeToBlack || state == kTitleMainMenu)
            return 255;
        if (LeavesMain(state))
            return 255 - 10 * c;
        if (ReturnsToMain(state))
            return 10 * c;
        return -1;
    }
    if (section == kSectionScenario && (state == kTitleToDifficulty || state == kTitleBackToScenario)) {
        return state == kTitleToDifficulty ? 255 - 10 * c : 10 * c;
    }
    if (section != own) {
        return -1;
    }
    if (LeavesMain(state) || state == kTitleToDifficulty)
        return 10 * c;
    if (ReturnsToMain(state) || state == kTitleBackToScenario)
        return 255 - 10 * c;
    return 255;
}

void TitlePhase::DrawMenuScreen() {
    int32_t c = counter;
    // 1. The menu background.
    float bgX = state == kTitleMenuSlideIn ? -8.0f - (kSlideInTicks - c) * (kSlideInTicks - c) : -8.0f;
    Sprite(gApp->texBGMenu, bgX, 0, {0, 0, kScreenWidth + 8, kScreenHeight}, kWhite);
    // 2. The chosen scenario's portrait.
    DrawPortraits();
    // 3. The list band and the bottom bar.
    uint32_t frame = state == kTitleMenuSlideIn ? Alpha(8 * c) : kWhite;
    Sprite(gApp->texBaseUI, 0, 172, kListBand, frame);
    Sprite(gApp->texBaseUI, 0, 640, kBottomBar, frame);
    // 4. The section titles.
    for (int32_t s = 0; s < kSections; ++s) {
        int32_t a = SectionAlpha(s);
        if (a >= 0) {
            Sprite(gApp->texBaseUI, -32, 144, kSectionTitles[s], Alpha(a));
        }
    }
    // 5 and 6. The lists and the cursor icon.
    DrawLists();
    if (SectionOf(state) == kSectionRecords) {
        DrawRecords();
    }
    // 7. The help strip.
    DrawHelpStrip();
    // 8. The title logo.
    DrawTitleLogo();
    // 9. The button legends.
    DrawLegends();
    // 10. Fades.
    int32_t fade = -1;
    if (state == kTitleFadeToBlack)
        fade = 4 * c;
    if (state == kTitleFadeOutRun || state == kTitleFadeOutDebug)
        fade = 8 * c;
    if (state == kTitleFadeToConfig)
        fade = 16 * c;
    if (state == kTitleFadeFromConfig)
        fade = 255 - 16 * c;
    if (fade >= 0) {
        DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, BlackAlpha(fade));
    }
}

void TitlePhase::DrawPortraits() {
    if (state < kTitleToScenario || state > kTitleFadeOutRun) {
        return;
    }
    int32_t c = counter;
    uint32_t flags = gApp->status ? gApp->status->clearFlags : 0;
    auto portrait = [&](int32_t s, float dx, int32_t alpha) {
        if (s >= 0 && s < kScenarios && ScenarioUnlocked(flags, s)) {
            Sprite(texChara[s], 720 + dx, 0, {0, 0, 512, 720}, Alpha(alpha));
        }
    };
    int32_t t = cursorAnim % 64;
    if (state == kTitleToScenario) {
        portrait(scenarioCursor, (kStepTicks - c) * (kStepTicks - c) / 3.0f, 10 * c);
    } else if (state == kTitleBackToMain) {
        portrait(scenarioCursor, c * c / 3.0f, 255 - 10 * c);
    } else if (state == kTitleScenarioList && cursorAnim != 0 && t < kAnimTicks) {
        portrait(scenarioCursor, 4.0f * (6 - t) * (6 - t), 40 * t);
        portrait(prevScenarioCursor, -4.0f * t * t, 255 - 40 * t);
    } else {
        portrait(scenarioCursor, 0, 255);
    }
}

void TitlePhase::DrawList(const TitleListView& list) {
    int32_t t = cursorAnim % 64;
    bool animating = list.live && cursorAnim != 0 && t < kAnimTicks;
    auto drawRow = [&](int32_t i) {
        float shift = 0;
        if (animating) {
            if (i == list.selected)
                shift = t * t * 5 / 2;
            else if (i == list.previous)
                shift = (6 - t) * (6 - t) * 5 / 2;
        } else if (i == list.selected) {
            shift = kSelectedShift;
        }
        float x = list.x + shift;
        float y = (184 + kRowPitch * i) + list.collapse * (-kRowPitch * i - 112);
        Sprite(gApp->texBaseUI, x - 90, y, list.plate, kWhite);
        Label(list.labels[i], x + 40, y + 8, list.colours[i]);
    };
    for (int32_t i = 0; i < list.rows; ++i) {
        if (i != list.selected)
            drawRow(i);
    }
    if (list.selected >= 0 && list.selected < list.rows)
        drawRow(list.selected);
}

void TitlePhase::DrawLists() {
    int32_t c = counter;
    int32_t s = state;
    uint32_t flags = gApp->status ? gApp->status->clearFlags : 0;
    int32_t t = cursorAnim % 64;
    bool anim = cursorAnim != 0 && t < kAnimTicks;
    float iconX = 0;
    float iconRow = 0;
    auto animatedRow = [&](int32_t current, int32_t previous) {
        return anim ? (previous * (6 - t) + current * t) / 6.0f : static_cast<float>(current);
    };

    // The main menu, collapsing into the heading of the sub-screens.
    bool mainShown = (s >= kTitleMenuSlideIn && s <= kTitleBackToScenario) ||
                     (s >= kTitleToDebug && s <= kTitleFadeOutDebug) ||
                     (s >= kTitleToRecords && s <= kTitleRecordsPage) ||
                     (s >= kTitleToSettings && s <= kTitleFadeFromConfig);
    if (mainShown) {
        TitleListView main;
        main.rows = gApp->debugMode ? kMainRowsDebug : kMainRows;
        main.selected = mainCursor;
        main.previous = prevMainCursor;
        main.live = s == kTitleMainMenu;
        main.plate = kPlateMain;
        main.x = s == kTitleMenuSlideIn ? -(kSlideInTicks - c) * (kSlideInTicks - c) / 2.0f : 0;
        bool onMain = s == kTitleMenuSlideIn || s == kTitleFadeToBlack || s == kTitleMainMenu;
        main.collapse = Collapse(LeavesMain(s), ReturnsToMain(s), !onMain, c);
        for (int32_t i = 0; i < main.rows; ++i) {
            main.labels[i] = kMainLabels[i];
            main.colours[i] = (i == kMainContinue && !hasContinueFile) ? kGreyRow : kWhite;
        }
        DrawList(main);
        if (onMain) {
            iconX = main.x;
            iconRow = main.live ? animatedRow(mainCursor, prevMainCursor) : mainCursor;
        }
    }

    // The scenario list, itself collapsing into the heading of the difficulty list.
    if (s >= kTitleToScenario && s <= kTitleFadeOutRun) {
        TitleListView list;
        list.rows = kScenarios;
        list.selected = scenarioCursor;
        list.previous = prevScenarioCursor;
        list.live = s == kTitleScenarioList;
        list.plate = kPlateScenario;
        list.x = s == kTitleToScenario ? -1.5f * (kStepTicks - c) * (kStepTicks - c)
                                       : (s == kTitleBackToMain ? -1.5f * c * c : 0);
        list.collapse = Collapse(s == kTitleToDifficulty, s == kTitleBackToScenario,
                                 s == kTitleDifficultyList || s == kTitleFadeOutRun, c);
        for (int32_t i = 0; i < kScenarios; ++i) {
            bool open = ScenarioUnlocked(flags, i);
            list.labels[i] = open ? kScenarioLabels[i] : kLockedLabel;
            list.colours[i] = open ? kWhite : kGreyRow;
        }
        DrawList(list);
        if (s == kTitleScenarioList) {
            iconRow = animatedRow(scenarioCursor, prevScenarioCursor);
        } else if (s == kTitleToScenario || s == kTitleBackToMain) {
            iconRow = Blend(mainCursor, scenarioCursor, s == kTitleToScenario);
        }
    }

    // The difficulty list.
    if (s >= kTitleToDifficulty && s <= kTitleFadeOutRun) {
        TitleListView list;
        list.rows = kDifficultyRows;
        list.selected = difficultyCursor;
        list.previous = prevDifficultyCursor;
        list.live = s == kTitleDifficultyList;
        list.plate = kPlateDifficulty;
        list.x = s == kTitleToDifficulty ? -1.5f * (kStepTicks - c) * (kStepTicks - c)
                                         : (s == kTitleBackToScenario ? -1.5f * c * c : 0);
        for (int32_t i = 0; i < kDifficultyRows; ++i) {
            list.labels[i] = kDifficultyLabels[i];
            list.colours[i] = DifficultyUnlocked(flags, scenarioCursor, i) ? kWhite : kGreyRow;
        }
        DrawList(list);
        if (s == kTitleDifficultyList || s == kTitleFadeOutRun) {
            iconRow = animatedRow(difficultyCursor, prevDifficultyCursor);
        } else {
            iconRow = Blend(scenarioCursor, difficultyCursor, s == kTitleToDifficulty);
        }
    }

    // The debug checkpoints.
    if (s >= kTitleToDebug && s <= kTitleFadeOutDebug) {
        TitleListView list;
        list.rows = kDebugVisibleRows;
        list.selected = debugRow;
        list.previous = prevDebugRow;
        list.live = s == kTitleDebugList;
        list.plate = kPlateDebug;
        list.x = s == kTitleToDebug ? -1.5f * (kStepTicks - c) * (kStepTicks - c)
                                    : (s == kTitleBackFromDebug ? -1.5f * c * c : 0);
        for (int32_t i = 0; i < kDebugVisibleRows; ++i) {
            int32_t k = debugScroll + i;
            list.labels[i] = (k >= 0 && k < kDebugCheckpoints) ? kDebugCheckpointTable[k].label : "";
            list.colours[i] = kWhite;
        }
        DrawList(list);
        iconRow = (s == kTitleDebugList || s == kTitleFadeOutDebug)
                      ? animatedRow(debugRow, prevDebugRow)
                      : Blend(mainCursor, debugRow, s == kTitleToDebug);
    }

    // The settings sub-menu.
    if (s >= kTitleToSettings && s <= kTitleFadeFromConfig) {
        TitleListView list;
        list.rows = kSettingsRows;
        list.selected = settingsCursor;
        list.previous = prevSettingsCursor;
        list.live = s == kTitleSettings;
        list.plate = kPlateSettings;
        list.x = s == kTitleToSettings ? -2.0f * (kStepTicks - c) * (kStepTicks - c)
                                       : (s == kTitleBackFromSettings ? -2.0f * c * c : 0);
        for (int32_t i = 0; i < kSettingsRows; ++i) {
            list.labels[i] = kSettingsLabels[i];
            list.colours[i] = kWhite;
        }
        DrawList(list);
        iconRow = (s == kTitleToSettings || s == kTitleBackFromSettings)
                      ? Blend(mainCursor, settingsCursor, s == kTitleToSettings)
                      : animatedRow(settingsCursor, prevSettingsCursor);
    }

    // The records list.
    if (s >= kTitleToRecords && s <= kTitleRecordsPage) {
        TitleListView list;
        list.rows = kRecordsRows;
        list.selected = recordsEntry;
        list.previous = prevRecordsEntry;
        list.live = s == kTitleRecords;
        list.plate = kPlateScenario;
        list.x = s == kTitleToRecords ? -1.5f * (kStepTicks - c) * (kStepTicks - c)
                                      : (s == kTitleBackFromRecords ? -1.5f * c * c : 0);
        for (int32_t i = 0; i < kRecordsRows; ++i) {
            bool open = RecordsEntryOpen(flags, i);
            list.labels[i] = open ? kRecordsLabels[i] : kLockedLabel;
            list.colours[i] = open ? kWhite : kGreyRow;
        }
        DrawList(list);
        iconRow = (s == kTitleToRecords || s == kTitleBackFromRecords)
                      ? Blend(mainCursor, recordsEntry, s == kTitleToRecords)
                      : animatedRow(recordsEntry, prevRecordsEntry);
    }

    DrawAnimatedIcon(iconX, 176 + kRowPitch * iconRow, kWhite, titleFrameCounter);
}

float TitlePhase::Blend(int32_t leftRow, int32_t enteredRow, bool entering) const {
    // Entering: from the row being left toward the row being entered; returning: the reverse.
    float f = (counter < kCollapseTicks ? counter : kCollapseTicks) / static_cast<float>(kCollapseTicks);
    float from = entering ? static_cast<float>(leftRow) : static_cast<float>(enteredRow);
    float to = entering ? static_cast<float>(enteredRow) : static_cast<float>(leftRow);
    return from + (to - from) * f;
}

void TitlePhase::BuildHelpText() {
    const char* help = "";
    uint32_t flags = gApp->status ? gApp->status->clearFlags : 0;
    switch (SectionOf(state)) {
        case kSectionMain:
            if (mainCursor >= 0 && mainCursor < kMainRowsDebug)
                help = kMainHelp[mainCursor];
            break;
        case kSectionScenario:
            if (state == kTitleBackToMain) {
                help = kMainHelp[mainCursor >= 0 && mainCursor < kMainRowsDebug ? mainCursor : 0];
            } else if (scenarioCursor >= 0 && scenarioCursor < kScenarios &&
                       ScenarioUnlocked(flags, scenarioCursor)) {
                help = kScenarioHelp[scenarioCursor];
            }
            break;
        case kSectionDifficulty:
            if (state == kTitleBackToScenario) {
                if (scenarioCursor >= 0 && scenarioCursor < kScenarios &&
                    ScenarioUnlocked(flags, scenarioCursor)) {
                    help = kScenarioHelp[scenarioCursor];
                }
            } else if (difficultyCursor >= 0 && difficultyCursor < kDifficultyRows) {
                help = kDifficultyHelp[difficultyCursor];
            }
            break;
        case kSectionDebug: {
            int32_t k = debugScroll + debugRow;
            if (state == kTitleBackFromDebug) {
                help = kMainHelp[kMainDebug];
            } else if (k >= 0 && k < kDebugCheckpoints) {
                help = kDebugCheckpointTable[k].help;
            }
            break;
        }
        case kSectionRecords:
            if (state == kTitleBackFromRecords) {
                help = kMainHelp[kMainRecords];
            } else if (RecordsEntryOpen(flags, recordsEntry)) {
                help = kRecordsHelp[recordsEntry];
            }
            break;
        case kSectionSettings:
            if (state == kTitleBackFromSettings) {
                help = kMainHelp[kMainSettings];
            } else if (settingsCursor >= 0 && settingsCursor < kSettingsRows) {
                help = kSettingsHelp[settingsCursor];
            }
            break;
        default:
            break;
    }
    snprintf(helpText, sizeof helpText, "%s", help);
}

void TitlePhase::DrawHelpStrip() {
    BuildHelpText();
    int32_t a = state == kTitleMenuSlideIn ? 8 * counter : 255;
    Sprite(gApp->texBaseUI, 0, 44, kHelpBand, Alpha(a));
    Sprite(gApp->texBaseUI, -32, 16, kHelpCap, Alpha(a));
    static const int kOutline[8][2] = {{-2, -2}, {0, -2}, {2, -2}, {-2, 0}, {2, 0}, {-2, 2}, {0, 2}, {2, 2}};
    for (int pass = 0; pass < 4; ++pass) {
        for (const auto& o : kOutline) {
            DrawTitleText(helpText, 160.0f + o[0], 14.0f + o[1], BlackAlpha(a));
        }
        DrawTitleText(helpText, 160, 14, Alpha(a));
    }
}

void TitlePhase::DrawLegends() {
    Section own = SectionOf(state);
    int32_t mainAlpha = SectionAlpha(kSectionMain);
    if (mainAlpha >= 0) {
        uint32_t col = Alpha(mainAlpha);
        Sprite(gApp->texBaseUI, 512, 656, kLegendGlyphOK, col);
        Sprite(gApp->texBaseUI, 540, 656, kLegendCaptionOK, col);
        Sprite(gApp->texBaseUI, 720, 656, kLegendGlyphMove, col);
        Sprite(gApp->texBaseUI, 748, 656, kLegendCaptionMove, col);
    }
    for (int32_t s : {kSectionScenario, kSectionDifficulty, kSectionSettings}) {
        int32_t a = SectionAlpha(s);
        // One legend for the scenario and difficulty screens: the stronger of the two while they swap.
        if (a < 0 || (s == kSectionScenario && own == kSectionDifficulty)) {
            continue;
        }
        if (s == kSectionDifficulty && SectionAlpha(kSectionScenario) > a) {
            a = SectionAlpha(kSectionScenario);
        }
        uint32_t col = Alpha(a);
        Sprite(gApp->texBaseUI, 448, 656, kLegendGlyphOK, col);
        Sprite(gApp->texBaseUI, 476, 656, kLegendCaptionOK, col);
        Sprite(gApp->texBaseUI, 656, 656, kLegendGlyphMove, col);
        Sprite(gApp->texBaseUI, 684, 656, kLegendCaptionMove, col);
        Sprite(gApp->texBaseUI, 768, 656, kLegendGlyphBack, col);
        Sprite(gApp->texBaseUI, 796, 656, kLegendCaptionBack, col);
    }
}

void TitlePhase::DrawEnding() {
    int32_t c = counter;
    Sprite(texBGED, 0, 0, {0, 0, kScreenWidth, kScreenHeight}, kWhite);
    if (state == kTitleEndingRoll) {
        if (c >= 384 && c < 2432)
            Sprite(texEDRoll[0], 128, static_cast<float>(1120 - c), {0, 0, 1024, 1024}, kWhite);
        if (c >= 1408 && c < 3456)
            Sprite(texEDRoll[1], 128, static_cast<float>(2116 - c), {0, 0, 1024, 1024}, kWhite);
        if (c >= 2304 && c < 4480)
            Sprite(texEDRoll[2], 128, static_cast<float>(3112 - c), {0, 0, 1024, 608}, kWhite);
        if (c >= 2944) {
            int32_t y = 3964 - c < 264 ? 264 : 3964 - c;
            Sprite(texEDRoll[2], 128, static_cast<float>(y), {0, 640, 1024, 192}, kWhite);
        }
    } else if (state == kTitleEndingFadeIn) {
        DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, BlackAlpha(255 - 4 * c));
    } else {
        Sprite(texEDRoll[2], 128, 264, {0, 640, 1024, 192}, kWhite);
        DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, BlackAlpha(4 * c));
    }
}

void TitlePhase::DrawResults() {
    int32_t c = counter;
    if (!gApp->status) {
        return;
    }
    bool all = state == kTitleResultsFadeOut;
    int32_t d = gApp->status->difficulty;
    if (d >= 0 && d < kDifficultyRows) {
        DrawTitleAscii(kDifficultyAscii[d], 256, 168, 48, kDifficultyColours[d]);
    }
    char text[32];
    if (all || c >= kResultsScoreTick) {
        DrawTitleAscii("SCORE :", 384, 224, 40, kWhite);
        snprintf(text, sizeof text, "%8" PRId64, gApp->status->score);
        DrawTitleAscii(text, 656, 224, 40, kWhite);
        if (scoreRecordFlag)
            DrawTitleAscii("RECORD!!", 880, 232, 32, kRecordYellow);
    }
    if (all || c > kResultsTimeTick) {
        DrawTitleAscii("TIME  :", 384, 274, 40, kWhite);
        FormatTime(clearTime, text, sizeof text);
        DrawTitleAscii(text, 656, 274, 40, kWhite);
        if (timeRecordFlag)
            DrawTitleAscii("RECORD!!", 880, 282, 32, kRecordYellow);
    }
    if (all || c > kResultsUnlockTick) {
        if (unlockNotice >= 1 && unlockNotice <= 3) {
            DrawTitleText(kUnlockNotices[unlockNotice - 1], 320, unlockNotice == 2 ? 456.0f : 480.0f, kWhite);
        }
        Sprite(gApp->texBaseUI, 640, 656, kLegendGlyphMove, kWhite);
        Sprite(gApp->texBaseUI, 668, 656, {704, 704, 64, 32}, kWhite);
    }
    if (all) {
        DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, BlackAlpha(8 * c));
    }
}

void TitlePhase::DrawRecords() {
    int32_t a = SectionAlpha(kSectionRecords);
    if (a < 0) {
        return;
    }
    int32_t t = cursorAnim % 64;
    if (state == kTitleRecords && cursorAnim != 0 && t < kAnimTicks) {
        DrawRecordsPanel(prevRecordsEntry, recordsPage, a * (kAnimTicks - t) / kAnimTicks);
        DrawRecordsPanel(recordsEntry, recordsPage, a * t / kAnimTicks);
    } else if (state == kTitleRecordsPage) {
        DrawRecordsPanel(recordsEntry, prevRecordsPage,
                         a * (kRecordsPageTicks - counter) / kRecordsPageTicks);
        DrawRecordsPanel(recordsEntry, recordsPage, a * counter / kRecordsPageTicks);
    } else {
        DrawRecordsPanel(recordsEntry, recordsPage, a);
    }
    uint32_t col = Alpha(a);
    if (recordsEntry == kRecordsBonusRow) {
        Sprite(gApp->texBaseUI, 352, 656, kLegendGlyphOK, col);
        Sprite(gApp->texBaseUI, 380, 656, kLegendCaptionOK, col);
        Sprite(gApp->texBaseUI, 560, 656, {32, 640, 32, 32}, col);
        Sprite(gApp->texBaseUI, 588, 656, {512, 672, 192, 32}, col);
        Sprite(gApp->texBaseUI, 768, 656, kLegendGlyphBack, col);
        Sprite(gApp->texBaseUI, 796, 656, kLegendCaptionBack, col);
    } else {
        Sprite(gApp->texBaseUI, 496, 656, kLegendGlyphOK, col);
        Sprite(gApp->texBaseUI, 524, 656, kLegendCaptionOK, col);
        Sprite(gApp->texBaseUI, 704, 656, kLegendGlyphBack, col);
        Sprite(gApp->texBaseUI, 732, 656, kLegendCaptionBack, col);
    }
}

void TitlePhase::DrawRecordsPanel(int32_t entry, int32_t page, int32_t alpha) {
    const PlayerStatus* status = gApp->status;
    if (!status || alpha <= 0 || !RecordsEntryOpen(status->clearFlags, entry)) {
        return;
    }
    uint32_t white = Alpha(alpha);
    char text[32];
    if (entry < kScenarios) {
        for (int32_t d = 0; d < kDifficultyRows; ++d) {
            float y = static_cast<float>(192 * d);
            DrawTitleRect(560, 96 + y, 704, 160, Faded(kPanelColour, alpha));
            DrawTitleAscii(kDifficultyAscii[d], 576, 104 + y, 48, Faded(kDifficultyColours[d], alpha));
            DrawTitleAscii("BEST SCORE :", 624, 160 + y, 40, white);
            int64_t best = status->bestScore[entry][d];
            if (best > 0) {
                snprintf(text, sizeof text, "%8" PRId64, best);
            } else {
                snprintf(text, sizeof text, "--------");
            }
            DrawTitleAscii(text, 896, 160 + y, 40, white);
            DrawTitleAscii("BEST TIME  :", 624, 210 + y, 40, white);
            FormatTime(status->bestTime[entry][d], text, sizeof text);
            DrawTitleAscii(text, 896, 210 + y, 40, white);
        }
        return;
    }
    if (page < 0 || page >= kBonusPages) {
        return;
    }
    DrawTitleRect(560, 112, 704, 460, Faded(kPanelColour, alpha));
    for (int32_t k = 0; k < 4; ++k) {
        DrawTitleRect(560, static_cast<float>(174 + 112 * k), 704, 48, Faded(kStripeColour, alpha));
    }
    snprintf(text, sizeof text, "PAGE : %d/3", page + 1);
    DrawTitleAscii(text, 1024, 608, 40, white);
    for (int32_t i = 0; i < kBonusesPerPage; ++i) {
        int32_t b = kBonusesPerPage * page + i;
        float y = static_cast<float>(116 + 56 * i);
        bool earned = (status->bonusBits[b / 32] >> (b % 32)) & 1u;
        if (earned) {
            OutlinedText(kBonusNameTable[b], 584, y, white, BlackAlpha(alpha));
        } else {
            OutlinedText(kLockedLabel, 584, y, Faded(kLockedBonusColour, alpha), BlackAlpha(alpha / 2));
        }
    }
}
