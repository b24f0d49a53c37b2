// New-game defaults and the level rules of the heroine's status.
#include <gtest/gtest.h>

#include <cstring>

#include "stage/PlayerStatus.h"

// Checks the experience curve, the level-up loop and what InitCharacter resets. NextExp reads the
// level from the status; AddLevels compares exp with nextExp and moves level, prevExp, nextExp and
// maxLife along the same curve. The tests fill those fields by hand, so a case must hold
// thresholds that fit its level. InitCharacter is run on a status full of leftovers to separate
// what it resets from what it keeps.
TEST(PlayerStatusTest, NextExpFollowsTheLevelCurve) {
    // Totals, not steps, indexed by level - 1: level 2 goes up at 28 in all. From level 30 on the
    // answer is -1, no further level.
    const int32_t expected[] = {10,   28,   51,   80,   111,  146,  185,  226, 270, 316, 364,
                                415,  468,  523,  580,  640,  700,  763,  828, 894, 962, 1031,
                                1103, 1175, 1250, 1325, 1402, 1481, 1561, -1,  -1};
    PlayerStatus s;
    for (int level = 1; level <= 31; ++level) {
        s.level = level;
        EXPECT_EQ(NextExp(&s), expected[level - 1]) << "level " << level;
    }
}

// Maximum life grows by 5 a level for heroine 0 and 4 for heroine 1, plus 1 when the new level mod
// 3 is 2. From 1 to 30 the levels 2, 5, up to 29 give the ten extra points.
TEST(PlayerStatusTest, AddLevelsRaisesLevelsAndMaximumLife) {
    struct Case {
        int32_t heroine, level, exp, prevExp, nextExp;
        int32_t wantLevel, wantPrev, wantNext, wantLifeGain, wantResult;
    } cases[] = {
        {0, 1, 30, 0, 10, 3, 28, 51, 11, 1},  // two levels in one call; level 2 adds one more
        {1, 1, 30, 0, 10, 3, 28, 51, 9, 1},   // heroine 1 gains 4 per level
        {0, 1, 10, 0, 10, 2, 10, 28, 6, 1},   // exactly the threshold
        {0, 1, 9, 0, 10, 1, 0, 10, 0, 0},     // one short
        {0, 3, 52, 28, 51, 4, 51, 80, 5, 1},  // level 4: 4 mod 3 is 1
        {0, 29, 1561, 1481, 1561, 30, 1561, -1, 5, 1},
        {0, 30, 2000000000, 1561, -1, 30, 1561, -1, 0, 0},  // no level past 30
        {0, 1, 2000000000, 0, 10, 30, 1561, -1, 29 * 5 + 10, 1},
    };
    // At level 30 nextExp is -1, which 2000000000 exceeds, so the comparison with exp alone would
    // not stop the loop there.
    for (const Case& c : cases) {
        PlayerStatus s;
        s.heroine = c.heroine;
        s.level = c.level;
        s.exp = c.exp;
        s.prevExp = c.prevExp;
        s.nextExp = c.nextExp;
        s.maxLife = 100;
        SCOPED_TRACE(testing::Message()
                     << "level " << c.level << " exp " << c.exp << " heroine " << c.heroine);
        // The result tells whether a level was gained, not how many: two levels also give 1.
        EXPECT_EQ(AddLevels(&s), c.wantResult);
        EXPECT_EQ(s.level, c.wantLevel);
        EXPECT_EQ(s.prevExp, c.wantPrev);
        EXPECT_EQ(s.nextExp, c.wantNext);
        EXPECT_EQ(s.maxLife, 100 + c.wantLifeGain);
        // Experience is a running total and is not spent on a level.
        EXPECT_EQ(s.exp, c.exp);
    }
}

