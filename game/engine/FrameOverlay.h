// The game thread's overlay text: the frame rate and the debug views, as positioned lines
// for the ASCII font (size 32) in render pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

const int kOverlayTextSize = 32;
const uint32_t kOverlayTextColor = 0xFFFFFFFF;
const int kOverlayMaxFps = 99;

struct OverlayLine {
    int x, y;
    std::string text;
};

struct OverlayState {
    int debugView;
    bool viewFps;
    int framesPerSecond;
    double last;  // milliseconds of the last tick
    double updateTime;
    double drawTime;
    int axis[2];       // Input::GetAxis(0), (1)
    int axisDelta[2];  // Input::GetAxisDelta(0), (1)
    std::vector<std::string> threadNames;
    int renderWidth;
    int renderHeight;
};

std::vector<OverlayLine> ComposeOverlay(const OverlayState& state);
