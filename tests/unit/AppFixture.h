// An App in gApp whose per-user data folder is a temporary one: the common ground of the tests
// whose code reaches the application through gApp. A fixture derives from it, calls its SetUp
// first and its TearDown last, and adds what its subsystem needs (settings, physics, phases).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TempFolder.h"
#include "engine/App.h"
#include "engine/Config.h"
#include "engine/graphics/Graphics.h"
#include "engine/physics/Physics.h"
#include "gpu/GpuTestContext.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Sprite.h"
#include "platform/os/FileSystem.h"

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", temp_.Path().c_str(), 1);
        gApp = app_ = new App;
    }
    // The App deletes what it holds (settings, physics, phases, graphics): a fixture first takes
    // back what is not the App's, such as the shared test device.
    void TearDown() override {
        delete app_;
        app_ = nullptr;
        gApp = nullptr;
        unsetenv("XDG_DATA_HOME");
    }

    // Settings read from (and saved to) QM.ini in the temporary folder; not yet loaded.
    Config* MakeConfig() {
        app_->config = new Config(temp_.File("QM.ini"));
        return app_->config;
    }
    // Graphics over the settings without a device: a test that draws puts in the shared test
    // device, which DropGraphics takes back before the graphics are deleted.
    Graphics* MakeGraphics() {
        Graphics* g = new Graphics;
        g->config = app_->config;
        app_->graphics = g;
        return g;
    }
    // The graphics on the shared test device with their targets, ready as Init leaves them;
    // false without a display.
    bool StartTestDevice() {
        gpu::Device* device = GpuTestContext::Instance().Device();
        if (!device)
            return false;
        device->MakeCurrent();
        Graphics* g = app_->graphics;
        g->device = device;
        g->sprite = new gpu::Sprite(device);
        g->maxModeWidth = 1280;
        g->maxModeHeight = 1024;
        EXPECT_TRUE(g->CreateTargets());
        g->SetDefaultStates();
        g->ready = 1;
        return true;
    }
    void DropGraphics() {
        Graphics* g = app_ ? app_->graphics : nullptr;
        if (!g)
            return;
        if (g->device)
            g->ReleaseTargets();
        g->device = nullptr;
        app_->graphics = nullptr;
        delete g;
    }
    // Physics with an empty scene, as the stage starts them.
    bool StartPhysics() {
        app_->physics = new Physics;
        return app_->physics->Init() && app_->physics->CreateScene();
    }
    // The log the game writes into its per-user data folder.
    std::string Log() const {
        std::string s;
        os::ReadWholeFile(temp_.File("Tessivar/Quellmoor/log.txt"), s);
        return s;
    }

    TempFolder temp_;
    App* app_ = nullptr;
};
