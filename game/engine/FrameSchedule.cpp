// Frame schedule.
#include "engine/FrameSchedule.h"

#include <cmath>

// Decides from clock readings in milliseconds when a tick may run and whether it is drawn. Start
// sets the base; a pass then calls BeginPass and, once that returns true, AfterUpdate and EndTick
// in that order, since both measure from the frameStart that BeginPass stored. EndTick moves next
// on by one frame and may raise skip, which later AfterUpdate calls count down.
FrameSchedule::FrameSchedule()
    : next(0),
      F(1000.0 / 60.0),
      skip(0),
      frameStart(0),
      last(0),
      frames(0),
      fpsStart(0),
      updateTime(0),
      drawTime(0),
      framesPerSecond(0) {}

double FrameSchedule::FrameTime(int32_t frameRateMode) {
    switch (frameRateMode) {
        case 1:
            return 1000.0 / 30.0;
        case 2:
            return 1000.0 / 15.0;
        default:
            return 1000.0 / 60.0;
    }
}

void FrameSchedule::Start(double now) {
    next = now;
    F = 1000.0 / 60.0;
    fpsStart = now;
    frames = 0;
    skip = 0;
}

bool FrameSchedule::BeginPass(double now, bool freeze, bool& resetClock, bool vsyncFullscreen) {
    // With next at 1000 and F at 16.67, a pass from about 1100 on gives up the backlog: one late
    // tick runs instead of a burst of them.
    if (now >= next + kScheduleFallBehindFrames * F) {
        next = now - 1;
    }
    if (freeze) {
        skip = 0;
        next = now + F;
        return false;
    }
    if (resetClock) {
        skip = 0;
        resetClock = false;
        next = now;
    }
    double t0 = now;
    bool early = next > t0;
    if (early && next - t0 < kScheduleMaxLeadMs && !vsyncFullscreen) {
        return false;
    }
    if (early) {
        next = t0;
    }
    frameStart = t0;
    return true;
}

bool FrameSchedule::AfterUpdate(double now, bool& resetClock) {
    updateTime = now - frameStart;
    if (resetClock) {
        skip = 0;
        resetClock = false;
        // Restarting the measurement keeps the time already spent out of tickTime, so EndTick does
        // not answer a long update with skipped frames.
        frameStart = now;
        updateTime = 0;
        next = now;
        return true;
    }
    if (skip > 0) {
        skip -= 1;
        return false;
    }
    return true;
}

void FrameSchedule::EndTick(double now, bool drawn, int32_t frameRateMode, bool autoFrameSkip, bool vsync) {
    double tickTime = now - frameStart;
    // The overlay's times stay those of the last drawn frame over the skipped ticks.
    if (drawn) {
        drawTime = tickTime - updateTime;
        last = tickTime;
        frames += 1;
    }
    if (now - fpsStart >= 1000.0) {
        framesPerSecond = frames;
        fpsStart = now;
        frames = 0;
    }
    F = FrameTime(frameRateMode);
    if (tickTime < F || !autoFrameSkip || vsync) {
        next += F;
        return;
    }
    skip += 1;
    // At F = 16.67 a 60 ms tick adds 1 + ceil(26.67 / 16.67) = 3 skipped draws.
    if (tickTime > 2 * F) {
        skip += static_cast<int32_t>(std::ceil((tickTime - 2 * F) / F));
    }
    next += F;
}
