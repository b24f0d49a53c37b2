// The title screen: caution page, logo, title prompt, main menu, new game with scenario and
// difficulty, continue, the settings sub-menu and the debug checkpoints; the owner of every
// stage run.
#pragma once

#include <cstdint>

#include "engine/BasePhase.h"
#include "front/TitleServices.h"

namespace gpu {
class Texture;
}
namespace audio {
class SoundBuffer;
}
class PlayerStatus;
class MainPhase;

// Logical buttons.
const int32_t kButtonCancel = 0;
const int32_t kButtonConfirm = 1;
const int32_t kButtonUp = 12;
const int32_t kButtonRight = 13;
const int32_t kButtonDown = 14;
const int32_t kButtonLeft = 15;
const int32_t kTitleButtons = 16;  // the title samples logical buttons 0 to 15

// States.
enum TitleState : int32_t {
    kTitleMenuSlideIn = 0,
    kTitleFadeToBlack = 1,
    kTitleMainMenu = 2,
    kTitleToScenario = 3,
    kTitleBackToMain = 4,
    kTitleScenarioList = 5,
    kTitleToDifficulty = 6,
    kTitleBackToScenario = 7,
    kTitleDifficultyList = 8,
    kTitleFadeOutRun = 9,
    kTitleToDebug = 10,
    kTitleBackFromDebug = 11,
    kTitleDebugList = 12,
    kTitleFadeOutDebug = 13,
    kTitleToRecords = 0x180,
    kTitleRecords = 0x181,
    kTitleBackFromRecords = 0x182,
    kTitleRecordsPage = 0x183,
    kTitleToSettings = 0x200,
    kTitleSettings = 0x201,
    kTitleBackFromSettings = 0x202,
    kTitleFadeToConfig = 0x203,
    kTitleFadeFromConfig = 0x204,
    kTitleCaution = 0x3fc,
    kTitleFadeIn = 0x3fe,
    kTitlePrompt = 0x3ff,
    kTitleBlack = 0x400,
    kTitleHandBackQuit = kHandBackQuit,
    kTitleHandBackRetry = kHandBackRetry,
    kTitleHandBackCleared = kHandBackCleared,
    kTitleEndingFadeIn = 0x800,
    kTitleEndingRoll = 0x801,
    kTitleEndingFadeOut = 0x802,
    kTitleResults = 0x834,
    kTitleResultsFadeOut = 0x835,
    kTitleLogo = 3000,
};

// Main-menu rows.
enum TitleMainRow : int32_t {
    kMainNewGame = 0,
    kMainContinue = 1,
    kMainRecords = 2,
    kMainSettings = 3,
    kMainExit = 4,
    kMainDebug = 5,
};

const int32_t kScenarios = 4;
const int32_t kDifficultyRows = 3;
const int32_t kSettingsRows = 3;
const int32_t kDebugCheckpoints = 24;
const int32_t kDebugVisibleRows = 10;
const int32_t kDebugScrollMax = kDebugCheckpoints - kDebugVisibleRows;
const int32_t kHelpTextSize = 256;

// One debug checkpoint: where it starts and what the list shows.
struct DebugCheckpoint {
    int32_t heroine;
    int32_t chapter;
    int32_t lastFlag;  // story flags 1000..lastFlag are set; below 1000 none
    int32_t continuePoint;
    const char* label;
    const char* help;
};
extern const DebugCheckpoint kDebugCheckpointTable[kDebugCheckpoints];

// Process-wide values of the title.
extern int32_t titleFrameCounter;
extern int32_t logoSeen;
extern int32_t promptPulseCounter;
extern int32_t scoreRecordFlag;
extern int32_t timeRecordFlag;
extern double clearTime;
extern int32_t unlockNotice;

// Cell (n / 3) mod 6 of the cursor strip of BaseUI at (x, y); the cursor marker of the menus.
void DrawAnimatedIcon(float x, float y, uint32_t colour, int32_t n);

// Whether scenario s may be chosen with these clear flags, and its difficulty d.
bool ScenarioUnlocked(uint32_t clearFlags, int32_t s);
bool DifficultyUnlocked(uint32_t clearFlags, int32_t s, int32_t d);
// PlayerStatus for a new run of scenario s on difficulty d (InitCharacter included).
void PrepareRun(PlayerStatus* status, int32_t s, int32_t d);
// PlayerStatus for debug checkpoint k (InitCharacter included).
void PrepareCheckpoint(PlayerStatus* status, int32_t k);
// The chapter after clearing this one (chapter 7 and 15 end a scenario).
int32_t NextChapter(int32_t heroine, int32_t chapter);
// The scenario finished on reaching chapter 7 or 15 with this heroine, -1 for none.
int32_t FinishedScenario(int32_t heroine, int32_t chapter);
// Whether "Continue.dat" exists and its contents would be taken by LoadContinue.
bool ContinueLoadable();

