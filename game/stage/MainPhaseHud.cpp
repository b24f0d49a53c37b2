// The stage's screen overlays: target markers, warnings, pop-up numbers, the play-mode HUD
// (boss gauge, status panel, level-up text, logo, minimap), darkness, the game-over fade and
// the skip hint; the debug views; the loading and result screens.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/App.h"
#include "engine/Config.h"
#include "engine/graphics/Graphics.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Matrix.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/StageDrawState.h"
#include "stage/WeaponStatus.h"
#include "stage/agent/AgentIds.h"
#include "stage/agent/PlayerAgent.h"

namespace {

// Turns the stage's counters and flags into pictures each frame, and changes none of the stage's
// own fields while doing so. Most motion and fading is worked out afresh from a timer, so a
// drawing method can be called for whatever value the timer holds. DrawOverlays is the play path:
// the panel methods it calls draw into the scene it has opened, while the target markers and the
// debug view open their own. The loading, result and cut-in screens instead clear the target first
// and then open their scenes. Layout numbers are fixed pixels on a 1280 by 720 picture; only
// full-screen fills and scene copies ask for the real size.
const uint32_t kWhite = 0xFFFFFFFF;
const uint32_t kBlack = 0xFF000000;
const uint32_t kGaugeBack = 0x80808080;
// Null when there is no gApp. The outer drawing methods test the result once, and the helpers
// under them then use gApp and the graphics object without testing again.
Graphics* Gfx() {
    return gApp ? gApp->graphics : nullptr;
}

// A fill over the whole main target.
void FillTarget(uint32_t color) {
    int32_t w, h;
    StageDrawState::RenderSizeFor(gApp ? gApp->config : nullptr, w, h);
    Gfx()->FillRect(0, 0, w, h, color);
}

PlayerStatus* Status() {
    return gApp ? gApp->status : nullptr;
}

// An alpha from any integer, kept to a byte, over an RGB.
uint32_t WithAlpha(int64_t alpha, uint32_t rgb) {
    // Clamping lets callers pass ramps that run past their ends: 255 - 16 * 16 = -1 becomes 0
    // rather than wrapping to an opaque 255.
    if (alpha < 0)
        alpha = 0;
    if (alpha > 255)
        alpha = 255;
    return static_cast<uint32_t>(alpha) << 24 | (rgb & 0xFFFFFF);
}

// texture, source (sx, sy, sw, sh), destination (x, y, w, h); nothing for an empty width.
void Sprite(gpu::Texture* texture, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t x, int32_t y,
            int32_t w, int32_t h, uint32_t color, int32_t blend = kBlendAlpha) {
    if (w <= 0 || h <= 0)
        return;
    Gfx()->DrawSprite(texture, static_cast<float>(w), static_cast<float>(h), static_cast<float>(x),
                      static_cast<float>(y), color, sx, sy, sw, sh, blend);
}

// numerator / denominator, 0 for a denominator of 0.
int32_t Ratio(int64_t numerator, int64_t denominator) {
    return denominator == 0 ? 0 : static_cast<int32_t>(numerator / denominator);
}

// A gauge frame pulses red while its warning runs, black otherwise.
uint32_t PulseColor(int32_t warning) {
    // The sine is 0 at warning 0, which gives the plain black frame without a separate case. It
    // peaks near 31 and is back near 0 around 63, so one pulse lasts about 63 steps.
    float p = std::fabs(std::sin(0.05f * static_cast<float>(warning)));
    uint32_t r = static_cast<uint32_t>(255 * p), gb = static_cast<uint32_t>(64 * p);
    return 0xFF000000u | r << 16 | gb << 8 | gb;
}

// One LIFE or ETHER gauge of maximum m showing value v, its frame at y.
void DrawGauge(int32_t m, int32_t v, int32_t y, uint32_t pulse) {
    // One point of the maximum is 2 pixels. For m = 100 the frame body covers x 208 to 392 and the
    // cap starts at 192 + 200 = 392, so the two meet at any maximum that leaves the body a width.
    gpu::Texture* bar = gApp->texBar;
    int64_t width = 2 * int64_t(m);
    Sprite(bar, 0, 192, 512, 24, 208, y, static_cast<int32_t>(width - 16), 24, pulse);
    Sprite(bar, 32, 224, 32, 24, static_cast<int32_t>(192 + width), y, 32, 24, pulse);
    Sprite(bar, 0, 328, 512, 8, 208, y + 6, static_cast<int32_t>(width), 8, kGaugeBack);
    // The fill and its source are cut in the same proportion, so the bar art is cropped, not
    // squeezed: m = 100, v = 50 gives w = 100 and a source width of 100 * 512 / 200 = 256. With m
    // = 0 both ratios are 0 and Sprite draws nothing.
    int32_t w = Ratio(int64_t(v) * width, m);
    Sprite(bar, 0, 264, Ratio(int64_t(w) * 512, width), 8, 208, y + 6, w, 8, kWhite);
}

// The charge fill from the shot charge q by weapon index.
int32_t ChargeWidth(int32_t q, const PlayerStatus& status) {
    // The result is in pixels of a gauge 256 wide. Each divisor is the charge that fills it, so
    // weapon 1 at q = 15 gives 128. Weapons 2 and 6 take the divisor from the carried weapon's MP,
    // and an MP of 0 leaves the gauge empty through Ratio.
    switch (status.weaponIndex) {
        case 1:
            return Ratio(int64_t(q) * 256, 30);
        case 2:
        case 6:
            return status.weaponCarried ? Ratio(int64_t(q) * 256, status.weaponCarried->MP) : 0;
        case 3:
            return Ratio(int64_t(q) * 256, 40);
        case 5:
            return Ratio(int64_t(q) * 256, 35);
        default:
            return 0;
    }
}

// The map tile a DOOR character names.
int32_t DoorTile(uint8_t c) {
    // '1' to '9' give tiles 0 to 8 and 'A' to 'Z' give 10 to 35, so tile 9 has no letter. '0'
    // gives -1, which the caller must filter out before it works out a source rectangle.
    if (c >= '0' && c <= '9')
        return c - '1';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 0;
}

gpu::TransformedVertex ScreenVertex(float x, float y, uint32_t color) {
    return gpu::TransformedVertex{x, y, 0.0f, 1.0f, color, 0.0f, 0.0f};
}

// The HUD copies from the last drawn scene, so it takes the size that scene was drawn at.
void SceneSize(int32_t& sw, int32_t& sh) {
    // The recorded size stays usable after a configuration change, because the texture still holds
    // the picture drawn at the old size. The configured size is used only when no valid size is
    // recorded.
    const StageDrawState& drawn = StageDrawState::Shared();
    sw = drawn.sceneWidth, sh = drawn.sceneHeight;
    if ((sw <= 0 || sh <= 0) && gApp->config)
        StageDrawState::SceneSizeFor(gApp->config, sw, sh);
}

}  // namespace

