// Title screen: the unlock rules, the preparation of a new run, a debug checkpoint or a continue,
// and the start of its stage.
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

namespace {

// Flag n is bit n % 32 of word n / 32: flag 1000 is bit 8 of word 31. n must not be negative.
void SetFlag(PlayerStatus* status, int32_t n) {
    status->flags[n / 32] |= 1u << (n % 32);
}

// Exp goes in before AddLevels, which works from it. The item counts are assigned outright, while
// exp and maxEther are added to what the status already holds, so InitCharacter has to come first.
// Hard gets no bonus.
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

// The columns are heroine, chapter, last flag and continue point, as PrepareCheckpoint uses them,
// then two texts. The debug list selects by index, so the order matters. The rows labelled ＃５ use
// chapter 5 for heroine 0 but chapter 6 for heroine 1.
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

// Bit 0 of clearFlags opens scenario 1 and bit 1 opens 2 and 3, tested independently: a value of 1
// gives scenarios 0 and 1, a value of 2 gives 0, 2 and 3. An unknown number counts as locked.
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

// Hard on scenario 0 needs bit 0 and on scenario 1 bit 1, so clearFlags 1 opens it for 0 but not
// for 1. Scenarios 2 and 3 need nothing more here, since ScenarioUnlocked has asked for bit 1
// before the difficulty list opens.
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
    // Flags are cumulative: a row with last flag 1003 sets the ones from kFirstDebugFlag up to and
    // including 1003.
    for (int32_t n = kFirstDebugFlag; n <= point.lastFlag; ++n) {
        SetFlag(status, n);
    }
    status->continuePoint = point.continuePoint;
}

// Decodes the file into a throwaway status, so the answer costs a read but leaves gApp->status
// untouched.
bool ContinueLoadable() {
    std::string bytes;
    if (!ReadSaveFile(os::UserDataFolder() + "/" + kContinueFileName, kMaxContinueBytes, bytes)) {
        return false;
    }
    PlayerStatus* scratch = new PlayerStatus;
    bool sound = DecodeContinue(bytes, scratch, false);
    delete scratch;
    return sound;
}

MainPhase* TitlePhase::BeginStage() {
    // The old stage goes before the new one is made, so the two never exist together. The pointer
    // is cleared because NewStage can fail, and the title then carries on with none.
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
        // The status has to be ready before loading, as StartStage and UpdateLoading take the
        // score and maxEther from it.
        PrepareRun(gApp->status, scenarioCursor, difficultyCursor);
        stage->Init();
    }
}

void TitlePhase::StartCheckpoint() {
    int32_t k = debugScroll + debugRow;
    // Checked before BeginStage, so an index outside the table does not cost the existing stage.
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
        // currentPhase still points at the stage deleted here, so BackToTitle must follow before
        // control returns to the application.
        delete gApp->mainPhase;
        gApp->mainPhase = nullptr;
        hasContinueFile = 0;
        BackToTitle();
        return;
    }
    stage->Init();
    // Set on this path only; a new run or a checkpoint keeps the constructor's 0.
    stage->continueStart = 1;
}
