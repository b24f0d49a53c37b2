// The title's state machine driven tick by tick with scripted logical buttons: intro timing,
// cursor timing, unlocks, run preparation, debug checkpoints, continue, exit and settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AppFixture.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "front/ConfigPhase.h"
#include "front/TitlePhase.h"
#include "front/TitleServices.h"
#include "platform/os/FileSystem.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/SaveFiles.h"

namespace {

// A stage that records its Init and the continue flag it saw then.
class RecordingStage : public MainPhase {
public:
    // The counter belongs to the caller, because a count kept in the stage would vanish with the
    // stage whose deletion it is to prove.
    explicit RecordingStage(int* deleted) : inits(0), deleted_(deleted) {}
    ~RecordingStage() override { ++*deleted_; }
    // Does not call the base Init, so no real stage is set up. A test can tell from the count
    // whether the title started the stage and how often.
    void Init() override {
        ++inits;
        // Copied during Init, so a test can prove that the status was ready before the stage
        // started, not just by the end of the tick.
        chapterAtInit = gApp->status->chapter;
    }
    int inits;
    int32_t chapterAtInit = 0;

private:
    int* deleted_;
};

// Stands between the title and the outside world: buttons come from two sets filled by the test,
// and sounds, music and window calls are written down instead of carried out. Entries that matter
// for timing carry the tick on which they came.
class ScriptedServices : public TitleServices {
public:
    // A push is a button held now but not on the tick before. With 8 held and then 8 and 10, just
    // 10 counts as pushed on the second tick, while IsDown is true for both.
    bool IsPushed(int32_t b) override { return held.count(b) && !prevHeld.count(b); }
    bool IsDown(int32_t b) override { return held.count(b) != 0; }
    bool HasController() override { return controller; }
    void PlaySound(TitleSound which, audio::SoundBuffer*) override { sounds.push_back({tick, which}); }
    void PlayBGM(const char* path) override { bgm = path; }
    void StopBGM() override { bgmStops.push_back(tick); }
    void PlayMusicStream() override { ++musicPlays; }
    void CloseWindow() override { ++closes; }
    MainPhase* NewStage() override {
        // Returning null plays a stage that could not be created, which the title has to survive.
        if (failNew) {
            return nullptr;
        }
        // The title takes the new stage over as app_->mainPhase, so deletion is counted here but
        // done elsewhere.
        lastStage = new RecordingStage(&stagesDeleted);
        return lastStage;
    }

    std::set<int32_t> held, prevHeld;
    bool controller = false;
    bool failNew = false;
    int tick = 0;
    std::vector<std::pair<int, TitleSound>> sounds;
    std::string bgm;
    std::vector<int> bgmStops;
    int musicPlays = 0;
    int closes = 0;
    int stagesDeleted = 0;
    // Borrowed: the pointer is good until the title deletes the stage. Tests set it to null before
    // a run to see whether a new stage was made.
    RecordingStage* lastStage = nullptr;
};

// The settings screen reads the same scripted buttons as the title.
class SharedConfigServices : public ConfigServices {
public:
    // Forwards to the title's services, so a button pressed once is seen alike by whichever screen
    // is current, and both write to one sound record.
    explicit SharedConfigServices(ScriptedServices* title) : title_(title) {}
    bool IsPushed(int32_t b) override { return title_->IsPushed(b); }
    bool IsDown(int32_t b) override { return title_->IsDown(b); }
    void PlaySound(TitleSound which, audio::SoundBuffer* buffer) override {
        title_->PlaySound(which, buffer);
    }

private:
    // Not owned, so it must not be used once the title's services are gone.
    ScriptedServices* title_;
};

class TitlePhaseTest : public AppFixture {
protected:
    void SetUp() override {
        // A global that outlives a test. Left at 1 by an earlier test, it would make the intro
        // skip the logo.
        logoSeen = 0;
        // The base class comes before the lines below because they fill in app_, which it
        // provides.
        AppFixture::SetUp();
        app_->status = new PlayerStatus;
        app_->configPhase = new ConfigPhase;
        title_ = new TitlePhase;
        app_->titlePhase = title_;
        app_->currentPhase = title_;
        fake_ = new ScriptedServices;
        title_->SetServices(fake_);
        app_->configPhase->SetServices(new SharedConfigServices(fake_));
    }
    void TearDown() override {
        // The stand-in stage counts its deletion in the scripted services, which the title owns.
        delete app_->mainPhase;
        // Cleared so that the base teardown finds no stage to delete a second time.
        app_->mainPhase = nullptr;
        AppFixture::TearDown();
    }

    // One tick with these buttons held.
    void Tick(std::set<int32_t> held = {}) {
        // The old buttons must be kept before the new ones are stored; the other way round both
        // sets would be equal and no push would be seen.
        fake_->prevHeld = fake_->held;
        fake_->held = std::move(held);
        title_->Update();
        // Raised after Update, so whatever is recorded during the first tick bears the number 0.
        ++fake_->tick;
    }
    void Ticks(int n, const std::set<int32_t>& held = {}) {
        for (int i = 0; i < n; ++i) Tick(held);
    }
    // One tick of whichever phase is current, with these buttons held.
    void TickCurrent(std::set<int32_t> held) {
        fake_->prevHeld = fake_->held;
        fake_->held = std::move(held);
        // Goes through currentPhase and not title_, so a test can follow control into the settings
        // screen and back.
        app_->currentPhase->Update();
        ++fake_->tick;
    }
    // Ticks until the state changes (at most limit); the number of ticks taken.
    int TicksInState(int limit = 1000) {
        int32_t s = title_->state;
        int n = 0;
        // The tick that changes the state is included in the count. The limit turns a state that
        // never ends into a failed number instead of an endless test.
        while (title_->state == s && n < limit) {
            Tick();
            ++n;
        }
        return n;
    }
    // Jumps into a state as if it had just been entered: its timer starts at 0 and no cursor lock
    // is running. Cursors are left as they are, so the caller sets them where they matter.
    void At(int32_t state) {
        title_->state = state;
        title_->counter = 0;
        title_->cursorAnim = 0;
    }
    std::vector<TitleSound> SoundsFrom(int tick) const {
        std::vector<TitleSound> out;
        for (auto& s : fake_->sounds) {
            if (s.first >= tick)
                out.push_back(s.second);
        }
        return out;
    }
    // From the scenario list on row s to the end of the difficulty choice d; 'A' accepted,
    // 'S' scenario refused, 'D' difficulty refused.
    char ChooseRun(int32_t s, int32_t d) {
        // Starts on the list itself, so a result does not depend on the way through the main menu.
        At(kTitleScenarioList);
        title_->scenarioCursor = title_->prevScenarioCursor = s;
        int start = fake_->tick;
        Tick({kButtonConfirm});
        // A refused scenario keeps the list on screen, plays the refusal sound and starts the
        // longer lock, 0x90.
        if (title_->state != kTitleToDifficulty) {
            EXPECT_EQ(SoundsFrom(start), std::vector<TitleSound>{kSoundCursorNG});
            EXPECT_EQ(title_->cursorAnim, 0x90);
            return 'S';
        }
        EXPECT_EQ(SoundsFrom(start), std::vector<TitleSound>{kSoundCursorOK});
        EXPECT_EQ(TicksInState(), 24);
        EXPECT_EQ(title_->state, kTitleDifficultyList);
        EXPECT_EQ(title_->difficultyCursor, 1);
        // The difficulty list opens on 1, so 0 and 2 are one step away. The 12 idle ticks let the
        // lock of that step run out, or the confirm after it would be ignored.
        if (d != 1) {
            Tick({d == 0 ? kButtonUp : kButtonDown});
            Ticks(12);
        }
        EXPECT_EQ(title_->difficultyCursor, d);
        start = fake_->tick;
        Tick({kButtonConfirm});
        if (title_->state != kTitleFadeOutRun) {
            EXPECT_EQ(SoundsFrom(start), std::vector<TitleSound>{kSoundCursorNG});
            return 'D';
        }
        EXPECT_EQ(SoundsFrom(start), std::vector<TitleSound>{kSoundChapterSelect});
        return 'A';
    }

