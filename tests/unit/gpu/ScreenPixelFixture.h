// Screens drawn onto the main target with the pack's fonts and UI atlas, then read back: the
// common ground of the pixel tests of the title and stage screens. Base is the App fixture the
// screen needs (AppFixture or StageFixture); the derived fixture mounts its packs, starts the
// device with Start and loads the art it draws from. Real GL under Xvfb; START() skips the test
// without a display.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/App.h"
#include "engine/Config.h"
#include "engine/graphics/Graphics.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Surface.h"

template <typename Base>
class ScreenPixelFixture : public Base {
protected:
    // Settings at the render size in width_ x height_ (set them before this runs) and graphics
    // without a device yet.
    void SetUp() override {
        Base::SetUp();
        this->MakeConfig();
        this->app_->config->RenderWidth = width_;
        this->app_->config->RenderHeight = height_;
        this->app_->config->ShadowMapSize = 32;
        graphics_ = this->MakeGraphics();
    }
    // App releases the fonts and textures loaded into its slots; the device belongs to the
    // shared test context, so it is taken back first.
    void TearDown() override {
        if (graphics_->device)
            graphics_->ReleaseTargets();
        graphics_->device = nullptr;
        Base::TearDown();
    }

    // The ASCII font and the font pages into App's slots, as the game loads them at start-up.
    void LoadFonts() {
        static const char kAsciiChars[] =
            "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ+-*/=:!?#%& .abcdefghijklmnopqrstuvwxyz\\()";
        App* app = this->app_;
        graphics_->LoadTextureFile("System\\SystemFont.dds", &app->systemFont, 0);
        graphics_->asciiFont = app->systemFont;
        delete[] graphics_->asciiChars;
        graphics_->asciiChars = new char[sizeof kAsciiChars];
        std::memcpy(graphics_->asciiChars, kAsciiChars, sizeof kAsciiChars);
        for (int k = 0; k < kFontPages; ++k) {
            char name[64];
            std::snprintf(name, sizeof name, "System\\Font\\Font%02d.dds", k);
            graphics_->LoadTextureFile(name, &app->fontPages[k], 0);
            graphics_->fontPages[k] = app->fontPages[k];
        }
        graphics_->LoadFontList();
        EXPECT_NE(app->systemFont, nullptr);
    }
    // BaseUI.png, the atlas the menus and bars are cut from.
    void LoadUiAtlas() {
        graphics_->LoadTextureFile("System\\BaseUI.png", &this->app_->texBaseUI, 0);
        graphics_->uiAtlas = this->app_->texBaseUI;
        EXPECT_NE(this->app_->texBaseUI, nullptr);
    }
    // The last scene's still and the main target black, the main target current.
    void ClearToBlack() {
        graphics_->device->SetRenderTarget(0, graphics_->subSurfaces[0]);
        graphics_->device->Clear(gpu::kClearTarget, 0xFF000000, 1, 0);
        graphics_->device->SetRenderTarget(0, graphics_->mainSurface);
        graphics_->device->Clear(gpu::kClearTarget, 0xFF000000, 1, 0);
    }
    // The main target's pixels, which must be the whole render size.
    void ReadMain(std::vector<uint32_t>& pixels) {
        int w = 0, h = 0;
        ASSERT_TRUE(graphics_->device->ReadPixels(graphics_->mainSurface, pixels, w, h));
        ASSERT_EQ(w, width_);
        ASSERT_EQ(h, height_);
    }

    int width_ = 1280, height_ = 720;
    Graphics* graphics_ = nullptr;
};

#define START()                                                \
    if (!Start()) {                                            \
        GTEST_SKIP() << "no display or no OpenGL 3.3 context"; \
    }
