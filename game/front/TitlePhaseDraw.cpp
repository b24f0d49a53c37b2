// Title screen drawing: the frame, the caution page, the logo, the title with its prompt, and
// the menu screen's background, portraits, section titles and fades.
#include <cmath>

#include "engine/App.h"
#include "engine/graphics/Graphics.h"
#include "front/TitleConstants.h"
#include "front/TitleDrawing.h"
#include "front/TitlePhase.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuTypes.h"
#include "stage/PlayerStatus.h"

using namespace titlescreen;

namespace {

// Drawing through Graphics; nothing is drawn without it or with an empty texture.
bool TitleBeginFrame() {
    // The result is false only when there is no Graphics. A device that is not ready merely skips
    // the clear, and the frame goes on.
    Graphics* g = gApp->graphics;
    if (!g) {
        return false;
    }
    if (g->ready && g->device) {
        g->device->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xff000000u, 1.0f, 0);
    }
    return true;
}
bool TitleBeginScene() {
    return gApp->graphics->BeginScene();
}
void TitleEndScene() {
    gApp->graphics->EndScene();
}

// Tests ranges of TitleState values (0 to 13, 0x180 to 0x183, 0x200 to 0x204), so a menu state
// added outside them would not be drawn.
bool InMenuStates(int32_t s) {
    return (s >= kTitleMenuSlideIn && s <= kTitleFadeOutDebug) ||
           (s >= kTitleToRecords && s <= kTitleRecordsPage) ||
           (s >= kTitleToSettings && s <= kTitleFadeFromConfig);
}

}  // namespace

void TitlePhase::Draw() {
    if (!TitleBeginFrame()) {
        return;
    }
    // The stage hand-back states and the black screen show nothing but the cleared screen.
    if (state == kTitleBlack || (state >= kTitleHandBackQuit && state <= kTitleHandBackCleared)) {
        return;
    }
    // EndScene is reached only after a BeginScene that succeeded.
    if (!TitleBeginScene()) {
        return;
    }
    if (state == kTitleCaution) {
        DrawCaution();
    } else if (state >= kTitleEndingFadeIn && state <= kTitleEndingFadeOut) {
        DrawEnding();
    } else if (state == kTitleResults || state == kTitleResultsFadeOut) {
        DrawResults();
    } else if (state == kTitleLogo) {
        DrawLogo();
    } else if (state == kTitleFadeIn || state == kTitlePrompt || InMenuStates(state)) {
        DrawTitleBackground();
        if (InMenuStates(state)) {
            DrawMenuScreen();
        } else {
            DrawTitleLogo();
        }
        if (state == kTitleFadeIn) {
            DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, BlackAlpha(255 - 4 * counter));
        }
    }
    TitleEndScene();
}

// The page is black up to tick 31, fades in from 32, stands clear from 64 to 255 and fades out
// from 256. The fades are a black rectangle over the picture, its alpha falling from 255 to 7 and
// later rising from 0 to 248.
void TitlePhase::DrawCaution() {
    int32_t c = counter;
    if (c < 32) {
        return;
    }
    Sprite(texCaution, 0, 0, {0, 0, kScreenWidth, kScreenHeight}, kWhite);
    if (c < 64) {
        DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, BlackAlpha(255 - 8 * (c - 32)));
    } else if (c >= 256) {
        DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, BlackAlpha(8 * (c - 256)));
    }
}