    // The hand-back of the last stage of a scenario (ending on chapter 7 or 15) with this
    // heroine: the clear is stored and the ending begins.
    void FinishScenario(int32_t heroine, int32_t endChapter) {
        // Works for both heroines: chapter 6 is followed by 7 and 14 by 15 whoever is played. An
        // ASSERT that fails in here leaves this helper but not the test that called it.
        app_->status->heroine = heroine;
        app_->status->chapter = endChapter == 7 ? 6 : 14;
        At(kTitleHandBackCleared);
        Tick();
        ASSERT_EQ(title_->state, kTitleEndingFadeIn);
        ASSERT_EQ(app_->status->chapter, endChapter);
    }

    TitlePhase* title_ = nullptr;
    ScriptedServices* fake_ = nullptr;
};

// The timetable of a first start: 288 ticks of caution, 8 of black, 256 of logo and 64 of fade-in,
// then the prompt. The counts include the tick that changes the state.
TEST_F(TitlePhaseTest, IntroWithoutControllerShowsCautionThenLogoOnce) {
    title_->Init();
    // Init only names the music; the stream starts when the logo ends, which the musicPlays checks
    // below pin down.
    EXPECT_EQ(fake_->bgm, "BGM\\MainTitle.ogg");
    EXPECT_EQ(app_->resetClock, 1);
    ASSERT_EQ(title_->state, kTitleCaution);
    EXPECT_EQ(TicksInState(), 288);
    ASSERT_EQ(title_->state, kTitleBlack);
    EXPECT_EQ(TicksInState(), 8);
    ASSERT_EQ(title_->state, kTitleLogo);
    EXPECT_EQ(fake_->musicPlays, 0);
    int logoStart = fake_->tick;
    EXPECT_EQ(TicksInState(), 256);
    ASSERT_EQ(fake_->sounds.size(), 1u);
    EXPECT_EQ(fake_->sounds[0].second, kSoundTitleCall);
    // The title call sounds on the logo's tick 72, counted from 0.
    EXPECT_EQ(fake_->sounds[0].first - logoStart, 72);
    EXPECT_EQ(title_->state, kTitleFadeIn);
    EXPECT_EQ(fake_->musicPlays, 1);
    EXPECT_EQ(logoSeen, 1);
    EXPECT_EQ(TicksInState(), 64);
    ASSERT_EQ(title_->state, kTitlePrompt);

    // Buttons 8 and 10 do not answer the prompt; held buttons neither, only fresh presses.
    Tick({8});
    // On this tick 10 is a fresh press and 8 is held over, so the unchanged state shows that
    // button 10 is refused for itself.
    Tick({8, 10});
    EXPECT_EQ(title_->state, kTitlePrompt);
    Tick({3});
    EXPECT_EQ(title_->state, kTitleMenuSlideIn);
    EXPECT_EQ(fake_->sounds.back().second, kSoundCursorOK);
    EXPECT_EQ(TicksInState(), 32);
    EXPECT_EQ(title_->state, kTitleMainMenu);
}

// Without the caution before it, the black screen lasts 64 ticks instead of 8. Once the logo has
// been seen, it leads straight to the fade-in, with no title call.
TEST_F(TitlePhaseTest, IntroWithControllerAndSecondTitleSkipCautionAndLogo) {
    fake_->controller = true;
    title_->Init();
    ASSERT_EQ(title_->state, kTitleBlack);
    EXPECT_EQ(TicksInState(), 64);
    EXPECT_EQ(title_->state, kTitleLogo);

    // Back at the title later in the same process: black, then straight to the fade-in.
    logoSeen = 1;
    int* deleted = &fake_->stagesDeleted;
    // A stage left over from play: the black screen has to delete it and clear the pointer.
    app_->mainPhase = new RecordingStage(deleted);
    At(kTitleBlack);
    EXPECT_EQ(TicksInState(), 64);
    EXPECT_EQ(title_->state, kTitleFadeIn);
    EXPECT_EQ(fake_->musicPlays, 1);
    EXPECT_EQ(app_->mainPhase, nullptr);
    EXPECT_EQ(fake_->stagesDeleted, 1);
    EXPECT_TRUE(fake_->sounds.empty());
}

// A move locks the list. The first repeat comes 13 ticks after the press and later ones 7 ticks
// apart, so a held key goes on faster than it starts.
TEST_F(TitlePhaseTest, HeldDirectionMovesAtTicks0And13ThenEvery7) {
    At(kTitleMainMenu);
    // Ticks 0 to 29: the fifth move would fall on tick 34, so there are four and the cursor ends
    // on row 4.
    Ticks(30, {kButtonDown});
    std::vector<int> moves;
    for (auto& s : fake_->sounds) {
        if (s.second == kSoundCursorMove)
            moves.push_back(s.first);
    }
    EXPECT_EQ(moves, (std::vector<int>{0, 13, 20, 27}));
    // The previous row is where the cursor came from while a move runs and catches up when its
    // lock ends. This is why two rows differ here.
    EXPECT_EQ(title_->mainCursor, 4);
    EXPECT_EQ(title_->prevMainCursor, 3);  // the lock of the move at 27 still runs

    // Wrapping: five rows, six in debug mode.
    Ticks(20);
    Tick({kButtonDown});
    EXPECT_EQ(title_->mainCursor, 0);
    Ticks(12);
    app_->debugMode = 1;
    // Debug mode adds a sixth row, so up from row 0 now lands on 5 instead of 4.
    Tick({kButtonUp});
    EXPECT_EQ(title_->mainCursor, 5);
}

// Tries all 12 pairs of scenario and difficulty against five sets of clear flags, going through
// the lists as a player would.
TEST_F(TitlePhaseTest, UnlockMatrixOfScenariosAndDifficulties) {
    struct Case {
        uint32_t clearFlags;
        // A is accepted, S a refused scenario, D a refused difficulty. Bit 0 opens scenario 1 and
        // the hard run of scenario 0; bit 1 opens scenarios 2 and 3 and the hard run of scenario
        // 1. Bit 2 alone (flags 4) opens nothing, so its row equals that of flags 0.
        const char* results[4];  // per scenario, per difficulty EASY NORMAL HARD
    } cases[] = {
        {0, {"AAD", "SSS", "SSS", "SSS"}}, {1, {"AAA", "AAD", "SSS", "SSS"}},
        {2, {"AAD", "SSS", "AAA", "AAA"}}, {3, {"AAA", "AAA", "AAA", "AAA"}},
        {4, {"AAD", "SSS", "SSS", "SSS"}},
    };
    for (const Case& c : cases) {
        app_->status->clearFlags = c.clearFlags;
        for (int32_t s = 0; s < 4; ++s) {
            for (int32_t d = 0; d < 3; ++d) {
                EXPECT_EQ(ChooseRun(s, d), c.results[s][d])
                    << "flags " << c.clearFlags << " s " << s << " d " << d;
                delete app_->mainPhase;
                app_->mainPhase = nullptr;
                // Each combination starts with the title in charge and no stage.
                app_->currentPhase = title_;
            }
        }
    }
}

TEST_F(TitlePhaseTest, RefusalLocksTheListFor16Ticks) {
    app_->status->clearFlags = 0;
    At(kTitleScenarioList);
    title_->scenarioCursor = 1;
    // Confirm stays down throughout: refused on tick 0, ignored for 16 ticks and refused again on
    // tick 17. The list reads the held button, so the lock alone keeps the sound from playing on
    // every tick.
    Ticks(18, {kButtonConfirm});
    std::vector<int> refusals;
    for (auto& s : fake_->sounds) {
        if (s.second == kSoundCursorNG)
            refusals.push_back(s.first);
    }
    EXPECT_EQ(refusals, (std::vector<int>{0, 17}));
    EXPECT_EQ(title_->state, kTitleScenarioList);
}

// The lists react to a button that is down, not just to a fresh push. A confirm held from the main
// menu therefore runs through to the start of the run, taking the row on which each list opens.
TEST_F(TitlePhaseTest, ConfirmHeldThroughTransitionsConfirmsTheNextListsToo) {
    At(kTitleMainMenu);
    int n = 0;
    while (title_->state != kTitleFadeOutRun && n < 100) {
        Tick({kButtonConfirm});
        ++n;
    }
    // Main menu, 24 ticks, scenario list, 24 ticks, difficulty list.
    EXPECT_EQ(n, 1 + 24 + 1 + 24 + 1);
    EXPECT_EQ(title_->scenarioCursor, 0);
    EXPECT_EQ(title_->difficultyCursor, 1);

    // Cancel steps back: difficulty to scenario to main menu.
    At(kTitleDifficultyList);
    // Cancel goes back one list at a time, each with a slide of 24 ticks that ends in the list
    // before.
    Tick({kButtonCancel});
    EXPECT_EQ(title_->state, kTitleBackToScenario);
    EXPECT_EQ(fake_->sounds.back().second, kSoundCursorCancel);
    EXPECT_EQ(TicksInState(), 24);
    EXPECT_EQ(title_->state, kTitleScenarioList);
    Tick({kButtonCancel});
    EXPECT_EQ(title_->state, kTitleBackToMain);
    EXPECT_EQ(TicksInState(), 24);
    EXPECT_EQ(title_->state, kTitleMainMenu);
    // Cancel does nothing in the main menu.
    Tick({kButtonCancel});
    EXPECT_EQ(title_->state, kTitleMainMenu);
}

// Compares a prepared run with a freshly initialised character. The scenarios that start at
// chapter 9 skip the early chapters, so on the two lower difficulties they get EXP, items and
// ETHER as a bonus; on the highest they get none.
TEST_F(TitlePhaseTest, RunPreparationPerScenarioAndDifficulty) {
    struct Case {
        // In the item columns -1 means the character's own starting value is kept. For scenario 2
        // on difficulty 0, 290 is added to the EXP, drinks become 4 and maxEther grows by 100.
        int32_t s, d, chapter, heroine, expAdded, drinks, drinksEx, refills, maxItems, maxEtherAdded;
        bool known;
    } cases[] = {
        {0, 0, 1, 0, 0, -1, -1, -1, -1, 0, false}, {0, 2, 1, 0, 0, -1, -1, -1, -1, 0, false},
        {1, 1, 1, 1, 0, -1, -1, -1, -1, 0, false}, {2, 0, 9, 0, 290, 4, 2, 2, 4, 100, true},
        {2, 1, 9, 0, 100, -1, 1, 1, 2, 50, true},  {2, 2, 9, 0, 0, -1, -1, -1, -1, 0, false},
        {3, 0, 9, 1, 290, 4, 2, 2, 4, 100, true},  {3, 1, 9, 1, 100, -1, 1, 1, 2, 50, true},
        {3, 2, 9, 1, 0, -1, -1, -1, -1, 0, false},
    };
    app_->status->clearFlags = 3;
    int* deleted = &fake_->stagesDeleted;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scenario " << c.s << " difficulty " << c.d);
        PlayerStatus base;
        InitCharacter(c.heroine, &base);
        // An impossible chapter and some set flags are left in the status, so that preparation
        // which forgets to clear or overwrite them is noticed.
        app_->status->chapter = 77;
        app_->status->flags[3] = 0xffff;
        fake_->lastStage = nullptr;
        // An old stage is in place, and the fade has to delete it before the new one takes over.
        app_->mainPhase = new RecordingStage(deleted);
        int deletedBefore = fake_->stagesDeleted;
        ASSERT_EQ(ChooseRun(c.s, c.d), 'A');
        // The fade lasts 32 ticks. After 31 no stage may exist yet; the next tick makes it,
        // prepares the status and hands over.
        Ticks(31);
        EXPECT_EQ(fake_->lastStage, nullptr);
        Tick();
        // The state stays 9 while the stage runs.
        EXPECT_EQ(title_->state, kTitleFadeOutRun);
        // The title stops at its last count, because from here on the stage is the phase being
        // updated.
        EXPECT_EQ(title_->counter, 31);
        EXPECT_EQ(fake_->stagesDeleted, deletedBefore + 1);
        ASSERT_NE(fake_->lastStage, nullptr);
        EXPECT_EQ(app_->mainPhase, fake_->lastStage);
        EXPECT_EQ(app_->currentPhase, fake_->lastStage);
        EXPECT_GE(fake_->lastStage->inits, 1);
        // Seen from inside Init, so the chapter was already set when the stage started.
        EXPECT_EQ(fake_->lastStage->chapterAtInit, c.chapter);

        PlayerStatus* st = app_->status;
        EXPECT_EQ(st->chapter, c.chapter);
        EXPECT_EQ(st->heroine, c.heroine);
        EXPECT_EQ(st->difficulty, c.d);
        EXPECT_EQ(st->flags[3], 0u);
        // The added EXP stays in the total: levelling up raises the level and the next threshold
        // but takes nothing away.
        EXPECT_EQ(st->exp, base.exp + c.expAdded);
        EXPECT_EQ(st->drinks, c.drinks < 0 ? base.drinks : c.drinks);
        EXPECT_EQ(st->drinksEx, c.drinksEx < 0 ? base.drinksEx : c.drinksEx);
        EXPECT_EQ(st->etherRefills, c.refills < 0 ? base.etherRefills : c.refills);
        EXPECT_EQ(st->etherMaxItems, c.maxItems < 0 ? base.etherMaxItems : c.maxItems);
        EXPECT_EQ(st->maxEther, base.maxEther + c.maxEtherAdded);
        EXPECT_EQ(st->drinksExKnown, c.known ? 1 : base.drinksExKnown);
        EXPECT_EQ(st->etherRefillsKnown, c.known ? 1 : base.etherRefillsKnown);
        // The bonus EXP is levelled up at once.
        EXPECT_LT(st->exp, st->nextExp);
        // With a bonus the level must be above the starting one. Together with the check above,
        // EXP under the next threshold, this shows that no level is still waiting.
        if (c.expAdded > 0) {
            EXPECT_GT(st->level, base.level);
        }
        app_->currentPhase = title_;
    }
}

