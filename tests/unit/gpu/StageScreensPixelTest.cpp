// The HUD, result and pause screens read back from the main target with the generated fonts
// and atlases of the built pack: the gauges show through the portrait, minimap cells and door
// letters, the tally's lines and digits, the pause tabs' names and the selected tab, the pause
// help bar, cursor and outgoing column, the loading picture held until the stage's first frame,
// and the whole-target draws at another render size (real GL under Xvfb; skipped without a
// display).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gpu/Texture.h"
#include "stage/PauseRows.h"
#include "stage/StageScreenFixture.h"
#include "stage/agent/PlayerAgent.h"

namespace {

const uint32_t kGrey = 0xff808080;

struct Box {
    int x, y, w, h;
};

class StageScreensPixelTest : public StageScreenFixture {
protected:
    void TearDown() override {
        if (graphics_->device)
            ReleaseArt();
        StageScreenFixture::TearDown();
    }
    // The device, the targets, the pack's fonts and system textures, a stage in play mode.
    bool Start() {
        if (!StartStage())
            return false;
        LoadArt();
        EXPECT_NE(app_->texBar, nullptr);
        return true;
    }
    // The textures these screens draw from besides the UI atlas, into App's slots as the game
    // loads them.
    std::vector<std::pair<const char*, gpu::Texture**>> Slots() {
        return {{"System\\Bar.png", &app_->texBar},
                {"System\\StatusArea.png", &app_->texStatusArea},
                {"System\\StatusFace.png", &app_->texStatusFace},
                {"System\\ItemIcon.png", &app_->texItemIcon},
                {"System\\StageClear.png", &app_->texStageClear},
                {"System\\BG_Menu.png", &app_->texBGMenu},
                {"System\\Loading.png", &app_->texLoading}};
    }
    void LoadArt() {
        LoadFonts();
        for (auto& slot : Slots()) graphics_->LoadTextureFile(slot.first, slot.second, 0);
        graphics_->LoadTextureFile("System\\MapInfo.png", &app_->texMapInfo, 0xFF000000);
    }
    void ReleaseArt() {
        std::vector<gpu::Texture**> all = {&app_->systemFont, &app_->texMapInfo};
        for (auto& slot : Slots()) all.push_back(slot.second);
        for (gpu::Texture*& page : app_->fontPages) all.push_back(&page);
        for (gpu::Texture** t : all) {
            delete *t;
            *t = nullptr;
        }
        graphics_->asciiFont = nullptr;
        for (gpu::Texture*& page : graphics_->fontPages) page = nullptr;
    }
    PlayerAgent* AddHeroine(int32_t maxLife, int32_t maxEther) {
        PlayerAgent* h = new PlayerAgent;
        h->loaded = 1;
        h->maxLife = maxLife;
        h->maxEther = maxEther;
        stage_->agents[0] = h;
        return h;
    }
    void ClearMain(uint32_t colour) {
        graphics_->device->SetRenderTarget(0, graphics_->mainSurface);
        graphics_->device->Clear(gpu::kClearTarget, colour, 1, 0);
    }
    void Read() { ReadMain(pixels_); }
    uint32_t At(int x, int y) const { return pixels_[size_t(y) * width_ + x] | 0xff000000u; }
    static int Green(uint32_t c) { return int(c >> 8 & 0xff); }
    static int Luma(uint32_t c) { return (int(c >> 16 & 0xff) + int(c >> 8 & 0xff) + int(c & 0xff)) / 3; }
    // Pixels of the box at least as bright as `light` and at most as dark as `dark`.
    int CountLight(const Box& b, int light) const {
        int n = 0;
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x) n += Luma(At(x, y)) >= light;
        return n;
    }
    int CountDark(const Box& b, int dark) const {
        int n = 0;
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x) n += Luma(At(x, y)) <= dark;
        return n;
    }
    double Mean(const Box& b) const {
        double sum = 0;
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x) sum += Luma(At(x, y));
        return sum / (b.w * b.h);
    }
    // Which pixels of the box are light: a tab name's shape, to tell the names apart.
    std::vector<bool> Mask(const Box& b, int light) const {
        std::vector<bool> m;
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x) m.push_back(Luma(At(x, y)) >= light);
        return m;
    }

    // The pause menu over a black still, without its backdrop picture.
    void DrawPauseOnBlack() {
        ClearToBlack();
        gpu::Texture* menu = app_->texBGMenu;
        app_->texBGMenu = nullptr;
        stage_->DrawPauseMenu();
        app_->texBGMenu = menu;
        Read();
    }
    // Pixels of the box in the cursor's yellow.
    int CountCursorYellow(const Box& b) const {
        int n = 0;
        for (int y = b.y; y < b.y + b.h; ++y) {
            for (int x = b.x; x < b.x + b.w; ++x) {
                uint32_t c = At(x, y);
                n += int(c >> 16 & 0xff) > 200 && Green(c) > 150 && int(c & 0xff) < 130;
            }
        }
        return n;
    }

    std::vector<uint32_t> pixels_;
};