void TitlePhase::DrawLogo() {
    int32_t c = counter;
    if (c < 32) {
        DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, Alpha(8 * c));
        return;
    }
    DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, kWhite);
    Sprite(texIntroLogo, 128, 168, {0, 0, 1024, 384}, kWhite);
    if (c < 64) {
        // The strip moves right by 32 pixels a tick, from -256 at tick 32 to 736 at tick 63. The
        // white block at its right edge hides the next 512 pixels of the logo, so both must be
        // drawn after it.
        float x = static_cast<float>((c - 40) * 32);
        Sprite(texIntroLogo, x, 168, {256, 448, 768, 384}, kWhite);
        DrawTitleRect(x + 768, 168, 512, 384, kWhite);
    }
    for (int32_t i = 0; i < 8; ++i) {
        // Cell i starts at tick 96 + 6 * i, the last at 138. It shrinks from 192 pixels at t 0 to
        // 72 at t 15, then stays at 64; subtracting size / 2 keeps its centre fixed meanwhile.
        int32_t t = c - (96 + 6 * i);
        if (t < 0) {
            continue;
        }
        float size = t < 16 ? static_cast<float>((24 - t) * 8) : 64.0f;
        uint32_t colour = t < 16 ? Alpha(16 * t) : kWhite;
        float cx = static_cast<float>(672 + 48 * i);
        float cy = 424.0f;
        DrawTitleSprite(texIntroLogo, size, size, cx - size / 2, cy - size / 2, colour, 64.0f * i, 896, 64,
                        64);
    }
    if (c >= 224) {
        DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, BlackAlpha(8 * (c - 224)));
    }
}

void TitlePhase::DrawTitleBackground() {
    int32_t c = counter;
    bool intro = state == kTitleFadeIn || state == kTitlePrompt;
    // During the slide-in the background dims from 255 to 131 at tick 31, close to the 128 of the
    // other menu states.
    int32_t bgAlpha = intro ? 255 : (state == kTitleMenuSlideIn ? 255 - 4 * c : 128);
    Sprite(texBGTitle, 0, 0, {0, 0, kScreenWidth, kScreenHeight}, Alpha(bgAlpha));
    if (intro || state == kTitleMenuSlideIn) {
        Sprite(texTitle, 256, 640, {0, 576, 768, 64}, Alpha(intro ? 255 : 255 - 8 * c));
    }
    if (state == kTitlePrompt) {
        // Counts drawn frames. The sine gives an alpha from 0 to 254 and repeats after about 126
        // of them.
        ++promptPulseCounter;
        int32_t pulse = static_cast<int32_t>((std::sin(0.05 * promptPulseCounter) + 1.0) * 127.0);
        Sprite(texTitle, 416, 512, {0, 512, 448, 64}, Alpha(pulse));
    }
}

void TitlePhase::DrawTitleLogo() {
    int32_t c = counter;
    float dx = 0;
    int32_t alpha = 255;
    if (state == kTitleFadeIn || state == kTitlePrompt) {
        dx = 0;
    } else if (state == kTitleMenuSlideIn) {
        dx = static_cast<float>(8 * c);
    } else if (state == kTitleFadeToBlack || state == kTitleMainMenu) {
        dx = 256;
    } else if (LeavesMain(state)) {
        // Leaving accelerates: at tick 23 the offset is 256 + 529 / 3, about 432, with alpha 25.
        // Returning runs the curve backwards, from 448 at tick 0 to just over 256.
        dx = 256 + c * c / 3.0f;
        alpha = 255 - 10 * c;
    } else if (ReturnsToMain(state)) {
        dx = 256 + (kStepTicks - c) * (kStepTicks - c) / 3.0f;
        alpha = 10 * c;
    } else {
        return;
    }
    Sprite(texTitle, 256 + dx, 64, {0, 0, 768, 448}, Alpha(alpha));
}

// Two sections can show at once while their alphas cross: at tick 6 of kTitleToDifficulty the
// scenario gives 195 and the difficulty 60. The main menu is handled first because SectionOf
// assigns its crossing states to the submenu.
int32_t TitlePhase::SectionAlpha(int32_t section) const {
    int32_t c = counter;
    Section own = SectionOf(state);
    if (section == kSectionMain) {
        if (state == kTitleMenuSlideIn)
            return 8 * c;
        if (state == kTitleFadeToBlack || state == kTitleMainMenu)
            return 255;
        if (LeavesMain(state))
            return 255 - 10 * c;
        if (ReturnsToMain(state))
            return 10 * c;
        return -1;
    }
    if (section == kSectionScenario && (state == kTitleToDifficulty || state == kTitleBackToScenario)) {
        return state == kTitleToDifficulty ? 255 - 10 * c : 10 * c;
    }
    if (section != own) {
        return -1;
    }
    if (LeavesMain(state) || state == kTitleToDifficulty)
        return 10 * c;
    if (ReturnsToMain(state) || state == kTitleBackToScenario)
        return 255 - 10 * c;
    return 255;
}

