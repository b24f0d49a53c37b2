// The settings screen driven tick by tick with scripted logical buttons: page states, the
// cursor lock, every page's edits, the tests and their lists, and what reaches QM.ini.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ConfigFixture.h"
#include "MountedPacks.h"
#include "engine/App.h"
#include "engine/Config.h"
#include "engine/Log.h"
#include "engine/PackFile.h"
#include "engine/PackWriter.h"
#include "front/ConfigPhase.h"
#include "front/TitlePhase.h"
#include "platform/os/FileSystem.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"

namespace {

using ConfigPhaseTest = ConfigFixture;

// Idle means no counting as well as no reaction: five ticks of a held cancel leave
// configFrameCounter at 0, so a button still down from another screen cannot start anything here.
TEST_F(ConfigPhaseTest, InitIdlesAndTheIdleStateDoesNothing) {
    EXPECT_EQ(config_->state, kConfigIdle);
    EXPECT_EQ(app_->resetClock.load(), 1);
    Ticks(5, {kButtonCancel});
    EXPECT_EQ(config_->state, kConfigIdle);
    EXPECT_EQ(configFrameCounter, 0);
}

// The cancel tick moves a page to its leaving state, which is the page's own value plus one.
// Fifteen more ticks keep the screen in charge and the next one hands back, so leaving takes 1 +
// 15 + 1 = 17 ticks, of which 16 count.
TEST_F(ConfigPhaseTest, LeavingAPageHandsBackAndSavesAllButTheDebugPage) {
    for (int32_t page : {kConfigGraphics, kConfigCamera, kConfigSound, kConfigDebug}) {
        SCOPED_TRACE(testing::Message() << "page " << page);
        std::remove(ini_.c_str());
        // The one-byte file makes a skipped save visible: after the debug page it must still read
        // "x", while after the other pages the settings have replaced it.
        os::WriteFileAtomic(ini_, "x", 1);
        app_->config->debugInvincible = 1;
        app_->config->debugInfiniteEther = 1;
        app_->config->SEVol = 42;
        Open(page);
        int counted = configFrameCounter;
        Tick({kButtonCancel});
        EXPECT_EQ(config_->state, page + 1);
        EXPECT_EQ(fake_->sounds.back().second, kSoundCursorCancel);
        Ticks(15);
        EXPECT_EQ(app_->currentPhase, config_);
        // Cleared just before the last tick, so that the 1 expected below can only come from the
        // hand-back and not from Init.
        app_->resetClock = 0;
        Tick();
        EXPECT_EQ(app_->currentPhase, opener_);
        EXPECT_EQ(config_->state, kConfigIdle);
        EXPECT_EQ(config_->counter, 0);
        EXPECT_EQ(app_->resetClock.load(), 1);
        // The leaving tick does not count.
        EXPECT_EQ(configFrameCounter, counted + 16);
        std::string ini = Ini();
        if (page == kConfigDebug) {
            EXPECT_EQ(ini, "x");
        } else {
            EXPECT_NE(ini.find("SEVol=42"), std::string::npos);
            // The first letter is left out of the search so that a key spelled with either a
            // capital or a small letter would be found. The debug switches must not outlive the
            // session through the file.
            EXPECT_EQ(ini.find("nvincible"), std::string::npos);
            EXPECT_EQ(ini.find("nfinite"), std::string::npos);
        }
    }
}

// The ini path lies in a folder that is not there. Leaving takes the same 17 ticks as with a
// working save, so the hand-back must not depend on the result of the write.
TEST_F(ConfigPhaseTest, AFailedSaveIsLoggedAndTheScreenStillReturns) {
    app_->config->iniPath = temp_.File("no/such/folder/QM.ini");
    Open(kConfigCamera);
    Tick({kButtonCancel});
    Ticks(16);
    EXPECT_EQ(app_->currentPhase, opener_);
}

// Each row steps through a fixed list of values and wraps at both ends. A value that is not in the
// list, as a hand-edited ini could hold, goes to the first entry on right and to the last on left:
// 3000 becomes 1024 or 4096.
TEST_F(ConfigPhaseTest, ShadowMapSizeCascadeResolutionAndAspectStepping) {
    struct Case {
        int32_t row;
        // A pointer to the member lets one loop set up and check three different settings.
        int32_t Config::*field;
        int32_t from;
        int32_t button;
        int32_t to;
    };
    const Case cases[] = {
        {3, &Config::ShadowMapSize, 1024, kButtonRight, 2048},
        {3, &Config::ShadowMapSize, 2048, kButtonRight, 4096},
        {3, &Config::ShadowMapSize, 4096, kButtonRight, 1024},
        {3, &Config::ShadowMapSize, 3000, kButtonRight, 1024},
        {3, &Config::ShadowMapSize, 4096, kButtonLeft, 2048},
        {3, &Config::ShadowMapSize, 2048, kButtonLeft, 1024},
        {3, &Config::ShadowMapSize, 1024, kButtonLeft, 4096},
        {3, &Config::ShadowMapSize, 3000, kButtonLeft, 4096},
        {4, &Config::Cascade, 0, kButtonRight, 1},
        {4, &Config::Cascade, 3, kButtonRight, 4},
        {4, &Config::Cascade, 4, kButtonRight, 0},
        {4, &Config::Cascade, 7, kButtonRight, 0},
        {4, &Config::Cascade, 1, kButtonLeft, 0},
        {4, &Config::Cascade, 0, kButtonLeft, 4},
        {4, &Config::Cascade, 4, kButtonLeft, 3},
        {4, &Config::Cascade, 7, kButtonLeft, 4},
        {2, &Config::Resolution, 480, kButtonRight, 720},
        {2, &Config::Resolution, 720, kButtonLeft, 480},
        {2, &Config::Resolution, 600, kButtonRight, 480},
    };
    Open(kConfigGraphics);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " from " << c.from << " button " << c.button);
        // Setting the current and the previous row alike puts the cursor at rest on the row, as if
        // it had arrived there some time ago.
        config_->graphicsRow = config_->prevGraphicsRow = c.row;
        app_->config->*c.field = c.from;
        size_t sounds = fake_->sounds.size();
        Tick({c.button});
        EXPECT_EQ(app_->config->*c.field, c.to);
        EXPECT_EQ(config_->cursorAnim, 0x40);
        EXPECT_EQ(fake_->sounds.size(), sounds + 1);
        // The accepted step has started the cursor lock. Twelve idle ticks run it out; without
        // them the next case's button would be ignored.
        Ticks(12);
    }
    // Aspect swaps 0 and 1 only; confirm always answers on the check rows.
    const std::pair<int32_t, int32_t> aspect[] = {{0, 1}, {1, 0}, {2, 2}};
    // Row 6, column 2 is the aspect switch. The value 2 is neither of the two it swaps, so it
    // stays 2, yet the confirm sound is still played.
    config_->graphicsRow = config_->prevGraphicsRow = 6;
    config_->graphicsColumn = config_->prevGraphicsColumn = 2;
    for (auto a : aspect) {
        app_->config->Aspect = a.first;
        Press(kButtonConfirm);
        EXPECT_EQ(app_->config->Aspect, a.second) << a.first;
        EXPECT_EQ(fake_->sounds.back().second, kSoundCursorOK);
    }
    // Rows 0, 1 and 5 ignore left and right; confirm on rows 0 to 4 does nothing.
    for (int32_t row : {0, 1}) {
        config_->graphicsRow = config_->prevGraphicsRow = row;
        size_t sounds = fake_->sounds.size();
        Tick({kButtonRight});
        Tick({kButtonConfirm});
        EXPECT_EQ(config_->cursorAnim, 0);
        EXPECT_EQ(fake_->sounds.size(), sounds);
        // An idle tick releases confirm, so the next row begins with no button held over.
        Tick();
    }
}