MinimapStyle MinimapStyle::Play(const Map& map) {
    MinimapStyle s;
    s.cell = 16;
    // Half a cell is taken off for each column, so the map stays centred on x = 992 + 128 = 1120
    // whatever its width. The next line fixes the bottom edge instead: y0 + 16 * depth is always
    // 544, where the weapon panel begins.
    s.x0 = 992 + 8 * (16 - map.width);
    s.y0 = (34 - map.depth) * 16;
    s.unitScale = 0.8f;
    return s;
}

// ---- The play frame's overlays ----

void MainPhase::DrawOverlays() {
    Graphics* g = Gfx();
    if (!g)
        return;
    // This comes before the scenes below are opened because it begins and ends one of its own.
    DrawTargetMarkers();
    if (state == kStagePlay && g->BeginScene()) {
        DrawWarnings();
        g->EndScene();
    }
    if (g->BeginScene()) {
        DrawPopNumbers();
        if (state == kStagePlay) {
            DrawBossGauge();
            DrawStatusPanel();
            DrawLevelUp();
            DrawLogo();
            if (map)
                DrawMinimap(MinimapStyle::Play(*map));
        }
        // The darkness and the fade come after the HUD so that they cover it too. The message
        // window and the skip hint follow them and so stay readable on a dark screen.
        DrawDarkness();
        DrawGameOverFade();
        DrawMessageWindow();
        DrawSkipHint();
        g->EndScene();
    }
    DrawDebugView();
}

void MainPhase::DrawTargetMarkers() {
    Graphics* g = Gfx();
    PlayerAgent* heroine = Heroine();
    PlayerStatus* status = Status();
    // BeginScene stands last in the test, so an early return for another reason never leaves a
    // scene open. Every path after this line must reach the EndScene at the bottom.
    if (!heroine || heroine->nextTarget == 0 || state != kStagePlay || !g->BeginScene())
        return;
    const WeaponStatus* weapon = status ? status->weaponCarried : nullptr;
    // The reach is speed times 0.016 times lifetime: INITVEL 100 and LIFE 50 give 80 units.
    // Without a weapon it is 0, and since the test in mark is "at or beyond", nothing gets a
    // marker.
    float range = weapon ? weapon->INITVEL * 0.016f * static_cast<float>(weapon->LIFE) : 0.0f;
    gpu::Matrix rotation = gpu::Matrix::Identity();
    // The inverse view holds the camera's orientation in the world. With its translation cleared
    // it turns each quad to face the camera, and the position is added separately in mark.
    gpu::Inverse(g->view, rotation);
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
    rotation.m[3][3] = 1.0f;
    // Culling is off for the marker quads only. It must be set back to CCW before leaving, as
    // later draws would inherit it.
    if (g->device)
        g->device->States().cull = gpu::CullMode::None;
    // Takes the place to draw at and the place to measure from separately: a whole agent is
    // measured from its position although its marker sits at an offset, while a part uses its own
    // position for both.
    auto mark = [&](const float* point, const float* from, int32_t id) {
        float dx = from[0] - heroine->pos[0], dy = from[1] - heroine->pos[1], dz = from[2] - heroine->pos[2];
        if (std::sqrt(dx * dx + dy * dy + dz * dz) >= range)
            return;
        float size = 0.75f;
        uint32_t color = 0x80404040;
        // The locked target is tested first, so one that is both locked and next shows red. Others
        // in range get a smaller grey mark.
        if (id == heroine->lockTarget) {
            size = 1.5f, color = 0x80FF0000;
        } else if (id == heroine->nextTarget) {
            size = 1.5f, color = 0x8000FF00;
        }
        const float centre[3] = {0, 0, 0}, extent[3] = {size, size, size};
        gpu::Matrix world = rotation * gpu::Matrix::Translation(point[0], point[1], point[2]) *
                            gpu::Matrix::Translation(-cameraTarget[0], -cameraTarget[1], -cameraTarget[2]);
        g->DrawWorldQuad(centre, extent, world, gApp->texTarget, color);
    };
    // Slot 0 is left out, which agrees with nextTarget using 0 for "no target".
    for (int32_t slot = 1; slot < kAgentSlots; ++slot) {
        BaseAgent* a = agents[slot];
        if (!a || a->dying != 0 || a->shotTarget == 0)
            continue;
        if (a->shotTarget == 2) {
            if (!a->model)
                continue;
            for (C3DPhyobj* object : a->model->phyobjs) {
                for (int32_t m = 0; object && m < kHitParts; ++m) {
                    // A part's id packs slot and part into one number: slot 3, part 0 is
                    // kAgentSlots + 3, and part 1 is 2 * kAgentSlots + 3. Whole agents use the
                    // bare slot, so the two kinds cannot collide. The ids compared in mark must be
                    // built the same way.
                    if (strcmp(object->name, a->partName[m]) == 0)
                        mark(object->posePosition, object->posePosition, slot + kAgentSlots * (m + 1));
                }
            }
        } else {
            float point[3] = {a->pos[0] + a->targetOffset[0], a->pos[1] + a->targetOffset[1],
                              a->pos[2] + a->targetOffset[2]};
            mark(point, a->pos, slot);
        }
    }
    if (g->device)
        g->device->States().cull = gpu::CullMode::CCW;
    g->EndScene();
}

void MainPhase::DrawWarnings() {
    if (lifeWarning > 0) {
        // The cosine starts at full strength and is near 0 after 31 steps. The gauge frame uses
        // the sine of the same counter, so the banner and the frame brighten in turn.
        int64_t a = static_cast<int64_t>(255 * std::fabs(std::cos(0.05f * lifeWarning)));
        Sprite(gApp->texTarget, 0, 256, 512, 128, 384, 296, 512, 128, WithAlpha(a, 0xFF4040));
    }
    if (etherWarning > 0) {
        int64_t a = static_cast<int64_t>(255 * std::fabs(std::cos(0.05f * etherWarning)));
        // Both banners are centred on (640, 360). This one is the smaller and is drawn second, so
        // it lies over the life warning when both run.
        Sprite(gApp->texTarget, 0, 384, 512, 128, 416, 304, 448, 112, WithAlpha(a, 0xE0FF40));
    }
}

