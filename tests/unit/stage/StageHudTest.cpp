// The stage overlays as recorded 2D calls: status panel, level-up text, logo, pop-up numbers,
// the minimap, darkness and fades, the loading and result screens.
#include <cstring>

#include "StageFixture.h"
#include "engine/Config.h"
#include "engine/graphics/Graphics.h"
#include "stage/MainPhase.h"
#include "stage/StageDrawState.h"
#include "stage/WeaponStatus.h"
#include "stage/agent/PlayerAgent.h"

namespace {

// Distinct non-null tags for the system textures; never dereferenced by a recording Graphics.
gpu::Texture* Tag(int n) {
    // The tags lie 16 bytes apart from 0x1010 for tag 1, so comparing pointers is enough to tell
    // which texture a recorded sprite used.
    return reinterpret_cast<gpu::Texture*>(static_cast<uintptr_t>(0x1000 + 16 * n));
}

// Base of the overlay tests. Graphics appends its draw calls to calls_ through the recorder
// pointer; a test sets fields on stage_, runs one Draw method and filters the list with Sprites,
// Of or Ascii. The list keeps growing across draws, so a test that draws again clears it first, or
// old records would be counted too.
class StageHudTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        app_->graphics = new Graphics;
        app_->graphics->recorder = &calls_;
        app_->texBar = Tag(1);
        app_->texStatusArea = Tag(2);
        app_->texStatusFace = Tag(3);
        app_->texMapInfo = Tag(4);
        app_->texItemIcon = Tag(5);
        app_->texStageLogo = Tag(6);
        app_->texStageLogo2 = Tag(7);
        app_->texLoading = Tag(8);
        app_->texLoading2 = Tag(9);
        app_->texStageClear = Tag(10);
        app_->texBaseUI = Tag(11);
        app_->texTarget = Tag(12);
        stage_ = new MainPhase;
        // The draw methods are called directly on stage_, which is also made the app's current
        // phase. The app owns it, so the fixture does not delete it.
        app_->mainPhase = stage_;
        stage_->state = kStagePlay;
    }
    void TearDown() override {
        // The recorder points into this fixture, while the Graphics belongs to the app. Cutting
        // the link first keeps anything drawn during teardown out of calls_.
        app_->graphics->recorder = nullptr;
        // The tags are not textures: nothing must release them.
        app_->texBar = app_->texStatusArea = app_->texStatusFace = app_->texMapInfo = nullptr;
        app_->texItemIcon = app_->texStageLogo = app_->texStageLogo2 = app_->texLoading = nullptr;
        app_->texLoading2 = app_->texStageClear = app_->texBaseUI = app_->texTarget = nullptr;
        StageFixture::TearDown();
    }
    // Puts a loaded heroine in agent slot 0, where the status panel looks for her. The slot is
    // overwritten without freeing what it held, so a test calling this again must delete the
    // earlier heroine first.
    PlayerAgent* AddHeroine(int32_t maxLife) {
        PlayerAgent* h = new PlayerAgent;
        h->loaded = 1;
        h->maxLife = maxLife;
        h->maxEther = 50;
        stage_->agents[0] = h;
        return h;
    }
    // The recorded sprites of one texture, in order.
    std::vector<DrawRecord> Sprites(gpu::Texture* t) const {
        std::vector<DrawRecord> out;
        for (const DrawRecord& r : calls_) {
            if (r.kind == DrawKind::Sprite && r.texture == t)
                out.push_back(r);
        }
        return out;
    }
    std::vector<DrawRecord> Of(DrawKind kind) const {
        std::vector<DrawRecord> out;
        for (const DrawRecord& r : calls_) {
            if (r.kind == kind)
                out.push_back(r);
        }
        return out;
    }
    // Returns the first record whose text matches exactly, padding included (level 7 is " 7"), or
    // null. The pointer goes into calls_, so it is dead after a clear or a further draw.
    const DrawRecord* Ascii(const std::string& text) const {
        for (const DrawRecord& r : calls_) {
            if (r.kind == DrawKind::Ascii && r.text == text)
                return &r;
        }
        return nullptr;
    }

    MainPhase* stage_ = nullptr;
    std::vector<DrawRecord> calls_;
};