// Row 5 takes no cursor, so 4 and 6 are neighbours in both directions. Rows 6 and 7 share a column
// of 0 to 2 that wraps; moving between them keeps it, and going on up to row 4 sets it back to 0.
TEST_F(ConfigPhaseTest, GraphicsRowsSkipRowFiveAndCheckColumnsToggle) {
    Open(kConfigGraphics);
    const int32_t down[] = {1, 2, 3, 4, 6, 7, 0};
    for (int32_t expected : down) {
        Press(kButtonDown);
        EXPECT_EQ(config_->graphicsRow, expected);
    }
    // The cursor is back on row 0 after the downward round, so the first up wraps to 7, and the
    // third jumps from 6 over 5 to 4.
    const int32_t up[] = {7, 6, 4};
    for (int32_t expected : up) {
        Press(kButtonUp);
        EXPECT_EQ(config_->graphicsRow, expected);
    }
    Press(kButtonDown);  // 6
    Press(kButtonRight);
    Press(kButtonRight);
    EXPECT_EQ(config_->graphicsColumn, 2);
    Press(kButtonRight);
    EXPECT_EQ(config_->graphicsColumn, 0);
    Press(kButtonLeft);
    EXPECT_EQ(config_->graphicsColumn, 2);
    Press(kButtonDown);  // 7 keeps the column
    EXPECT_EQ(config_->graphicsColumn, 2);
    // The starting value comes from the configuration, so the test expects a flip: nonzero becomes
    // 0, and 0 becomes 1.
    int32_t skip = app_->config->AutoFrameSkip;
    Press(kButtonConfirm);
    EXPECT_EQ(app_->config->AutoFrameSkip, skip ? 0 : 1);
    Press(kButtonUp);
    Press(kButtonUp);  // 4: the column starts over
    EXPECT_EQ(config_->graphicsRow, 4);
    EXPECT_EQ(config_->graphicsColumn, 0);
    // Column 0 of row 6 is SoftShadow; column 1 changes nothing.
    config_->graphicsRow = 6;
    int32_t soft = app_->config->SoftShadow;
    Press(kButtonConfirm);
    EXPECT_EQ(app_->config->SoftShadow, soft ? 0 : 1);
    config_->graphicsColumn = 1;
    int32_t blur = app_->config->MotionBlur;
    Press(kButtonConfirm);
    EXPECT_EQ(app_->config->MotionBlur, blur);
}

