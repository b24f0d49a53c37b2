// The pause menu's items as the heroine's gauges and the run's status show them: a drink
// heals half the maximum (never past it), the EX drink all of it, the refill fills ETHER,
// each only when it would help and is owned; anything else is refused and nothing is used.
#include "PauseFixture.h"

namespace {

const int32_t kCursorNG = 3, kEnergyDrink = 8;

TEST_F(PauseFixture, ItemsHelpOnlyWhenOwnedAndNeededAndNeverPastTheMaximum) {
    struct Row {
        const char* what;
        int32_t item;
        int32_t owned;  // of that item
        HeroineGauge before, after;
        bool used;
    } const rows[] = {
        {"drink, half of 100 on 30", 0, 2, {30, 100, 10, 60}, {80, 100, 10, 60}, true},
        {"drink stops at the maximum", 0, 2, {70, 100, 10, 60}, {100, 100, 10, 60}, true},
        {"drink, half of 75 is 37", 0, 1, {10, 75, 10, 60}, {47, 75, 10, 60}, true},
        {"drink at full LIFE", 0, 2, {100, 100, 10, 60}, {100, 100, 10, 60}, false},
        {"no drink left", 0, 0, {30, 100, 10, 60}, {30, 100, 10, 60}, false},
        {"EX drink one short of full", 1, 1, {99, 100, 10, 60}, {100, 100, 10, 60}, true},
        {"EX drink at full LIFE", 1, 1, {100, 100, 10, 60}, {100, 100, 10, 60}, false},
        {"refill", 2, 1, {30, 100, 59, 60}, {30, 100, 60, 60}, true},
        {"refill at full ETHER", 2, 1, {30, 100, 60, 60}, {30, 100, 60, 60}, false},
        {"no refill left", 2, 0, {30, 100, 10, 60}, {30, 100, 10, 60}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        PlayerStatus& s = *app_->status;
        s.drinks = r.item == 0 ? r.owned : 0;
        s.drinksEx = r.item == 1 ? r.owned : 0;
        s.etherRefills = r.item == 2 ? r.owned : 0;
        s.itemsUsed[1] = 4;
        stage_->gauge = r.before;
        stage_->pauseState = 3;
        stage_->pauseCounter = 0;
        stage_->pauseTab = stage_->pauseShownTab = 0;
        stage_->pauseCursor[0][0] = stage_->pauseCursor[0][1] = r.item;
        Frame({kConfirm});
        EXPECT_EQ(LastSound(), r.used ? kEnergyDrink : kCursorNG);
        EXPECT_EQ(stage_->gauge.life, r.after.life);
        EXPECT_EQ(stage_->gauge.ether, r.after.ether);
        EXPECT_EQ(stage_->gauge.maxLife, r.after.maxLife);
        EXPECT_EQ(stage_->gauge.maxEther, r.after.maxEther);
        const int32_t left = r.used ? r.owned - 1 : r.owned;
        EXPECT_EQ(r.item == 0 ? s.drinks : r.item == 1 ? s.drinksEx : s.etherRefills, left);
        EXPECT_EQ(s.itemsUsed[1], r.used ? 5 : 4);
        EXPECT_EQ(stage_->pauseCounter, 64) << "the input lock of a fresh press";
        Frames(14);
    }
}

}  // namespace