void MainPhase::DrawPopNumbers() {
    Graphics* g = Gfx();
    // Points are moved relative to cameraTarget before the view matrix is applied, the same
    // camera-relative space the target markers are drawn in.
    gpu::Matrix toClip = gpu::Matrix::Translation(-cameraTarget[0], -cameraTarget[1], -cameraTarget[2]) *
                         g->view * g->projection;
    // 640: half the target width, so a number lands on its point.
    const float s = 640.0f;
    for (const PopNumber& p : popNumbers) {
        if (p.timer <= 0 || p.type > kPopExp)
            continue;
        gpu::Vector4 c = gpu::Transform(gpu::Vector3{p.position[0], p.position[1], p.position[2]}, toClip);
        if (c.w <= 0.0f)
            continue;  // behind the camera
        // Dividing by w gives -1 to 1 across the screen. x becomes 640 + 640 * x1; y is flipped,
        // since clip space points up and the screen down, giving 0 at the top and 2 at the bottom,
        // hence the factor 360.
        float x1 = c.x / c.w, y2 = 1.0f - c.y / c.w;
        // A type that matches none of the three cases keeps 0 and is drawn in black.
        uint32_t rgb = 0;
        if (p.type == 0)
            rgb = 0xFFFFFF;
        else if (p.type == 1)
            rgb = 0xFF4040;
        else if (p.type == kPopExp)
            rgb = (p.timer / 2) % 2 == 0 ? 0xF0F040 : 0xFFFFFF;
        // The number is opaque until its last 8 steps, then fades: a timer of 4 gives 4 * 255 / 8
        // = 127.
        uint32_t color = WithAlpha(p.timer < 8 ? p.timer * 255 / 8 : 255, rgb);
        char text[32];
        int32_t anchor = 640 + static_cast<int32_t>(s * x1), top = static_cast<int32_t>(360 * y2);
        if (p.type < kPopExp) {
            int n = snprintf(text, sizeof text, "%d", p.value);
            // The start moves left by half the text size per character, the same spacing
            // DrawLevelUp and the result values use, so the text ends at its point. It also moves
            // up by half the size.
            g->DrawAscii(anchor - 48 * n, top - 48, 96, color, text);
        } else {
            int n = snprintf(text, sizeof text, "EXP+%d", p.value);
            g->DrawAscii(anchor - 32 * n, top - 32, 64, color, text);
        }
    }
}

void MainPhase::DrawBossGauge() {
    if (!bossActive || bossMaxLife <= 0)
        return;
    // The 8 extra bytes hold the "BOSS:" prefix and the terminator beside the longest name.
    char text[kBossNameSize + 8];
    snprintf(text, sizeof text, "BOSS:%s", bossName);
    Gfx()->DrawAscii(64, 20, 32, kWhite, text);
    gpu::Texture* bar = gApp->texBar;
    Sprite(bar, 0, 0, 512, 8, 80, 48, 1072, 8, kWhite);
    Sprite(bar, 0, 8, 16, 8, 64, 48, 16, 8, kWhite);
    Sprite(bar, 16, 8, 16, 8, 1152, 48, 16, 8, kWhite);
    Sprite(bar, 0, 328, 512, 4, 72, 50, 1088, 4, kGaugeBack);
    // The product is taken in 64 bits so that a large life value times 1088 cannot overflow. Half
    // the life gives w = 544 and a source width of 256. The maximum was checked above, so it is
    // positive here.
    int32_t w = Ratio(int64_t(shownBossLife) * 1088, bossMaxLife);
    Sprite(bar, 0, 264, Ratio(int64_t(w) * 512, 1088), 4, 72, 50, w, 4, kWhite);
}

void MainPhase::DrawStatusPanel() {
    PlayerAgent* heroine = Heroine();
    PlayerStatus* status = Status();
    Graphics* g = Gfx();
    if (state != kStagePlay || !heroine || !heroine->loaded || !status || !g)
        return;
    // Drawing order is the layering here: the panel goes first, then the gauges and the level, and
    // the face goes over them.
    Sprite(gApp->texStatusArea, 0, 0, 384, 192, -16, 512, 384, 192, kWhite);
    DrawGauge(heroine->maxLife, shownLife, 564, PulseColor(lifeWarning));
    DrawGauge(heroine->maxEther, shownEther, 608, PulseColor(etherWarning));
    gpu::Texture* bar = gApp->texBar;
    Sprite(bar, 0, 192, 512, 24, 240, 676, 134, 24, kBlack);
    Sprite(bar, 32, 224, 32, 24, 374, 676, 32, 24, kBlack);
    Sprite(bar, 0, 328, 512, 8, 240, 682, 150, 8, kGaugeBack);
    // The bar covers only the stretch between two levels: prevExp 100, nextExp 300 and exp 150
    // give 50 * 150 / 200 = 37 of 150 pixels. A nextExp of -1 shows a full bar and skips the
    // division.
    int32_t expWidth = status->nextExp == -1 ? 150
                                             : Ratio((int64_t(status->exp) - status->prevExp) * 150,
                                                     int64_t(status->nextExp) - status->prevExp);
    Sprite(bar, 0, 264, Ratio(int64_t(expWidth) * 512, 150), 8, 240, 682, expWidth, 8, kWhite);
    char text[64];
    snprintf(text, sizeof text, "%2d", status->level);
    g->DrawAscii(286, 645, 32, levelUpTimer % 2 != 0 ? 0xFFF0F040 : kWhite, text);
    Sprite(gApp->texStatusFace, 0, status->heroine == 1 ? 192 : 0, 384, 192, 32, 482, 384, 192, kWhite);
    Sprite(gApp->texStatusArea, 0, 192, 448, 192, 832, 544, 448, 192, kWhite);
    const WeaponStatus* weapon = status->weaponCarried;
    g->DrawAscii(992, 572, 32, kWhite, weapon ? weapon->NAME : "--------");
    g->DrawAscii(992, 617, 32, kWhite, weapon ? weapon->NAME2 : "NOTHING");
    Sprite(bar, 0, 192, 512, 24, 992, 603, 240, 24, kBlack);
    Sprite(bar, 32, 224, 32, 24, 1232, 603, 32, 24, kBlack);
    Sprite(bar, 0, 328, 512, 8, 992, 609, 256, 8, kGaugeBack);
    int32_t charge = ChargeWidth(heroine->shootCharge, *status);
    // The source is twice the charge because 512 texture pixels cover a gauge of 256.
    Sprite(bar, 0, 264, 2 * charge, 8, 992, 609, charge, 8, kWhite);
    int32_t x = 944;
    for (int32_t k = 1; k <= 15; ++k) {
        // Bit k stands for weapon k, so bit 0 is never looked at. x advances only for owned
        // weapons, which packs the icons to the left without gaps, the first at 984.
        if (!((status->weaponsOwned >> k) & 1u))
            continue;
        x += 40;
        uint32_t frame = k == status->weaponIndex ? 0xC0A0C0FF : 0xA0808080;
        Sprite(gApp->texStatusArea, 0, 384, 64, 64, x, 644, 64, 64, frame);
        // Small icons are 64 pixels, eight to a row, starting at the sheet's seventh row: weapon 9
        // is column 0, row 7, at (0, 448).
        Sprite(gApp->texItemIcon, (k - 1) % 8 * 64, ((k - 1) / 8 + 6) * 64, 64, 64, x, 644, 64, 64,
               0xA0FFFFFF);
    }
    int32_t k = status->weaponIndex;
    if (k >= 1)
        Sprite(gApp->texItemIcon, (k - 1) % 4 * 128, (k - 1) / 4 * 128, 128, 128, 828, 544, 160, 160,
               0xC0FFFFFF);
    DrawScoreTime();
}