TEST_F(StageHudTest, StatusPanelGaugesFromTheHeroine) {
    PlayerAgent* h = AddHeroine(100);
    stage_->shownLife = 50;
    // A next-level threshold of -1 stands for the top level, where there is no range to divide by
    // and the EXP gauge is drawn full.
    app_->status->nextExp = -1;
    app_->status->level = 7;
    stage_->DrawStatusPanel();
    std::vector<DrawRecord> bar = Sprites(Tag(1));
    // The checks below index up to bar[3], so a shorter list has to stop the test here.
    ASSERT_GE(bar.size(), 4u);
    // LIFE: frame 2M - 16 wide, end at 192 + 2M, fill w = 50 x 200 / 100 from 256 texels.
    EXPECT_EQ(bar[0].w, 184);
    EXPECT_EQ(bar[0].x, 208);
    EXPECT_EQ(bar[0].y, 564);
    EXPECT_EQ(bar[1].x, 392);
    EXPECT_EQ(bar[3].w, 100);
    EXPECT_EQ(bar[3].sw, 256);
    EXPECT_EQ(bar[3].y, 570);
    // Top level: a full EXP gauge.
    bool fullExp = false;
    // The EXP gauge is looked up by place, width and colour instead of by index, so the number of
    // pieces drawn before it does not matter.
    for (const DrawRecord& r : bar)
        fullExp |= r.x == 240 && r.y == 682 && r.w == 150 && r.color == 0xFFFFFFFF;
    EXPECT_TRUE(fullExp);
    ASSERT_NE(Ascii(" 7"), nullptr);
    EXPECT_EQ(Ascii(" 7")->color, 0xFFFFFFFFu);
    // Without a weapon record the names stand in.
    EXPECT_NE(Ascii("--------"), nullptr);
    EXPECT_NE(Ascii("NOTHING"), nullptr);

    calls_.clear();
    // The timer is set before the unloaded draw, so the empty result comes from the loaded flag
    // alone. With the flag back, the same odd value 3 turns the level from white to yellow.
    stage_->levelUpTimer = 3;
    h->loaded = 0;
    stage_->DrawStatusPanel();
    EXPECT_TRUE(calls_.empty()) << "an unloaded heroine shows no panel";
    h->loaded = 1;
    stage_->DrawStatusPanel();
    EXPECT_EQ(Ascii(" 7")->color, 0xFFF0F040u) << "level colour on an odd timer";
}

// Feeds the gauges the maxima that upset their arithmetic. M 0 would divide by zero, and M 5 makes
// the LIFE frame 2 x 5 - 16 = -6 wide. EXP has an empty range, 10 to 10. Whatever bar pieces are
// still drawn must have a positive width and a source width that is not negative.
TEST_F(StageHudTest, StatusPanelSmallOrZeroMaximaDrawNoBrokenBars) {
    for (int32_t m : {0, 5}) {
        calls_.clear();
        AddHeroine(m);
        stage_->agents[0]->maxEther = 0;
        stage_->shownLife = 3;
        stage_->shownEther = 3;
        app_->status->prevExp = 10;
        app_->status->nextExp = 10;
        app_->status->exp = 10;
        stage_->DrawStatusPanel();
        for (const DrawRecord& r : Sprites(Tag(1))) {
            EXPECT_GT(r.w, 0) << "M " << m;
            EXPECT_GE(r.sw, 0) << "M " << m;
        }
        // The next round's AddHeroine overwrites the slot, so this heroine is freed here; the null
        // keeps a dead pointer out of the stage.
        delete stage_->agents[0];
        stage_->agents[0] = nullptr;
    }
}