// A source rectangle of a texture, drawn unscaled.
struct TitleRect {
    float x, y, w, h;
};

// One list of the menu screen as it is drawn this frame.
struct TitleListView {
    int32_t rows = 0;
    int32_t selected = 0;
    int32_t previous = 0;
    bool live = false;  // the list takes input: its cursor animation applies
    TitleRect plate = {0, 0, 0, 0};
    float x = 0;
    float collapse = 0;  // 0 spread, 1 stacked into the heading
    const char* labels[kDebugVisibleRows] = {};
    uint32_t colours[kDebugVisibleRows] = {};
};

class TitlePhase : public BasePhase {
public:
    TitlePhase();
    virtual ~TitlePhase();
    void Init() override;
    void Update() override;
    void Draw() override;

    // Takes ownership; the default speaks to the engine.
    void SetServices(TitleServices* replacement);

    int32_t mainCursor;
    int32_t prevMainCursor;
    int32_t scenarioCursor;
    int32_t prevScenarioCursor;
    int32_t difficultyCursor;
    int32_t prevDifficultyCursor;
    int32_t debugRow;
    int32_t prevDebugRow;
    int32_t recordsPage;
    int32_t prevRecordsPage;
    int32_t recordsEntry;
    int32_t prevRecordsEntry;
    int32_t settingsCursor;
    int32_t prevSettingsCursor;
    int32_t debugScroll;
    int32_t cursorAnim;
    char helpText[kHelpTextSize];
    int32_t hasContinueFile;
    gpu::Texture* texBGTitle;
    gpu::Texture* texTitle;
    gpu::Texture* texCaution;
    gpu::Texture* texBGED;
    gpu::Texture* texIntroLogo;
    gpu::Texture* texChara[kScenarios];
    gpu::Texture* texEDRoll[3];
    audio::SoundBuffer* titleCallSound;

private:
    // Timed state: counts the counter; true (counter 0, state next) when it reached length.
    bool Timed(int32_t length, int32_t next);
    void Enter(int32_t next);
    void Enter(int32_t next, TitleSound sound);
    // The cursor lock of every list; true when the list takes input this tick.
    bool ListReady(int32_t& row, int32_t& prevRow);
    void MoveRow(int32_t& row, int32_t rows, int32_t delta, int32_t button);
    void Refuse();
    bool Held(int32_t button) const { return held_[button]; }

    void UpdateBlack();
    void UpdateLogo();
    void UpdatePrompt();
    void UpdateMainMenu();
    void UpdateExitOrContinue();
    void UpdateScenarioList();
    void UpdateDifficultyList();
    void UpdateDebugList();
    void UpdateSettings();
    void UpdateRecords();
    // The hand-back of a stage; true when the tick was one of them (the frame counter stays).
    bool UpdateHandBack();
    void UpdateStageCleared();
    void UpdateRetry();
    void UpdateQuit();
    void BeginEnding();
    // Stores the finished scenario's best score, best time and clear flag and writes the records.
    void StoreClear();
    void UpdateEndingRoll();
    void UpdateResults();
    void UpdateResultsFadeOut();
    void RecordScore(int32_t s, int32_t d);
    void RecordTime(int32_t s, int32_t d);
    void RecordUnlocks(int32_t s, int32_t d);
    void HandOverToConfig();

    // The common start sequence up to the preparation: the old stage deleted, a new one made
    // current. Null (logged, back to the title) when no stage could be made.
    MainPhase* BeginStage();
    void StartRun();
    void StartCheckpoint();
    void StartContinue();
    void BackToTitle();

    void ReleaseTexture(gpu::Texture*& texture);

    void DrawCaution();
    void DrawLogo();
    void DrawTitleBackground();
    void DrawTitleLogo();
    // Alpha of a section's title and legend in this state, -1 when not shown.
    int32_t SectionAlpha(int32_t section) const;
    void DrawMenuScreen();
    void DrawPortraits();
    void DrawList(const TitleListView& list);
    void DrawLists();
    // The cursor icon's row during the first 16 ticks of a step between two lists.
    float Blend(int32_t leftRow, int32_t enteredRow, bool entering) const;
    void BuildHelpText();
    void DrawHelpStrip();
    void DrawLegends();
    void DrawEnding();
    void DrawResults();
    void DrawRecords();
    void DrawRecordsPanel(int32_t entry, int32_t page, int32_t alpha);

    TitleServices* services_;
    // The finished scenario's records as they stood before StoreClear.
    int64_t bestScoreBefore_;
    double bestTimeBefore_;
    uint32_t clearFlagsBefore_;
    bool held_[kTitleButtons];
    bool pushed_[kTitleButtons];
};
