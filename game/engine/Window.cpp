// Game window.
#include "engine/Window.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>

#include "engine/App.h"
#include "engine/Config.h"
#include "engine/Log.h"
#include "platform/os/FileSystem.h"
#include "platform/os/OsWindow.h"
#include "platform/os/Resources.h"
#include "platform/os/TextCodec.h"
#include "platform/os/Thread.h"

std::atomic<int32_t> gDeviceLost{0};

Window::Window() : hwnd(nullptr) {}

Window::~Window() {
    if (hwnd) {
        hwnd->StopTimer();
    }
    // The window itself lives until the process ends, as the other layers may still use it.
}

void Window::PlaceFromConfig(int screenWidth, int screenHeight, int outerWidth, int outerHeight, int& x,
                             int& y) {
    const Config* c = gApp->config;
    if (c->WindowX != kWindowPositionUnset && c->WindowY != kWindowPositionUnset) {
        x = c->WindowX;
        y = c->WindowY;
    } else {
        x = (screenWidth - outerWidth) / 2;
        y = (screenHeight - outerHeight) / 2;
    }
}

void Window::FitStoredPlacement(int screenWidth, int screenHeight) {
    Config* c = gApp->config;
    if (screenWidth > 0 && c->WindowWidth > screenWidth)
        c->WindowWidth = screenWidth;
    if (screenHeight > 0 && c->WindowHeight > screenHeight)
        c->WindowHeight = screenHeight;
    // A corner that would leave the window on no screen is dropped for a centred one.
    if (c->WindowX != kWindowPositionUnset && c->WindowY != kWindowPositionUnset &&
        !os::OsWindow::OnAnyScreen(c->WindowX, c->WindowY, c->WindowWidth, c->WindowHeight)) {
        c->WindowX = kWindowPositionUnset;
        c->WindowY = kWindowPositionUnset;
    }
}

bool Window::Create() {
    if (!os::OsWindow::InitVideo()) {
        LogPrintf("ウィンドウの作成に失敗しました．\n");
        return false;
    }
    Config* c = gApp->config;
    // A stored size of zero or less (a damaged file) would give an unusable window.
    if (c->WindowWidth <= 0 || c->WindowHeight <= 0) {
        c->WindowWidth = 1024;
        c->WindowHeight = 576;
    }
    char title[256];
    snprintf(title, sizeof title, "%s - Ver. %s", gApp->productName.c_str(), gApp->productVersion.c_str());
    hwnd = new os::OsWindow;
    int screenW = 0, screenH = 0;
    os::OsWindow::ScreenSize(screenW, screenH);
    FitStoredPlacement(screenW, screenH);
    // The frame is not known before the window exists; a typical title bar is assumed for centring.
    int x, y;
    PlaceFromConfig(screenW, screenH, c->WindowWidth, c->WindowHeight, x, y);
    if (!hwnd->Create(os::Cp932ToUtf8(title), x, y, c->WindowWidth, c->WindowHeight)) {
        LogPrintf("ウィンドウの作成に失敗しました．\n");
        delete hwnd;
        hwnd = nullptr;
        return false;
    }
    hwnd->SetIcon(os::FindIcon(105));
    hwnd->Show();
    PlaceWindow();
    hwnd->Focus();
    hwnd->StartTimer(kDeviceTimerId, kDeviceTimerPeriodMs);
    return true;
}

void Window::PlaceWindow() {
    Config* c = gApp->config;
    int l, t, r, b;
    hwnd->FrameExtents(l, t, r, b);
    int screenW = 0, screenH = 0;
    os::OsWindow::ScreenSize(screenW, screenH);
    int x, y;
    PlaceFromConfig(screenW, screenH, c->WindowWidth + l + r, c->WindowHeight + t + b, x, y);
    hwnd->SetPlacement(x, y, c->WindowWidth, c->WindowHeight);
}

