// The stage's message window read back from the main target: white glyphs at the mode's
// line with a black outline around them, the prompt blinking in eight-frame halves while the
// window waits, nothing while it is closed (real GL under Xvfb; skipped without a display).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "GpuTestContext.h"
#include "engine/App.h"
#include "engine/Config.h"
#include "engine/graphics/Graphics.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Sprite.h"
#include "platform/gpu/Surface.h"
#include "platform/gpu/Texture.h"
#include "stage/MainPhase.h"
#include "stage/StageDrawState.h"

namespace {

const uint32_t kGrey = 0xff808080;
const char kGlyph[] = "\x82\xa0";  // the one glyph of the message

class MessageWindowTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        MakeConfig();
        app_->config->RenderWidth = 1280;
        app_->config->RenderHeight = 720;
        app_->config->ShadowMapSize = 32;
        graphics_ = MakeGraphics();
        stage_ = new MainPhase;
    }
    void TearDown() override {
        delete stage_;
        graphics_->fontPages[0] = nullptr;  // the test's page
        DropGraphics();
        AppFixture::TearDown();
    }
    // The device, targets and a font whose two glyphs (the prompt's and the message's) are
    // solid white cells.
    bool Start() {
        if (!StartTestDevice())
            return false;
        delete[] graphics_->glyphList;
        graphics_->glyphList = new char[4]{'\x81', '\xa4', '\x82', '\xa0'};
        graphics_->glyphCount = 2;
        page_.reset(new gpu::Texture(1024, 1024, gpu::TextureFormat::A8R8G8B8, false));
        std::fill_n(reinterpret_cast<uint32_t*>(page_->Pixels()), 1024 * 1024, 0xffffffffu);
        page_->Changed();
        graphics_->fontPages[0] = page_.get();
        return true;
    }
    // The window drawn once over a grey target; the pixels read back.
    std::vector<uint32_t> Draw(int32_t mode, int32_t textState) {
        graphics_->device->SetRenderTarget(0, graphics_->mainSurface);
        graphics_->device->Clear(gpu::kClearTarget, kGrey, 1, 0);
        stage_->state = mode;
        std::strcpy(stage_->textShown, kGlyph);
        stage_->textState = textState;
        stage_->DrawMessageWindow();
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(graphics_->device->ReadPixels(graphics_->mainSurface, pixels, w, h));
        EXPECT_EQ(w, 1280);
        return pixels;
    }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) {
        return p[size_t(y) * 1280 + x] | 0xff000000u;
    }

    Graphics* graphics_ = nullptr;
    MainPhase* stage_ = nullptr;
    std::unique_ptr<gpu::Texture> page_;
};

#define START()                                                \
    if (!Start()) {                                            \
        GTEST_SKIP() << "no display or no OpenGL 3.3 context"; \
    }

TEST_F(MessageWindowTest, TheLineSitsLowerInEventModeWithABlackOutline) {
    START();
    struct Case {
        int32_t mode;
        int y, otherY;
    } cases[] = {{kStageEvent, 480, 400}, {kStagePlay, 400, 480}, {kStageClear, 400, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::vector<uint32_t> p = Draw(c.mode, 1);
        EXPECT_EQ(At(p, 80, c.y + 20), 0xffffffffu) << "the white glyph";
        EXPECT_EQ(At(p, 63, c.y + 20), 0xff000000u) << "the outline left of it";
        EXPECT_EQ(At(p, 80, c.y + 49), 0xff000000u) << "the outline below it";
        EXPECT_EQ(At(p, 80, c.otherY + 20) == 0xffffffffu, c.otherY > c.y && c.otherY < c.y + 48);
        EXPECT_EQ(At(p, 600, c.y + 20), kGrey) << "nothing past the text";
    }
}

TEST_F(MessageWindowTest, ThePromptBlinksOnlyWhileTheWindowWaits) {
    START();
    // The prompt's cell starts 24 pixels past the text's 38-pixel advance: x 126.
    StageDrawState::Shared().promptBlink = 0;
    for (int frame = 0; frame < 16; ++frame) {
        SCOPED_TRACE(frame);
        std::vector<uint32_t> p = Draw(kStageEvent, 2);
        uint32_t prompt = At(p, 150, 500);
        EXPECT_EQ(prompt, frame < 8 ? 0xffffff00u : kGrey);
    }
    EXPECT_EQ(StageDrawState::Shared().promptBlink, 16);
    std::vector<uint32_t> typing = Draw(kStageEvent, 1);
    EXPECT_EQ(At(typing, 150, 500), kGrey);
    EXPECT_EQ(StageDrawState::Shared().promptBlink, 16) << "the counter runs only while the window waits";
    std::vector<uint32_t> closed = Draw(kStageEvent, 0);
    EXPECT_EQ(At(closed, 80, 500), kGrey);
    EXPECT_EQ(At(closed, 63, 500), kGrey);
}

}  // namespace

namespace {

TEST_F(MessageWindowTest, TheSkipHintShowsOnlyWhenOffered) {
    START();
    for (int32_t shown : {0, 1}) {
        SCOPED_TRACE(shown);
        graphics_->device->SetRenderTarget(0, graphics_->mainSurface);
        graphics_->device->Clear(gpu::kClearTarget, kGrey, 1, 0);
        stage_->skipShown = shown;
        stage_->DrawSkipHint();
        std::vector<uint32_t> p;
        int w = 0, h = 0;
        ASSERT_TRUE(graphics_->device->ReadPixels(graphics_->mainSurface, p, w, h));
        // Left of the two pictures, inside the half-black band.
        uint32_t band = At(p, 20, 670);
        if (shown)
            EXPECT_NEAR(static_cast<int>(band & 0xff), 0x40, 2);
        else
            EXPECT_EQ(band, kGrey);
        EXPECT_EQ(At(p, 20, 700), kGrey) << "below the band";
    }
}

}  // namespace