// Goes through the 24 entries of the debug list. The first 12 belong to heroine 0 and the last 12
// to heroine 1; their expected rows differ in the heroine and in the last chapter, 5 for one and 6
// for the other.
TEST_F(TitlePhaseTest, EveryDebugCheckpointPreparesItsRun) {
    struct Expect {
        // lastFlag stands for a run of flags: 1003 means that 1000 to 1003 are set, and 0 that
        // none of them is.
        int32_t heroine, chapter, lastFlag, point;
    } table[24] = {
        {0, 1, 0, 3},    {0, 1, 1000, 4}, {0, 2, 1000, 0}, {0, 2, 1001, 2}, {0, 3, 1001, 0}, {0, 3, 1002, 2},
        {0, 3, 1003, 4}, {0, 4, 1003, 0}, {0, 4, 1004, 3}, {0, 4, 1005, 4}, {0, 5, 1005, 0}, {0, 5, 1005, 2},
        {1, 1, 0, 3},    {1, 1, 1000, 4}, {1, 2, 1000, 0}, {1, 2, 1001, 2}, {1, 3, 1001, 0}, {1, 3, 1002, 2},
        {1, 3, 1003, 4}, {1, 4, 1003, 0}, {1, 4, 1004, 3}, {1, 4, 1005, 4}, {1, 6, 1005, 0}, {1, 6, 1005, 2},
    };
    for (int32_t k = 0; k < 24; ++k) {
        SCOPED_TRACE(testing::Message() << "checkpoint " << k);
        // Starts from 2, so the 1 expected below must have been set by the preparation itself.
        app_->status->difficulty = 2;
        At(kTitleDebugList);
        // Ten rows are visible. Entry 13, for example, is reached with scroll 4 and row 9, as the
        // chosen entry is scroll plus row.
        title_->debugScroll = k > 9 ? k - 9 : 0;
        title_->debugRow = k - title_->debugScroll;
        int start = fake_->tick;
        Tick({kButtonConfirm});
        EXPECT_EQ(title_->state, kTitleFadeOutDebug);
        EXPECT_EQ(SoundsFrom(start), std::vector<TitleSound>{kSoundChapterSelect});
        EXPECT_EQ(TicksInState(), 32);
        EXPECT_EQ(title_->state, kTitleFadeOutRun);
        // The debug fade has its own state but ends in the one an ordinary run leaves behind, with
        // the same counter of 31.
        EXPECT_EQ(title_->counter, 31);
        ASSERT_EQ(app_->currentPhase, fake_->lastStage);
        EXPECT_EQ(fake_->lastStage->inits, 1);
        const PlayerStatus* st = app_->status;
        EXPECT_EQ(st->heroine, table[k].heroine);
        EXPECT_EQ(st->chapter, table[k].chapter);
        EXPECT_EQ(st->continuePoint, table[k].point);
        EXPECT_EQ(st->difficulty, 1);
        // The window starts before 1000 and goes past the highest flag, so flags set too early or
        // too late are caught as well.
        for (int32_t n = 990; n < 1010; ++n) {
            // Flags are packed 32 to a word: flag 1000 is bit 8 of word 31, as 31 x 32 + 8 = 1000.
            bool set = (st->flags[n / 32] >> (n % 32)) & 1u;
            EXPECT_EQ(set, n >= 1000 && n <= table[k].lastFlag) << "flag " << n;
        }
        EXPECT_STRNE(kDebugCheckpointTable[k].label, "");
        app_->currentPhase = title_;
    }
}

