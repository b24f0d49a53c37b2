// The pause menu's help bar read back from the main target with the built pack's atlas: the
// strip (64, 0, 640, 32) of BaseUI.png is stretched to (0, 44, 1280, 32). The art's strip is a
// dark band whose two bottom rows are a light line over its first 560 texels, then fades out
// over its last 80. So the band starts at x 0 and y 44, its line lies on rows 74 and 75 and ends
// at x 1120, and nothing of it shows on row 43 or 76. Real GL under Xvfb; skipped without a
// display.
#include <gtest/gtest.h>

#include <vector>

#include "StageScreenFixture.h"

namespace {

class PauseHelpBarPixel : public StageScreenFixture {
protected:
    bool Start() {
        if (!StartStage())
            return false;
        stage_->pauseTab = stage_->pauseShownTab = 0;
        app_->status->drinksKnown = 0;  // no help text over the bar
        return true;
    }
    // The menu in the given state over a black still, without its backdrop picture.
    void Draw(int32_t pauseState, int32_t pauseCounter) {
        stage_->pauseState = pauseState;
        stage_->pauseCounter = pauseCounter;
        ClearToBlack();
        stage_->DrawPauseMenu();
        ReadMain(pixels_);
    }
    uint32_t At(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
    int Blue(int x, int y) const { return int(At(x, y) & 0xff); }

    std::vector<uint32_t> pixels_;
};

TEST_F(PauseHelpBarPixel, TheStripIsStretchedToTheFullWidthBelowTheTop) {
    START();
    Draw(3, 0);
    // Rows 44 to 75 from the left edge on (x 0 to 159 below the cap, which ends at y 64); the
    // body is blue 64 at alpha 220 (about 55), the line about 230.
    for (int x : {1, 100, 200, 640, 1000}) {
        SCOPED_TRACE(x);
        int top = x < 160 ? 68 : 44;
        EXPECT_GT(Blue(x, top), 35) << "the band's body";
        EXPECT_LT(Blue(x, top), 80);
        EXPECT_GT(Blue(x, 73), 35) << "the body down to row 73";
        EXPECT_LT(Blue(x, 73), 80);
        EXPECT_GT(Blue(x, 74), 150) << "the line, row 74";
        EXPECT_GT(Blue(x, 75), 150) << "the line, row 75";
        EXPECT_LT(Blue(x, 76), 8) << "nothing below the bar";
        if (x >= 160) {
            EXPECT_LT(Blue(x, 43), 8) << "nothing above the bar";
        }
    }
    // Column 0 is the strip's first, half covered by the filtered edge.
    EXPECT_GT(Blue(0, 74), 60);
    EXPECT_GT(Blue(0, 68), 15);
    // From x 1024 the list's frame lies over the bar, and the bar shows through it: texel 560
    // lands on x 1120, where the line ends and the fade begins, which runs on to x 1279.
    EXPECT_GT(Blue(1118, 74), Blue(1122, 74) + 30) << "the line ends at x 1120";
    EXPECT_EQ(Blue(1100, 50), Blue(1118, 50)) << "no fade before x 1120";
    EXPECT_GT(Blue(1118, 50), Blue(1126, 50));
    EXPECT_GT(Blue(1160, 50), Blue(1200, 50) + 3);
    EXPECT_GT(Blue(1200, 50), Blue(1240, 50) + 3);
    EXPECT_GT(Blue(1240, 50), Blue(1279, 50)) << "the fade reaches the right edge";
}

// The bar fades in with the menu: alpha 16 t while opening (state 1) and 255 - 16 t while
// closing (state 2), so at t = 8 the line shows at about half its full brightness.
TEST_F(PauseHelpBarPixel, TheBarFadesWithTheOpeningAndClosing) {
    START();
    Draw(3, 0);
    int full = Blue(640, 74);
    struct Case {
        int32_t state, counter;
        double share;  // of the full line's brightness
    } cases[] = {{1, 8, 128 / 255.0}, {1, 4, 64 / 255.0}, {2, 4, 191 / 255.0}, {2, 12, 63 / 255.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state * 100 + c.counter);
        Draw(c.state, c.counter);
        EXPECT_NEAR(Blue(640, 74), full * c.share, 8);
    }
}

}  // namespace