// Charge (15) and weapon record stay the same throughout, so the index alone picks the rule that
// turns them into a width. The same 15 gives 60 for indexes 2 and 6, but 96 for 3 and 109 for 5.
TEST_F(StageHudTest, ChargeFillPerWeaponIndex) {
    PlayerAgent* h = AddHeroine(100);
    WeaponStatus weapon = {};
    weapon.MP = 64;
    strcpy(weapon.NAME, "GUN");
    strcpy(weapon.NAME2, "TWO");
    app_->status->weaponCarried = &weapon;
    h->shootCharge = 15;
    struct Case {
        int32_t index, width;
    } cases[] = {{1, 128}, {2, 60}, {6, 60}, {3, 96}, {5, 109}, {4, 0}};
    for (const Case& c : cases) {
        calls_.clear();
        app_->status->weaponIndex = c.index;
        stage_->DrawStatusPanel();
        // Stays 0 if no fill sprite turns up at the gauge's place, which is how index 4, expecting
        // width 0, can pass without a sprite.
        int32_t found = 0;
        for (const DrawRecord& r : Sprites(Tag(1))) {
            if (r.x == 992 && r.y == 609 && r.color == 0xFFFFFFFF) {
                found = static_cast<int32_t>(r.w);
                // The source strip is twice as wide as the bar on screen: a fill of 60 reads 120
                // texels.
                EXPECT_EQ(r.sw, 2 * c.width);
            }
        }
        EXPECT_EQ(found, c.width) << "index " << c.index;
    }
    EXPECT_NE(Ascii("GUN"), nullptr);
    // The record lives on this function's stack, and TearDown runs after it returns, so the status
    // must let go of the pointer now.
    app_->status->weaponCarried = nullptr;
}

// The timer T runs down and the animation step is s = 128 - T. Letters start at alpha 0 (T 128),
// stand at full alpha in the middle and fade over the last 16 ticks: at T 1 the alpha is 255 x 1 /
// 16, cut to 15, and the first letter has moved 60 to the left.
TEST_F(StageHudTest, LevelUpLettersHopAndFade) {
    struct Case {
        int32_t t;
        uint32_t firstAlpha;
        float firstX;
    } cases[] = {{128, 0, 16}, {100, 255, 16}, {16, 0xFF - 0, 16}, {1, 15, 16 - 60}};
    for (const Case& c : cases) {
        calls_.clear();
        stage_->levelUpTimer = c.t;
        stage_->DrawLevelUp();
        std::vector<DrawRecord> letters = Of(DrawKind::Ascii);
        ASSERT_EQ(letters.size(), 8u);
        if (c.t == 16) {
            // s = 112: the fade has just begun.
            EXPECT_EQ(letters[0].color >> 24, 255u);
            continue;
        }
        EXPECT_EQ(letters[0].color >> 24, c.firstAlpha) << "T " << c.t;
        EXPECT_EQ(letters[0].x, c.firstX) << "T " << c.t;
        if (c.t == 1) {
            // The closing fade has no stagger: by the last tick the eight letters share one alpha.
            for (const DrawRecord& l : letters) EXPECT_EQ(l.color >> 24, 15u);
        }
    }
}

// A logo value packs the kind and the frame as kind x 1024 + frame. The first table walks kind 1
// through its 240 frames: 30 to fade in, 30 to fade out. Frame 29 has alpha 255 x 29 / 30 = 246,
// as does frame 211 with 29 frames left; frame 239, with one left, has 8.
TEST_F(StageHudTest, LogoFadesAndSlides) {
    struct Case {
        int32_t f;
        uint32_t alpha;
        float x;
    } cases[] = {{0, 0, -225}, {29, 246, 0}, {30, 255, 0}, {210, 255, 0}, {211, 246, 0}, {239, 8, -210}};
    for (const Case& c : cases) {
        calls_.clear();
        stage_->logo = 1024 + c.f;
        stage_->DrawLogo();
        std::vector<DrawRecord> s = Sprites(Tag(6));
        ASSERT_EQ(s.size(), 1u) << c.f;
        EXPECT_EQ(s[0].color >> 24, c.alpha) << c.f;
        EXPECT_EQ(s[0].x, c.x) << c.f;
    }
    // Frame 100 is in the steady stretch, so just the kind varies. Kinds 1 to 3 are strips of the
    // first sheet and 4 to 6 of the second, 320 texels apart: kind 5 reads from ((5 - 1) % 3) x
    // 320 = 320. Kinds 0 and 7 lie outside the range and draw nothing.
    for (int32_t k = 0; k <= 7; ++k) {
        calls_.clear();
        stage_->logo = k * 1024 + 100;
        stage_->DrawLogo();
        gpu::Texture* expected = k >= 1 && k <= 3 ? Tag(6) : k >= 4 && k <= 6 ? Tag(7) : nullptr;
        if (!expected) {
            EXPECT_TRUE(calls_.empty()) << k;
            continue;
        }
        ASSERT_EQ(calls_.size(), 1u) << k;
        EXPECT_EQ(calls_[0].texture, expected);
        EXPECT_EQ(calls_[0].sy, ((k - 1) % 3) * 320);
    }
}