// The LIFE and ETHER gauges fill 2M x shown / M pixels from x 208 and the track shows past
// the fill; the portrait, drawn after them, leaves them and the level visible.
TEST_F(StageScreensPixelTest, StatusPanelGaugesFillByTheirShownValues) {
    START();
    struct Case {
        int32_t maxLife, shownLife, maxEther, shownEther;
        int lifeEnd, etherEnd;  // last filled x + 1, 208 when empty
    } cases[] = {
        {100, 50, 50, 50, 308, 308},   // half LIFE, full ETHER
        {100, 100, 80, 20, 408, 248},  // full LIFE, a quarter ETHER
        {60, 0, 0, 0, 208, 208},       // empty, and no ETHER maximum: no fill
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxLife * 1000 + c.shownLife);
        AddHeroine(c.maxLife, c.maxEther);
        stage_->shownLife = c.shownLife;
        stage_->shownEther = c.shownEther;
        app_->status->level = 7;
        ClearMain(kGrey);
        stage_->DrawStatusPanel();
        Read();
        struct Gauge {
            int y, end, max;
        } gauges[] = {{573, c.lifeEnd, c.maxLife}, {617, c.etherEnd, c.maxEther}};
        for (const Gauge& g : gauges) {
            SCOPED_TRACE(g.y);
            if (g.end > 208) {
                EXPECT_GE(Green(At(210, g.y)), 200) << "the fill's bright green at its start";
                EXPECT_GE(Green(At(g.end - 2, g.y)), 200) << "and at its end";
            }
            if (g.max > 0 && g.end < 208 + 2 * g.max) {
                EXPECT_LT(Green(At(g.end + 3, g.y)), 170) << "the darker track past the fill";
            }
        }
        EXPECT_GE(CountLight({286, 648, 32, 28}, 220), 20) << "the white level number";
    }
    delete stage_->agents[0];
    stage_->agents[0] = nullptr;
}

// Explored cells show their tile, a door its letter, an unexplored cell only the backdrop.
TEST_F(StageScreensPixelTest, MinimapCellsAndDoorLetters) {
    START();
    Map* m = new Map;
    m->width = 3, m->depth = 2, m->height = 1;
    int n = m->CellCount();
    m->explored = new uint8_t[n];
    m->blockLetters = new uint8_t[n];
    m->doors = new uint8_t[n];
    std::memset(m->explored, 0xFF, n);
    std::memset(m->blockLetters, 'a', n);
    std::memset(m->doors, '*', n);
    m->explored[0] = 0x80 | 1;  // (0, 0): tile 1
    m->explored[1] = 0x80 | 2;  // (1, 0): tile 2 with door 'B'
    m->doors[1] = 'B';
    m->explored[4] = 0x80 | 3;  // (1, 1): visited but a '*' cell
    m->blockLetters[4] = '*';
    stage_->map = m;
    // The camera cone is drawn round the focus: keep it well away from the probed cells.
    stage_->cameraTarget[0] = -400;
    stage_->cameraTarget[2] = 400;
    ClearMain(0xff000000);
    stage_->DrawMinimap(MinimapStyle::Play(*m));
    Read();
    stage_->map = nullptr;
    delete m;
    // x0 = 992 + 8 (16 - 3) = 1096, y0 = (34 - 2) x 16 = 512.
    struct Cell {
        int c, r;
        bool tile, door;
    } cells[] = {{0, 0, true, false}, {1, 0, true, true}, {2, 0, false, false}, {1, 1, false, false}};
    for (const Cell& cell : cells) {
        SCOPED_TRACE(cell.c * 10 + cell.r);
        Box b = {1096 + 16 * cell.c + 2, 512 + 16 * cell.r + 2, 12, 12};
        if (cell.tile)
            EXPECT_GT(Mean(b), 40) << "the tile shows";
        else
            EXPECT_LT(Mean(b), 20) << "only the dark backdrop";
        // The letter, pale yellow at half alpha, is far redder than the bluish tiles.
        int letter = 0;
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x) letter += int(At(x, y) >> 16 & 0xff) > 110;
        EXPECT_EQ(letter > 4, cell.door) << "the door's letter";
    }
}

