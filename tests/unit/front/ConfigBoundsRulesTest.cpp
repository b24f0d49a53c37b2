// The settings screen's values at the ends of their ranges, one fresh press each: the volumes
// stay within 0 to 100 and the debug page's maximum ETHER within 5 to 300, in steps of 5, the
// heroine's ETHER following it.
#include "ConfigFixture.h"

namespace {

// Puts one setting at or next to the end of its range, presses a button once on its row and checks
// where the value lands. Each table row names the page, the row on it, the button and the value
// before and after, and all of them run on the same ConfigPhase, which Open brings back to the
// wanted page. A GaugeStage stands in as the running stage to show what reaches the heroine.
TEST_F(ConfigFixture, VolumesAndMaximumEtherStopAtTheEndsOfTheirRanges) {
    struct Row {
        const char* what;
        int32_t page, row, button, from, to;
    } const rows[] = {
        {"music volume up to 100", kConfigSound, 0, kButtonRight, 99, 100},
        {"music volume not past 100", kConfigSound, 0, kButtonRight, 100, 100},
        {"music volume not below 0", kConfigSound, 0, kButtonLeft, 0, 0},
        {"effect volume down to 0", kConfigSound, 2, kButtonLeft, 1, 0},
        {"effect volume not past 100", kConfigSound, 2, kButtonRight, 100, 100},
        {"voice volume not below 0", kConfigSound, 4, kButtonLeft, 0, 0},
        {"voice volume not past 100", kConfigSound, 4, kButtonRight, 100, 100},
        {"maximum ETHER up to 300", kConfigDebug, 1, kButtonRight, 295, 300},
        {"maximum ETHER not past 300", kConfigDebug, 1, kButtonRight, 300, 300},
        {"maximum ETHER down by 5", kConfigDebug, 1, kButtonLeft, 300, 295},
        {"maximum ETHER not below 5", kConfigDebug, 1, kButtonLeft, 5, 5},
    };
    GaugeStage* stage = new GaugeStage;
    app_->mainPhase = stage;  // App deletes it
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Config& c = *app_->config;
        // The maximum ETHER lives in the player status and the volumes in the config, so the page
        // is tested before the row.
        int32_t* value = r.page == kConfigDebug ? &app_->status->maxEther
                         : r.row == 0           ? &c.BGMVol
                         : r.row == 2           ? &c.SEVol
                                                : &c.VoiceVol;
        *value = r.from;
        // None of these figures is 295 or 300, so the gauge checks below pass only if the press
        // wrote both fields.
        stage->gauge = HeroineGauge{50, 120, 40, 80};
        Open(r.page);
        if (r.page == kConfigDebug)
            config_->debugRow = config_->prevDebugRow = r.row;
        else
            config_->soundRow = config_->prevSoundRow = r.row;
        Press(r.button);
        EXPECT_EQ(*value, r.to);
        if (r.page == kConfigDebug && r.to != r.from) {
            EXPECT_EQ(stage->gauge.maxEther, r.to);
            EXPECT_EQ(stage->gauge.ether, r.to);
        }
        config_->state = 0x100;
    }
}

}  // namespace