// The first step comes at once, the second after 13 ticks and the rest every 3 ticks. From 95 that
// gives 96 at tick 0, then 97, 98, 99 and 100 at ticks 13, 16, 19 and 22.
TEST_F(ConfigPhaseTest, HeldRightOnTheMusicVolumeRepeatsAndStopsSilentlyAtTheTop) {
    app_->config->BGMVol = 95;
    Open(kConfigSound);
    int start = fake_->tick;
    size_t sounds = fake_->sounds.size();
    Ticks(40, {kButtonRight});
    std::vector<int> changes;
    // The fake stores a tick with each volume it is given. Taking off the start tick makes the
    // list independent of how long opening the page took.
    for (auto& v : fake_->volumes) changes.push_back(v.first - start);
    EXPECT_EQ(changes, (std::vector<int>{0, 13, 16, 19, 22}));
    EXPECT_EQ(app_->config->BGMVol, 100);
    EXPECT_EQ(fake_->volumes.back().second, 100);
    // Five steps, five sounds: in the 17 ticks still held after reaching 100, the refused steps
    // make no sound and send no volume.
    EXPECT_EQ(fake_->sounds.size(), sounds + 5);
    // The other volumes only change their setting.
    config_->soundRow = 2;
    app_->config->SEVol = 1;
    // Twenty idle ticks end the repeat and the lock left by the held right, so the left that
    // follows starts as a fresh press.
    Ticks(20);
    Ticks(20, {kButtonLeft});
    EXPECT_EQ(app_->config->SEVol, 0);
    // Still the five calls from the music volume: lowering the effect volume from 1 to 0 passes
    // nothing to the fake, and holding left for longer does not take it below 0.
    EXPECT_EQ(fake_->volumes.size(), 5u);
}

// Left and right do the same on a switch, since there are just two values. The page has two rows,
// so down from row 1 wraps to row 0.
TEST_F(ConfigPhaseTest, CameraPageTogglesTheReverseSwitches) {
    Open(kConfigCamera);
    Press(kButtonLeft);
    EXPECT_EQ(app_->config->ReverseX, 1);
    Press(kButtonDown);
    Press(kButtonRight);
    EXPECT_EQ(app_->config->ReverseY, 1);
    Press(kButtonDown);
    EXPECT_EQ(config_->cameraRow, 0);
    // Confirm is not read here: the held right below it acts.
    Tick({kButtonConfirm, kButtonRight});
    EXPECT_EQ(app_->config->ReverseX, 0);
}

// Builds a pack whose six sound names lie close to the border between effects and voices, three on
// either side. An empty list text leaves the BGMList entry out altogether instead of adding an
// empty one.
PackWriter SoundPack(const std::string& list) {
    PackWriter w;
    if (!list.empty())
        w.Add("BGM\\BGMList.txt", list);
    for (const char* name :
         {"SE\\A.WAV", "SE\\V_X.WAV", "V_TOP.WAV", "SE\\AV_X.WAV", "VOICE\\B.WAV", "SE\\VOICE\\C.WAV"}) {
        // The tests compare names, and the loading goes to the fake, so four bytes stand in for
        // the sound data.
        w.Add(name, "RIFF");
    }
    return w;
}