// The tally's revealed lines: the label on the left, the value right-aligned at x 1064; the
// label's figures take no room, so even the play time's long value reads clear of it; lines not
// yet revealed are not drawn.
TEST_F(StageScreensPixelTest, TallyLinesShowLabelsAndValuesApart) {
    START();
    stage_->state = kStageClear;
    stage_->resultState = 3;
    stage_->resultCounter = 0;
    stage_->resultNames = {
        "\x83\x76\x83\x8c\x83\x43\x8e\x9e\x8a\xd4\x81\x40\x81\x40\x81\x40"
        "16:39:50",
        "\x8c\x82\x92\xc4\x90\x94\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40"
        "120"};
    stage_->resultValues = {"", "120 x 150 =  +14850"};
    stage_->resultLines = 2;
    struct Case {
        int32_t shown;
        bool second;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        stage_->resultShown = c.shown;
        stage_->DrawResultScreen();
        Read();
        // Line 0 at y 168: the label's kana; its value (left empty here) would start at x 504
        // with the 28 characters of a real play time, "( 1000 - 999 ) x 50 =     +50".
        EXPECT_GE(CountLight({208, 172, 190, 40}, 230), 100) << "label";
        EXPECT_LT(CountLight({504, 172, 560, 40}, 230), 10) << "the label leaves the value's column clear";
        int second = CountLight({1064 - 380, 232, 380, 36}, 230);
        EXPECT_EQ(second >= 60, c.second) << "the second line's value only once revealed";
    }
}

// Each tab shows its own name in its visible right end; the selected tab is drawn brighter;
// the rows' black names read on their light plates.
TEST_F(StageScreensPixelTest, PauseTabsAreNamedDistinctAndTheSelectedOneIsBright) {
    START();
    static const int kTabX[kPauseTabs] = {-32, 104, 240, 392, 492, 640};
    auto nameBox = [&](int tab) { return Box{kTabX[tab] + 222, 146, 92, 24}; };
    stage_->pauseState = 3;
    stage_->pauseCounter = 0;
    std::vector<std::vector<bool>> names(kPauseTabs);
    std::vector<double> selected(kPauseTabs), unselected(kPauseTabs);
    for (int32_t shown = 0; shown < kPauseTabs; ++shown) {
        stage_->pauseTab = stage_->pauseShownTab = shown;
        ClearMain(0xff000000);
        stage_->DrawPauseMenu();
        Read();
        for (int tab = 0; tab < kPauseTabs; ++tab) {
            if (tab == shown) {
                selected[tab] = Mean(nameBox(tab));
                names[tab] = Mask(nameBox(tab), 200);
                EXPECT_GE(CountLight(nameBox(tab), 200), 60) << "tab " << tab << ": its white name";
            } else if (tab == (shown + 1) % kPauseTabs) {
                unselected[tab] = Mean(nameBox(tab));
            }
        }
        if (shown == 5) {
            // System rows: "グラフィックの設定" in black on its plate at y 194.
            Box row = {60, 196, 300, 40};
            EXPECT_GE(CountDark(row, 60), 200) << "the row name's black glyphs";
            EXPECT_GE(CountLight(row, 180), 2000) << "on the light plate";
        }
    }
    for (int tab = 0; tab < kPauseTabs; ++tab) {
        SCOPED_TRACE(tab);
        EXPECT_GT(selected[tab], unselected[tab] + 20) << "the selected tab stands out";
        for (int other = 0; other < tab; ++other)
            EXPECT_NE(names[tab], names[other]) << "tabs " << other << " and " << tab << " look alike";
    }
}

