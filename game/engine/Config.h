// Every setting of QM.ini, read once at start-up and written at exit and when the in-game
// settings screen leaves a page. Limits are applied by the code that uses a value.
#pragma once

#include <cstdint>
#include <string>

namespace os {
class ProfileFile;
}

const int kLogicalButtons = 20;
const int kAnalogInputs = 4;
const int32_t kWindowPositionUnset = INT32_MIN;

class Config {
public:
    explicit Config(const std::string& path);
    virtual ~Config();

    void Load();
    // Brings Aspect and the render-target size into the range the device can show (a value
    // the settings screen cannot repair would leave the window black): Aspect other than 0 or
    // 1 becomes 1, a RenderWidth or RenderHeight outside 1 to maxTextureSize (no upper limit
    // when it is 0) its default.
    // Each change is logged; true when something changed.
    bool FitGraphics(int32_t maxTextureSize);
    // Writes every key; false (and logged) when the file cannot be written.
    bool Save();

    std::string iniPath;

    // Graphics
    int32_t Adapter, Antialias, Windowed, Aspect, VSync, Shader, FullWidth, FullHeight;
    int32_t RenderWidth, RenderHeight, Cascade, ShadowMapSize, ShadowLowModel, SoftShadow, HDR;
    int32_t AutoFrameSkip, Resolution, ViewFPS, MotionBlur;
    // Window
    int32_t WindowX, WindowY, WindowWidth, WindowHeight;
    // Input
    int32_t ReverseX, ReverseY;
    uint8_t Key[kLogicalButtons];
    int32_t Button[kLogicalButtons];
    uint8_t Axis[kAnalogInputs];
    // Sound
    int32_t BGM, SE, BufferSize, BGMVol, SEVol, VoiceVol;

    // Debug page switches, never stored.
    int32_t debugInvincible, debugInfiniteEther;

    static const uint8_t kDefaultKeys[kLogicalButtons];
    static const uint8_t kDefaultAxes[kAnalogInputs];

private:
    void Exchange(os::ProfileFile& profile, bool load);
};