void TitlePhase::DrawMenuScreen() {
    int32_t c = counter;
    // 1. The menu background.
    float bgX = state == kTitleMenuSlideIn ? -8.0f - (kSlideInTicks - c) * (kSlideInTicks - c) : -8.0f;
    // Slides in from the left, slowing down: x is -1032 at tick 0, -9 at tick 31, then rests at
    // -8. The 8 extra pixels of width keep the right edge covered.
    Sprite(gApp->texBGMenu, bgX, 0, {0, 0, kScreenWidth + 8, kScreenHeight}, kWhite);
    // 2. The chosen scenario's portrait.
    DrawPortraits();
    // 3. The list band and the bottom bar.
    uint32_t frame = state == kTitleMenuSlideIn ? Alpha(8 * c) : kWhite;
    Sprite(gApp->texBaseUI, 0, 172, kListBand, frame);
    Sprite(gApp->texBaseUI, 0, 640, kBottomBar, frame);
    // 4. The section titles.
    for (int32_t s = 0; s < kSections; ++s) {
        int32_t a = SectionAlpha(s);
        if (a >= 0) {
            Sprite(gApp->texBaseUI, -32, 144, kSectionTitles[s], Alpha(a));
        }
    }
    // 5 and 6. The lists and the cursor icon.
    DrawLists();
    if (SectionOf(state) == kSectionRecords) {
        DrawRecords();
    }
    // 7. The help strip.
    DrawHelpStrip();
    // 8. The title logo.
    DrawTitleLogo();
    // 9. The button legends.
    DrawLegends();
    // 10. Fades.
    int32_t fade = -1;
    if (state == kTitleFadeToBlack)
        fade = 4 * c;
    if (state == kTitleFadeOutRun || state == kTitleFadeOutDebug)
        fade = 8 * c;
    if (state == kTitleFadeToConfig)
        fade = 16 * c;
    if (state == kTitleFadeFromConfig)
        fade = 255 - 16 * c;
    // Drawn last so that it covers every layer before it; -1 means no fade.
    if (fade >= 0) {
        DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, BlackAlpha(fade));
    }
}

void TitlePhase::DrawPortraits() {
    // Relies on the values 3 to 9 being the scenario and difficulty states.
    if (state < kTitleToScenario || state > kTitleFadeOutRun) {
        return;
    }
    int32_t c = counter;
    uint32_t flags = gApp->status ? gApp->status->clearFlags : 0;
    auto portrait = [&](int32_t s, float dx, int32_t alpha) {
        if (s >= 0 && s < kScenarios && ScenarioUnlocked(flags, s)) {
            Sprite(texChara[s], 720 + dx, 0, {0, 0, 512, 720}, Alpha(alpha));
        }
    };
    // Move locks start at 0x40 or 0x80, both multiples of 64, so t is the ticks since the move. A
    // refusal starts at 0x90 and gives 16 or more, so it does not slide.
    int32_t t = cursorAnim % 64;
    if (state == kTitleToScenario) {
        portrait(scenarioCursor, (kStepTicks - c) * (kStepTicks - c) / 3.0f, 10 * c);
    } else if (state == kTitleBackToMain) {
        portrait(scenarioCursor, c * c / 3.0f, 255 - 10 * c);
    } else if (state == kTitleScenarioList && cursorAnim != 0 && t < kAnimTicks) {
        // The new portrait comes in from 144 pixels to the right while the old one leaves to the
        // left: at t 5 they stand at 4 and -100 with alpha 200 and 55. prevScenarioCursor still
        // holds the old row because ListReady updates it only when the lock ends.
        portrait(scenarioCursor, 4.0f * (6 - t) * (6 - t), 40 * t);
        portrait(prevScenarioCursor, -4.0f * t * t, 255 - 40 * t);
    } else {
        portrait(scenarioCursor, 0, 255);
    }
}