// Shared by the play HUD and the result screen; both call it with a scene already open. When
// ViewFPS is set its rows move down by 32 pixels, leaving the top row free.
void MainPhase::DrawScoreTime() {
    PlayerStatus* status = Status();
    Graphics* g = Gfx();
    if (!status || !g)
        return;
    bool fps = gApp->config && gApp->config->ViewFPS;
    char text[64];
    snprintf(text, sizeof text, " SCORE:%07d", static_cast<int32_t>(static_cast<uint32_t>(shownScore)));
    g->DrawAscii(1020, fps ? 48 : 16, 32, kWhite, text);
    // Heroine 0 needs bit 0 of clearFlags and heroine 1 needs bit 1, so each unlocks the clock
    // separately. The chapter is then checked because it indexes playTime.
    bool timed = (status->heroine == 0 && (status->clearFlags & 1u)) ||
                 (status->heroine == 1 && (status->clearFlags & 2u));
    if (!timed || status->chapter < 0 || status->chapter >= kChapterSlots)
        return;
    // 83450 ms is shown as 01:23:45, the last pair being hundredths. Minutes are not carried into
    // hours, so an hour reads 60:00:00.
    int64_t ms = static_cast<int64_t>(status->playTime[status->chapter]);
    int64_t seconds = ms / 1000;
    snprintf(text, sizeof text, " TIME %02d:%02d:%02d", static_cast<int>(seconds / 60),
             static_cast<int>(seconds % 60), static_cast<int>(ms / 10 % 100));
    g->DrawAscii(1020, fps ? 80 : 48, 32, kWhite, text);
}

void MainPhase::DrawLevelUp() {
    int32_t t = levelUpTimer;
    if (t <= 0)
        return;
    // The timer counts down and s counts up from 0 when it starts at 128. All the timings below
    // are in terms of s.
    int32_t s = 128 - t;
    uint32_t rgb = t % 2 != 0 ? 0xF0F040 : 0xFFFFFF;
    const char* word = "LevelUp!";
    for (int32_t i = 0; i < 8; ++i) {
        // Each letter starts 6 steps after the one before, with c as its own clock. The last
        // letter starts at s = 42 and lands at 66, well before the word begins to leave at 112.
        int32_t c = s - 6 * i, dx = 0, dy = 0;
        uint32_t color = 0;
        if (c >= 0 && c < 24) {
            // A hop along a parabola: 0 at c = 0, 72 pixels up at c = 12 and back to 0 at 24. That
            // joins the resting position without a jump.
            dy = -((24 - c) * c / 2);
            color = WithAlpha(c < 8 ? 32 * c : 255, rgb);
        } else if (c >= 24) {
            if (s < 112) {
                color = WithAlpha(255, rgb);
            } else {
                // The whole word leaves together, sliding 4 pixels left and losing 16 of alpha
                // each step: s = 120 gives alpha 127 and dx = -32.
                color = WithAlpha(255 - 16 * (s - 112), rgb);
                dx = -4 * (s - 112);
            }
        }
        char letter[2] = {word[i], 0};
        Gfx()->DrawAscii(16 + 24 * i + dx, 572 + dy, 48, color, letter);
    }
}

void MainPhase::DrawLogo() {
    if (logo <= 0)
        return;
    // One number carries both the picture and the frame. 2063 is 2 * 1024 + 15: picture 2 at frame
    // 15, with alpha 127 and x = -(15 * 15 / 4) = -56. Values below 1024 name no picture and draw
    // nothing.
    int32_t k = logo / 1024, f = logo % 1024;
    int32_t alpha = 255, x = 0;
    if (f < 30) {
        alpha = f * 255 / 30;
        x = -((30 - f) * (30 - f) / 4);
    } else if (f > 210) {
        // The exit mirrors the entrance and reaches alpha 0 at frame 240. Beyond that the value is
        // negative and WithAlpha holds it at 0.
        alpha = (240 - f) * 255 / 30;
        x = -((f - 210) * (f - 210) / 4);
    }
    gpu::Texture* texture = nullptr;
    int32_t row = 0;
    if (k >= 1 && k <= 3) {
        texture = gApp->texStageLogo, row = k - 1;
    } else if (k >= 4 && k <= 6) {
        texture = gApp->texStageLogo2, row = k - 4;
    } else {
        return;
    }
    Sprite(texture, 0, row * 320, 1024, 352, x, -32, 1024, 352, WithAlpha(alpha, 0xFFFFFF));
}

