// The game program's application object: owns every engine object, the phases, the system
// assets, the worker-thread table and the load lock. Reached through gApp.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/os/Resources.h"
#include "platform/os/VersionResource.h"

namespace os {
class Thread;
struct Message;
}  // namespace os
namespace gpu {
class DriverPreload;
class Texture;
}  // namespace gpu
namespace audio {
class AudioDevice;
class SoundBuffer;
}  // namespace audio
class Window;
class Graphics;
class Input;
class Sound;
class Physics;
class PlayerStatus;
class Config;
class BasePhase;
class FrameSchedule;
class TitlePhase;
class MainPhase;
class ConfigPhase;
class C3DModel;

using ThreadProcedure = uint32_t (*)(void*);

struct ThreadSlot {
    os::Thread* handle;  // null = free slot
    uint32_t id;
    char name[48];
    std::atomic<int32_t>* counter;
};

const int kThreadSlots = 256;
const int kSystemSoundSlots = 32;
const int kSystemSoundsLoaded = 13;
const int kFontPages = 16;
const int kReaperPeriod = 11;  // message-loop passes per visit of the thread table
// The longest wait of the message loop for an event. An ending worker thread wakes the loop
// to be reaped at once, so this only bounds how late a lost wake-up is made good.
const int kMessageWaitMs = 250;
const int32_t kRunNoWindow = 1;

class App {
public:
    App();
    virtual ~App();

    bool Init();
    // kRunNoWindow when the window or its device could not be created, else 0 or -1.
    int32_t Run();
    // The message loop alone (after a successful Init): sleeps until a message comes or a
    // worker thread ends, visits the thread table, and returns 0 once running drops or -1
    // on a quit message.
    int32_t RunMessageLoop();
    bool GetVersionString(const char* key, std::string& out);
    // 0 on success, 1 when every slot is busy or the system refuses the thread.
    int32_t StartThread(std::atomic<int32_t>* counter, ThreadProcedure procedure, void* argument,
                        const char* name);
    // One visit of the thread table: closes ended threads and lowers their counters.
    void ReapThreads();
    // Number of slots holding a thread, and the name of each (for the debug overlay).
    int ThreadNames(const char* names[kThreadSlots]);

    static uint32_t MainLoop(void* argument);

    // Window procedure (main thread).
    // Resets the device; switchMode also switches between window and full screen. Sets
    // gDeviceLost by the result.
    void ResetDevice(bool switchMode);
    // True when the device could be reset.
    bool RetryLostDevice();
    // Saves the main render texture at render resolution to path (PNG, or JPEG when jpeg),
    // taken by the game thread (which holds the GPU context) before the next overlay.
    void RequestScreenshot(const std::string& path, bool jpeg);

    // Game thread.
    // At the start and the end of the game thread: it holds the GPU context in between.
    void BeginGameThread();
    void EndGameThread();
    void UpdateInput();
    // Number of BasePhase::Update calls this tick (4 while a stage event is being skipped).
    int UpdatesThisTick();
    bool DeviceReady();
    // Draws the game thread's overlay text in a scene of its own, then presents.
    void DrawOverlayAndPresent(const FrameSchedule& schedule);
    // After the schedule looked at a clock reset read as seen: clears it when the schedule
    // took it (pending false), keeping any request made since.
    void ClearSeenClockReset(int32_t seen, bool pending);
    // Makes the settings screen current on the page of the entry state, returning to the phase
    // current now when the page is left.
    void OpenConfigPage(int32_t pageState);

    const os::AcceleratorTable* accelerators;
    std::string internalName;
    std::string productName;
    std::string productVersion;
    std::string programFolder;
    Window* window;
    Graphics* graphics;
    Input* input;
    Sound* sound;
    Physics* physics;
    PlayerStatus* status;
    Config* config;
    std::atomic<int32_t> initialized;
    std::atomic<int32_t> running;
    std::atomic<int32_t> debugView;
    std::atomic<int32_t> pauseRequest;
    std::atomic<int32_t> pauseAck;
    std::atomic<int32_t> resetClock;
    std::atomic<int32_t> freeze;
    std::atomic<int32_t> frameRateMode;
    int32_t debugMode;
    std::mutex* loadLock;
    ThreadSlot threads[kThreadSlots];
    BasePhase* currentPhase;
    BasePhase* titlePhase;  // the title: every stage hands back to it
    MainPhase* mainPhase;
    ConfigPhase* configPhase;
    gpu::Texture* systemFont;
    gpu::Texture* fontPages[kFontPages];
    gpu::Texture* texBar;
    gpu::Texture* texStatusArea;
    gpu::Texture* texStatusFace;
    gpu::Texture* texWhite;
    gpu::Texture* texMapInfo;
    gpu::Texture* texTarget;
    gpu::Texture* texItemIcon;
    gpu::Texture* texStageClear;
    gpu::Texture* texBGMenu;
    gpu::Texture* texBaseUI;
    gpu::Texture* texLoading;
    gpu::Texture* texLoading2;
    gpu::Texture* texStageLogo;
    gpu::Texture* texStageLogo2;
    audio::SoundBuffer* systemSE[kSystemSoundSlots];
    C3DModel* boxModel;
    C3DModel* sphereModel;
    C3DModel* cylinderModel;
    C3DModel* halfSphereModel;

    std::string iniPath;
    int messageWaitMs = kMessageWaitMs;  // the message loop's longest sleep

private:
    bool ReadVersionResource();
    void LoadSystemFonts();
    void LoadSystemTextures();
    // The start-up textures are decoded on a thread of their own once the first picture is up.
    void StartTextureFill();
    void EndTextureFill();
    static uint32_t FillTextures(void* app);
    void LoadSystemSounds();
    void LoadPrimitiveModels();
    void DispatchMessage(const os::Message& msg);
    void WaitForThreads();
    void ReleaseAssets();
    void TakePendingScreenshot();
    // The sound device is opened on a thread while the window and the graphics are made.
    void EndDriverPreload();
    void StartSoundDevice();
    audio::AudioDevice* TakeSoundDevice(int& failure);
    static uint32_t OpenSoundDevice(void* app);

    os::VersionResource versionResource_;
    std::mutex threadLock_;  // slot table shared by the starters and the reaper
    bool threadWaitLogged_;
    bool noWindow_;
    os::Thread* textureFill_ = nullptr;
    bool textureFillStarted_ = false;  // game thread only
    std::atomic<bool> stopTextureFill_{false};
    gpu::DriverPreload* driverPreload_ = nullptr;
    os::Thread* soundStart_ = nullptr;
    audio::AudioDevice* startedSound_ = nullptr;
    int soundFailure_ = 0;
    std::mutex screenshotLock_;
    std::string screenshotPath_;
    bool screenshotJpeg_ = false;
};

extern App* gApp;