TEST(PlayerStatusTest, InitCharacterSetsTheHeroineDefaultsAndResetsTheRun) {
    // The owned bits include the item in use: 0x11 is boots 0 and 4 with 4 worn, 0x20 is weapon 5.
    struct Case {
        int32_t heroine;
        const char* given;
        const char* family;
        int32_t maxLife, bootsIndex;
        uint32_t bootsOwned;
        int32_t weaponIndex;
        uint32_t weaponsOwned;
    } cases[] = {
        {0, "SERKA", "DRESKO", 100, 1, 0x3, 1, 0x2},
        {1, "YSA", "TALVEN", 70, 4, 0x11, 5, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heroine);
        PlayerStatus s;
        // Values unlike the defaults go in first, so a field InitCharacter fails to write shows up
        // below.
        s.heroine = 1;
        s.level = 12;
        s.exp = 500;
        s.drinksEx = 3;
        s.etherRefillsKnown = 1;
        s.life = 33;
        s.ether = 44;
        s.area = 5;
        s.lastArea = 4;
        s.killed[7] = 2;
        s.clearFlags = 0xF;
        s.bestScore[1][2] = 99;
        s.boots[4].WALK = 0.5f;
        s.chapter = 6;
        s.difficulty = 2;
        s.flags[31] = 0x80000000u;
        s.playTime[15] = 1234.5;
        s.itemsTotal[3] = 9;
        s.score = 123456789012LL;
        s.reserved[1] = 7;
        s.continuePoint = 3;
        s.savedGauge = 8;
        s.savedMapWidth = s.savedMapDepth = s.savedMapHeight = 2;
        // The buffer must match the three sizes, 2 x 2 x 2 = 8 bytes; pointer and sizes are reset
        // together.
        s.savedMap = new uint8_t[8]();

        InitCharacter(c.heroine, &s);

        EXPECT_STREQ(s.givenName, c.given);
        EXPECT_STREQ(s.familyName, c.family);
        EXPECT_EQ(s.level, 1);
        EXPECT_EQ(s.exp, 0);
        EXPECT_EQ(s.prevExp, 0);
        EXPECT_EQ(s.nextExp, 10);
        EXPECT_EQ(s.maxLife, c.maxLife);
        EXPECT_EQ(s.maxEther, 100);
        EXPECT_EQ(s.bootsIndex, c.bootsIndex);
        EXPECT_EQ(s.bootsOwned, c.bootsOwned);
        // The pointer leads into the status's own table and has to follow the index.
        EXPECT_EQ(s.bootsWorn, &s.boots[c.bootsIndex]);
        EXPECT_EQ(s.weaponIndex, c.weaponIndex);
        EXPECT_EQ(s.weaponsOwned, c.weaponsOwned);
        EXPECT_EQ(s.weaponCarried, &s.weapons[c.weaponIndex]);
        EXPECT_EQ(s.drinks, 2);
        EXPECT_EQ(s.drinksEx, 0);
        EXPECT_EQ(s.drinksKnown, 1);
        EXPECT_EQ(s.etherRefillsKnown, 0);
        EXPECT_EQ(s.heroine, 0);  // the title phase stores 1 afterwards
        EXPECT_EQ(s.chapter, 1);
        EXPECT_EQ(s.difficulty, 1);
        EXPECT_EQ(s.flags[31], 0u);
        EXPECT_EQ(s.playTime[15], 0.0);
        EXPECT_EQ(s.itemsTotal[3], 0);
        EXPECT_EQ(s.score, 0);
        EXPECT_EQ(s.reserved[1], 0);
        EXPECT_EQ(s.continuePoint, 0);
        EXPECT_EQ(s.savedGauge, 0);
        EXPECT_EQ(s.savedMap, nullptr);
        EXPECT_EQ(s.savedMapWidth, 0);
        // Not touched: the values kept for a continue, the tables, the areas and the records.
        EXPECT_EQ(s.life, 33);
        EXPECT_EQ(s.ether, 44);
        EXPECT_EQ(s.area, 5);
        EXPECT_EQ(s.lastArea, 4);
        EXPECT_EQ(s.killed[7], 2);
        EXPECT_EQ(s.clearFlags, 0xFu);
        EXPECT_EQ(s.bestScore[1][2], 99);
        EXPECT_EQ(s.boots[4].WALK, 0.5f);
    }
}

TEST(PlayerStatusTest, InitCharacterForAnotherHeroineResetsOnlyTheRun) {
    PlayerStatus s;
    InitCharacter(0, &s);
    s.chapter = 4;
    s.level = 7;
    // Heroine 2 has no defaults of her own: name, level and weapon stay from the first call, and
    // the chapter still returns to 1.
    InitCharacter(2, &s);
    EXPECT_EQ(s.chapter, 1);
    EXPECT_EQ(s.level, 7);
    EXPECT_STREQ(s.givenName, "SERKA");
    EXPECT_EQ(s.weaponCarried, &s.weapons[1]);
}