void MainPhase::DrawMinimap(const MinimapStyle& style) {
    PlayerStatus* status = Status();
    Graphics* g = Gfx();
    if (!map || !status || status->chapter >= 5 || map->width <= 0 || map->height <= 0)
        return;
    const int32_t W = map->width, D = map->depth, cell = style.cell;
    // The background reaches one cell beyond the map on every side.
    g->FillRect(style.x0 - cell, style.y0 - cell, (W + 2) * cell, (D + 2) * cell, style.background);
    PlayerAgent* heroine = Heroine();
    // Layers are 20 units high and centred on multiples of 20: a height of 25 gives 35 / 20 =
    // layer 1. The clamps keep the grid index valid when she is above or below the map.
    int32_t layer = heroine ? static_cast<int32_t>(static_cast<int32_t>(heroine->pos[1] + 10) / 20) : 0;
    if (layer >= map->height)
        layer = map->height - 1;
    if (layer < 0)
        layer = 0;
    for (int32_t r = 0; r < D; ++r) {
        for (int32_t c = 0; c < W; ++c) {
            // Grids are stored layer by layer, then row by row, with W cells to a row. The block
            // letters, explored flags and doors all share this index.
            int32_t i = (layer * D + r) * W + c;
            // A description without its grid sections leaves nothing explored and no doors.
            if (!map->explored || (map->blockLetters && map->blockLetters[i] == '*'))
                continue;
            uint8_t e = map->explored[i];
            // The top bit marks a cell as explored and the low 7 bits choose its tile, 16 to a
            // row: 0x92 is tile 18, at (32, 16). 0xFF has the top bit set as well, so it needs its
            // own test.
            if (e == 0xFF || !(e & 0x80))
                continue;
            e &= 0x7F;
            int32_t x = style.x0 + cell * c, y = style.y0 + cell * r;
            Sprite(gApp->texMapInfo, e % 16 * 16, e / 16 % 8 * 16, 16, 16, x, y, cell, cell, style.cells);
            // '0' names the tile left of the sheet: it shows nothing.
            if (map->doors && map->doors[i] != '*' && map->doors[i] != '0') {
                int32_t v = DoorTile(map->doors[i]);
                // Door tiles begin at the ninth row of the same sheet, below the 128 cell tiles:
                // 'A' is tile 10, at (160, 128).
                Sprite(gApp->texMapInfo, v % 16 * 16, (v / 16 + 8) * 16, 16, 16, x, y, cell, cell,
                       style.doors);
            }
        }
    }
    // World to map pixels. Cell 0 is centred on world 0, hence the 10, and z grows up the map. In
    // the play map x = 20 gives 0.8 * 30 = 24 pixels, the centre of the second 16-pixel cell. A
    // change to cell needs a matching change to unitScale.
    auto at = [&](float wx, float wz, uint32_t color) {
        return ScreenVertex(style.x0 + style.unitScale * (wx + 10), style.y0 + style.unitScale * (10 - wz),
                            color);
    };
    const float fx = cameraTarget[0], fz = cameraTarget[2];
    if (heroine) {
        float yaw = heroine->destYpr[0];
        // An arrowhead around the camera's target point, not her own position: the tip is 15 units
        // along her yaw and the two tails 15 units behind, 0.6 radians to either side.
        gpu::TransformedVertex v[3] = {
            at(fx + 15 * std::cos(yaw), fz + 15 * std::sin(yaw), style.heading),
            at(fx - 15 * std::cos(yaw + 0.6f), fz - 15 * std::sin(yaw + 0.6f), style.heading),
            at(fx - 15 * std::cos(yaw - 0.6f), fz - 15 * std::sin(yaw - 0.6f), style.heading)};
        g->DrawVertices(v, 3, nullptr, kBlendAdd);
    }
    float cy = cameraYaw;
    // The view cone starts at the same point and opens opposite to cameraYaw's direction, 40 units
    // long and 0.4 radians to each side. Additive blending keeps the map visible through it.
    gpu::TransformedVertex cone[3] = {
        at(fx, fz, style.coneApex),
        at(fx - 40 * std::cos(cy + 0.4f), fz - 40 * std::sin(cy + 0.4f), style.coneEdge),
        at(fx - 40 * std::cos(cy - 0.4f), fz - 40 * std::sin(cy - 0.4f), style.coneEdge)};
    g->DrawVertices(cone, 3, nullptr, kBlendAdd);
}

// The play minimap drawn larger: 24 px cells, 1.2 px a world unit (a cell is 20 units, as the
// play map's 16 px and 0.8 say), its alphas rising while the menu opens and falling as it closes.
void MainPhase::DrawPauseMap() {
    MinimapStyle s;
    s.cell = 24;
    // Centred on x = 876 + 192 = 1068, with the bottom edge held at 24 * 17 = 408 for any depth.
    // The map is read here before DrawMinimap tests it, so the caller must have one loaded.
    s.x0 = 876 + 12 * (16 - map->width);
    s.y0 = 24 * (17 - map->depth);
    s.unitScale = 1.2f;
    int32_t t = pauseCounter;
    if (pauseState == 1) {
        // The ramps are meant for t from 0 to 15, where they end at 60 for the background, 180 for
        // the cells and 240 for the cone's apex. Other pause states keep the style's default
        // alphas.
        s.background = WithAlpha(4 * t, s.background & 0xFFFFFF);
        s.cells = WithAlpha(12 * t, s.cells & 0xFFFFFF);
        s.heading = WithAlpha(12 * t, s.heading & 0xFFFFFF);
        s.coneApex = WithAlpha(16 * t, s.coneApex & 0xFFFFFF);
        s.coneEdge = WithAlpha(4 * t, s.coneEdge & 0xFFFFFF);
        s.doors = WithAlpha(8 * t, s.doors & 0xFFFFFF);
    } else if (pauseState == 2) {
        // The same ramps run backwards: 180 - 12 * t is 12 * (15 - t), so at t = 15 everything has
        // faded out.
        s.background = WithAlpha(4 * (15 - t), s.background & 0xFFFFFF);
        s.coneEdge = WithAlpha(4 * (15 - t), s.coneEdge & 0xFFFFFF);
        s.cells = WithAlpha(180 - 12 * t, s.cells & 0xFFFFFF);
        s.heading = WithAlpha(180 - 12 * t, s.heading & 0xFFFFFF);
        s.coneApex = WithAlpha(240 - 16 * t, s.coneApex & 0xFFFFFF);
        s.doors = WithAlpha(8 * (15 - t), s.doors & 0xFFFFFF);
    }
    DrawMinimap(s);
}

void MainPhase::DrawDarkness() {
    // The sign chooses the colour and the size the strength: 0.5 lays black at alpha 127 and -0.5
    // white at 127. At exactly 0 nothing is drawn.
    float d = darkness < -1.0f ? -1.0f : darkness > 1.0f ? 1.0f : darkness;
    if (d > 0.0f)
        FillTarget(WithAlpha(static_cast<int64_t>(255 * d), 0));
    else if (d < 0.0f)
        FillTarget(WithAlpha(static_cast<int64_t>(-255 * d), 0xFFFFFF));
}

