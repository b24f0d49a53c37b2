// Settings file QM.ini.
#include "engine/Config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/Log.h"
#include "platform/os/ProfileFile.h"

// Holds the game's settings and moves them between the fields and the ini file. One routine,
// Exchange, lists the stored keys and runs in both directions, so loading and saving cannot
// disagree on a name. The constructor gives every setting a usable value, Load replaces the stored
// ones, and FitGraphics, which needs the device's texture limit, corrects three of them
// afterwards. Save writes whatever the fields hold at that moment, including such corrections. The
// two debug switches never pass through Exchange.
const uint8_t Config::kDefaultKeys[kLogicalButtons] = {0x0E, 0x1C, 0x1B, 0x1A, 0x2A, 0x1D, 0x36,
                                                       0x9D, 0x30, 0x39, 0x2C, 0x2B, 0xC8, 0xCD,
                                                       0xD0, 0xCB, 0x11, 0x20, 0x1F, 0x1E};
const uint8_t Config::kDefaultAxes[kAnalogInputs] = {0, 1, 2, 5};

// The path is cut to 259 characters, and Load and Save both use the cut form. The values here
// repeat the defaults passed in Exchange, so change the two together.
Config::Config(const std::string& path)
    : iniPath(path.substr(0, 259)),
      Adapter(0),
      Antialias(0),
      Windowed(1),
      Aspect(1),
      VSync(0),
      Shader(1),
      FullWidth(1024),
      FullHeight(768),
      RenderWidth(1280),
      RenderHeight(720),
      Cascade(2),
      ShadowMapSize(2048),
      ShadowLowModel(1),
      SoftShadow(1),
      HDR(1),
      AutoFrameSkip(1),
      Resolution(720),
      ViewFPS(1),
      MotionBlur(0),
      WindowX(kWindowPositionUnset),
      WindowY(kWindowPositionUnset),
      WindowWidth(1024),
      WindowHeight(576),
      ReverseX(0),
      ReverseY(0),
      Key{},
      Button{},
      Axis{},
      BGM(1),
      SE(1),
      BufferSize(65536),
      BGMVol(70),
      SEVol(100),
      VoiceVol(85),
      debugInvincible(0),
      debugInfiniteEther(0) {
    for (int n = 0; n < kLogicalButtons; ++n) {
        Key[n] = kDefaultKeys[n];
        Button[n] = n;
    }
    for (int n = 0; n < kAnalogInputs; ++n) {
        Axis[n] = kDefaultAxes[n];
    }
}

Config::~Config() {}

namespace {

// One key read or written; the defaults of a load are the values the fields hold then.
struct Exchanger {
    os::ProfileFile& profile;
    bool load;

    // def counts only when loading; a save writes the field as it stands.
    void Int(const char* section, const char* key, int32_t& field, int32_t def) {
        if (load) {
            field = profile.GetInt(section, key, def);
        } else {
            profile.SetInt(section, key, field);
        }
    }
    void Byte(const char* section, const char* key, uint8_t& field) {
        if (load) {
            // Only the low eight bits are kept, so 256 in the file becomes 0 and -1 becomes 255.
            // The field's present value serves as the default.
            field = static_cast<uint8_t>(profile.GetInt(section, key, field) & 0xFF);
        } else {
            profile.SetInt(section, key, field);
        }
    }
};

}  // namespace

