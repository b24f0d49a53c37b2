// The App calls the window procedure and the game thread make into the subsystems built on
// the engine core. Each does nothing while its subsystem does not exist, so the frame loop and
// the window run on their own.
#include <mutex>
#include <vector>

#include "engine/App.h"
#include "engine/Config.h"
#include "engine/FrameOverlay.h"
#include "engine/FrameSchedule.h"
#include "engine/Log.h"
#include "engine/Window.h"
#include "engine/graphics/Graphics.h"
#include "engine/input/Input.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/SurfaceFile.h"
#include "stage/MainPhase.h"

namespace {

OverlayState CurrentOverlayState(const FrameSchedule& schedule) {
    OverlayState s{};
    s.debugView = gApp->debugView;
    s.viewFps = gApp->config->ViewFPS != 0;
    s.framesPerSecond = schedule.framesPerSecond;
    s.last = schedule.last;
    s.updateTime = schedule.updateTime;
    s.drawTime = schedule.drawTime;
    if (gApp->input) {
        for (int i = 0; i < 2; ++i) {
            s.axis[i] = gApp->input->GetAxis(i);
            s.axisDelta[i] = gApp->input->GetAxisDelta(i);
        }
    }
    if (s.debugView == 1) {
        const char* names[kThreadSlots];
        int n = gApp->ThreadNames(names);
        s.threadNames.assign(names, names + n);
    }
    s.renderWidth = gApp->config->RenderWidth;
    s.renderHeight = gApp->config->RenderHeight;
    return s;
}

}  // namespace

void App::BeginGameThread() {
    if (graphics && graphics->device)
        graphics->device->MakeCurrent();
}

void App::EndGameThread() {
    if (graphics && graphics->device)
        graphics->device->ReleaseCurrent();
}

void App::ResetDevice(bool switchMode) {
    if (graphics) {
        gDeviceLost = graphics->Reset(switchMode) ? 0 : 1;
    }
}

bool App::RetryLostDevice() {
    // The retry releases and rebuilds the targets the game thread draws with, so it waits
    // for the game thread's pause like every other reset.
    if (!graphics || !window)
        return true;
    window->ResetWithHandshake(false);
    return gDeviceLost == 0;
}

void App::RequestScreenshot(const std::string& path, bool jpeg) {
    std::lock_guard<std::mutex> hold(screenshotLock_);
    screenshotPath_ = path;
    screenshotJpeg_ = jpeg;
}

void App::TakePendingScreenshot() {
    std::string path;
    bool jpeg;
    {
        std::lock_guard<std::mutex> hold(screenshotLock_);
        path.swap(screenshotPath_);
        jpeg = screenshotJpeg_;
    }
    if (path.empty() || !graphics->mainSurface)
        return;
    gpu::SaveSurfaceToFile(graphics->device, graphics->mainSurface, config->RenderWidth, config->RenderHeight,
                           path, jpeg);
}

void App::UpdateInput() {
    if (input) {
        input->Update();
    }
}

int App::UpdatesThisTick() {
    // A seen stage event being skipped runs four updates per tick.
    MainPhase* stage = mainPhase;
    if (stage && currentPhase == stage && stage->state == kStageEvent && stage->eventSkip)
        return 4;
    return 1;
}

bool App::DeviceReady() {
    return graphics && graphics->ready;
}

void App::ClearSeenClockReset(int32_t seen, bool pending) {
    // Only the request that was read is cleared: one made by another thread since stays.
    if (seen != 0 && !pending) {
        resetClock.compare_exchange_strong(seen, 0);
    }
}

void App::DrawOverlayAndPresent(const FrameSchedule& schedule) {
    if (!graphics)
        return;
    TakePendingScreenshot();
    if (graphics->BeginScene()) {
        for (const OverlayLine& line : ComposeOverlay(CurrentOverlayState(schedule))) {
            graphics->DrawAscii(line.x, line.y, kOverlayTextSize, kOverlayTextColor, line.text.c_str());
        }
        graphics->EndScene();
    }
    graphics->Present();
}