TEST_F(StageHudTest, PopNumbersAnchorFadeAndSkipBehindTheCamera) {
    // Identity camera: a point at the origin projects to the centre.
    PopNumber& a = stage_->popNumbers[0];
    // Slot 0 alone is filled, so the single text expected below also shows that idle slots draw
    // nothing.
    a = PopNumber{1234, kPopExp, 1, {0, 0, 0}, {0, 0, 0}};
    stage_->DrawPopNumbers();
    // With identity view and projection w is 1.
    std::vector<DrawRecord> texts = Of(DrawKind::Ascii);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "EXP+1234");
    // The origin lands on the middle column, 640, and the eight-character text starts 256 to the
    // left of it.
    EXPECT_EQ(texts[0].x, 640 - 256);
    EXPECT_EQ(texts[0].color, 0x1FF0F040u) << "timer 1: alpha 31, yellow while timer / 2 is even";
    calls_.clear();
    // 2 / 2 is 1, which is odd, so the blink shows white. The mask drops the alpha, which changes
    // with the timer as well.
    a.timer = 2;
    stage_->DrawPopNumbers();
    EXPECT_EQ(Of(DrawKind::Ascii)[0].color & 0xFFFFFF, 0xFFFFFFu);
    calls_.clear();
    // For a point at the origin under identity matrices this one element is the whole of w, so
    // negating it puts the number behind the camera without moving it.
    app_->graphics->projection.m[3][3] = -1.0f;  // w <= 0: behind the camera
    stage_->DrawPopNumbers();
    EXPECT_TRUE(calls_.empty());
}

// Adds a map of 3 x 2 cells on 2 layers. Cell (x, z) of layer y is at index x + 3z + 6y, so (2,1)
// on layer 0 is 5 and (1,1) on layer 1 is 6 + 4 = 10. In an explored byte the high bit means
// visited and the low bits hold the tile number.
class MinimapTest : public StageHudTest {
protected:
    void SetUp() override {
        StageHudTest::SetUp();
        Map* m = new Map;
        m->width = 3, m->depth = 2, m->height = 2;
        int n = m->CellCount();
        m->explored = new uint8_t[n];
        m->blockLetters = new uint8_t[n];
        m->doors = new uint8_t[n];
        // A byte of 0xFF counts as blank although its high bit is set: cells 2, 3 and 4 of layer 0
        // keep it and draw no tile. The '*' filling the doors means no door.
        memset(m->explored, 0xFF, n);
        memset(m->blockLetters, 'a', n);
        memset(m->doors, '*', n);
        // Layer 0: (0,0) visited tile 17 with door 'A'; (1,0) visited but '*'; (2,1) not visited.
        m->explored[0] = 0x80 | 17;
        m->doors[0] = 'A';
        m->explored[1] = 0x80 | 2;
        // This cell is visited and has a tile, so its '*' block letter is the one thing that hides
        // it.
        m->blockLetters[1] = '*';
        m->explored[5] = 3;
        // Layer 1: (1,1) visited tile 5 with door '0'.
        m->explored[6 + 4] = 0x80 | 5;
        m->doors[6 + 4] = '0';
        stage_->map = m;
    }
    void TearDown() override {
        // The map is deleted here and the stage's pointer cleared before the base teardown, so the
        // stage is not left holding a freed map.
        delete stage_->map;
        stage_->map = nullptr;
        StageHudTest::TearDown();
    }
};