// The list does not wrap. The row moves until it reaches an edge of the ten visible ones, and then
// the list scrolls under it; with 24 entries the furthest scroll is 14, and 14 + 9 = 23 is the
// last entry.
TEST_F(TitlePhaseTest, DebugListScrollsAndStopsAtBothEnds) {
    At(kTitleDebugList);
    // Down 30 times: 9 row moves, 14 scroll moves, then nothing moves but the sound still plays.
    for (int i = 0; i < 30; ++i) {
        Tick({kButtonDown});
        // Twelve idle ticks outlast the lock of the move before, so all 30 presses count.
        Ticks(12);
    }
    EXPECT_EQ(title_->debugRow, 9);
    EXPECT_EQ(title_->debugScroll, 14);
    EXPECT_EQ(SoundsFrom(0).size(), 30u);
    int start = fake_->tick;
    Tick({kButtonDown});
    EXPECT_EQ(SoundsFrom(start), std::vector<TitleSound>{kSoundCursorMove});
    // Even at the end of the list a press starts the lock, so a held key sounds at the pace of
    // real moves.
    EXPECT_EQ(title_->cursorAnim, 0x40);
    EXPECT_EQ(title_->debugScroll, 14);
    Ticks(12);
    // Up on row 5: the row moves; on row 0 the scroll moves.
    title_->debugRow = 5;
    Tick({kButtonUp});
    EXPECT_EQ(title_->debugRow, 4);
    EXPECT_EQ(title_->debugScroll, 14);
    Ticks(12);
    title_->debugRow = 0;
    Tick({kButtonUp});
    EXPECT_EQ(title_->debugRow, 0);
    EXPECT_EQ(title_->debugScroll, 13);
    Ticks(12);
    Tick({kButtonCancel});
    EXPECT_EQ(title_->state, kTitleBackFromDebug);
    EXPECT_EQ(TicksInState(), 24);
    EXPECT_EQ(title_->state, kTitleMainMenu);
}