void MainPhase::DrawGameOverFade() {
    int32_t t = gameOverTimer;
    if (t > 0 && t < 32)
        FillTarget(kBlack);
    else if (t >= 32 && t < 96)
        FillTarget(WithAlpha(255 - 4 * (t - 32), 0));
}

void MainPhase::DrawSkipHint() {
    if (!skipShown)
        return;
    Gfx()->FillRect(16, 656, 160, 32, 0x80000000);
    Sprite(gApp->texBaseUI, 256, 640, 32, 32, 32, 656, 32, 32, kWhite);
    Sprite(gApp->texBaseUI, 768, 736, 128, 32, 60, 656, 128, 32, kWhite);
}

namespace {

// Debug view 1's timings of the last drawn frame, the shader-only ones in `feature`.
template <typename Line>
void DrawDebugTimings(Line& line, char* text, size_t size, uint32_t feature) {
    const StageDrawTimes& times = StageDrawState::Shared().times;
    struct Timing {
        const char* label;
        double ms;
        bool shaderOnly;
    } timings[] = {{"Skinning    ", times.skinning, false}, {"CSM Create  ", times.cascades, true},
                   {"Scene Render", times.scene, false},    {" -Map       ", times.map, false},
                   {" -Agent     ", times.agents, false},   {"HDR Mixing  ", times.hdr, true}};
    int32_t y = 192;
    for (const Timing& t : timings) {
        snprintf(text, size, "%s:%7.3f[ms]", t.label, t.ms);
        line(y, t.shaderOnly ? feature : kWhite);
        y += 32;
    }
}

// Each cascade's quadrant of the shadow atlas, once plain and four times multiplied for
// contrast, and the shadow-term image (sub target 4).
void DrawDebugShadowImages(Graphics* g) {
    if (g->shadowTexture) {
        for (int32_t i = 0; i < g->cascadeCount && i < kMaxCascades; ++i) {
            const gpu::Viewport& v = g->atlasViewports[i];
            // A two by two grid of 128-pixel tiles with 8 pixels between them; cascade 3 lands at
            // (1144, 584).
            int32_t x = 1008 + 136 * (i % 2), y = 448 + 136 * (i / 2);
            Sprite(g->shadowTexture, v.x, v.y, v.width, v.height, x, y, 128, 128, kWhite, kBlendAlpha);
            for (int32_t k = 0; k < 4; ++k)
                Sprite(g->shadowTexture, v.x, v.y, v.width, v.height, x, y, 128, 128, kWhite, kBlendMultiply);
        }
    }
    if (g->subTextures[4]) {
        int32_t sw, sh;
        SceneSize(sw, sh);
        Sprite(g->subTextures[4], 0, 0, sw, sh, 1008, 296, 256, 144, kWhite, kBlendAlpha);
    }
}

}  // namespace

void MainPhase::DrawDebugView() {
    Graphics* g = Gfx();
    // Read once into a local, so the check here and the branch below see the same value even if it
    // is changed meanwhile.
    int32_t view = gApp->debugView.load();
    if ((view != 1 && view != 2) || !g->BeginScene())
        return;
    char text[128];
    // Captures text by reference: every call must come after the snprintf that fills it.
    auto line = [&](int32_t y, uint32_t color) { g->DrawAscii(0, y, 32, color, text); };
    if (view == 1) {
        Config* c = gApp->config;
        bool shader = c && c->Shader;
        uint32_t feature = shader ? kWhite : 0x80FFFFFF;
        snprintf(text, sizeof text, "VGA   :%s", g->adapterInfo.c_str());
        line(0, kWhite);
        snprintf(text, sizeof text, "Shader:%s", shader ? "ON" : "OFF");
        line(32, kWhite);
        snprintf(text, sizeof text, "HDR   :%s", c && c->HDR ? "ON" : "OFF");
        line(64, feature);
        snprintf(text, sizeof text, "Z-FOG :%s", "ON");
        line(96, feature);
        snprintf(text, sizeof text, "#CSM  :%d", c ? c->Cascade : 0);
        line(128, feature);
        // Half the map's side, because the cascades each have a quadrant: 2048 is shown as
        // 1024x1024.
        int32_t size = c ? c->ShadowMapSize / 2 : 0;
        snprintf(text, sizeof text, " -Size:%04dx%04d", size, size);
        line(160, feature);
        DrawDebugTimings(line, text, sizeof text, feature);
        if (shader)
            DrawDebugShadowImages(g);
    } else {
        snprintf(text, sizeof text, "CAM-YPR  :%7.2f, %7.2f, %7.2f", cameraYaw * 180 / 3.14159,
                 cameraPitch * 180 / 3.14159, cameraRoll * 180 / 3.14159);
        line(0, kWhite);
        PlayerAgent* h = Heroine();
        if (h && h->loaded) {
            snprintf(text, sizeof text, "POS      :%7.2f, %7.2f, %7.2f", h->pos[0], h->pos[1], h->pos[2]);
            line(32, kWhite);
            snprintf(text, sizeof text, "YPR Dest :%7.2f, %7.2f, %7.2f", h->destYpr[0] * 180 / 3.14159,
                     h->destYpr[1] * 180 / 3.14159, h->destYpr[2] * 180 / 3.14159);
            line(64, kWhite);
            snprintf(text, sizeof text, "State    :%d", h->mainState);
            line(96, kWhite);
            snprintf(text, sizeof text, " -Counter:%d", h->mainCounter);
            line(128, kWhite);
            for (int32_t m = 0; m < 3 && m < kMotionLayers; ++m) {
                // The precision stops the read at kMotionNameSize, so a name that fills its array
                // without a terminator is still printed correctly. Each layer takes two rows,
                // ending at 320.
                snprintf(text, sizeof text, "Motion %d :%.*s", m, kMotionNameSize, h->motionName[m]);
                line(160 + 64 * m, kWhite);
                snprintf(text, sizeof text, " -Counter:%d", h->motionFrame[m]);
                line(192 + 64 * m, kWhite);
            }
            snprintf(text, sizeof text, "OnGround :%s", h->onGround ? "TRUE" : "FALSE");
            line(352, kWhite);
            snprintf(text, sizeof text, "HitShapes:%d", h->groundHits);
            line(384, kWhite);
        }
        if (map && map->eventActive) {
            snprintf(text, sizeof text, "EventNo. :%d", map->eventNumber);
            line(416, kWhite);
            snprintf(text, sizeof text, " -Counter:%d", map->eventStep);
            line(448, kWhite);
        }
    }
    g->EndScene();
}