TEST_F(MinimapTest, TilesDoorsAndLayers) {
    stage_->DrawMinimap(MinimapStyle::Play(*stage_->map));
    std::vector<DrawRecord> fills = Of(DrawKind::Fill);
    ASSERT_EQ(fills.size(), 1u);
    // x0 = 992 + 8 (16 - 3) = 1096, y0 = 32 x 16 = 512.
    EXPECT_EQ(fills[0].x, 1096 - 16);
    EXPECT_EQ(fills[0].y, 512 - 16);
    // The backdrop reaches one 16-pixel tile past the map on each side: 3 + 2 tiles wide and 2 + 2
    // high.
    EXPECT_EQ(fills[0].w, 5 * 16);
    EXPECT_EQ(fills[0].h, 4 * 16);
    std::vector<DrawRecord> tiles = Sprites(Tag(4));
    // Two sprites for one cell: the tile of (0,0), then its door on top. The other cells of layer
    // 0 are blank, hidden or not visited.
    ASSERT_EQ(tiles.size(), 2u);
    // The sheet has 16 tiles to a row, so tile 17 is column 1, row 1, and both source offsets are
    // 16.
    EXPECT_EQ(tiles[0].sx, 16);
    EXPECT_EQ(tiles[0].sy, 16);
    EXPECT_EQ(tiles[0].color, 0xA0C0C0FFu);
    EXPECT_EQ(tiles[1].sx, 10 * 16) << "door 'A' is tile 10";
    EXPECT_EQ(tiles[1].sy, 8 * 16);
    EXPECT_EQ(Of(DrawKind::Vertices).size(), 1u) << "no heroine: only the camera cone";

    // The heroine far above the top layer sees layer 1: its door '0' draws no tile.
    calls_.clear();
    PlayerAgent* h = AddHeroine(100);
    // A height of 500 is well past the two layers, so the layer index has to be held at the top
    // one, 1, instead of running off the grids.
    h->pos[1] = 500;
    stage_->DrawMinimap(MinimapStyle::Play(*stage_->map));
    tiles = Sprites(Tag(4));
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].sx, 5 * 16);
    EXPECT_EQ(tiles[0].x, 1096 + 16);
    EXPECT_EQ(tiles[0].y, 512 + 16);
    EXPECT_EQ(Of(DrawKind::Vertices).size(), 2u);
    EXPECT_EQ(Of(DrawKind::Vertices)[0].blend, kBlendAdd);
}

// Three ways to have no tiles. From chapter 5 even the backdrop is left out; with depth 0 or
// without grids the tiles alone are missing.
TEST_F(MinimapTest, NoneFromChapterFiveDepthZeroAndMissingGrids) {
    app_->status->chapter = 5;
    stage_->DrawMinimap(MinimapStyle::Play(*stage_->map));
    EXPECT_TRUE(calls_.empty());
    app_->status->chapter = 1;
    stage_->map->depth = 0;
    stage_->DrawMinimap(MinimapStyle::Play(*stage_->map));
    std::vector<DrawRecord> fills = Of(DrawKind::Fill);
    ASSERT_EQ(fills.size(), 1u);
    // With no rows, the one-tile margins above and below remain: (0 + 2) x 16 = 32.
    EXPECT_EQ(fills[0].h, 32);
    EXPECT_TRUE(Sprites(Tag(4)).empty());
    calls_.clear();
    // The depth goes back to 2 first, so the loop has cells to visit and the missing grids are
    // what stops the tiles.
    stage_->map->depth = 2;
    delete[] stage_->map->explored;
    delete[] stage_->map->doors;
    // Nulled together with the delete, since the draw below and the map's own end must find no
    // grid, not a freed one.
    stage_->map->explored = stage_->map->doors = nullptr;
    stage_->DrawMinimap(MinimapStyle::Play(*stage_->map));
    EXPECT_TRUE(Sprites(Tag(4)).empty());
}