TEST_F(TitlePhaseTest, ContinueWithoutLoadableSaveIsRefusedAndGrey) {
    // A save whose chapter lies outside every scenario must not reach the stage either.
    PlayerStatus bad;
    InitCharacter(0, &bad);
    // The file itself is well formed; just the chapter is out of range. Reading it without error
    // is therefore not enough to make it usable.
    bad.chapter = 40;
    struct Case {
        const char* name;
        bool present;
        std::string contents;
    } cases[] = {{"no file", false, ""},
                 {"unreadable file", true, "not a save"},
                 {"chapter out of range", true, EncodeContinue(bad)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = os::UserDataFolder() + "/" + kContinueFileName;
        // Removes what the case before left behind, so the first case really has no file.
        remove(path.c_str());
        if (c.present) {
            os::WriteFileAtomic(path, c.contents.data(), c.contents.size());
        }
        At(kTitlePrompt);
        // Leaving the prompt is the moment at which the title looks for a save and sets
        // hasContinueFile; the main menu goes by that result.
        Tick({kButtonConfirm});
        EXPECT_EQ(title_->hasContinueFile, 0);
        At(kTitleMainMenu);
        title_->mainCursor = kMainContinue;
        int start = fake_->tick;
        Tick({kButtonConfirm});
        EXPECT_EQ(title_->state, kTitleMainMenu);
        EXPECT_EQ(title_->cursorAnim, 0x90);
        EXPECT_EQ(SoundsFrom(start), std::vector<TitleSound>{kSoundCursorNG});
        // The refusal lock of 0x90 takes 16 ticks to run down to 0, against 12 for an ordinary
        // move.
        Ticks(16);
        EXPECT_EQ(title_->cursorAnim, 0);
    }
    EXPECT_EQ(fake_->lastStage, nullptr);
}

// Follows a save from disk into a running stage: noticed at the prompt, chosen in the menu, and
// handed to the stage on the 64th tick after the choice.
TEST_F(TitlePhaseTest, ContinueLoadsTheSaveIntoANewStage) {
    PlayerStatus saved;
    InitCharacter(1, &saved);
    saved.heroine = 1;
    saved.chapter = 3;
    saved.difficulty = 2;
    // The first argument is the continue point stored with the status; it comes back as 2 at the
    // end of the test.
    ASSERT_EQ(SaveContinue(2, &saved), 1);
    At(kTitlePrompt);
    Tick({kButtonConfirm});
    EXPECT_EQ(title_->hasContinueFile, 1);
    At(kTitleMainMenu);
    title_->mainCursor = kMainContinue;
    Tick({kButtonConfirm});
    EXPECT_EQ(title_->state, kTitleFadeToBlack);
    EXPECT_EQ(fake_->sounds.back().second, kSoundCursorOK);
    Ticks(63);
    EXPECT_EQ(fake_->lastStage, nullptr);
    Tick();
    ASSERT_NE(fake_->lastStage, nullptr);
    EXPECT_EQ(app_->currentPhase, fake_->lastStage);
    EXPECT_EQ(fake_->lastStage->inits, 1);
    EXPECT_EQ(fake_->lastStage->chapterAtInit, 3);
    // This mark tells the stage that it begins from a save chosen in the title. A retry, tested
    // further down, leaves it at 0.
    EXPECT_EQ(fake_->lastStage->continueStart, 1);
    EXPECT_EQ(app_->status->heroine, 1);
    EXPECT_EQ(app_->status->difficulty, 2);
    EXPECT_EQ(app_->status->continuePoint, 2);
}

TEST_F(TitlePhaseTest, ContinueWhoseSaveVanishedDuringTheFadeReturnsToTheTitle) {
    PlayerStatus saved;
    InitCharacter(0, &saved);
    saved.chapter = 2;
    ASSERT_EQ(SaveContinue(0, &saved), 1);
    // Set by hand in place of passing the prompt, so the menu accepts the choice while the file is
    // still there.
    title_->hasContinueFile = 1;
    At(kTitleMainMenu);
    title_->mainCursor = kMainContinue;
    Tick({kButtonConfirm});
    ASSERT_EQ(title_->state, kTitleFadeToBlack);
    // The file goes after the choice and before the fade ends. Seeing it at the prompt is no
    // promise, so the title has to handle a failed load at the end and go back to black without a
    // stage.
    remove((os::UserDataFolder() + "/" + kContinueFileName).c_str());
    Ticks(64);
    EXPECT_EQ(title_->state, kTitleBlack);
    EXPECT_EQ(app_->currentPhase, title_);
    EXPECT_EQ(app_->mainPhase, nullptr);
    // The mark is taken back too, so the menu does not go on offering a save that cannot be
    // loaded.
    EXPECT_EQ(title_->hasContinueFile, 0);
}

TEST_F(TitlePhaseTest, FailedStageCreationIsLoggedAndReturnsToTheTitle) {
    fake_->failNew = true;
    size_t logBefore = Log().size();
    At(kTitleFadeOutRun);
    // The 32nd tick asks for the stage and gets null. The title must stay the current phase and
    // leave mainPhase null, or the next tick would go to a phase that does not exist.
    Ticks(32);
    EXPECT_EQ(title_->state, kTitleBlack);
    EXPECT_EQ(app_->currentPhase, title_);
    EXPECT_EQ(app_->mainPhase, nullptr);
    EXPECT_GT(Log().size(), logBefore);
}

// Exit shares the fade state with Continue, so what happens after 64 ticks depends on the row
// chosen. It answers with the move sound, not the confirm sound.
TEST_F(TitlePhaseTest, ExitClosesTheWindowOnEveryTickAfterTheFade) {
    At(kTitleMainMenu);
    title_->mainCursor = kMainExit;
    Tick({kButtonConfirm});
    EXPECT_EQ(title_->state, kTitleFadeToBlack);
    EXPECT_EQ(fake_->sounds.back().second, kSoundCursorMove);
    Ticks(63);
    EXPECT_EQ(fake_->closes, 0);
    Tick();
    EXPECT_EQ(fake_->closes, 1);
    // The title stays in its state after asking for the window to close and asks again on each of
    // these ticks, until the loop around it ends.
    Ticks(3);
    EXPECT_EQ(fake_->closes, 4);
}

// Goes there and back for the three rows. The title picks the page by setting the settings
// screen's state and gives itself as the phase to return to; the screen then runs without the
// title until it hands back.
TEST_F(TitlePhaseTest, SettingsHandOverAndReturn) {
    for (int32_t row = 0; row < 3; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        At(kTitleMainMenu);
        title_->mainCursor = kMainSettings;
        Tick({kButtonConfirm});
        EXPECT_EQ(title_->state, kTitleToSettings);
        EXPECT_EQ(TicksInState(), 24);
        ASSERT_EQ(title_->state, kTitleSettings);
        // The cursor keeps the row of the round before, as checked near the end, so it has to be
        // put back for the count of presses to hold.
        title_->settingsCursor = title_->prevSettingsCursor = 0;
        for (int32_t i = 0; i < row; ++i) {
            Tick({kButtonDown});
            Ticks(12);
        }
        Tick({kButtonConfirm});
        EXPECT_EQ(title_->state, kTitleFadeToConfig);
        // Leftover values that the title has to overwrite, or the screen would open in the middle
        // of some state.
        app_->configPhase->state = 99;
        app_->configPhase->counter = 99;
        Ticks(15);
        EXPECT_EQ(app_->currentPhase, title_);
        Tick();
        EXPECT_EQ(title_->state, kTitleFadeFromConfig);
        ASSERT_EQ(app_->currentPhase, app_->configPhase);
        // The pages lie ten states apart, so rows 0, 1 and 2 open at 0, 10 and 20.
        EXPECT_EQ(app_->configPhase->state, row * 10);
        EXPECT_EQ(app_->configPhase->counter, 0);
        EXPECT_EQ(app_->configPhase->returnPhase, title_);
        // The settings screen runs its fade-in, takes back, fades out and hands back by itself.
        int settingsTicks = 0;
        for (; app_->currentPhase == app_->configPhase && settingsTicks < 100; ++settingsTicks) {
            // Cancel is given on tick 16, the first after the 16 ticks of fade-in. Together with
            // the 16 ticks of leaving that makes 33.
            TickCurrent(settingsTicks == 16 ? std::set<int32_t>{kButtonCancel} : std::set<int32_t>{});
        }
        EXPECT_EQ(settingsTicks, 16 + 1 + 16);
        ASSERT_EQ(app_->currentPhase, title_);
        EXPECT_EQ(app_->configPhase->state, kConfigIdle);
        // The title was not updated in the meantime, so it resumes in the state it set when it
        // handed over and fades in from there.
        EXPECT_EQ(title_->state, kTitleFadeFromConfig);
        EXPECT_EQ(TicksInState(), 16);
        EXPECT_EQ(title_->state, kTitleSettings);
        EXPECT_EQ(title_->settingsCursor, row);
        Tick({kButtonCancel});
        EXPECT_EQ(title_->state, kTitleBackFromSettings);
        EXPECT_EQ(TicksInState(), 24);
        EXPECT_EQ(title_->state, kTitleMainMenu);
    }
}

}  // namespace

namespace {

std::string ContinuePath() {
    return os::UserDataFolder() + "/" + kContinueFileName;
}

// Judges by a complete read, so a file that is there but cannot be read counts as absent.
bool FileExists(const std::string& path) {
    std::string bytes;
    return os::ReadWholeFile(path, bytes);
}

}  // namespace

