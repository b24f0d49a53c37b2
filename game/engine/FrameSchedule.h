// The frame schedule of the game thread as pure arithmetic over the clock's readings:
// when the next tick is due, which ticks are drawn, and the frame-rate window.
#pragma once

#include <cstdint>

const double kScheduleFallBehindFrames = 6.0;
const double kScheduleMaxLeadMs = 3000.0;

class FrameSchedule {
public:
    FrameSchedule();
    virtual ~FrameSchedule() {}

    void Start(double now);
    // Steps before a tick: catching up, freeze and clock reset. True when the tick runs now;
    // false means wait (zero sleep) and try again. A tick that runs early (full screen with
    // vertical sync, or a due time too far ahead) pulls the due time back to now, so the
    // schedule cannot drift ahead of the clock without limit.
    bool BeginPass(double now, bool freeze, bool& resetClock, bool vsyncFullscreen);
    // After the updates: true when the frame is drawn. A clock reset during the update forces
    // the draw; otherwise a pending skip is used up.
    bool AfterUpdate(double now, bool& resetClock);
    // After the draw (drawn tells whether AfterUpdate allowed it).
    void EndTick(double now, bool drawn, int32_t frameRateMode, bool autoFrameSkip, bool vsync);

    static double FrameTime(int32_t frameRateMode);

    double next;
    double F;
    int32_t skip;
    double frameStart;
    double last;  // the whole time of the last drawn tick
    int32_t frames;
    double fpsStart;
    double updateTime;
    double drawTime;  // of the last drawn tick
    int32_t framesPerSecond;
};