// ---- Full-screen states ----

namespace {

void ClearTarget(Graphics* g) {
    if (g->ready && g->device)
        g->device->Clear(gpu::kClearTarget | gpu::kClearZBuffer, kBlack, 1.0f, 0);
}

}  // namespace

void MainPhase::DrawLoadingScreen() {
    DrawLoadingFrame(counter);
}

void MainPhase::DrawLoadingFrame(int32_t frame) {
    Graphics* g = Gfx();
    if (!g)
        return;
    ClearTarget(g);
    if (!g->BeginScene())
        return;
    // A new cell every 3 frames over 12 cells, so the run repeats after 36 frames; frame 20 is
    // cell 6, at column 2, row 1. The frame must not be negative, as it also indexes the caption
    // widths below.
    int32_t f = frame / 3, col = f % 4, row = f / 4 % 3;
    PlayerStatus* status = Status();
    if (!status || status->heroine == 0) {
        Sprite(gApp->texLoading, 256 * col, 256 * row, 256, 256, -16, 448, 256, 256, kWhite);
    } else {
        // The second heroine's runner bobs on the last row of cells.
        int32_t x = 32, dy = 0;
        if (row == 2 && (col == 0 || col == 1))
            dy = -16;
        if (row == 2 && col == 2)
            dy = -16, x = 16;
        if (row == 2 && col == 3)
            dy = -8;
        Sprite(gApp->texLoading2, 256 * col, 256 * row, 256, 256, x - 16, 448 + dy, 256, 256, kWhite);
    }
    static const int32_t kCaptionWidths[4] = {316, 345, 378, 400};
    // The caption is cut, not scaled, at one of four growing widths, changing every 6 frames and
    // starting over after 24.
    int32_t w = kCaptionWidths[frame / 6 % 4];
    Sprite(gApp->texLoading, 0, 768, w, 64, 224, 640, w, 64, kWhite);
    g->EndScene();
}

void MainPhase::DrawResultScreen() {
    Graphics* g = Gfx();
    if (!g)
        return;
    ClearTarget(g);
    if (!g->BeginScene())
        return;
    const int32_t s = resultState, t = resultCounter;
    int32_t sw, sh;
    SceneSize(sw, sh);
    uint32_t back = 0xFF808000;
    if (s == 1) {
        // The tint slides from white towards the dark yellow of the later states. The bytes are
        // masked, not clamped: t = 31 gives 131 and 7, but t = 32 would wrap blue to 255, so this
        // ramp holds only up to 31.
        uint32_t rg = static_cast<uint32_t>(255 - 4 * t) & 0xFF,
                 b = static_cast<uint32_t>(255 - 8 * t) & 0xFF;
        back = 0xFF000000u | rg << 16 | rg << 8 | b;
    }
    int32_t rw, rh;
    StageDrawState::RenderSizeFor(gApp->config, rw, rh);
    Sprite(g->subTextures[0], 0, 0, sw, sh, 0, 0, rw, rh, back, kBlendOpaque);
    // Drawn here so that it dims only the scene behind; the title and the list stay at full
    // brightness.
    DrawDarkness();
    Sprite(gApp->texStageClear, 0, 0, 512, 128, 0, 32, 512, 128, s == 1 ? WithAlpha(8 * t, 0xFFFFFF) : kWhite,
           kBlendAdd);
    if (s >= 2) {
        bool fading = s == 2 && t < 16;
        Sprite(gApp->texStageClear, 0, 128, 256, 64, 96, 112, 256, 64,
               fading ? WithAlpha(16 * t, 0xFFFFFF) : kWhite);
        g->FillRect(192, 160, 896, 456, fading ? WithAlpha(12 * t, 0x101020) : 0xA0101020);
        // Stripes behind every second row: text rows start at 168 + 56 * i, and these are the odd
        // rows less 2 pixels.
        for (int32_t y : {222, 334, 446, 558})
            g->FillRect(192, y, 896, 48, fading ? WithAlpha(8 * t, 0x202040) : 0x80202040);
    }
    for (int32_t i = 0; i < 8 && i <= resultShown; ++i) {
        int32_t line = resultScroll + i;
        // The window never reads past the lists, whoever set the mode.
        if (line < 0 || line >= static_cast<int32_t>(resultNames.size()) ||
            line >= static_cast<int32_t>(resultValues.size()))
            break;
        // Labels are drawn as they stand: their ASCII figures take no room, so a label ends where
        // its value's right-aligned column may begin, and the value carries the figure.
        const std::string& label = resultNames[line];
        int32_t y = 168 + 56 * i;
        // Eight black copies shifted by 2 pixels make an outline. The white text must come after
        // them.
        for (int32_t dx = -1; dx <= 1; ++dx) {
            for (int32_t dy = -1; dy <= 1; ++dy) {
                if (dx != 0 || dy != 0)
                    g->DrawText(label.c_str(), 208 + 2 * dx, y + 2 * dy, kBlack, kBlendAlpha, 0);
            }
        }
        g->DrawText(label.c_str(), 208, y, kWhite, kBlendAlpha, 0);
        const std::string& value = resultValues[line];
        // Each character takes 20 pixels at size 40, so every value ends at x = 1064; five
        // characters start at 964.
        g->DrawAscii(1064 - 20 * static_cast<int32_t>(value.size()), 172 + 56 * i, 40, kWhite, value.c_str());
    }
    // The prompt waits 16 steps for the panel and 32 for each line: with 3 lines it appears at t =
    // 112. That threshold is a multiple of 16, so the t % 16 ramp starts from 0.
    if ((s == 2 && t >= resultLines * 32 + 16) || s >= 3) {
        uint32_t color = s == 2 ? WithAlpha(16 * (t % 16), 0xFFFFFF) : kWhite;
        Sprite(gApp->texBaseUI, 0, 576, 1280, 64, 0, 640, 1280, 64, color);
        Sprite(gApp->texBaseUI, 192, 640, 32, 32, 640, 656, 32, 32, color);
        Sprite(gApp->texBaseUI, 704, 704, 64, 32, 668, 656, 64, 32, color);
    }
    DrawScoreTime();
    // The fade before the hand-back covers the whole picture, whatever the render size.
    if (s == 4)
        FillTarget(WithAlpha(8 * t, 0));
    g->EndScene();
}