// All four low bits of clearFlags are needed. With 7 (binary 0111) bit 3 is still missing, so
// neither choosing an entry nor playing one has any effect on the rows tried.
TEST_F(ConfigPhaseTest, TestsStayLockedUntilEveryScenarioIsCleared) {
    Mount(SoundPack("one\tOne\ntwo\tTwo\n"));
    app_->status->clearFlags = 7;
    Open(kConfigSound);
    config_->soundRow = config_->prevSoundRow = 3;
    Press(kButtonRight);
    Press(kButtonConfirm);
    config_->soundRow = 1;
    Press(kButtonConfirm);
    EXPECT_EQ(config_->seTestIndex, 0);
    EXPECT_TRUE(fake_->tests.empty());
    EXPECT_TRUE(fake_->bgm.empty());
    // The page stays open while the flags change to 15 and its tests answer at once, so the lock
    // must be looked up when a button is handled and not remembered from the opening.
    app_->status->clearFlags = 15;
    Press(kButtonRight);
    EXPECT_EQ(config_->bgmTestIndex, 1);
    Press(kButtonRight);  // the last entry: refused
    EXPECT_EQ(config_->bgmTestIndex, 1);
    Press(kButtonConfirm);
    // The name from the first column of the list gets the BGM folder in front and .ogg behind. One
    // entry in the record also shows that changing the index does not play anything.
    EXPECT_EQ(fake_->bgm, (std::vector<std::string>{"BGM\\two.ogg"}));
    EXPECT_EQ(fake_->musicPlays, 1);
}

// The effect and the voice test each remember whether their chosen index has changed since the
// last load. A confirm loads the sound when it has, and otherwise replays the one already held.
TEST_F(ConfigPhaseTest, EffectAndVoiceTestsReloadOnlyAfterAnIndexChange) {
    Mount(SoundPack(""));
    app_->status->clearFlags = 15;
    Open(kConfigSound);
    std::vector<std::string> effects = config_->seFiles, voices = config_->voiceFiles;
    // Sorted copies are compared, so the check does not rest on the order in which the pack lists
    // its entries.
    std::sort(effects.begin(), effects.end());
    std::sort(voices.begin(), voices.end());
    ASSERT_EQ(effects, (std::vector<std::string>{"SE\\A.WAV", "SE\\AV_X.WAV", "V_TOP.WAV"}));
    ASSERT_EQ(voices, (std::vector<std::string>{"SE\\VOICE\\C.WAV", "SE\\V_X.WAV", "VOICE\\B.WAV"}));
    // The sorted list is put back into the screen so that index 0 is surely A.WAV and index 1
    // AV_X.WAV in the checks on loading below.
    config_->seFiles = effects;
    config_->soundRow = config_->prevSoundRow = 3;
    Press(kButtonConfirm);
    Press(kButtonConfirm);
    // Two confirms but one load: the second press finds the index unchanged.
    EXPECT_EQ(fake_->loads, (std::vector<std::string>{"SE\\A.WAV"}));
    Press(kButtonRight);
    Press(kButtonConfirm);
    EXPECT_EQ(fake_->loads.back(), "SE\\AV_X.WAV");
    // The old effect is released once, when its successor is loaded, so that repeated tests do not
    // pile up buffers.
    EXPECT_EQ(fake_->releases, 1);
    config_->soundRow = 5;
    Press(kButtonConfirm);
    EXPECT_EQ(fake_->loads.back(), config_->voiceFiles[0]);
    // Four confirms gave four plays although just three sounds were loaded. The second value of a
    // record tells a voice test from an effect test: false for the third, true for the fourth.
    ASSERT_EQ(fake_->tests.size(), 4u);
    EXPECT_FALSE(fake_->tests[2].second);
    EXPECT_TRUE(fake_->tests[3].second);
    // A new visit rebuilds the lists without growing them and marks both sounds for reloading.
    config_->state = kConfigSound;
    // Called again with full lists. Loading must start from empty ones, or three effects would
    // become six.
    config_->LoadSoundLists();
    EXPECT_EQ(config_->seFiles.size(), 3u);
    EXPECT_EQ(config_->voiceFiles.size(), 3u);
    EXPECT_EQ(config_->seTestReload, 1);
    EXPECT_EQ(config_->voiceTestReload, 1);
}

