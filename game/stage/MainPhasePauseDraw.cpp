// Drawing of the stage's pause menu over the frozen scene.
#include <cstdio>
#include <cstring>

#include "engine/App.h"
#include "engine/Config.h"
#include "engine/graphics/Graphics.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuTypes.h"
#include "stage/MainPhase.h"
#include "stage/PauseRows.h"
#include "stage/PlayerStatus.h"
#include "stage/StageDrawState.h"

namespace {

const uint32_t kWhite = 0xFFFFFFFF, kGrey = 0xFF606060;
const int32_t kTabX[kPauseTabs] = {-32, 104, 240, 392, 492, 640};
const int32_t kTabSx[kPauseTabs] = {0, 320, 640, 0, 320, 640};
const int32_t kTabSy[kPauseTabs] = {256, 256, 256, 320, 320, 320};
const int32_t kPageWidth[kPauseTabs] = {672, 768, 768, 640, 640, 608};

uint32_t WithAlpha(uint32_t rgb, int32_t alpha) {
    alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    return (uint32_t(alpha) << 24) | (rgb & 0xFFFFFFu);
}

// Source (sx, sy, sw, sh) to (x, y, w, h).
void Stretch(Graphics* g, gpu::Texture* t, int32_t sx, int32_t sy, int32_t sw, int32_t sh, float x, float y,
             float w, float h, uint32_t colour) {
    if (t)
        g->DrawSprite(t, w, h, x, y, colour, sx, sy, sw, sh, 0);
}

void Sprite(Graphics* g, gpu::Texture* t, int32_t sx, int32_t sy, int32_t w, int32_t h, float x, float y,
            uint32_t colour) {
    Stretch(g, t, sx, sy, w, h, x, y, float(w), float(h), colour);
}

void TargetSize(float& w, float& h) {
    int32_t rw, rh;
    StageDrawState::RenderSizeFor(gApp->config, rw, rh);
    w = float(rw);
    h = float(rh);
}

void FillTarget(Graphics* g, uint32_t colour) {
    int32_t w, h;
    StageDrawState::RenderSizeFor(gApp->config, w, h);
    g->FillRect(0, 0, w, h, colour);
}

// The cursor's animation frame from BaseUI at a fractional row.
void DrawCursorFrame(Graphics* g, gpu::Texture* ui, float x, float y, uint32_t colour) {
    int32_t f = (gStageTick / 3) % 6;
    if (f < 0)
        f += 6;
    Sprite(g, ui, 128 * f, 896, 128, 96, x, y, colour);
}

// One tab's button guide at y 448: icon, caption, icon, caption... from BaseUI (icons 32 x 32,
// captions 192 x 32 except the 64-wide one of the item, equip and system tabs).
void DrawButtonGuide(Graphics* g, gpu::Texture* ui, int32_t tab, uint32_t colour) {
    struct Piece {
        int32_t sx, sy, w, x;
    };
    const int32_t y = 448;
    if (tab == 3 || tab == 4) {
        static const Piece kPieces[] = {{0, 640, 32, 352},    {0, 672, 192, 380},  {32, 640, 32, 560},
                                        {512, 672, 192, 588}, {224, 640, 32, 768}, {832, 672, 192, 796}};
        for (const Piece& piece : kPieces)
            Sprite(g, ui, piece.sx, piece.sy, piece.w, 32, float(piece.x), y, colour);
        return;
    }
    int32_t caption = tab == 0 ? 768 : tab == 5 ? 192 : 704;
    const Piece pieces[] = {{0, 640, 32, 256},    {0, 672, 192, 284},  {32, 640, 32, 464},
                            {512, 672, 192, 492}, {192, 640, 32, 672}, {caption, 672, 64, 700},
                            {224, 640, 32, 784},  {832, 672, 192, 812}};
    for (const Piece& piece : pieces)
        Sprite(g, ui, piece.sx, piece.sy, piece.w, 32, float(piece.x), y, colour);
}

// A blurred, darkened, sepia-tinted still of the last scene: sub target 0 shrunk into sub
// target 3 at half, quarter and eighth size, then the four layers mixed over the main target.
void DrawBackdrop(Graphics* g) {
    gpu::Texture* scene = g->subTextures[0];
    gpu::Texture* small = g->subTextures[3];
    if (!g->device || !scene || !small || !g->subSurfaces[3] || !g->mainSurface)
        return;
    // The still is sub target 0 as the last scene left it: a Resolution changed on the settings
    // screen since then applies from the next scene on.
    const StageDrawState& drawn = StageDrawState::Shared();
    int32_t sw = drawn.sceneWidth, sh = drawn.sceneHeight;
    if (sw <= 0 || sh <= 0) {
        Config* config = gApp->config;
        sh = config && config->Resolution > 0 ? config->Resolution : 720;
        sw = sh * 16 / 9;
    }
    g->device->SetRenderTarget(0, g->subSurfaces[3]);
    g->device->Clear(gpu::kClearTarget, 0xFF000000, 1.0f, 0);
    g->DrawSprite(scene, float(sw / 2), float(sh / 2), 0, 0, kWhite, 0, 0, sw, sh, 0);
    g->DrawSprite(scene, float(sw / 4), float(sh / 4), float(sw / 2), 0, kWhite, 0, 0, sw, sh, 0);
    g->DrawSprite(scene, float(sw / 8), float(sh / 8), 0, float(sh / 2), kWhite, 0, 0, sw, sh, 0);
    g->device->SetRenderTarget(0, g->mainSurface);
    float w, h;
    TargetSize(w, h);
    g->DrawSprite(scene, w, h, 0, 0, 0xFF808080, 0, 0, sw, sh, 6);
    g->DrawSprite(small, w, h, 0, 0, 0xA0808080, 0, 0, sw / 2, sh / 2, 6);
    g->DrawSprite(small, w, h, 0, 0, 0x80806040, sw / 2, 0, sw / 4, sh / 4, 0);
    g->DrawSprite(small, w, h, 0, 0, 0x40808040, 0, sh / 2, sw / 8, sh / 8, 0);
}

}  // namespace