// Drives the hand-back of a finished chapter for both heroines through the chapters of both
// stories. A single tick deletes the old stage, moves to the next chapter, saves where that
// applies and either starts a new stage or begins the ending.
TEST_F(TitlePhaseTest, ClearedChapterFollowsTheSuccessorRuleAndSavesStoryChapters) {
    struct Case {
        int32_t heroine, chapter, next;
    };
    // The ways part after chapters 4 and 12: heroine 0 goes on to 5 and 13, heroine 1 to 6 and 14.
    // They meet again at 7 and 15, which are the endings and have no stage.
    const Case cases[] = {{0, 1, 2},  {0, 2, 3},   {0, 3, 4},   {0, 4, 5},   {0, 5, 7},   {0, 6, 7},
                          {1, 1, 2},  {1, 2, 3},   {1, 3, 4},   {1, 4, 6},   {1, 5, 7},   {1, 6, 7},
                          {0, 9, 10}, {0, 10, 11}, {0, 11, 12}, {0, 12, 13}, {0, 13, 15}, {0, 14, 15},
                          {1, 9, 10}, {1, 10, 11}, {1, 11, 12}, {1, 12, 14}, {1, 13, 15}, {1, 14, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "heroine " << c.heroine << " chapter " << c.chapter);
        EXPECT_EQ(NextChapter(c.heroine, c.chapter), c.next);
        // Without the old file, the check for a save further down speaks of this case alone.
        remove(ContinuePath().c_str());
        InitCharacter(c.heroine, app_->status);
        app_->status->heroine = c.heroine;
        app_->status->chapter = c.chapter;
        app_->status->continuePoint = 3;
        // No continue point saved in the chapter: nothing stored of her LIFE and ETHER.
        app_->status->life = 0;
        app_->status->ether = 0;
        app_->status->savedGauge = 40;
        // The stage from the round before goes first, so that the count taken next rises by
        // exactly the one deletion done by the title.
        delete app_->mainPhase;
        app_->mainPhase = new RecordingStage(&fake_->stagesDeleted);
        int deletedBefore = fake_->stagesDeleted;
        fake_->lastStage = nullptr;
        app_->resetClock = 0;
        At(kTitleHandBackCleared);
        int32_t frames = titleFrameCounter;
        Tick();
        // The hand-back tick is not counted as a frame of the title.
        EXPECT_EQ(titleFrameCounter, frames);
        EXPECT_EQ(fake_->stagesDeleted, deletedBefore + 1);
        EXPECT_EQ(app_->status->chapter, c.next);
        EXPECT_EQ(app_->status->continuePoint, 0);
        EXPECT_EQ(app_->resetClock, 1);
        bool ending = c.next == 7 || c.next == 15;
        if (ending) {
            EXPECT_EQ(title_->state, kTitleEndingFadeIn);
            EXPECT_EQ(app_->mainPhase, nullptr);
            EXPECT_EQ(fake_->lastStage, nullptr);
            EXPECT_EQ(app_->currentPhase, title_);
        } else {
            ASSERT_NE(fake_->lastStage, nullptr);
            // With a new stage running, the title keeps its hand-back state, as it is no longer
            // the phase being updated.
            EXPECT_EQ(title_->state, kTitleHandBackCleared);
            EXPECT_EQ(app_->mainPhase, fake_->lastStage);
            EXPECT_EQ(app_->currentPhase, fake_->lastStage);
            EXPECT_EQ(fake_->lastStage->inits, 1);
            EXPECT_EQ(fake_->lastStage->chapterAtInit, c.next);
        }
        // Continue is written when the next chapter is 1 to 6. Neither an ending nor a chapter of
        // the second story, 9 and up, leaves a file: going from 9 to 10 saves nothing.
        EXPECT_EQ(FileExists(ContinuePath()), c.next < 7);
        if (c.next < 7) {
            PlayerStatus saved;
            ASSERT_EQ(LoadContinue(&saved, 0), 1);
            EXPECT_EQ(saved.chapter, c.next);
            EXPECT_EQ(saved.heroine, c.heroine);
            EXPECT_EQ(saved.continuePoint, 0);
            // Continued, the next chapter starts her as playing on does: LIFE and ETHER full.
            EXPECT_EQ(saved.life, saved.maxLife);
            EXPECT_GT(saved.life, 0);
            EXPECT_EQ(saved.ether, saved.maxEther);
            // The 40 put into savedGauge above must not travel along, since it belongs to the
            // chapter just finished.
            EXPECT_EQ(saved.savedGauge, 0);
        }
        app_->currentPhase = title_;
    }
}

// The same failure as at the start of a run, but met between two chapters: the old stage is
// already gone, so black is the one way on.
TEST_F(TitlePhaseTest, ClearedChapterWhoseNextStageIsRefusedGoesToTheBlackScreen) {
    fake_->failNew = true;
    app_->status->chapter = 2;
    size_t logBefore = Log().size();
    At(kTitleHandBackCleared);
    Tick();
    EXPECT_EQ(title_->state, kTitleBlack);
    EXPECT_EQ(app_->currentPhase, title_);
    EXPECT_EQ(app_->mainPhase, nullptr);
    EXPECT_GT(Log().size(), logBefore);
}

TEST_F(TitlePhaseTest, QuitDeletesTheStageAndReturnsThroughTheBlackScreenWithoutTheLogo) {
    // With the logo marked as seen, black leads to the fade-in, so someone who quits a run is not
    // shown the opening again.
    logoSeen = 1;
    int deleted = 0;
    app_->mainPhase = new RecordingStage(&deleted);
    app_->currentPhase = title_;
    At(kTitleHandBackQuit);
    Tick();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(app_->mainPhase, nullptr);
    EXPECT_EQ(title_->state, kTitleBlack);
    // The title music is named on the hand-back tick, but it starts playing 64 ticks later with
    // the fade-in.
    EXPECT_EQ(fake_->bgm, "BGM\\MainTitle.ogg");
    EXPECT_EQ(TicksInState(), 64);
    EXPECT_EQ(title_->state, kTitleFadeIn);
    EXPECT_EQ(fake_->musicPlays, 1);
}

// A retry takes the items and the continue point from the save, but keeps the level reached since,
// so a lost fight does not cost levels. The save must come from this very run.
TEST_F(TitlePhaseTest, RetryTakesOnlyThisRunsContinueAndKeepsTheLevelReached) {
    struct Case {
        int32_t savedHeroine, savedDifficulty, savedChapter;
        bool taken;
    };
    // The run being retried has heroine 0, difficulty 1 and chapter 3. The first save matches in
    // all three; the others differ in one value each, so each comparison is tested by itself.
    const Case cases[] = {{0, 1, 3, true}, {1, 1, 3, false}, {0, 2, 3, false}, {0, 1, 2, false}};
    const std::string kForeign = "Continue.dat はこのプレイのものではないため";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "saved " << c.savedHeroine << "/" << c.savedDifficulty << "/" << c.savedChapter);
        PlayerStatus saved;
        InitCharacter(c.savedHeroine, &saved);
        saved.heroine = c.savedHeroine;
        saved.difficulty = c.savedDifficulty;
        saved.chapter = c.savedChapter;
        // Lower than the 12 of the run in progress, so a level copied from the save would show.
        saved.level = 10;
        saved.drinks = 5;
        ASSERT_EQ(SaveContinue(2, &saved), 1);

        InitCharacter(0, app_->status);
        app_->status->difficulty = 1;
        app_->status->chapter = 3;
        app_->status->level = 12;
        app_->status->drinks = 1;
        app_->status->continuePoint = 0;
        delete app_->mainPhase;
        app_->mainPhase = new RecordingStage(&fake_->stagesDeleted);
        int deletedBefore = fake_->stagesDeleted;
        size_t logBefore = Log().size();
        At(kTitleHandBackRetry);
        Tick();
        // The log is searched from its old length on, so a line from an earlier case cannot count.
        // The line that calls the save foreign must be there exactly when the save was not taken.
        EXPECT_EQ(Log().find(kForeign, logBefore) != std::string::npos, !c.taken);
        EXPECT_EQ(fake_->stagesDeleted, deletedBefore + 1);
        ASSERT_NE(fake_->lastStage, nullptr);
        EXPECT_EQ(app_->currentPhase, fake_->lastStage);
        EXPECT_EQ(fake_->lastStage->inits, 1);
        // Unlike Continue from the menu, a retry does not mark the stage as started from a save,
        // even when the save was used.
        EXPECT_EQ(fake_->lastStage->continueStart, 0);
        EXPECT_EQ(title_->state, kTitleHandBackRetry);
        EXPECT_EQ(app_->status->level, 12);
        EXPECT_EQ(app_->status->chapter, 3);
        // Drinks are 5 in the save and 1 in the run, so the number shows which of the two was
        // used; the continue point does the same with 2 and 0.
        EXPECT_EQ(app_->status->drinks, c.taken ? 5 : 1);
        EXPECT_EQ(app_->status->continuePoint, c.taken ? 2 : 0);
        app_->currentPhase = title_;
    }
    // No file at all, or a damaged one, restarts the chapter the same way; the log says which.
    struct Gone {
        const char* bytes;  // null: no file
        const char* line;
    };
    const Gone gone[] = {{nullptr, "Continue.dat がないため"},
                         {"damaged", "Continue.dat を読み込めないため"}};
    for (const Gone& g : gone) {
        SCOPED_TRACE(g.line);
        remove(ContinuePath().c_str());
        if (g.bytes) {
            // Seven bytes of text are no save, so the file exists but cannot be loaded, which the
            // log has to tell apart from a missing one.
            ASSERT_TRUE(os::WriteFileAtomic(ContinuePath(), g.bytes, strlen(g.bytes)));
        }
        app_->status->drinks = 1;
        size_t logBefore = Log().size();
        At(kTitleHandBackRetry);
        Tick();
        EXPECT_EQ(app_->status->drinks, 1);
        EXPECT_EQ(fake_->lastStage->inits, 1);
        std::string added = Log().substr(logBefore);
        EXPECT_NE(added.find(g.line), std::string::npos) << added;
        // A missing or damaged file must not be reported as belonging to another run.
        EXPECT_EQ(added.find(kForeign), std::string::npos) << added;
        app_->currentPhase = title_;
    }
}