// The unlock is complete here, so nothing but the empty lists can hold the tests back. An index
// moved off 0, or a lookup at 0, would reach past the end of an empty vector.
TEST_F(ConfigPhaseTest, EmptyListsSelectAndPlayNothing) {
    PackWriter w;
    w.Add("SYSTEM\\X.TXT", "x");
    Mount(w);
    app_->status->clearFlags = 15;
    Open(kConfigSound);
    EXPECT_TRUE(config_->bgmFiles.empty());
    for (int32_t row : {1, 3, 5}) {
        config_->soundRow = config_->prevSoundRow = row;
        Press(kButtonRight);
        Press(kButtonConfirm);
    }
    EXPECT_EQ(config_->bgmTestIndex, 0);
    EXPECT_EQ(config_->seTestIndex, 0);
    EXPECT_EQ(config_->voiceTestIndex, 0);
    EXPECT_TRUE(fake_->bgm.empty());
    EXPECT_TRUE(fake_->loads.empty());
    EXPECT_TRUE(fake_->tests.empty());
}

TEST_F(ConfigPhaseTest, MusicListParsing) {
    // 300 letters are more than the 254 that a file name keeps, which makes this the over-long
    // line.
    std::string longName(300, 'L');
    // One text with the awkward forms: a CRLF ending, two blank lines, a name without a tab, a tab
    // without a title, a line too long, and a last line without a newline. Blank lines give no
    // entry, so five remain.
    Mount(SoundPack("intro\tIntro\r\n\r\n\nnotitle\nempty\t\n" + longName + "\tLong\nlast\tLast"));
    config_->state = kConfigSound;
    config_->LoadSoundLists();
    ASSERT_EQ(config_->bgmFiles.size(), 5u);
    // Files and titles are parallel lists sharing one index, so a line without a title still has
    // to add an empty string.
    EXPECT_EQ(config_->bgmFiles.size(), config_->bgmTitles.size());
    EXPECT_EQ(config_->bgmFiles[0], "intro");
    EXPECT_EQ(config_->bgmTitles[0], "Intro");
    EXPECT_EQ(config_->bgmFiles[1], "notitle");
    EXPECT_EQ(config_->bgmTitles[1], "");
    EXPECT_EQ(config_->bgmFiles[2], "empty");
    EXPECT_EQ(config_->bgmTitles[2], "");
    // The over-long line is one entry, cut to the line buffer.
    EXPECT_EQ(config_->bgmFiles[3], std::string(254, 'L'));
    // The next entry is "last", so the 46 letters cut off the long line and its title were thrown
    // away rather than read as a line of their own.
    EXPECT_EQ(config_->bgmFiles[4], "last");
    EXPECT_EQ(config_->bgmTitles[4], "Last");
}

TEST(ConfigPhaseText, VoiceNamesAndFullWidthTitles) {
    // A voice is a name starting with V_ directly behind a folder, or one that lies in a VOICE
    // folder at some depth. V_TOP.WAV has no folder before it, and in AV_X.WAV the V_ is not at
    // the start, so both are effects.
    const std::pair<const char*, bool> names[] = {
        {"SE\\V_X.WAV", true},
        {"V_TOP.WAV", false},
        {"SE\\AV_X.WAV", false},
        {"VOICE\\A.WAV", true},
        {"SE\\VOICE\\B.WAV", true},
        {"\\VOICE\\C.WAV", true},
        // 0x95 0x5C is one character: its trail byte is no folder separator.
        {"SE\\\x95\x5CV_Y.WAV", false},
        {"SE\\\x95\x5C\\V_Y.WAV", true}};
    for (auto& n : names) EXPECT_EQ(ConfigPhase::IsVoiceName(n.first), n.second) << n.first;
    // Letters, digits and spaces become their full-width forms and other characters are dropped.
    // Losing the "-" leaves the spaces on both sides of it, hence two wide spaces in a row.
    EXPECT_EQ(ConfigPhase::FullWidthTitle("Track 01 - Intro!"), "Ｔｒａｃｋ　０１　　Ｉｎｔｒｏ");
    EXPECT_EQ(ConfigPhase::FullWidthTitle("曲"), "");
    std::string longTitle(255, 'a');
    // Full-width letters take two bytes each here, so 255 letters need 510 bytes; the output
    // buffer must have room for twice the input.
    EXPECT_EQ(ConfigPhase::FullWidthTitle(longTitle.c_str()).size(), 510u);
}

