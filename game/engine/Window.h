// The game window: creation and placement, the window procedure with the device-reset
// handshake, the debug accelerators, screenshots and the window/full-screen switch.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace os {
class OsWindow;
struct Message;
}  // namespace os

const uint32_t kDeviceTimerId = 100;
const uint32_t kDeviceTimerPeriodMs = 500;

enum AcceleratorCommand : uint16_t {
    kCmdDebugView = 40001,
    kCmdScreenshotJpeg = 40002,
    kCmdFreeze = 40003,
    kCmdScreenshotPng = 40004,
    kCmdNothing = 40005,
    kCmdFrameRate = 40006,
    kCmdHandledNothing = 40007,
    kCmdToggleFullscreen = 40008,
};

// Set when a device reset failed; the timer retries while it is set.
extern std::atomic<int32_t> gDeviceLost;

class Window {
public:
    Window();
    virtual ~Window();

    bool Create();
    bool Close();
    // The window procedure: one message of the main thread's queue.
    int64_t WndProc(const os::Message& msg);
    // Runs an accelerator command.
    void OnCommand(uint16_t command);

    // Outer top-left corner for the stored placement: the stored corner, or centred on the
    // screen when either coordinate is unset.
    static void PlaceFromConfig(int screenWidth, int screenHeight, int outerWidth, int outerHeight, int& x,
                                int& y);
    // "<folder>/<yyyymmdd>_<hhmmss><tenths>.png" (or ".jpg").
    static std::string ScreenshotName(const std::string& folder, bool jpeg);

    // Resets the device while the game thread holds its pause.
    void ResetWithHandshake(bool switchMode);

    os::OsWindow* hwnd;

private:
    // Brings a stored size larger than the screen down to it and drops a stored corner that
    // would put the window off every screen.
    void FitStoredPlacement(int screenWidth, int screenHeight);
    void StorePlacement();
    void PlaceWindow();
    void Screenshot(bool jpeg);
};
