/*
 * Holds the helpers the title's drawing is built on: colour words made from alpha values, sprite,
 * text and rectangle calls passed on to Graphics, and the grouping of states into menu sections.
 * Fade formulas can hand over raw results, since the colour helpers clamp them before packing.
 * LeavesMain, ReturnsToMain and SectionOf tell the drawing code which way a menu is crossing. The
 * text and rectangle calls use gApp->graphics untested, so a caller has to check it first, as
 * TitlePhase::Draw does.
 */
#include "front/TitleDrawing.h"

#include "engine/App.h"
#include "engine/graphics/Graphics.h"
#include "front/TitleConstants.h"
#include "platform/gpu/Texture.h"

namespace titlescreen {

// Keeps an overshooting fade from wrapping: 256 shifted left by 24 would leave alpha 0, but is
// packed as 255.
int32_t ClampAlpha(int32_t a) {
    return a < 0 ? 0 : (a > 255 ? 255 : a);
}
uint32_t Alpha(int32_t a) {
    return (static_cast<uint32_t>(ClampAlpha(a)) << 24) | 0xffffffu;
}
uint32_t WithAlpha(uint32_t colour, int32_t a) {
    return (colour & 0xffffffu) | (static_cast<uint32_t>(ClampAlpha(a)) << 24);
}
uint32_t BlackAlpha(int32_t a) {
    return static_cast<uint32_t>(ClampAlpha(a)) << 24;
}

gpu::Texture* LoadTitleTexture(const char* path) {
    gpu::Texture* texture = nullptr;
    if (gApp->graphics) {
        gApp->graphics->LoadTextureFile(path, &texture, 0);
    }
    return texture;
}

// dw and dh are the drawn size, sw and sh the source size, so a 64-pixel cell drawn at 192 is
// enlarged three times.
void DrawTitleSprite(gpu::Texture* texture, float dw, float dh, float x, float y, uint32_t colour, float sx,
                     float sy, float sw, float sh) {
    if (texture) {
        gApp->graphics->DrawSprite(texture, dw, dh, x, y, colour, static_cast<int32_t>(sx),
                                   static_cast<int32_t>(sy), static_cast<int32_t>(sw),
                                   static_cast<int32_t>(sh), kBlendAlpha);
    }
}
void DrawTitleText(const char* text, float x, float y, uint32_t colour) {
    gApp->graphics->DrawText(text, static_cast<int32_t>(x), static_cast<int32_t>(y), colour, kBlendAlpha, 0);
}
void DrawTitleRect(float x, float y, float w, float h, uint32_t colour) {
    gApp->graphics->FillRect(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
                             static_cast<int32_t>(h), colour);
}

void DrawTitleAscii(const char* text, float x, float y, int32_t size, uint32_t colour) {
    gApp->graphics->DrawAscii(static_cast<int32_t>(x), static_cast<int32_t>(y), size, colour, text);
}

void Sprite(gpu::Texture* texture, float x, float y, const Rect& source, uint32_t colour) {
    DrawTitleSprite(texture, source.w, source.h, x, y, colour, source.x, source.y, source.w, source.h);
}

bool LeavesMain(int32_t s) {
    return s == kTitleToScenario || s == kTitleToDebug || s == kTitleToRecords || s == kTitleToSettings;
}
bool ReturnsToMain(int32_t s) {
    return s == kTitleBackToMain || s == kTitleBackFromDebug || s == kTitleBackFromRecords ||
           s == kTitleBackFromSettings;
}

// A crossing state counts for the submenu, not the main menu: kTitleToScenario and
// kTitleBackToMain both give the scenario section.
Section SectionOf(int32_t s) {
    switch (s) {
        case kTitleToScenario:
        case kTitleBackToMain:
        case kTitleScenarioList:
            return kSectionScenario;
        case kTitleToDifficulty:
        case kTitleBackToScenario:
        case kTitleDifficultyList:
        case kTitleFadeOutRun:
            return kSectionDifficulty;
        case kTitleToDebug:
        case kTitleBackFromDebug:
        case kTitleDebugList:
        case kTitleFadeOutDebug:
            return kSectionDebug;
        case kTitleToRecords:
        case kTitleRecords:
        case kTitleBackFromRecords:
        case kTitleRecordsPage:
            return kSectionRecords;
        case kTitleToSettings:
        case kTitleSettings:
        case kTitleBackFromSettings:
        case kTitleFadeToConfig:
        case kTitleFadeFromConfig:
            return kSectionSettings;
        default:
            return kSectionMain;
    }
}

bool RecordsEntryOpen(uint32_t clearFlags, int32_t entry) {
    // The bonus row is 4, equal to kScenarios, so the range test below would reject it. Entries
    // such as -1 or 5 are closed.
    if (entry == kRecordsBonusRow) {
        return true;
    }
    return entry >= 0 && entry < kScenarios && ScenarioUnlocked(clearFlags, entry);
}

}  // namespace titlescreen
