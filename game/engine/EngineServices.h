// The calls the window procedure and the game thread make into subsystems that are built
// on top of them (graphics device, input, stage phase). Each does nothing while the
// subsystem does not exist, so the frame loop and the window run on their own.
#pragma once

#include <string>

class FrameSchedule;

class EngineServices {
public:
    virtual ~EngineServices() {}

    // Window procedure (main thread).
    // Resets the device; switchMode also switches between window and full screen. Sets
    // gDeviceLost by the result.
    static void ResetDevice(bool switchMode);
    // True when the device could be reset.
    static bool RetryLostDevice();
    // Saves the main render texture at render resolution to path (PNG, or JPEG when jpeg).
    static void RequestScreenshot(const std::string& path, bool jpeg);

    // Game thread.
    // At the start and the end of the game thread: it holds the GPU context in between.
    static void BeginGameThread();
    static void EndGameThread();
    static void UpdateInput();
    // Number of BasePhase::Update calls this tick (4 while a stage event is being skipped).
    static int UpdatesThisTick();
    static bool DeviceReady();
    // Draws the game thread's overlay text in a scene of its own, then presents.
    static void DrawOverlayAndPresent(const FrameSchedule& schedule);
};
