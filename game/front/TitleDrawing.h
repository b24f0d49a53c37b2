// What every drawing file of the title shares: the screen, the colours, the sources in BaseUI,
// the sections of the menu screen and the drawing calls through Graphics (nothing is drawn
// without it or with an empty texture).
#pragma once

#include <cstddef>
#include <cstdint>

#include "front/TitlePhase.h"

namespace gpu {
class Texture;
}

namespace titlescreen {

const float kScreenWidth = 1280.0f;
const float kScreenHeight = 720.0f;
const uint32_t kWhite = 0xffffffffu;
const uint32_t kBlack = 0xff000000u;
const uint32_t kGreyRow = 0xff606060u;
const int32_t kRowPitch = 52;
const int32_t kSelectedShift = 72;
const int32_t kCollapseTicks = 16;
const int32_t kAnimTicks = 6;

using Rect = TitleRect;

// Sources in BaseUI.
const Rect kHelpBand = {64, 0, 640, 32};
const Rect kHelpCap = {0, 64, 192, 48};
const Rect kListBand = {576, 0, 448, 32};
const Rect kBottomBar = {0, 576, 1280, 64};
const Rect kPlateMain = {528, 512, 496, 64};
const Rect kPlateScenario = {448, 512, 576, 64};
const Rect kPlateDifficulty = {544, 512, 480, 64};
const Rect kPlateSettings = {384, 512, 640, 64};
const Rect kPlateDebug = {304, 512, 720, 64};
const Rect kLegendGlyphOK = {0, 640, 32, 32};
const Rect kLegendCaptionOK = {0, 672, 192, 32};
const Rect kLegendGlyphMove = {192, 640, 32, 32};
const Rect kLegendCaptionMove = {192, 672, 64, 32};
const Rect kLegendGlyphBack = {224, 640, 32, 32};
const Rect kLegendCaptionBack = {256, 672, 192, 32};
const float kIconCellWidth = 128;
const float kIconCellHeight = 96;
const float kIconStripY = 896;
const int32_t kIconCells = 6;

// Sections of the menu screen.
enum Section {
    kSectionMain,
    kSectionScenario,
    kSectionDifficulty,
    kSectionRecords,
    kSectionSettings,
    kSectionDebug,
    kSections
};
const Rect kSectionTitles[kSections] = {{0, 128, 320, 48}, {320, 128, 320, 48}, {640, 128, 320, 48},
                                        {0, 192, 320, 48}, {320, 192, 320, 48}, {640, 192, 320, 48}};

const char* const kLockedLabel = "？？？";

int32_t ClampAlpha(int32_t a);
uint32_t Alpha(int32_t a);
uint32_t WithAlpha(uint32_t colour, int32_t a);
uint32_t BlackAlpha(int32_t a);

// A texture of the title, or null (drawn as nothing) when it cannot be loaded.
gpu::Texture* LoadTitleTexture(const char* path);
void DrawTitleSprite(gpu::Texture* texture, float dw, float dh, float x, float y, uint32_t colour, float sx,
                     float sy, float sw, float sh);
void DrawTitleText(const char* text, float x, float y, uint32_t colour);
void DrawTitleRect(float x, float y, float w, float h, uint32_t colour);
void DrawTitleAscii(const char* text, float x, float y, int32_t size, uint32_t colour);
void Sprite(gpu::Texture* texture, float x, float y, const Rect& source, uint32_t colour);

bool LeavesMain(int32_t s);
bool ReturnsToMain(int32_t s);
// The section whose screen a state belongs to (the one entered or left besides the main menu).
Section SectionOf(int32_t s);
// Rows 0 to 3 follow the scenario locks; the bonus row is always open.
bool RecordsEntryOpen(uint32_t clearFlags, int32_t entry);

}  // namespace titlescreen