void MainPhase::DrawPauseMenu() {
    Graphics* g = gApp ? gApp->graphics : nullptr;
    PlayerStatus* status = gApp ? gApp->status : nullptr;
    if (!g || !status)
        return;
    const int32_t p = pauseState, t = pauseCounter;
    // The fade colour of the opening and closing.
    uint32_t fade = p == 1 ? WithAlpha(kWhite, 16 * t) : p == 2 ? WithAlpha(kWhite, 255 - 16 * t) : kWhite;
    DrawBackdrop(g);
    float targetW, targetH;
    TargetSize(targetW, targetH);
    Stretch(g, gApp->texBGMenu, 0, 0, 1280, 720, -8, 0, targetW, targetH, fade);

    // No map from chapter 5 on.
    if (map && status->chapter < 5 && map->width > 0 && map->height > 0)
        DrawPauseMap();

    gpu::Texture* ui = gApp->texBaseUI;
    // Help line: its bar stretched to twice the art's width.
    Stretch(g, ui, 64, 0, 640, 32, 0, 44, 1280, 32, fade);
    Sprite(g, ui, 0, 64, 192, 48, -32, 16, fade);
    const char* help = PauseHelp(*status, pauseTab, PauseCursorOf(*this, pauseTab), gApp->debugMode != 0);
    if (help[0]) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy)
                    g->DrawText(help, 160 + 2 * dx, 14 + 2 * dy, fade & 0xFF000000u, 0, 0);
        g->DrawText(help, 160, 14, fade, 0, 0);
    }

    // Tabs, tab 0 on top; they slide in from the left while opening and out while closing.
    for (int32_t tab = kPauseTabs - 1; tab >= 0; --tab) {
        int32_t slide = p == 1 ? -(tab + 2) * (15 - t) * (15 - t) : p == 2 ? -(tab + 2) * t * t : 0;
        Sprite(g, ui, kTabSx[tab], kTabSy[tab], 320, 48, float(kTabX[tab] + slide), 144,
               tab == pauseTab ? kWhite : kGrey);
    }
    int32_t bar = p == 1 ? -8 * (15 - t) * (15 - t) : p == 2 ? -8 * t * t : 0;
    Sprite(g, ui, 128, 0, 896, 32, float(bar), 172, kWhite);
    Sprite(g, ui, 0, 576, 1280, 64, 0, 432, fade);

    // The list of the tab shown before a switch slides out, the current one slides in.
    int32_t k = t % 64;
    bool moving = p == 3 && t > 0 && k < 6;
    auto drawList = [&](int32_t tab, int32_t slide) {
        PauseRow rows[kPauseListRows];
        int32_t cursor = PauseCursorOf(*this, tab);
        int32_t first = 0;
        int32_t n = BuildPauseRows(*status, tab, gApp->debugMode != 0, cursor, rows, first);
        int32_t shown = pauseCursor[tab][1];
        int32_t width = kPageWidth[tab];
        for (int32_t r = 0; r < n; ++r) {
            int32_t index = first + r;
            int32_t h = 0;
            if (index == cursor)
                h = 72;
            if (moving) {
                if (index == shown)
                    h = (6 - k) * (6 - k) * 5 / 2;
                if (index == cursor)
                    h = k * k * 5 / 2;
            }
            if (p == 4 && t < 6)
                h = 0;
            int32_t y = 194 + 52 * r, x = h + slide;
            uint32_t c = rows[r].enabled ? kWhite : kGrey;
            Sprite(g, ui, 1024 - width, 512, width, 64, float(x - 90), float(y - 10), c);
            g->DrawText(rows[r].name, x + 42, y, c & 0x80FFFFFFu, 0, 0);
            g->DrawText(rows[r].name, x + 40, y - 2, c & 0xFF000000u, 0, 0);
            if (rows[r].count >= 0) {
                char text[16];
                std::snprintf(text, sizeof text, "x%d", rows[r].count);
                g->DrawAscii(width + x - 232, y - 4, 48, c, text);
            } else if (rows[r].count == kPauseRowWorn) {
                g->DrawAscii(x + 28, y - 4, 48, c, "E");
            }
        }
    };
    if (p == 4)
        drawList(pauseShownTab, -6 * t * t);
    int32_t slide = p == 1   ? -4 * (16 - t) * (16 - t)
                    : p == 2 ? -4 * t * t
                    : p == 4 ? -6 * (12 - t) * (12 - t)
                             : 0;
    drawList(pauseTab, slide);
    {
        int32_t cursor = PauseCursorOf(*this, pauseTab);
        float c = float(cursor);
        if (moving)
            c = (cursor * k + pauseCursor[pauseTab][1] * (6 - k)) / 6.0f;
        else if (p == 4 && t < 6)
            c = (PauseCursorOf(*this, pauseShownTab) * (6 - t) + cursor * t) / 6.0f;
        int32_t first = cursor >= kPauseListRows ? cursor - (kPauseListRows - 1) : 0;
        // Also on a tab without rows to choose (the fifth page, nothing owned): on its first row.
        DrawCursorFrame(g, ui, 0, float(176 + int32_t(52 * (c - first))), fade);
    }
    // The button guide; during a tab switch the old tab's fades out as the new one's comes in.
    if (p == 4) {
        DrawButtonGuide(g, ui, pauseShownTab, WithAlpha(kWhite, 255 - 21 * t) & fade);
        DrawButtonGuide(g, ui, pauseTab, WithAlpha(kWhite, 21 * t + 15) & fade);
    } else {
        DrawButtonGuide(g, ui, pauseTab, fade);
    }

    DrawPauseStatus();

    // The return-to-title question.
    if (p >= 7 && p <= 10) {
        int32_t dim = p == 7 ? 8 * t : p == 8 ? 128 - 8 * t : 128;
        int32_t panel = p == 7 ? 16 * t : p == 8 ? 255 - 16 * t : 255;
        FillTarget(g, WithAlpha(0, dim));
        g->FillRect(256, 256, 800, 256, WithAlpha(0, panel));
        g->DrawText("タイトル画面に戻ります。よろしいですか？", 272, 288, kWhite, 0, 0);
        g->DrawText("いいえ\nはい", 512, 384, kWhite, 0, 0);
        bool answerMoving = p == 9 && t > 0 && k < 6;
        float c = answerMoving ? (confirmChoice * k + confirmPrev * (6 - k)) / 6.0f : float(confirmChoice);
        DrawCursorFrame(g, ui, 384, float(364 + int32_t(56 * c)), kWhite);
    }
    // Fades to and from the settings screen and to the title.
    if (p == 5)
        FillTarget(g, WithAlpha(0, 16 * t));
    else if (p == 6)
        FillTarget(g, WithAlpha(0, 255 - 16 * t));
    else if (p == 10)
        FillTarget(g, WithAlpha(0, 8 * t));
}
