// A hidden window with a GL context for the GPU layer tests; they skip without a display.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gpu/Device.h"
#include "platform/os/OsWindow.h"

class GpuTestContext {
public:
    // One window and device for the whole test program (contexts are costly under llvmpipe).
    static GpuTestContext& Instance() {
        static GpuTestContext* context = new GpuTestContext;
        return *context;
    }
    gpu::Device* Device() { return ok_ ? &device_ : nullptr; }
    os::OsWindow& Window() { return window_; }

    static const int kWidth = 64;
    static const int kHeight = 48;

private:
    GpuTestContext() : ok_(false) {
        const char* display = getenv("DISPLAY");
        if (!display || !*display || !os::OsWindow::InitVideo())
            return;
        // Mesa gives every new object a fresh name unless told to reuse freed ones, as other
        // drivers do; the device's memory of bound names must hold either way.
        setenv("force_gl_names_reuse", "true", 0);
        if (!window_.Create("gpu test", 0, 0, kWidth, kHeight))
            return;
        ok_ = device_.Create(window_.NativeHandle(), gpu::Device::kAnyRenderer);
    }

    os::OsWindow window_;
    gpu::Device device_;
    bool ok_;
};

#define REQUIRE_GPU(device)                                                      \
    gpu::Device* device = GpuTestContext::Instance().Device();                   \
    if (!device) {                                                               \
        GTEST_SKIP() << "no display or no OpenGL 3.3 context with clip control"; \
    }                                                                            \
    device->MakeCurrent()