// Debug view 1 with shaders on shows each cascade's quadrant of the shadow atlas at 128 x 128:
// a quadrant cleared to depth 1 reads white, one cleared to 0 cyan (the one-channel atlas
// samples as r, 1, 1), and no second cascade is drawn while there is none.
TEST_F(StageScreensPixelTest, DebugViewOneShowsTheAtlasQuadrant) {
    START();
    app_->config->Shader = 1;
    app_->debugView = 1;
    graphics_->ComputeAtlasLayout(app_->config->ShadowMapSize);
    graphics_->cascadeCount = 1;
    struct Case {
        uint32_t clear, seen;
    } cases[] = {{0xFFFFFFFFu, 0xFFFFFFFFu}, {0xFF000000u, 0xFF00FFFFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clear);
        graphics_->device->SetRenderTarget(0, graphics_->shadowSurface);
        graphics_->device->Clear(gpu::kClearTarget, c.clear, 1, 0);
        ClearMain(kGrey);
        stage_->DrawDebugView();
        Read();
        EXPECT_EQ(At(1072, 512), c.seen) << "cascade 0's quadrant";
        EXPECT_EQ(At(1208, 512), kGrey) << "no second cascade";
    }
    app_->debugView = 0;
}

// The pause backdrop from a uniform last scene: at the opening's first frame everything else
// is transparent or still off screen, so the target shows the four layers' mix alone: the
// scene and its half-size copy at half brightness, then the quarter copy tinted (1/2, 3/8,
// 1/4) at alpha 1/2 and the eighth copy tinted (1/2, 1/2, 1/4) at alpha 1/4.
TEST_F(StageScreensPixelTest, PauseBackdropMixesTheFourLayersOfAUniformScene) {
    START();
    const double scene[3] = {200, 120, 40};
    graphics_->device->SetRenderTarget(0, graphics_->subSurfaces[0]);
    graphics_->device->Clear(gpu::kClearTarget, 0xFFC87828, 1, 0);
    ClearMain(0xFF000000);
    stage_->pauseState = 1;
    stage_->pauseCounter = 0;
    stage_->DrawPauseMenu();
    Read();
    const double quarter[3] = {128, 96, 64}, eighth[3] = {128, 128, 64};
    for (int ch = 0; ch < 3; ++ch) {
        SCOPED_TRACE(ch);
        double half = scene[ch] * 128 / 255;
        double mixed = scene[ch] * quarter[ch] / 255 * 128 / 255 + half * 127 / 255;
        mixed = scene[ch] * eighth[ch] / 255 * 64 / 255 + mixed * 191 / 255;
        for (int probe = 0; probe < 3; ++probe) {
            int x = 200 + 400 * probe, y = 300 + 100 * probe;
            int seen = int(At(x, y) >> (16 - 8 * ch) & 0xFF);
            EXPECT_NEAR(seen, mixed, 3) << "at " << x << ", " << y;
        }
    }
}

// The pause map of a 5 x 3 grid at 24 px a cell from (1008, 336): the heading triangle is
// drawn round the focus at 1.2 px a world unit, so with the focus on her cell's centre the
// triangle (what drawing her in adds to the picture) lies round that cell.
TEST_F(StageScreensPixelTest, PauseMapHeadingLiesInTheHeroinesCell) {
    START();
    Map* m = new Map;
    m->width = 5, m->depth = 3, m->height = 1;
    stage_->map = m;
    stage_->pauseState = 3;
    stage_->pauseCounter = 0;
    graphics_->device->SetRenderTarget(0, graphics_->subSurfaces[0]);
    graphics_->device->Clear(gpu::kClearTarget, kGrey, 1, 0);
    // Cell (3, 1) has its centre at world (60, -20); the camera cone points down the map, clear
    // of most of the triangle, which points along +x.
    stage_->cameraTarget[0] = 60;
    stage_->cameraTarget[2] = -20;
    stage_->cameraYaw = 1.5708f;
    auto draw = [&] {
        ClearMain(0xff000000);
        stage_->DrawPauseMenu();
        Read();
        return pixels_;
    };
    std::vector<uint32_t> without = draw();
    PlayerAgent* h = AddHeroine(100, 50);
    h->pos[0] = 60, h->pos[1] = 0, h->pos[2] = -20;
    h->destYpr[0] = 0;
    std::vector<uint32_t> with = draw();
    stage_->map = nullptr;
    delete m;
    delete stage_->agents[0];
    stage_->agents[0] = nullptr;

    const Box cell = {1008 + 24 * 3, 336 + 24 * 1, 24, 24};
    int n = 0, far = 0;
    double sx = 0, sy = 0;
    for (int y = 200; y < 430; ++y) {
        for (int x = 876; x < 1280; ++x) {
            size_t i = size_t(y) * 1280 + x;
            if (int(with[i] >> 16 & 0xff) - int(without[i] >> 16 & 0xff) < 40)
                continue;
            ++n, sx += x, sy += y;
            far += std::abs(x - (cell.x + 12)) > 24 || std::abs(y - (cell.y + 12)) > 24;
        }
    }
    // The triangle reaches 18 px ahead of the focus and 15 px behind it: about 330 pixels.
    ASSERT_GE(n, 150) << "the red heading triangle is drawn on the map";
    EXPECT_LE(n, 600);
    EXPECT_EQ(far, 0) << "nothing of it lies beyond the cells next to hers";
    EXPECT_GE(sx / n, cell.x);
    EXPECT_LT(sx / n, cell.x + cell.w) << "its centre lies in her cell";
    EXPECT_GE(sy / n, cell.y);
    EXPECT_LT(sy / n, cell.y + cell.h);
}