namespace {

// Render target 0 for the cut-in's copies; the recorder has no device to switch.
void SetTarget(Graphics* g, gpu::Surface* surface, bool clear) {
    // With no device or no such surface, the current target stays in place and is not cleared.
    if (!g->device || !surface)
        return;
    g->device->SetRenderTarget(0, surface);
    if (clear)
        g->device->Clear(gpu::kClearTarget, kBlack, 1.0f, 0);
}

gpu::TransformedVertex TexturedVertex(float x, float y, uint32_t color, float u, float v) {
    return gpu::TransformedVertex{x, y, 0.0f, 1.0f, color, u, v};
}

void Quad(Graphics* g, float cx, float cy, float w, float h, uint32_t color, float v0, float v1,
          gpu::Texture* texture, int32_t blend) {
    // Corners run clockwise from the top left. The texture's full width is used, and v0 to v1
    // picks a horizontal strip of it.
    float l = cx - w / 2, r = cx + w / 2, t = cy - h / 2, b = cy + h / 2;
    gpu::TransformedVertex q[4] = {TexturedVertex(l, t, color, 0, v0), TexturedVertex(r, t, color, 1, v0),
                                   TexturedVertex(r, b, color, 1, v1), TexturedVertex(l, b, color, 0, v1)};
    g->DrawVertices(q, 4, texture, blend);
}

uint32_t Argb(int64_t a, int64_t r, int64_t gr, int64_t b) {
    auto byte = [](int64_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return byte(a) << 24 | byte(r) << 16 | byte(gr) << 8 | byte(b);
}

}  // namespace

void MainPhase::DrawCutinScreen() {
    Graphics* g = Gfx();
    if (!g)
        return;
    ClearTarget(g);
    const int32_t t = cutinTimer;
    int32_t sw, sh, rw, rh;
    SceneSize(sw, sh);
    StageDrawState::RenderSizeFor(gApp->config, rw, rh);
    gpu::Surface* main = g->mainSurface;
    // The frozen scene, darkened and reddened by a multiplied copy of itself.
    if (g->BeginScene()) {
        // The main target is left before it is painted: the scene is first shrunk into sub target
        // 3, then drawn at full size on the main one, and the shrunken copy is multiplied over it.
        SetTarget(g, g->subSurfaces[3], true);
        Sprite(g->subTextures[0], 0, 0, sw, sh, 0, 0, sw / 2, sh / 2, kWhite, kBlendOpaque);
        SetTarget(g, main, false);
        Sprite(g->subTextures[0], 0, 0, sw, sh, 0, 0, rw, rh, kWhite, kBlendOpaque);
        Sprite(g->subTextures[3], 0, 0, sw / 2, sh / 2, 0, 0, rw, rh, 0x80FF8080, kBlendMultiply);
        g->EndScene();
    }
    // The previous cut-in frame, a little larger: a zooming trail.
    if (g->BeginScene()) {
        float c = std::cos(0.05f * t);
        // One percent larger and shifted by half the growth to stay centred: 1280 becomes 1292 at
        // x = -6. As each frame contains the one before, the growth adds up into the zoom.
        int32_t w = sw * 101 / 100, h = sh * 101 / 100;
        Sprite(g->subTextures[2], 0, 0, sw / 2, sh / 2, (sw - w) / 2, (sh - h) / 2, w, h,
               Argb(0x80, 0xFF, static_cast<int64_t>(224 + 31 * c), static_cast<int64_t>(192 + 63 * c)));
        g->EndScene();
    }
    if (!g->BeginScene())
        return;
    for (int32_t i = 0; i < 128; ++i) {
        // Streaks move 32 pixels right per step, and streak i crosses x = 640 at t = i. Height,
        // size and colour come from i alone, so each keeps its look from frame to frame with
        // nothing stored.
        float cx = static_cast<float>((t - i + 20) * 32);
        float cy = 360.0f + static_cast<int32_t>(360 * std::sin(0.17f * i * i));
        // Steady until 96, then fading: 112 at t = 112 and 0 at 128.
        int64_t alpha = t >= 96 ? (128 - t) * 224 / 32 : 224;
        uint32_t color = Argb(alpha, 255, static_cast<int64_t>(128 + 127 * std::cos(0.9f * i)),
                              static_cast<int64_t>(192 + 63 * std::sin(0.2f * i)));
        float v0 = 0.25f * (i % 2);
        Quad(g, cx, cy, static_cast<float>(((i % 5) * 3 + 6) * 64), static_cast<float>((i % 3) * 8 + 8),
             color, v0, v0 + 0.25f, cutinLineTexture, kBlendAdd);
    }
    // Three echoes and the picture, drawn from the latest echo to k = 0 so that the real picture
    // ends on top. Echo k runs 2 * k * k steps behind: 2, 8 and 18.
    for (int32_t k = 3; k >= 0; --k) {
        int32_t tk = t - 2 * k * k;
        if (tk < 0 || tk >= 120)
            continue;
        int64_t a = 255, side = 700;
        float cx = 550;
        if (tk < 64) {
            // The picture shrinks from 1148 to 700 pixels over 64 steps while fading in over the
            // first 32.
            side = static_cast<int64_t>((1 + (64 - tk) * 0.01) * 700);
            if (tk < 32)
                a = tk * 255 / 32;
        } else {
            // It then leaves to the right with growing speed: 200 pixels at step 104, where the
            // fade-out starts, and 378 at 119, the last step drawn.
            cx = 550.0f + (tk - 64) * (tk - 64) / 8;
            if (tk >= 104)
                a = (120 - tk) * 255 / 16;
        }
        // Later echoes are fainter and bluer: k = 3 has a quarter of the alpha, red 66 and green
        // 159.
        uint32_t color = Argb((4 - k) * a / 4, 255 - 63 * k, 255 - 32 * k, 255);
        Quad(g, cx, 400, static_cast<float>(side), static_cast<float>(side), color, 0, 1, cutinPictureTexture,
             k == 0 ? kBlendAlpha : kBlendHighlight);
    }
    // Keep this frame for the next one's trail.
    SetTarget(g, g->subSurfaces[2], true);
    Sprite(g->mainTexture, 0, 0, sw, sh, 0, 0, sw / 2, sh / 2, kWhite, kBlendOpaque);
    SetTarget(g, main, false);
    // The white flash comes after the copy, so it does not enter the trail, and after the main
    // target is back, so it lands on the screen.
    if (t < 24)
        FillTarget(WithAlpha(240 - 10 * t, 0xFFFFFF));
    g->EndScene();
}
