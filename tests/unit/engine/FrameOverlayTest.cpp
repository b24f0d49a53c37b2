// The game thread's overlay lines by debug view, settings and frame figures.
#include <gtest/gtest.h>

#include "engine/FrameOverlay.h"

namespace {

// Feeds hand-made OverlayState values to ComposeOverlay and compares the text and position of the
// lines it returns. State() zeroes the whole struct before it sets the view, the setting, the rate
// and a 1280 by 720 picture, so a test adds only the figures it is about. Views 0 and 2 are
// checked for the rate line, view 1 for its nine lines.
OverlayState State(int debugView, bool viewFps, int fps) {
    OverlayState s{};
    s.debugView = debugView;
    s.viewFps = viewFps;
    s.framesPerSecond = fps;
    s.renderWidth = 1280;
    s.renderHeight = 720;
    return s;
}

TEST(FrameOverlayTest, FrameRateLineByViewAndSetting) {
    // The rate is padded to two digits and capped at 99, so 7 reads 07 and 250 reads 99. View 2
    // shows the line even with viewFps off.
    struct Case {
        int debugView;
        bool viewFps;
        int fps;
        const char* text;  // null: no line
    } cases[] = {
        {0, false, 60, nullptr},     {0, true, 60, "FPS:60/60"},  {0, true, 30, "FPS:30/60"},
        {0, true, 7, "FPS:07/60"},   {0, true, 250, "FPS:99/60"}, {2, false, 45, "FPS:45/60"},
        {2, true, 120, "FPS:99/60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.debugView << " " << c.viewFps << " " << c.fps);
        std::vector<OverlayLine> lines = ComposeOverlay(State(c.debugView, c.viewFps, c.fps));
        if (!c.text) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(c.text, lines[0].text);
        EXPECT_EQ(1280 - 180, lines[0].x);
        EXPECT_EQ(16, lines[0].y);
    }
}

TEST(FrameOverlayTest, DebugViewShowsTimesAxesAndTheThreadGrid) {
    OverlayState s = State(1, false, 60);
    // The maximum rate is 1000 / last, here 1000 / 12.5 = 80.
    s.last = 12.5;
    s.updateTime = 1.25;
    s.drawTime = 10.0;
    // Axis figures are shown divided by 1024, so 1024 reads +1.000 and -512 reads -0.500.
    s.axis[0] = 1024;
    s.axisDelta[0] = -512;
    s.axis[1] = -1024;
    s.axisDelta[1] = 0;
    s.threadNames = {"MAIN", "A", "B", "C", "LOAD"};
    std::vector<OverlayLine> lines = ComposeOverlay(s);
    ASSERT_EQ(9u, lines.size());
    EXPECT_EQ("Max FPS:080.00", lines[0].text);
    EXPECT_EQ(1020, lines[0].x);
    EXPECT_EQ("X pos:+1.000 vel:-0.500\nY pos:-1.000 vel:+0.000", lines[1].text);
    EXPECT_EQ(0, lines[1].x);
    EXPECT_EQ(720 - 192, lines[1].y);
    EXPECT_EQ("Proc:  1.250[ms]\nDraw: 10.000[ms]", lines[2].text);
    EXPECT_EQ(80, lines[2].y);
    EXPECT_EQ("Threads:", lines[3].text);
    EXPECT_EQ(720 - 128, lines[3].y);
    // Names stand four to a row, 160 apart; the fifth wraps to x 160, 32 lower.
    const int grid[5][2] = {{160, 592}, {320, 592}, {480, 592}, {640, 592}, {160, 624}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(s.threadNames[k], lines[4 + k].text);
        EXPECT_EQ(grid[k][0], lines[4 + k].x);
        EXPECT_EQ(grid[k][1], lines[4 + k].y);
    }
    // A tick shorter than a millisecond shows the ceiling.
    s.last = 0.5;
    EXPECT_EQ("Max FPS:999.99", ComposeOverlay(s)[0].text);
}

}  // namespace