void Window::StorePlacement() {
    if (!hwnd) {
        return;
    }
    // The last normal placement: a minimised window's rectangle is never stored.
    os::WindowPlacement p = hwnd->NormalPlacement();
    if (p.clientWidth <= 0 || p.clientHeight <= 0) {
        return;
    }
    Config* c = gApp->config;
    c->WindowX = p.x;
    c->WindowY = p.y;
    c->WindowWidth = p.clientWidth;
    c->WindowHeight = p.clientHeight;
}

bool Window::Close() {
    if (gApp->config && gApp->config->Windowed != 0) {
        StorePlacement();
    }
    gApp->running = 0;
    return true;
}

void Window::ResetWithHandshake(bool switchMode) {
    // The acknowledgement of an earlier request is cleared first, so this request can only
    // be answered by a pass of the game thread that has seen it.
    gApp->pauseAck = 0;
    gApp->pauseRequest = 1;
    while (gApp->pauseAck == 0) {
        // The game thread may be waiting on loader counters that only the reaper lowers, or
        // may have ended already: keep reaping, and give up once the run is over.
        if (gApp->running == 0) {
            gApp->pauseRequest = 0;
            return;
        }
        gApp->ReapThreads();
        os::YieldThread();
    }
    gApp->ResetDevice(switchMode);
    gApp->pauseRequest = 0;
}

std::string Window::ScreenshotName(const std::string& folder, bool jpeg) {
    timeval tv;
    gettimeofday(&tv, nullptr);
    tm local;
    localtime_r(&tv.tv_sec, &local);
    char name[512];
    snprintf(name, sizeof name, "%s/%04d%02d%02d_%02d%02d%02d%02d.%s", folder.c_str(), local.tm_year + 1900,
             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
             static_cast<int>(tv.tv_usec / 100000), jpeg ? "jpg" : "png");
    return name;
}

void Window::Screenshot(bool jpeg) {
    gApp->resetClock = 1;
    std::string folder = os::UserDataFolder() + "/Capture";
    os::CreateFolders(folder);
    gApp->RequestScreenshot(ScreenshotName(folder, jpeg), jpeg);
}

void Window::OnCommand(uint16_t command) {
    bool debug = gApp->debugMode != 0;
    switch (command) {
        case kCmdDebugView:
            if (debug)
                gApp->debugView = (gApp->debugView + 1) % 3;
            break;
        case kCmdScreenshotJpeg:
            if (debug)
                Screenshot(true);
            break;
        case kCmdScreenshotPng:
            if (debug)
                Screenshot(false);
            break;
        case kCmdFreeze:
            if (debug)
                gApp->freeze = gApp->freeze ? 0 : 1;
            break;
        case kCmdFrameRate:
            if (debug)
                gApp->frameRateMode = (gApp->frameRateMode + 1) % 3;
            break;
        case kCmdToggleFullscreen:
            if (gApp->config->Windowed) {
                StorePlacement();
            }
            if (gApp->initialized) {
                ResetWithHandshake(true);
            }
            if (gApp->config->Windowed && hwnd) {
                PlaceWindow();
            }
            break;
        default:
            break;  // 40005, 40007 and unknown ids do nothing
    }
}

int64_t Window::WndProc(const os::Message& msg) {
    switch (msg.type) {
        case os::kMsgDestroy:
            Close();
            return 0;
        case os::kMsgSize:
        case os::kMsgSetFocus:
            if (gApp->initialized) {
                ResetWithHandshake(false);
            }
            return 0;
        case os::kMsgKillFocus:
            return 0;
        case os::kMsgTimer:
            if (msg.param == kDeviceTimerId && gDeviceLost) {
                gDeviceLost = gApp->RetryLostDevice() ? 0 : 1;
            }
            return 0;
        case os::kMsgCommand:
            OnCommand(static_cast<uint16_t>(msg.param));
            return 0;
        default:
            return 0;
    }
}
