// The game thread's schedule: when ticks run, which are drawn, and how skips accumulate.
#include <gtest/gtest.h>

#include "engine/FrameSchedule.h"

namespace {

const double F60 = 1000.0 / 60.0;

// Runs one tick that takes `duration` ms starting at `now`; returns whether it was drawn.
bool Tick(FrameSchedule& s, double now, double duration, bool autoSkip = true, bool vsync = false) {
    bool reset = false;
    EXPECT_TRUE(s.BeginPass(now, false, reset, false));
    bool drawn = s.AfterUpdate(now + duration / 2, reset);
    s.EndTick(now + duration, drawn, 0, autoSkip, vsync);
    return drawn;
}

}  // namespace

TEST(FrameSchedule, SlowTickSkipsTheNextDraws) {
    struct Case {
        double tick;
        bool autoSkip;
        bool vsync;
        int skips;
    } cases[] = {
        {10, true, false, 0},   // on time
        {17, true, false, 1},   // one frame time or more
        {40, true, false, 2},   // 1 + ceil((40 - 33.33) / 16.67)
        {70, true, false, 4},   // 1 + ceil((70 - 33.33) / 16.67) = 1 + 3
        {40, false, false, 0},  // frame skip off
        {40, true, true, 0},    // vertical sync on
    };
    for (const Case& c : cases) {
        FrameSchedule s;
        s.Start(0);
        Tick(s, 0, c.tick, c.autoSkip, c.vsync);
        EXPECT_EQ(s.skip, c.skips) << "tick " << c.tick;
        EXPECT_NEAR(s.next, F60, 1e-9);
        int undrawn = 0;
        for (int i = 0; i < c.skips; ++i) {
            undrawn += Tick(s, 100 + i * F60, 1, c.autoSkip, c.vsync) ? 0 : 1;
        }
        EXPECT_EQ(undrawn, c.skips);
        EXPECT_TRUE(Tick(s, 1000, 1));
    }
}

TEST(FrameSchedule, WaitsUntilDueUnlessFarAheadOrFullscreenVsync) {
    struct Case {
        double next;
        bool vsyncFullscreen;
        bool runs;
    } cases[] = {
        {100, false, false},                      // due in 100 ms: wait
        {0, false, true},                         // due now
        {3000, false, true},                      // 3000 ms or more ahead runs at once
        {2999, false, false}, {100, true, true},  // full screen with vertical sync never waits
    };
    for (const Case& c : cases) {
        FrameSchedule s;
        s.Start(0);
        s.next = c.next;
        bool reset = false;
        EXPECT_EQ(s.BeginPass(0, false, reset, c.vsyncFullscreen), c.runs) << "next " << c.next;
        if (c.runs) {
            // An early tick pulls the schedule back to the clock instead of drifting ahead.
            EXPECT_LE(s.next, 0.0);
        }
    }
}

TEST(FrameSchedule, FallingSixFramesBehindRestartsAtNowMinusOne) {
    FrameSchedule s;
    s.Start(0);
    bool reset = false;
    EXPECT_TRUE(s.BeginPass(6 * F60, false, reset, false));
    EXPECT_DOUBLE_EQ(s.next, 6 * F60 - 1);
    s.Start(0);
    EXPECT_TRUE(s.BeginPass(5 * F60, false, reset, false));
    EXPECT_DOUBLE_EQ(s.next, 0);  // less than six behind: the missed ticks are run
}

TEST(FrameSchedule, FreezeNeverRunsATick) {
    FrameSchedule s;
    s.Start(0);
    bool reset = false;
    for (double now = 0; now < 5000; now += 500) {
        EXPECT_FALSE(s.BeginPass(now, true, reset, true));
        EXPECT_DOUBLE_EQ(s.next, now + F60);
    }
}

TEST(FrameSchedule, ClockResetDuringUpdateForcesTheDraw) {
    FrameSchedule s;
    s.Start(0);
    Tick(s, 0, 70);
    ASSERT_GT(s.skip, 0);
    bool reset = false;
    ASSERT_TRUE(s.BeginPass(s.next, false, reset, false));
    reset = true;
    EXPECT_TRUE(s.AfterUpdate(200, reset));
    EXPECT_FALSE(reset);
    EXPECT_EQ(s.skip, 0);
    EXPECT_DOUBLE_EQ(s.next, 200);
    EXPECT_DOUBLE_EQ(s.updateTime, 0);
}

TEST(FrameSchedule, ClockResetBeforeTheTickRestartsTheSchedule) {
    FrameSchedule s;
    s.Start(0);
    s.next = 500;
    s.skip = 3;
    bool reset = true;
    EXPECT_TRUE(s.BeginPass(100, false, reset, false));
    EXPECT_FALSE(reset);
    EXPECT_EQ(s.skip, 0);
    EXPECT_DOUBLE_EQ(s.next, 100);
}

TEST(FrameSchedule, FrameRateModeAndFpsWindow) {
    EXPECT_DOUBLE_EQ(FrameSchedule::FrameTime(0), 1000.0 / 60);
    EXPECT_DOUBLE_EQ(FrameSchedule::FrameTime(1), 1000.0 / 30);
    EXPECT_DOUBLE_EQ(FrameSchedule::FrameTime(2), 1000.0 / 15);
    FrameSchedule s;
    s.Start(0);
    bool reset = false;
    for (int i = 0; i < 61; ++i) {
        double now = s.next;
        ASSERT_TRUE(s.BeginPass(now, false, reset, false));
        bool drawn = s.AfterUpdate(now + 1, reset);
        s.EndTick(now + 2, drawn, i == 60 ? 1 : 0, true, false);
    }
    EXPECT_EQ(s.framesPerSecond, 61);
    EXPECT_DOUBLE_EQ(s.F, 1000.0 / 30);  // a mode change takes effect after the tick
}

TEST(FrameSchedule, OverlayTimesAreThoseOfTheLastDrawnFrame) {
    FrameSchedule s;
    s.Start(0);
    ASSERT_TRUE(Tick(s, 0, 60));  // update 30 ms, draw 30 ms: the next three ticks are skipped
    ASSERT_EQ(s.skip, 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Tick(s, 100 + i * F60, 2));
        EXPECT_NEAR(s.drawTime, 30, 1e-9);
        EXPECT_NEAR(s.last, 60, 1e-9);
    }
    EXPECT_TRUE(Tick(s, 200, 10));
    EXPECT_NEAR(s.drawTime, 5, 1e-9);
    EXPECT_NEAR(s.last, 10, 1e-9);
}