void Config::Exchange(os::ProfileFile& profile, bool load) {
    Exchanger x{profile, load};
    x.Int("Graphics", "Adapter", Adapter, 0);
    x.Int("Graphics", "Antialias", Antialias, 0);
    x.Int("Graphics", "Windowed", Windowed, 1);
    x.Int("Graphics", "Aspect", Aspect, 1);
    x.Int("Graphics", "VSync", VSync, 0);
    x.Int("Graphics", "Shader", Shader, 1);
    x.Int("Graphics", "FullWidth", FullWidth, 1024);
    x.Int("Graphics", "FullHeight", FullHeight, 768);
    x.Int("Graphics", "RenderWidth", RenderWidth, 1280);
    x.Int("Graphics", "RenderHeight", RenderHeight, 720);
    x.Int("Graphics", "Cascade", Cascade, 2);
    x.Int("Graphics", "ShadowMapSize", ShadowMapSize, 2048);
    x.Int("Graphics", "ShadowLowModel", ShadowLowModel, 1);
    x.Int("Graphics", "SoftShadow", SoftShadow, 1);
    x.Int("Graphics", "HDR", HDR, 1);
    x.Int("Graphics", "AutoFrameSkip", AutoFrameSkip, 1);
    x.Int("Graphics", "Resolution", Resolution, 720);
    x.Int("Graphics", "ViewFPS", ViewFPS, 1);
    x.Int("Graphics", "MotionBlur", MotionBlur, 0);
    x.Int("Window", "X", WindowX, kWindowPositionUnset);
    x.Int("Window", "Y", WindowY, kWindowPositionUnset);
    x.Int("Window", "Width", WindowWidth, 1024);
    x.Int("Window", "Height", WindowHeight, 576);
    // The bindings below use their own present values as defaults, so a load first puts the
    // standard ones back. Without this, a second Load would keep old bindings for keys absent from
    // the file. A save must skip it, or it would overwrite the player's bindings.
    if (load) {
        for (int n = 0; n < kLogicalButtons; ++n) {
            Button[n] = n;
            Key[n] = kDefaultKeys[n];
        }
        for (int n = 0; n < kAnalogInputs; ++n) {
            Axis[n] = kDefaultAxes[n];
        }
    }
    x.Int("Input", "ReverseX", ReverseX, 0);
    x.Int("Input", "ReverseY", ReverseY, 0);
    char key[16];
    for (int n = 0; n < kLogicalButtons; ++n) {
        snprintf(key, sizeof key, "Key%d", n);
        x.Byte("Input", key, Key[n]);
    }
    for (int n = 0; n < kLogicalButtons; ++n) {
        snprintf(key, sizeof key, "Button%d", n);
        x.Int("Input", key, Button[n], Button[n]);
    }
    for (int n = 0; n < kAnalogInputs; ++n) {
        snprintf(key, sizeof key, "Axis%d", n);
        x.Byte("Input", key, Axis[n]);
    }
    x.Int("Sound", "BGM", BGM, 1);
    x.Int("Sound", "SE", SE, 1);
    x.Int("Sound", "BufferSize", BufferSize, 65536);
    x.Int("Sound", "BGMVol", BGMVol, 70);
    x.Int("Sound", "SEVol", SEVol, 100);
    x.Int("Sound", "VoiceVol", VoiceVol, 85);
}

void Config::Load() {
    os::ProfileFile profile;
    if (!profile.Load(iniPath)) {
        // errno is copied before anything else runs, since later calls may change it.
        int reason = errno;
        LogPrintf("%s: refused (%s); the defaults are used.\n", iniPath.c_str(),
                  reason == EFBIG || reason == EINVAL ? "not a settings file" : strerror(reason));
    }
    // This runs after a failed load too, so the fields are assigned in either case.
    Exchange(profile, true);
}

namespace {

const int32_t kDefaultAspect = 1;
const int32_t kDefaultRenderWidth = 1280;
const int32_t kDefaultRenderHeight = 720;

// Returns true when the value had to be replaced. The default is itself capped by the limit: with
// most at 1024, a RenderWidth of 0 becomes 1024 rather than 1280, while with most at 4096 a
// RenderHeight of 5000 becomes 720.
bool FitSize(const char* key, int32_t& value, int32_t def, int32_t most) {
    if (value >= 1 && value <= most)
        return false;
    int32_t fitted = def < most ? def : most;
    LogPrintf("QM.ini: %s=%d is out of range (1 to %d); %d is used.\n", key, value, most, fitted);
    value = fitted;
    return true;
}

}  // namespace

bool Config::FitGraphics(int32_t maxTextureSize) {
    // A limit of zero or less counts as unknown and leaves only the lower bound of 1 in force.
    const int32_t most = maxTextureSize > 0 ? maxTextureSize : INT32_MAX;
    bool changed = false;
    if (Aspect != 0 && Aspect != 1) {
        LogPrintf("QM.ini: Aspect=%d is neither 0 nor 1; %d is used.\n", Aspect, kDefaultAspect);
        Aspect = kDefaultAspect;
        changed = true;
    }
    // FitSize stands left of the || so that it runs even when changed is already true; the other
    // way round, short-circuiting would skip the check.
    changed = FitSize("RenderWidth", RenderWidth, kDefaultRenderWidth, most) || changed;
    changed = FitSize("RenderHeight", RenderHeight, kDefaultRenderHeight, most) || changed;
    return changed;
}

bool Config::Save() {
    // Read-modify-write keeps lines the game does not own (the settings program's comments).
    os::ProfileFile profile;
    // The result is not checked, so a file that does not exist yet does not stop the save.
    profile.Load(iniPath);
    Exchange(profile, false);
    if (!profile.Save(iniPath)) {
        // The reason is taken before the first log call, which could overwrite errno.
        int reason = errno;
        LogPrintf("%sの書き込みに失敗しました．\n", iniPath.c_str());
        LogPrintf("%s: %s\n", iniPath.c_str(), strerror(reason));
        return false;
    }
    return true;
}