// The roll lasts 3840 ticks. Holding confirm, cancel or button 3 hurries it, but not on a first
// clear; button 2 has no effect.
TEST_F(TitlePhaseTest, EndingRollLastsItsCountAndIsHurriedOnlyAfterAnEarlierClear) {
    struct Case {
        uint32_t flags;
        std::set<int32_t> held;
        int ticks;
    };
    const Case cases[] = {{0, {}, 3840},
                          {1, {}, 3840},
                          {0, {kButtonConfirm}, 3840},
                          {1, {kButtonConfirm}, 117},
                          {1, {kButtonCancel}, 117},
                          {1, {3}, 117},
                          {1, {2}, 3840}};
    for (const Case& c : cases) {
        app_->status->clearFlags = c.flags;
        FinishScenario(0, 7);
        EXPECT_EQ(app_->status->clearFlags, 1u)
            << "stored at the clear, yet the roll goes by the flags before it";
        EXPECT_EQ(TicksInState(), 64);
        ASSERT_EQ(title_->state, kTitleEndingRoll);
        int n = 0;
        while (title_->state == kTitleEndingRoll && n < 5000) {
            Tick(c.held);
            ++n;
            // The big steps must not carry the counter past the end, so it has to be held at 3840.
            EXPECT_LE(title_->counter, 3840);
        }
        EXPECT_EQ(n, c.ticks) << "flags " << c.flags;
        EXPECT_EQ(title_->counter, 0);
        fake_->bgmStops.clear();
        int start = fake_->tick;
        EXPECT_EQ(TicksInState(), 64);
        EXPECT_EQ(title_->state, kTitleResults);
        // The music is stopped once, on the last of the 64 ticks that follow the roll.
        EXPECT_EQ(fake_->bgmStops, std::vector<int>{start + 63});
    }
}

// Each case is one clear by heroine 1 on difficulty 2, so the record lies in slot [1][2]. The
// screen deals with the score on its tick 32 and with the time on tick 64, each with a sound that
// tells whether it is a record.
TEST_F(TitlePhaseTest, ResultsRecordScoreAndTimeOnlyWhenBetter) {
    const double kNaN = std::nan("");
    struct Case {
        int64_t best, score;
        int32_t earlierFlag;
        bool scoreRecord;
        double bestTime, time;
        bool timeRecord;
    };
    // A tie is no record, except that a best score of 0 counts as none yet, so even 0 against 0 is
    // one. In the same way a best time of 0, below 0 or NaN counts as unset, while a run time of
    // NaN makes no record. The scores of several thousand million need 64 bits: cut to 32 unsigned
    // bits, 5000000000 becomes 705032704 and would lose to 4000000000.
    const Case cases[] = {
        {100, 200, 0, true, 5000, 4000, true},
        {200, 200, 0, false, 4000, 4000, false},
        {300, 200, 1, false, 3000, 4000, false},
        {0, 50, 0, true, 0, 4000, true},
        {0, 0, 0, true, kNaN, 4000, true},
        {-5, 3000000000LL, 0, true, -1, 4000, true},
        {5000000000LL, 4000000000LL, 0, false, 100, kNaN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "best " << c.best << " score " << c.score << " time " << c.time);
        PlayerStatus* st = app_->status;
        st->difficulty = 2;
        st->clearFlags = 2;
        st->bestScore[1][2] = c.best;
        st->score = c.score;
        st->bestTime[1][2] = c.bestTime;
        // All chapters are set to 0 because the run time is the sum of the array. The two halves
        // put in next then add up to the time of the case.
        for (double& t : st->playTime) t = 0;
        st->playTime[1] = c.time / 2;
        st->playTime[6] = c.time / 2;
        scoreRecordFlag = c.earlierFlag;
        // Starts out as 1 so that a case without a record has to clear it; the score flag gets the
        // same test through the third case.
        timeRecordFlag = 1;
        FinishScenario(1, 7);
        {
            // Written at the clear: a game closed during the roll keeps it.
            PlayerStatus reread;
            ASSERT_EQ(LoadGlobal(&reread), 1);
            EXPECT_EQ(reread.bestScore[1][2], c.scoreRecord ? c.score : c.best);
            EXPECT_EQ(reread.clearFlags, 2u);
        }
        At(kTitleResults);
        Ticks(32);
        int start = fake_->tick;
        Tick();
        // The best score was already replaced at the clear, so the screen cannot find the record
        // by comparing again here; the result of the clear has to be what it shows.
        EXPECT_EQ(scoreRecordFlag, c.scoreRecord ? 1 : 0);
        EXPECT_EQ(st->bestScore[1][2], c.scoreRecord ? c.score : c.best);
        EXPECT_EQ(SoundsFrom(start),
                  std::vector<TitleSound>{c.scoreRecord ? kSoundCursorOK : kSoundCursorMove});
        // After tick 32 these 31 bring the screen up to tick 63, so the next one is the tick for
        // the time.
        Ticks(31);
        start = fake_->tick;
        Tick();
        EXPECT_EQ(timeRecordFlag, c.timeRecord ? 1 : 0);
        if (c.timeRecord) {
            EXPECT_DOUBLE_EQ(st->bestTime[1][2], c.time);
        }
        EXPECT_EQ(SoundsFrom(start),
                  std::vector<TitleSound>{c.timeRecord ? kSoundCursorOK : kSoundCursorMove});
        // Other slots stay untouched.
        EXPECT_EQ(st->bestScore[0][2], 0);
        EXPECT_EQ(st->bestTime[1][1], 0.0);
    }
}