// The sign of the darkness picks the colour, black above zero and white below, and its size the
// alpha: -0.5 gives 127.5, cut to 0x7F. Values beyond 1 either way are clamped, so 2 looks like 1
// and -3 is full white.
TEST_F(StageHudTest, DarknessIsClampedAndGameOverFades) {
    struct Case {
        float d;
        uint32_t color;
    } cases[] = {{1.0f, 0xFF000000}, {-0.5f, 0x7FFFFFFF}, {2.0f, 0xFF000000}, {-3.0f, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        calls_.clear();
        stage_->darkness = c.d;
        stage_->DrawDarkness();
        ASSERT_EQ(calls_.size(), 1u);
        EXPECT_EQ(calls_[0].color, c.color) << c.d;
    }
    // An alpha of -1 in this table means no draw call. At 100 the countdown has not yet reached
    // the fade, and 0 means no game over is running.
    struct Fade {
        int32_t g;
        int32_t alpha;
    } fades[] = {{16, 255}, {64, 127}, {100, -1}, {0, -1}};
    for (const Fade& f : fades) {
        calls_.clear();
        stage_->gameOverTimer = f.g;
        stage_->DrawGameOverFade();
        if (f.alpha < 0) {
            EXPECT_TRUE(calls_.empty()) << f.g;
        } else {
            ASSERT_EQ(calls_.size(), 1u);
            EXPECT_EQ(static_cast<int32_t>(calls_[0].color >> 24), f.alpha) << f.g;
        }
    }
}

// The picture is cell counter / 3 % 12 of a sheet with four 256-pixel columns: 35 / 3 = 11 is
// column 3, row 2, and 36 wraps to cell 0. The caption's four widths follow counter / 6 % 4, so 35
// gives the second, 345, and 36 the third, 378.
TEST_F(StageHudTest, LoadingCellsAndCaption) {
    struct Case {
        int32_t counter, sx, sy, caption;
    } cases[] = {{0, 0, 0, 316},      {6, 512, 0, 345}, {12, 0, 256, 378}, {18, 512, 256, 400},
                 {35, 768, 512, 345}, {36, 0, 0, 378},  {72, 0, 0, 316}};
    for (const Case& c : cases) {
        calls_.clear();
        stage_->counter = c.counter;
        stage_->DrawLoadingScreen();
        std::vector<DrawRecord> s = Sprites(Tag(8));
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0].sx, c.sx) << c.counter;
        EXPECT_EQ(s[0].sy, c.sy) << c.counter;
        EXPECT_EQ(s[1].sw, c.caption) << c.counter;
        EXPECT_EQ(s[1].sy, 768);
    }
    // The second heroine's last-row cell (2, 2) sits at x 0, 16 higher.
    calls_.clear();
    app_->status->heroine = 1;
    // Counter 31 gives cell 31 / 3 = 10, which is column 2 of row 2; the added 1 shows that a cell
    // holds for its three frames.
    stage_->counter = (8 + 2) * 3 + 1;
    stage_->DrawLoadingScreen();
    std::vector<DrawRecord> s = Sprites(Tag(9));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].x, 0);
    EXPECT_EQ(s[0].y, 432);
}

TEST_F(StageHudTest, ResultScreenWindowAndDigits) {
    stage_->state = kStageClear;
    for (int i = 0; i < 12; ++i) {
        // The digit is joined at run time; typed straight after \x76 in the literal it would be
        // read as part of the hex escape.
        stage_->resultNames.push_back("\x83\x76" + std::to_string(i));
        stage_->resultValues.push_back(i == 5 ? "1234567890" : "+1");
    }
    stage_->resultLines = 12;
    stage_->resultShown = 7;
    stage_->resultScroll = 4;
    stage_->resultState = 3;
    stage_->DrawResultScreen();
    std::vector<DrawRecord> texts = Of(DrawKind::Text);
    // Eight visible rows, with each name drawn nine times: eight copies beneath and the white one
    // last, which makes index 8 the first row's white copy.
    ASSERT_EQ(texts.size(), 8u * 9u);
    // The white copy of the first row is line 4, as it stands.
    EXPECT_EQ(texts[8].text, std::string("\x83\x76"
                                         "4"));
    EXPECT_EQ(texts[8].color, 0xFFFFFFFFu);
    EXPECT_EQ(texts[8].y, 168);
    const DrawRecord* ten = Ascii("1234567890");
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->x, 864);
    EXPECT_EQ(ten->y, 172 + 56);

    // The mode reached with no tally: nothing is read past the lists.
    calls_.clear();
    // resultLines still says 12 here, so the draw has to check the lists' real sizes and not trust
    // the count.
    stage_->resultNames.clear();
    stage_->resultValues.clear();
    stage_->DrawResultScreen();
    EXPECT_TRUE(Of(DrawKind::Text).empty());
}

}  // namespace

