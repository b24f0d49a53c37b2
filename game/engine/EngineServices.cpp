// Calls into the subsystems built on the engine core.
#include "engine/EngineServices.h"

#include <mutex>
#include <vector>

#include "engine/App.h"
#include "engine/Config.h"
#include "platform/gpu/Device.h"
#include "engine/FrameOverlay.h"
#include "engine/FrameSchedule.h"
#include "engine/graphics/Graphics.h"
#include "engine/input/Input.h"
#include "engine/Log.h"
#include "stage/MainPhase.h"
#include "platform/gpu/SurfaceFile.h"
#include "engine/Window.h"

namespace {

// A screenshot asked for by the window procedure, taken by the game thread (which holds the
// GPU context) after the phase's drawing and before the overlay.
std::mutex gScreenshotLock;
std::string gScreenshotPath;
bool gScreenshotJpeg = false;

void TakePendingScreenshot(Graphics* graphics) {
    std::string path;
    bool jpeg;
    {
        std::lock_guard<std::mutex> hold(gScreenshotLock);
        path.swap(gScreenshotPath);
        jpeg = gScreenshotJpeg;
    }
    if (path.empty() || !graphics->mainSurface) return;
    gpu::SaveSurfaceToFile(graphics->device, graphics->mainSurface, gApp->config->RenderWidth,
                           gApp->config->RenderHeight, path, jpeg);
}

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

void EngineServices::BeginGameThread() {
    if (gApp && gApp->graphics && gApp->graphics->device) gApp->graphics->device->MakeCurrent();
}

void EngineServices::EndGameThread() {
    if (gApp && gApp->graphics && gApp->graphics->device) gApp->graphics->device->ReleaseCurrent();
}

void EngineServices::ResetDevice(bool switchMode) {
    if (gApp->graphics) {
        gDeviceLost = gApp->graphics->Reset(switchMode) ? 0 : 1;
    }
}

bool EngineServices::RetryLostDevice() {
    // The retry releases and rebuilds the targets the game thread draws with, so it waits
    // for the game thread's pause like every other reset.
    if (!gApp->graphics || !gApp->window) return true;
    gApp->window->ResetWithHandshake(false);
    return gDeviceLost == 0;
}

void EngineServices::RequestScreenshot(const std::string& path, bool jpeg) {
    std::lock_guard<std::mutex> hold(gScreenshotLock);
    gScreenshotPath = path;
    gScreenshotJpeg = jpeg;
}

void EngineServices::UpdateInput() {
    if (gApp && gApp->input) {
        gApp->input->Update();
    }
}

int EngineServices::UpdatesThisTick() {
    // A seen stage event being skipped runs four updates per tick.
    MainPhase* stage = gApp ? gApp->mainPhase : nullptr;
    if (stage && gApp->currentPhase == stage && stage->state == kStageEvent && stage->eventSkip) return 4;
    return 1;
}

bool EngineServices::DeviceReady() { return gApp->graphics && gApp->graphics->ready; }

void EngineServices::DrawOverlayAndPresent(const FrameSchedule& schedule) {
    Graphics* graphics = gApp->graphics;
    if (!graphics) return;
    TakePendingScreenshot(graphics);
    if (graphics->BeginScene()) {
        for (const OverlayLine& line : ComposeOverlay(CurrentOverlayState(schedule))) {
            graphics->DrawAscii(line.x, line.y, kOverlayTextSize, kOverlayTextColor, line.text.c_str());
        }
        graphics->EndScene();
    }
    graphics->Present();
}