// A heroine of 2 or a difficulty of 3 or -1 has no place in the record table. The indices must be
// checked before it is touched, or the write would land outside the array.
TEST_F(TitlePhaseTest, ResultsOutsideTheRecordSlotsUpdateNoRecord) {
    struct Case {
        int32_t heroine, difficulty;
    };
    for (const Case& c : {Case{2, 1}, Case{0, 3}, Case{0, -1}}) {
        PlayerStatus* st = app_->status;
        st->difficulty = c.difficulty;
        st->score = 500;
        st->playTime[0] = 1000;
        FinishScenario(c.heroine, 7);
        At(kTitleResults);
        // 97 ticks cover the steps at 32, 64 and 96, so score, time and announcement have all had
        // their turn.
        Ticks(97);
        EXPECT_EQ(scoreRecordFlag, 0);
        EXPECT_EQ(timeRecordFlag, 0);
        for (int s = 0; s < kRecordSlots; ++s)
            for (int d = 0; d < kDifficulties; ++d) {
                EXPECT_EQ(st->bestScore[s][d], 0);
                EXPECT_EQ(st->bestTime[s][d], 0.0);
            }
    }
}

// A clear sets one bit: 1 and 2 for heroines 0 and 1 at chapter 7, and 4 and 8 for the same two at
// chapter 15. The notice depends on which bits are new.
TEST_F(TitlePhaseTest, ResultsAnnounceWhatBecamePlayable) {
    struct Case {
        int32_t heroine, chapter;
        uint32_t before;
        int32_t notice;
        uint32_t after;
        bool okSound;
    };
    // Notice 1 or 2 goes with a first clear at chapter 7, 3 with the clear that completes all four
    // bits (0xe to 0xf), and -1 with nothing to announce. The sound goes with a new clear at
    // chapter 7, so the fourth bit earned at chapter 15 shows notice 3 in silence.
    const Case cases[] = {
        {0, 7, 0x0, 1, 0x1, true},    {1, 7, 0x0, 2, 0x2, true},    {0, 7, 0x1, -1, 0x1, false},
        {0, 7, 0xe, 3, 0xf, true},    {1, 7, 0xd, 3, 0xf, true},    {0, 15, 0xb, 3, 0xf, false},
        {1, 15, 0x3, -1, 0xb, false}, {0, 15, 0xf, -1, 0xf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "heroine " << c.heroine << " chapter " << c.chapter << " flags " << c.before);
        app_->status->difficulty = 0;
        app_->status->clearFlags = c.before;
        FinishScenario(c.heroine, c.chapter);
        EXPECT_EQ(app_->status->clearFlags, c.after) << "stored at the clear";
        At(kTitleResults);
        Ticks(96);
        int start = fake_->tick;
        // Tick 96, counted from 0, is the one that sets the notice; the flags themselves were
        // stored at the clear and stay the same here.
        Tick();
        EXPECT_EQ(unlockNotice, c.notice);
        EXPECT_EQ(app_->status->clearFlags, c.after);
        EXPECT_EQ(SoundsFrom(start).size(), c.okSound ? 1u : 0u);
    }
}

// Records are written twice: at the clear, before the ending runs, and again when the results are
// left. Between the two the screen waits for a fresh confirm.
TEST_F(TitlePhaseTest, ResultsWaitForConfirmThenSaveTheRecordsAndPlayTheLogoAgain) {
    logoSeen = 1;
    PlayerStatus* st = app_->status;
    st->difficulty = 1;
    st->score = 1234;
    st->playTime[3] = 60000;
    FinishScenario(0, 7);
    // Already written before the roll: a game closed during the roll or the results keeps the clear.
    {
        PlayerStatus reread;
        ASSERT_EQ(LoadGlobal(&reread), 1);
        EXPECT_EQ(reread.bestScore[0][1], 1234);
        EXPECT_DOUBLE_EQ(reread.bestTime[0][1], 60000);
        EXPECT_EQ(reread.clearFlags, 1u);
    }
    At(kTitleResults);
    Ticks(97);
    EXPECT_EQ(scoreRecordFlag, 1);
    EXPECT_EQ(timeRecordFlag, 1);
    EXPECT_EQ(unlockNotice, 1);
    Ticks(200, {kButtonConfirm});  // held from before the wait: no fresh push
    EXPECT_EQ(title_->state, kTitleResults);
    // The counter stops at 127 while the screen waits. The push of the held button fell before the
    // wait began, so 200 ticks of holding do not get past it.
    EXPECT_EQ(title_->counter, 127);
    // One tick without buttons, so the confirm that follows is a push again.
    Tick();
    Tick({kButtonConfirm});
    EXPECT_EQ(title_->state, kTitleResultsFadeOut);
    EXPECT_EQ(fake_->sounds.back().second, kSoundCursorOK);
    st->bestTime[0][1] = 55000;  // changed after the first write: the last write carries it
    EXPECT_EQ(TicksInState(), 32);
    // The logo is shown although logoSeen was 1: after an ending the title opens as on a first
    // start.
    EXPECT_EQ(title_->state, kTitleLogo);
    EXPECT_EQ(fake_->bgm, "BGM\\MainTitle.ogg");
    PlayerStatus reread;
    ASSERT_EQ(LoadGlobal(&reread), 1);
    EXPECT_EQ(reread.bestScore[0][1], 1234);
    EXPECT_DOUBLE_EQ(reread.bestTime[0][1], 55000);
    EXPECT_EQ(reread.clearFlags, 1u);
    EXPECT_EQ(TicksInState(), 256);
    EXPECT_EQ(title_->state, kTitleFadeIn);
}

// Left and right turn pages on the last row, 4, and do nothing on rows 0 to 3. There are three
// pages, which wrap in both directions.
TEST_F(TitlePhaseTest, RecordsScreenTurnsBonusPagesOnlyOnTheBonusRow) {
    app_->status->clearFlags = 0;
    At(kTitleRecords);
    title_->recordsEntry = title_->prevRecordsEntry = 0;
    for (int row = 0; row < 4; ++row) {
        title_->recordsEntry = title_->prevRecordsEntry = row;
        // Drops the lock left by the row before, so that a lock cannot be what keeps the page from
        // turning.
        title_->cursorAnim = 0;
        Ticks(20, {kButtonRight});
        Ticks(20, {kButtonLeft});
        EXPECT_EQ(title_->state, kTitleRecords);
        EXPECT_EQ(title_->recordsPage, 0);
    }
    // Up from row 0 wraps to the bonus row, locked rows included.
    title_->recordsEntry = title_->prevRecordsEntry = 0;
    Tick({kButtonUp});
    EXPECT_EQ(title_->recordsEntry, 4);
    Ticks(12);
    EXPECT_EQ(title_->cursorAnim, 0);
    std::vector<int> turns;
    std::vector<int32_t> pages;
    int32_t last = title_->recordsPage;
    for (int i = 0; i < 30; ++i) {
        Tick({kButtonRight});
        // Noting the tick of each change gives both the pace and the order of the pages from one
        // held button.
        if (title_->recordsPage != last) {
            turns.push_back(i);
            pages.push_back(title_->recordsPage);
            last = title_->recordsPage;
        }
    }
    // A page turn locks for 8 ticks, so a held button turns on ticks 0, 9, 18 and 27.
    EXPECT_EQ(turns, (std::vector<int>{0, 9, 18, 27}));
    EXPECT_EQ(pages, (std::vector<int32_t>{1, 2, 0, 1}));
    Ticks(8);
    EXPECT_EQ(title_->state, kTitleRecords);
    // Once the lock has run out, the previous page has caught up with the current one and the turn
    // is complete.
    EXPECT_EQ(title_->prevRecordsPage, title_->recordsPage);
    Tick({kButtonLeft});
    EXPECT_EQ(title_->recordsPage, 0);
    Ticks(8);
    // From page 0, left goes round to the last page, 2.
    Tick({kButtonLeft});
    EXPECT_EQ(title_->recordsPage, 2);
    Ticks(8);
    Tick({kButtonCancel});
    EXPECT_EQ(title_->state, kTitleBackFromRecords);
    EXPECT_EQ(TicksInState(), 24);
    EXPECT_EQ(title_->state, kTitleMainMenu);
}