namespace {

TEST_F(StageHudTest, CutinLayersLinesAndFlash) {
    struct Case {
        int32_t t;
        int layers;
        int32_t flashAlpha;  // -1 none
    } cases[] = {{0, 1, 240}, {24, 4, -1}, {63, 4, -1}, {64, 4, -1}, {96, 4, -1}, {104, 4, -1}, {117, 4, -1}};
    for (const Case& c : cases) {
        calls_.clear();
        stage_->cutin = 1;
        stage_->cutinTimer = c.t;
        stage_->DrawCutinScreen();
        std::vector<DrawRecord> v = Of(DrawKind::Vertices);
        ASSERT_EQ(v.size(), 128u + c.layers) << "T " << c.t;
        // Line 0 centred at (T + 20) x 32, 6 x 64 wide.
        EXPECT_FLOAT_EQ((v[0].vertices[0].x + v[0].vertices[1].x) / 2, (c.t + 20) * 32.0f);
        EXPECT_FLOAT_EQ(v[0].vertices[1].x - v[0].vertices[0].x, 384.0f);
        EXPECT_EQ(v[0].blend, kBlendAdd);
        // Line alpha holds at 224 until timer 96, then falls to 0 at 128: timer 104 gives 24 x 224
        // / 32 = 168, and 117 gives 77.
        EXPECT_EQ(v[0].vertices[0].color >> 24,
                  c.t >= 96 ? static_cast<uint32_t>((128 - c.t) * 224 / 32) : 224u);
        const DrawRecord& front = v.back();
        EXPECT_EQ(front.blend, kBlendAlpha) << "the front layer is drawn last";
        std::vector<DrawRecord> fills = Of(DrawKind::Fill);
        if (c.flashAlpha < 0) {
            EXPECT_TRUE(fills.empty()) << c.t;
        } else {
            ASSERT_EQ(fills.size(), 1u);
            EXPECT_EQ(static_cast<int32_t>(fills[0].color >> 24), c.flashAlpha);
        }
        if (c.t == 0) {
            EXPECT_EQ(front.vertices[0].color >> 24, 0u) << "T 0: the front layer at alpha 0";
        }
    }
}

// Debug view 1: the last frame's timings below the settings, dimmed where they concern the
// shaders while they are off; with shaders each cascade's atlas quadrant and the shadow term.
TEST_F(StageHudTest, DebugViewOneShowsTimingsAndShadowImages) {
    app_->config = new Config(temp_.File("QM.ini"));
    app_->debugView = 1;
    // The draw state is shared by the whole process, so values left by an earlier test are cleared
    // first.
    StageDrawState::Shared().Reset();
    // The fourth value is the agents' time and the fifth the map's, while the screen lists the map
    // first; that is why 6.000 is expected above 4.000.
    StageDrawState::Shared().times = {1.25, 2.5, 10.0, 4.0, 6.0, 0.125};
    struct Line {
        int y;
        std::string text;
        bool shaderOnly;
    } lines[] = {{192, "Skinning    :  1.250[ms]", false}, {224, "CSM Create  :  2.500[ms]", true},
                 {256, "Scene Render: 10.000[ms]", false}, {288, " -Map       :  6.000[ms]", false},
                 {320, " -Agent     :  4.000[ms]", false}, {352, "HDR Mixing  :  0.125[ms]", true}};
    Graphics* g = app_->graphics;
    // The tags are not textures: they must be gone before the Graphics releases its targets.
    struct Untag {
        Graphics* g;
        // A destructor does this so that it also happens when a failed ASSERT leaves the test
        // early, still ahead of TearDown.
        ~Untag() { g->shadowTexture = g->subTextures[4] = nullptr; }
    } untag{g};
    g->shadowTexture = Tag(13);
    g->subTextures[4] = Tag(14);
    g->cascadeCount = 2;
    // Cascade 1 takes the 16 x 16 area that starts at x 16 in the atlas, which its source offset
    // must show below.
    g->atlasViewports[1] = {16, 0, 16, 16, 0, 1};
    for (int32_t shader : {0, 1}) {
        SCOPED_TRACE(shader);
        calls_.clear();
        app_->config->Shader = shader;
        stage_->DrawDebugView();
        for (const Line& l : lines) {
            const DrawRecord* r = Ascii(l.text);
            ASSERT_NE(r, nullptr) << l.text;
            EXPECT_EQ(r->y, l.y);
            EXPECT_EQ(r->color, l.shaderOnly && !shader ? 0x80FFFFFFu : 0xFFFFFFFFu) << l.text;
        }
        std::vector<DrawRecord> atlas = Sprites(Tag(13));
        // Five sprites for each of the two cascades, so index 5 is the first one of cascade 1.
        // With shaders off there is no shadow image to show.
        ASSERT_EQ(atlas.size(), shader ? 10u : 0u);
        if (shader) {
            EXPECT_EQ(atlas[0].blend, kBlendAlpha);
            EXPECT_EQ(atlas[1].blend, kBlendMultiply);
            EXPECT_EQ(atlas[5].x, 1144) << "cascade 1 beside cascade 0";
            EXPECT_EQ(atlas[5].y, 448);
            EXPECT_EQ(atlas[5].sx, 16);
            EXPECT_EQ(atlas[5].w, 128);
            std::vector<DrawRecord> term = Sprites(Tag(14));
            ASSERT_EQ(term.size(), 1u);
            EXPECT_EQ(term[0].x, 1008);
            EXPECT_EQ(term[0].y, 296);
            EXPECT_EQ(term[0].w, 256);
        }
    }
    app_->debugView = 0;
}

// The pause screen's rows and button guide: the cursor's row frame shifted 72, the guide's
// pieces by tab, cross-fading during a tab switch and fading in with the menu.
TEST_F(StageHudTest, PauseRowsAndButtonGuide) {
    // Picks out the button guide by its screen row, y 448, since rows and guide are cut from the
    // same atlas texture.
    auto guide = [&]() {
        std::vector<DrawRecord> out;
        for (const DrawRecord& r : Sprites(Tag(11)))
            if (r.y == 448)
                out.push_back(r);
        return out;
    };
    stage_->pauseState = 3;
    stage_->pauseTab = 0;
    stage_->DrawPauseMenu();
    std::vector<DrawRecord> rows;
    for (const DrawRecord& r : Sprites(Tag(11)))
        if (r.sy == 512)
            rows.push_back(r);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].x, 72 - 90) << "the cursor's row";
    EXPECT_EQ(rows[1].x, -90);
    EXPECT_EQ(rows[0].sx, 1024 - 672);
    std::vector<DrawRecord> g = guide();
    ASSERT_EQ(g.size(), 8u);
    // Four pairs of pieces, the second piece of a pair 28 to the right of the first. Index 5 is
    // therefore the second piece of the third pair, which changes with the tab.
    const float kWide[8] = {256, 284, 464, 492, 672, 700, 784, 812};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(g[i].x, kWide[i]) << i;
    EXPECT_EQ(g[5].sx, 768) << "the items tab's own caption";
    EXPECT_EQ(g[5].w, 64);

    // While tabs switch, the outgoing guide (shown) and the incoming one (tab) are both drawn, old
    // before new: 8 pieces for tab 0 and 6 for tab 3 make 14. The first alpha thus belongs to the
    // guide fading out and the last to the one fading in.
    struct Case {
        int32_t state, counter, shown, tab;
        size_t pieces;
        uint32_t firstAlpha, lastAlpha;
    } cases[] = {
        {3, 0, 3, 3, 6, 0xFF, 0xFF},     // keys: six pieces from x 352
        {4, 4, 0, 3, 14, 255 - 84, 99},  // switching: the old guide fades out, the new in
        {1, 2, 5, 5, 8, 32, 32},         // opening: the menu's fade
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state * 100 + c.counter);
        calls_.clear();
        stage_->pauseState = c.state;
        stage_->pauseCounter = c.counter;
        stage_->pauseShownTab = c.shown;
        stage_->pauseTab = c.tab;
        stage_->DrawPauseMenu();
        g = guide();
        ASSERT_EQ(g.size(), c.pieces);
        EXPECT_EQ(g.front().color >> 24, c.firstAlpha);
        EXPECT_EQ(g.back().color >> 24, c.lastAlpha);
        // The last piece belongs to the incoming tab even during a switch, so its place depends on
        // tab and not on shown.
        EXPECT_EQ(g.back().x, c.tab == 5 ? 812 : 796);
    }
}

}  // namespace