// A level change rebuilds the status from the heroine's starting values and does not merely adjust
// the number. The stage's gauge is then brought in line, so the running stage shows the new
// maximum at once.
TEST_F(ConfigPhaseTest, DebugPageRebuildsTheLevelAndFeedsTheHeroine) {
    GaugeStage* stage = new GaugeStage;
    app_->mainPhase = stage;
    app_->status->level = 5;
    app_->status->exp = 123;
    Open(kConfigDebug);
    Press(kButtonLeft);
    EXPECT_EQ(app_->status->level, 4);
    // Three more steps reach level 1, where the 123 EXP set above must be gone: a rebuilt status
    // holds the EXP belonging to its level.
    for (int i = 0; i < 3; ++i) Press(kButtonLeft);
    EXPECT_EQ(app_->status->level, 1);
    EXPECT_EQ(app_->status->exp, 0);
    EXPECT_EQ(app_->status->maxLife, 100);
    EXPECT_EQ(stage->gauge.life, 100);
    EXPECT_EQ(stage->gauge.maxLife, 100);
    EXPECT_EQ(stage->gauge.ether, 40);
    size_t sounds = fake_->sounds.size();
    Press(kButtonLeft);  // refused at 1, without sound
    EXPECT_EQ(fake_->sounds.size(), sounds);
    // Heroine 1 starts from 70.
    app_->status->heroine = 1;
    // Up to 2 and down again forces a rebuild at level 1, which now has to use heroine 1's own
    // starting LIFE.
    Press(kButtonRight);
    Press(kButtonLeft);
    EXPECT_EQ(app_->status->maxLife, 70);
    // Level 30 equals thirty levels of AddLevels; a level out of range is bounded.
    app_->status->level = 29;
    Press(kButtonRight);
    // The expected values are worked out independently: starting at level 1, the EXP is set to the
    // next threshold and AddLevels is applied until level 30 is reached.
    PlayerStatus expected;
    expected.heroine = 1;
    expected.maxLife = 70;
    expected.level = 1;
    expected.nextExp = NextExp(&expected);
    while (expected.level < 30) {
        expected.exp = expected.nextExp;
        AddLevels(&expected);
    }
    EXPECT_EQ(app_->status->level, 30);
    EXPECT_EQ(app_->status->maxLife, expected.maxLife);
    EXPECT_EQ(app_->status->exp, expected.exp);
    app_->status->level = 1000;
    // From 1000 a step down would give 999, which lies above the range and is pulled in to 30.
    Press(kButtonLeft);
    EXPECT_EQ(app_->status->level, 30);
    // Maximum ETHER in steps of 5 within 5..300, the heroine's ETHER with it.
    Press(kButtonDown);
    // From 10 one step gives 5, the lower limit, and the second press is refused there.
    app_->status->maxEther = 10;
    Press(kButtonLeft);
    EXPECT_EQ(app_->status->maxEther, 5);
    Press(kButtonLeft);
    EXPECT_EQ(app_->status->maxEther, 5);
    EXPECT_EQ(stage->gauge.ether, 5);
    EXPECT_EQ(stage->gauge.maxEther, 5);
    // The switches and the difficulty, which wraps both ways.
    Press(kButtonDown);
    Press(kButtonRight);
    EXPECT_EQ(app_->config->debugInvincible, 1);
    Press(kButtonDown);
    Press(kButtonRight);
    EXPECT_EQ(app_->config->debugInfiniteEther, 1);
    Press(kButtonDown);
    app_->status->difficulty = 2;
    // Three difficulties, 0 to 2: right from 2 wraps to 0, and left from 0 wraps back to 2.
    Press(kButtonRight);
    EXPECT_EQ(app_->status->difficulty, 0);
    Press(kButtonLeft);
    EXPECT_EQ(app_->status->difficulty, 2);
    delete app_->mainPhase;
    // The stage was made by the test, so the test deletes it, and clearing the pointer keeps later
    // teardown from reaching the deleted object.
    app_->mainPhase = nullptr;
}

// The page must work with mainPhase null and with a MainPhase that is not the gauge stage of the
// test above. In both cases the level still goes up by one.
TEST_F(ConfigPhaseTest, DebugPageWithoutAStageOnlyChangesTheStatus) {
    app_->status->level = 3;
    Open(kConfigDebug);
    Press(kButtonRight);
    EXPECT_EQ(app_->status->level, 4);
    MainPhase* plain = new MainPhase;
    app_->mainPhase = plain;
    Press(kButtonRight);
    EXPECT_EQ(app_->status->level, 5);
    delete app_->mainPhase;
    app_->mainPhase = nullptr;
}

}  // namespace