// From chapter 5 on the pause screen has no map: the map's corner of the picture is the same as
// with no map at all; before chapter 5 its backdrop and camera cone show there.
TEST_F(StageScreensPixelTest, PauseMapIsNotDrawnFromChapterFive) {
    START();
    graphics_->device->SetRenderTarget(0, graphics_->subSurfaces[0]);
    graphics_->device->Clear(gpu::kClearTarget, kGrey, 1, 0);
    stage_->pauseState = 3;
    stage_->pauseCounter = 0;
    stage_->cameraTarget[0] = 40;
    stage_->cameraTarget[2] = -20;
    // The 5 x 3 map's backdrop covers (984, 312) to (1152, 432).
    const Box corner = {960, 290, 220, 140};
    auto draw = [&](Map* map) {
        stage_->map = map;
        ClearMain(0xff000000);
        stage_->DrawPauseMenu();
        Read();
        std::vector<uint32_t> box;
        for (int y = corner.y; y < corner.y + corner.h; ++y)
            for (int x = corner.x; x < corner.x + corner.w; ++x) box.push_back(At(x, y));
        stage_->map = nullptr;
        return box;
    };
    Map m;
    m.width = 5, m.depth = 3, m.height = 1;
    struct Case {
        int32_t chapter;
        bool map;
    } cases[] = {{1, true}, {4, true}, {5, false}, {6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chapter);
        app_->status->chapter = c.chapter;
        std::vector<uint32_t> none = draw(nullptr), drawn = draw(&m);
        size_t differ = 0;
        for (size_t i = 0; i < none.size(); ++i) differ += none[i] != drawn[i];
        if (c.map)
            EXPECT_GT(differ, none.size() / 2) << "the map's backdrop darkens its corner";
        else
            EXPECT_EQ(differ, 0u) << "nothing of the map is drawn";
    }
}

// The help bar's strip is stretched over the whole width: its light edge line (the art's
// 560 texels from x 64) runs to x 1120 and the strip's faded end lies beyond it.
TEST_F(StageScreensPixelTest, PauseHelpBarSpansTheWholeWidth) {
    START();
    stage_->pauseState = 3;
    stage_->pauseCounter = 0;
    stage_->pauseTab = stage_->pauseShownTab = 0;
    app_->status->drinksKnown = 0;  // no help text over the bar
    DrawPauseOnBlack();
    for (int x : {200, 500, 700, 900, 1000}) {
        SCOPED_TRACE(x);
        EXPECT_GT(int(At(x, 74) & 0xff), 150) << "the bar's edge line";
        EXPECT_GT(Luma(At(x, 60)), 15) << "the strip's body";
        EXPECT_LT(Luma(At(x, 60)), 80);
    }
    EXPECT_LT(int(At(1150, 74) & 0xff), 100) << "the line ends at the strip's faded end";
}

// The cursor shows on the first row of a tab with nothing to choose (the fifth page, no boots,
// no weapons) as on the items tab.
TEST_F(StageScreensPixelTest, PauseCursorShowsOnEveryTab) {
    START();
    gStageTick = 0;
    app_->status->bootsOwned = 0;
    app_->status->weaponsOwned = 0;
    app_->status->etherMaxItems = 0;
    stage_->pauseState = 3;
    stage_->pauseCounter = 0;
    for (int32_t tab : {0, 1, 2, 4}) {
        SCOPED_TRACE(tab);
        stage_->pauseTab = stage_->pauseShownTab = tab;
        DrawPauseOnBlack();
        EXPECT_GE(CountCursorYellow(Box{0, 176, 128, 96}), 100) << "the cursor beside row 0";
        EXPECT_EQ(CountCursorYellow(Box{0, 272, 128, 96}), 0) << "and nowhere below";
    }
}

