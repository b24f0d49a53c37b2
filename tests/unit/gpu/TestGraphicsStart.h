// Puts a Graphics on the shared test context's device, ready as Graphics::Init leaves it:
// its sprite, every render target (sized for a 1280 x 1024 desktop) and the default states.
#pragma once

#include <gtest/gtest.h>

#include "GpuTestContext.h"
#include "engine/graphics/Graphics.h"
#include "platform/gpu/Sprite.h"

// False without a display; the device stays the context's, so the caller sets
// graphics->device back to null before deleting the graphics.
inline bool StartOnTestDevice(Graphics* graphics) {
    gpu::Device* device = GpuTestContext::Instance().Device();
    if (!device)
        return false;
    device->MakeCurrent();
    graphics->device = device;
    graphics->sprite = new gpu::Sprite(device);
    graphics->maxModeWidth = 1280;
    graphics->maxModeHeight = 1024;
    EXPECT_TRUE(graphics->CreateTargets());
    graphics->SetDefaultStates();
    graphics->ready = 1;
    return true;
}
