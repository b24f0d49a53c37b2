// What the stage drawing keeps from one drawn frame to the next, for the whole process: the
// zoom afterimage level and its switch, the afterimage history clock, the fog scroll, the
// prompt blink, the last scene's size, and the timings of the last frame for the debug view.
#pragma once

#include <cstdint>

class Config;

struct StageDrawTimes {
    double skinning, cascades, scene, agents, map, hdr;
};

class StageDrawState {
public:
    StageDrawState();
    virtual ~StageDrawState();

    static StageDrawState& Shared();
    // The 3D image's size for the settings: Resolution high, 16:9, never beyond the render
    // targets.
    static void SceneSizeFor(const Config* c, int32_t& w, int32_t& h);
    // The main target's size (RenderWidth x RenderHeight; 1280 x 720 without settings).
    static void RenderSizeFor(const Config* c, int32_t& w, int32_t& h);
    // Back to the process start (for tests).
    void Reset();

    int32_t afterimageLevel;   // 0..8
    int32_t afterimageSwitch;  // bit 0 of the stage's blur as the previous frame ended
    int32_t blurFrame;         // 0, 1, 2: histories shift on 0
    uint32_t fogScroll;
    int32_t promptBlink;
    // The size the last scene was drawn at (0 before the first): the pause backdrop is that
    // still, whatever Resolution has become since.
    int32_t sceneWidth, sceneHeight;
    StageDrawTimes times;
};