// During a tab switch the outgoing column's cursor row keeps its highlight: at t = 6 both columns
// are 216 px out to the left; the items tab's row 2 (its cursor; a grey plate, the item being
// unknown) then reaches x 438 while its row 1 stops at 366, and the system tab's rows in front
// stop at 302.
TEST_F(StageScreensPixelTest, PauseOutgoingColumnKeepsItsHighlight) {
    START();
    stage_->pauseState = 4;
    stage_->pauseCounter = 6;
    stage_->pauseShownTab = 0;
    stage_->pauseCursor[0][0] = stage_->pauseCursor[0][1] = 2;
    stage_->pauseTab = 5;
    DrawPauseOnBlack();
    EXPECT_GT(Luma(At(400, 298 + 20)), 40) << "row 2's plate, shifted by the highlight";
    EXPECT_LT(Luma(At(400, 246 + 20)), 10) << "row 1's plate ends before";
}

// The frame drawn between the end of the loading and the stage's first frame is the loading
// picture at its last frame (the caption's strip on black), not the stage with its HUD.
TEST_F(StageScreensPixelTest, StageStartKeepsTheLoadingPictureUntilTheFirstFrame) {
    START();
    AddHeroine(100, 100);
    stage_->firstFramePending = true;
    stage_->loadingFrame = 120;
    ClearMain(0xFFFFFFFF);
    stage_->Draw();
    Read();
    EXPECT_GT(Luma(At(300, 670)), 235) << "the loading caption";
    EXPECT_LT(Luma(At(640, 200)), 10) << "on black";
    EXPECT_LT(Luma(At(200, 560)), 10) << "no status panel";
    delete stage_->agents[0];
    stage_->agents[0] = nullptr;
}

// At a render size other than 1280 x 720 the fills and stretches meant for the whole target
// reach its far corner.
class StageScreensWideTargetTest : public StageScreensPixelTest {
protected:
    void SetUp() override {
        width_ = 1600;
        height_ = 900;
        StageScreensPixelTest::SetUp();
    }
};

TEST_F(StageScreensWideTargetTest, WholeTargetDrawsReachTheFarCorner) {
    START();
    const int x = 1590, y = 890;
    // A white last scene: the result and cut-in screens stretch it over the target.
    graphics_->device->SetRenderTarget(0, graphics_->subSurfaces[0]);
    graphics_->device->Clear(gpu::kClearTarget, 0xFFFFFFFF, 1, 0);
    struct Case {
        const char* what;
        std::function<void()> draw;
        int low, high;  // the corner's brightness
    } cases[] = {
        {"darkness 1",
         [&] {
             stage_->darkness = 1;
             stage_->DrawDarkness();
         },
         0, 10},
        {"darkness -1",
         [&] {
             stage_->darkness = -1;
             stage_->DrawDarkness();
         },
         245, 255},
        {"game over",
         [&] {
             stage_->gameOverTimer = 16;
             stage_->DrawGameOverFade();
         },
         0, 10},
        // The still in yellow at half brightness, then faded halfway to black.
        {"result",
         [&] {
             stage_->resultState = 3;
             stage_->Draw();
         },
         70, 100},
        {"result fade",
         [&] {
             stage_->resultState = 4;
             stage_->resultCounter = 16;
             stage_->Draw();
         },
         30, 55},
        {"cut-in",
         [&] {
             stage_->cutin = 1;
             stage_->Draw();
         },
         150, 255},
        {"pause fade out",
         [&] {
             stage_->pauseState = 5;
             stage_->pauseCounter = 16;
             stage_->DrawPauseMenu();
         },
         0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage_->state = std::string(c.what).rfind("result", 0) == 0 ? kStageClear : kStagePlay;
        stage_->darkness = 0;
        stage_->gameOverTimer = 0;
        stage_->resultCounter = 0;
        stage_->cutin = stage_->cutinTimer = 0;
        stage_->pauseState = 0;
        ClearMain(0xFF4080C0);
        c.draw();
        Read();
        EXPECT_GE(Luma(At(x, y)), c.low);
        EXPECT_LE(Luma(At(x, y)), c.high);
    }
}

}  // namespace
