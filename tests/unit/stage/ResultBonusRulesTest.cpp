// The clear bonuses of the tally, each at its threshold and just past it: which bit of the
// records it sets, what it pays, and the order the lines come in. The records file keeps the
// bits, so a wrong threshold shows in every later run.
#include <functional>
#include <numeric>
#include <vector>

#include "StageFixture.h"
#include "stage/MainPhase.h"

namespace {

// Runs MainPhase::BuildResultLines over a table of cases and compares the stored bits and the
// points of the bonus lines. A case starts from a new status made by Baseline, its setup changes
// the fields it is about, and the tally then reads that status through app_. Bits and points are
// compared whole, so a bonus too many fails like a missing one, and the point list also fixes the
// order of the lines.
class ResultBonusRules : public StageFixture {
protected:
    // The base SetUp has to come first, since app_ is used right after it.
    void SetUp() override {
        StageFixture::SetUp();
        stage_ = new MainPhase;
        app_->mainPhase = stage_;
        stage_->state = kStageClear;
    }
    // A clear of chapter c that earns no bonus but the clear bonus of difficulty 0 in the final
    // chapters.
    PlayerStatus* Baseline(int32_t c) {
        // The tally adds to the bits already stored, so a status kept from the previous case would
        // carry its bonuses over. The returned pointer is good until the next call, which deletes
        // the status.
        delete app_->status;
        PlayerStatus* s = app_->status = new PlayerStatus;
        s->chapter = c;
        // Level 10 lies between the paid levels: the cases below pay for 1, 2, 4 and 15, and not
        // for 5 or 14.
        s->level = 10;
        // Well above the ether limit, which 99 meets and 100 misses.
        s->etherUsed[c] = 500;
        // One kill is neither the zero nor the 30 that earns a bonus.
        s->expKills[c] = 1;
        s->itemsUsed[c] = 1;
        s->quickCount[c] = s->jumpCount[c] = s->boostCount[c] = 1;
        // One continue misses both the bonus for none and the one for ten over the run.
        s->continues[c] = 1;
        s->damageTaken[c] = 1;
        s->playFrames[c] = 100;
        // Play time is in milliseconds: 2000 seconds, beyond the 900 that still pay in the final
        // chapters.
        s->playTime[c] = 2000000;
        return s;
    }
    // The points of the bonus lines, after the time, kill and damage lines.
    std::vector<int32_t> BonusPoints() const {
        // From chapter 5 on the tally has no kill line, so the bonuses start one line earlier. The
        // lines must have been built before this is called, as the range starts past the fixed
        // ones.
        size_t fixed = app_->status->chapter < 5 ? 3 : 2;
        return std::vector<int32_t>(stage_->resultPoints.begin() + fixed, stage_->resultPoints.end());
    }
    MainPhase* stage_ = nullptr;
};

TEST_F(ResultBonusRules, EachBonusAtItsThreshold) {
    using Setup = std::function<void(PlayerStatus&)>;
    // A case names the whole expected value of bonusBits[0], not a mask of bits to look for, and
    // the points in line order.
    struct Row {
        const char* what;
        int32_t chapter;
        Setup setup;
        uint32_t bits;  // all bits earned
        std::vector<int32_t> points;
    };
    // Difficulty 0 earns this bit and 100000 points in the final chapters, so cases there that
    // leave the difficulty alone list it before their own bonus.
    const uint32_t easy = 1u << 0;
    const Row rows[] = {
        {"nothing", 1, [](PlayerStatus&) {}, 0, {}},
        {"no continue", 1, [](PlayerStatus& s) { s.continues[1] = 0; }, 1u << 7, {5000}},
        {"no continue past chapter 6", 7, [](PlayerStatus& s) { s.continues[7] = 0; }, 0, {}},
        {"no damage", 1, [](PlayerStatus& s) { s.damageTaken[1] = 0; }, 1u << 8, {25000}},
        {"no item used", 1, [](PlayerStatus& s) { s.itemsUsed[1] = 0; }, 1u << 11, {8000}},
        {"no animal beaten", 1, [](PlayerStatus& s) { s.expKills[1] = 0; }, 1u << 12, {10000}},
        {"no animal beaten, chapter 5", 5, [](PlayerStatus& s) { s.expKills[5] = 0; }, easy, {100000}},
        {"ether 99", 1, [](PlayerStatus& s) { s.etherUsed[1] = 99; }, 1u << 13, {15000}},
        {"ether 100", 1, [](PlayerStatus& s) { s.etherUsed[1] = 100; }, 0, {}},
        // (89 + 1) x 100 / (99 + 1) = 90; one frame less is 89.
        {"first boots 90 percent",
         1,
         [](PlayerStatus& s) {
             s.firstBootsFrames[1] = 89;
             s.playFrames[1] = 99;
         },
         1u << 14,
         {10000}},
        {"first boots 89 percent",
         1,
         [](PlayerStatus& s) {
             // (88 + 1) x 100 / (99 + 1) = 89, one short.
             s.firstBootsFrames[1] = 88;
             s.playFrames[1] = 99;
         },
         0,
         {}},
        {"light shots 80 percent",
         1,
         [](PlayerStatus& s) {
             // The shares are taken of light, heavy and melee counts together: 8 of 10 is 80
             // percent, and the 2 melee hits are too few for a bonus of their own.
             s.lightShots[1] = 8;
             s.meleeHits[1] = 2;
         },
         1u << 15,
         {10000}},
        {"light shots 70 percent",
         1,
         [](PlayerStatus& s) {
             s.lightShots[1] = 7;
             s.meleeHits[1] = 3;
         },
         0,
         {}},
        {"heavy shots 40 percent",
         1,
         [](PlayerStatus& s) {
             // 4 heavy of 10 is 40 percent; the 6 light shots make 60, under their limit of 80.
             s.heavyShots[1] = 4;
             s.lightShots[1] = 6;
         },
         1u << 16,
         {10000}},
        {"heavy shots 30 percent",
         1,
         [](PlayerStatus& s) {
             // 30 percent heavy and 70 percent light: both miss.
             s.heavyShots[1] = 3;
             s.lightShots[1] = 7;
         },
         0,
         {}},
        {"melee 90 percent",
         1,
         [](PlayerStatus& s) {
             s.meleeHits[1] = 9;
             s.lightShots[1] = 1;
         },
         1u << 17,
         {10000}},
        {"melee 80 percent",
         1,
         [](PlayerStatus& s) {
             s.meleeHits[1] = 8;
             s.heavyShots[1] = 2;
         },
         0,
         {}},
        {"30 animals", 1, [](PlayerStatus& s) { s.expKills[1] = 30; }, 1u << 18, {10000}},
        {"29 animals", 1, [](PlayerStatus& s) { s.expKills[1] = 29; }, 0, {}},
        {"no quick step", 1, [](PlayerStatus& s) { s.quickCount[1] = 0; }, 1u << 21, {15000}},
        {"no jump", 1, [](PlayerStatus& s) { s.jumpCount[1] = 0; }, 1u << 22, {10000}},
        {"no boost", 1, [](PlayerStatus& s) { s.boostCount[1] = 0; }, 1u << 23, {10000}},
        {"every item",
         1,
         [](PlayerStatus& s) {
             // The total has to be set along with the found count; the baseline sets neither and
             // earns nothing for items.
             s.itemsTotal[1] = 5;
             s.itemsFound[1] = 5;
         },
         1u << 10,
         {5000}},
        {"one item missing",
         1,
         [](PlayerStatus& s) {
             s.itemsTotal[1] = 5;
             s.itemsFound[1] = 4;
         },
         0,
         {}},
        {"normal", 5, [](PlayerStatus& s) { s.difficulty = 1; }, 1u << 1, {150000}},
        {"hard", 6, [](PlayerStatus& s) { s.difficulty = 2; }, 1u << 2, {200000}},
        {"level 1", 5, [](PlayerStatus& s) { s.level = 1; }, easy | 1u << 4, {100000, 200000}},
        {"level 2", 5, [](PlayerStatus& s) { s.level = 2; }, easy | 1u << 5, {100000, 50000}},
        {"level 4", 6, [](PlayerStatus& s) { s.level = 4; }, easy | 1u << 5, {100000, 50000}},
        {"level 5", 5, [](PlayerStatus& s) { s.level = 5; }, easy, {100000}},
        {"level 14", 5, [](PlayerStatus& s) { s.level = 14; }, easy, {100000}},
        {"level 15", 5, [](PlayerStatus& s) { s.level = 15; }, easy | 1u << 6, {100000, 30000}},
        {"level 1 in a boss rush",
         13,
         [](PlayerStatus& s) { s.level = 1; },
         easy | 1u << 3,
         {100000, 100000}},
        // 400 s in chapter 2 and 500.999 s in chapter 5: the whole part of 900.999 is 900.
        {"900 seconds over the run",
         5,
         [](PlayerStatus& s) {
             s.playTime[2] = 400000;
             s.playTime[5] = 500999;
         },
         easy | 1u << 19,
         {100000, 100000}},
        {"901 seconds over the run",
         5,
         [](PlayerStatus& s) {
             // 400000 + 501000 ms is 901 seconds. Chapter 2 counts although chapter 5 is the one
             // being cleared, because the sum runs over the chapters.
             s.playTime[2] = 400000;
             s.playTime[5] = 501000;
         },
         easy,
         {100000}},
        {"ten continues over the run",
         6,
         [](PlayerStatus& s) {
             // 4 + 6 = 10; the second line replaces the 1 that Baseline put into chapter 6.
             s.continues[2] = 4;
             s.continues[6] = 6;
         },
         easy | 1u << 20,
         {100000, 10000}},
        {"nine continues over the run",
         6,
         [](PlayerStatus& s) {
             s.continues[2] = 3;
             s.continues[6] = 6;
         },
         easy,
         {100000}},
        // The order: difficulty, level, time, continues, boss rush, then 7, 11, 8, 13, 12, 18,
        // 14 to 17, 21 to 23, and 9, 10.
        {"many at once, in order",
         5,
         [](PlayerStatus& s) {
             // Kills, quick steps and jumps keep their baseline 1, so bits 12, 21 and 22 stay out.
             // The play time of 1000 ms is also the sum over the run.
             s.difficulty = 2;
             s.level = 1;
             s.playTime[5] = 1000;
             s.continues[5] = 0;
             s.itemsUsed[5] = 0;
             s.damageTaken[5] = 0;
             s.etherUsed[5] = 0;
             s.boostCount[5] = 0;
         },
         1u << 2 | 1u << 4 | 1u << 19 | 1u << 7 | 1u << 11 | 1u << 8 | 1u << 13 | 1u << 23,
         {200000, 200000, 100000, 5000, 8000, 25000, 15000, 10000}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Baseline replaces the status, so it must run before setup edits it and before the tally
        // reads it.
        PlayerStatus* s = Baseline(r.chapter);
        r.setup(*s);
        // The stage is shared by the cases, so the call has to start a new list of lines; points
        // left from the case before would show in the comparison.
        stage_->BuildResultLines();
        EXPECT_EQ(s->bonusBits[0], r.bits);
        EXPECT_EQ(BonusPoints(), r.points);
    }
}

}  // namespace
