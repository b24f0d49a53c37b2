// The screens after a scenario, drawn by the title onto the main target with the demo packs'
// pictures and fonts and read back (real GL under Xvfb; skipped without a display): the ending
// roll's pieces where they scroll at chosen counters, "RECORD!!" beside a beaten best only, the
// records panel's digits or dashes, a clear bonus's name or a grey "？？？", and the menu lists'
// closed rows on plates plainly darker than the open rows' ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "engine/Log.h"
#include "engine/PackFile.h"
#include "front/TitlePhase.h"
#include "gpu/ScreenPixelFixture.h"
#include "platform/os/FileSystem.h"
#include "stage/PlayerStatus.h"

namespace {

struct Rgb {
    int r, g, b;
};
using Match = std::function<bool(Rgb)>;

bool Near(int v, int want, int tolerance) {
    return v >= want - tolerance && v <= want + tolerance;
}
// The roll pieces' text colours and the end card's, as the picture generator paints them.
bool RollRed(Rgb p) {
    return p.r > 200 && Near(p.g, 160, 40) && Near(p.b, 160, 40);
}
bool RollBlue(Rgb p) {
    return Near(p.r, 160, 40) && Near(p.g, 200, 35) && p.b > 215;
}
bool RollGreen(Rgb p) {
    return Near(p.r, 160, 40) && p.g > 215 && Near(p.b, 160, 40);
}
bool CardGold(Rgb p) {
    return p.r > 215 && Near(p.g, 220, 35) && p.b < 170;
}
bool Yellow(Rgb p) {
    return p.r > 200 && p.g > 200 && p.b < 90;
}
bool White(Rgb p) {
    return p.r > 215 && p.g > 215 && p.b > 215;
}
bool Lit(Rgb p) {
    return p.r + p.g + p.b > 60;
}
// A grey between the panel and white: "？？？" in half-transparent grey.
bool Grey(Rgb p) {
    int lo = std::min(p.r, std::min(p.g, p.b)), hi = std::max(p.r, std::max(p.g, p.b));
    return hi - lo < 40 && lo > 50 && hi < 190;
}

struct Box {
    int x0, y0, x1, y1;
};

class TitleScreensPixelTest : public ScreenPixelFixture<AppFixture> {
protected:
    void SetUp() override {
        ScreenPixelFixture::SetUp();
        app_->status = new PlayerStatus;
        title_ = new TitlePhase;
        app_->titlePhase = title_;
        app_->currentPhase = title_;
        saved_ = {scoreRecordFlag, timeRecordFlag, unlockNotice, clearTime};
    }
    void TearDown() override {
        scoreRecordFlag = saved_.score;
        timeRecordFlag = saved_.time;
        unlockNotice = saved_.notice;
        clearTime = saved_.clear;
        // App releases the title too.
        ScreenPixelFixture::TearDown();
        ClearPackDirectory();
        for (int s : streams_) ClosePackStream(s);
    }

    // The device and targets, the demo packs mounted as the game mounts them, and the fonts
    // and menu textures App loads at start-up.
    bool Start() {
        if (!StartTestDevice())
            return false;
        const struct {
            const char* name;
            int32_t source;
        } packs[] = {{"QM_Pack2.dat", 2}, {"QM_Pack.dat", 1}};
        for (const auto& pack : packs) {
            int s = OpenPackStream((std::string(QM_GAME_DIR) + "/" + pack.name).c_str());
            EXPECT_GE(s, 0) << "build the packs target first";
            if (s >= 0) {
                streams_.push_back(s);
                EXPECT_TRUE(ReadPackDirectory(s, pack.source));
            }
        }
        LoadFonts();
        LoadUiAtlas();
        graphics_->LoadTextureFile("System\\BG_Menu.png", &app_->texBGMenu, 0);
        return true;
    }

    // The title's picture of this frame.
    void Draw() {
        graphics_->device->SetRenderTarget(0, graphics_->mainSurface);
        title_->Draw();
        pixels_.clear();
        ReadMain(pixels_);
        if (const char* dump = getenv("QM_DUMP_TITLE_SCREENS"))
            Dump(std::string(dump) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                 "_" + std::to_string(dumps_++) + ".ppm");
    }
    Rgb At(int x, int y) const {
        uint32_t c = pixels_[size_t(y) * width_ + x];
        return {int(c >> 16 & 0xff), int(c >> 8 & 0xff), int(c & 0xff)};
    }
    int Count(Box b, const Match& match) const {
        int n = 0;
        for (int y = std::max(0, b.y0); y < std::min(height_, b.y1); ++y)
            for (int x = std::max(0, b.x0); x < std::min(width_, b.x1); ++x) n += match(At(x, y));
        return n;
    }
    // How many pixel rows of the box hold a matching pixel.
    int Rows(Box b, const Match& match) const {
        int n = 0;
        for (int y = b.y0; y < b.y1; ++y) n += Count({b.x0, y, b.x1, y + 1}, match) > 0;
        return n;
    }
    // The rightmost matching column of the box, or -1.
    int Right(Box b, const Match& match) const {
        for (int x = b.x1 - 1; x >= b.x0; --x)
            if (Count({x, b.y0, x + 1, b.y1}, match) > 0)
                return x;
        return -1;
    }
    void Dump(const std::string& path) const {
        FILE* f = fopen(path.c_str(), "wb");
        if (!f)
            return;
        fprintf(f, "P6\n%d %d\n255\n", width_, height_);
        for (uint32_t c : pixels_) {
            unsigned char rgb[3] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                    static_cast<unsigned char>(c)};
            fwrite(rgb, 1, 3, f);
        }
        fclose(f);
    }
    // The stage of heroine 0's last story chapter handed back as cleared: the ending's
    // pictures load and the roll begins.
    void EndScenarioZero() {
        app_->status->heroine = 0;
        app_->status->chapter = 5;
        title_->state = kTitleHandBackCleared;
        title_->counter = 0;
        title_->Update();
        ASSERT_EQ(title_->state, kTitleEndingFadeIn);
    }

    TitlePhase* title_ = nullptr;
    std::vector<int> streams_;
    std::vector<uint32_t> pixels_;
    int dumps_ = 0;
    struct {
        int32_t score, time, notice;
        double clear;
    } saved_{};
};

TEST_F(TitleScreensPixelTest, EndingRollPiecesScrollWhereTheirCountersPutThem) {
    START();
    EndScenarioZero();
    ASSERT_NE(title_->texBGED, nullptr);
    for (gpu::Texture* t : title_->texEDRoll) ASSERT_NE(t, nullptr);
    // Each piece's first line is 64 pixels into it, 40 high, centred on x 640.
    struct Case {
        int32_t state, counter;
        Box where;
        bool (*colour)(Rgb);
        bool present;
        const char* what;
    } cases[] = {
        {kTitleEndingRoll, 383, {128, 0, 1152, 720}, RollRed, false, "the first piece before 384"},
        {kTitleEndingRoll, 1000, {400, 180, 880, 232}, RollRed, true, "the first piece's top line at y 184"},
        {kTitleEndingRoll, 1000, {128, 0, 1152, 720}, RollBlue, false, "no second piece before 1408"},
        {kTitleEndingRoll,
         2000,
         {400, 176, 880, 228},
         RollBlue,
         true,
         "the second piece's top line at y 180"},
        {kTitleEndingRoll, 2000, {128, 0, 1152, 720}, RollRed, false, "the first piece gone by 2432"},
        {kTitleEndingRoll,
         3000,
         {400, 172, 880, 224},
         RollGreen,
         true,
         "the third piece's top line at y 176"},
        {kTitleEndingRoll, 3000, {128, 0, 1152, 720}, CardGold, false, "the end card still below the screen"},
        {kTitleEndingRoll, 3500, {400, 464, 880, 656}, CardGold, true, "the end card rising at y 464"},
        {kTitleEndingRoll, 3500, {128, 0, 1152, 460}, CardGold, false, "nothing of the card above it"},
        {kTitleEndingRoll, 3839, {400, 264, 880, 456}, CardGold, true, "the end card stopped at y 264"},
        {kTitleEndingRoll, 3839, {128, 460, 1152, 720}, CardGold, false, "and not lower"},
        {kTitleEndingFadeOut, 4, {400, 264, 880, 456}, CardGold, true, "the card stays into the fade"},
        {kTitleEndingFadeIn, 0, {0, 0, 1280, 720}, Lit, false, "black at the fade-in's start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        title_->state = c.state;
        title_->counter = c.counter;
        Draw();
        int n = Count(c.where, c.colour);
        if (c.present)
            EXPECT_GT(n, 40);
        else
            EXPECT_EQ(n, 0);
    }
    // The card behind the gold text: its own dark blue from x 128 to 1151, over the background.
    title_->state = kTitleEndingRoll;
    title_->counter = 3839;
    Draw();
    Rgb card = At(140, 270), beside = At(100, 270);
    EXPECT_TRUE(Near(card.r, 24, 12) && Near(card.g, 24, 12) && Near(card.b, 48, 12))
        << card.r << "," << card.g << "," << card.b;
    EXPECT_FALSE(Near(beside.r, card.r, 2) && Near(beside.g, card.g, 2) && Near(beside.b, card.b, 2));
}

TEST_F(TitleScreensPixelTest, ResultsShowRecordBesideABeatenBestOnly) {
    START();
    PlayerStatus* s = app_->status;
    struct Case {
        int64_t score, best;
        double time, bestTime;
        bool scoreRecord, timeRecord;
    } cases[] = {
        {5000, 4000, 60000, 90000, true, true},
        {5000, 5000, 60000, 60000, false, false},  // equal is no record
        {3000, 4000, 50000, 60000, false, true},
        {9000, 0, 70000, 60000, true, false},  // no best yet
    };
    const Box scoreRecord = {880, 228, 1024, 268}, timeRecord = {880, 278, 1024, 318};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        s->heroine = 0;
        s->chapter = 5;
        s->difficulty = 1;
        s->score = c.score;
        for (double& t : s->playTime) t = 0;
        s->playTime[5] = c.time;
        s->bestScore[0][1] = c.best;
        s->bestTime[0][1] = c.bestTime;
        // The last chapter's clear stores the records; the results compare with those before it.
        title_->state = kTitleHandBackCleared;
        title_->counter = 0;
        title_->Update();
        ASSERT_EQ(title_->state, kTitleEndingFadeIn);
        title_->state = kTitleResults;
        title_->counter = 0;
        for (int i = 0; i < 128; ++i) title_->Update();
        ASSERT_EQ(title_->state, kTitleResults);
        Draw();
        EXPECT_EQ(Count(scoreRecord, Yellow) > 40, c.scoreRecord);
        EXPECT_EQ(Count(timeRecord, Yellow) > 40, c.timeRecord);
        EXPECT_EQ(Count({0, 220, 1280, 720}, Yellow) > 0, c.scoreRecord || c.timeRecord)
            << "no yellow below the difficulty";
        // Score and time in white on black, NORMAL in its yellowish tint.
        EXPECT_GT(Count({384, 224, 1000, 264}, White), 100);
        EXPECT_GT(Count({384, 274, 1000, 314}, White), 100);
        EXPECT_GT(Count({256, 168, 760, 216}, [](Rgb p) { return p.r > 200 && p.g > 200 && p.b > 40; }), 40);
    }
    // Before c = 32 only the difficulty shows.
    title_->counter = 31;
    Draw();
    EXPECT_EQ(Count({384, 224, 1280, 330}, Lit), 0);
}

TEST_F(TitleScreensPixelTest, RecordsPanelShowsDigitsOrDashesPerSlot) {
    START();
    PlayerStatus* s = app_->status;
    s->clearFlags = 1;
    s->bestScore[0][0] = 12345678;
    s->bestTime[0][0] = 754321;  // 12:34:32
    s->bestScore[0][2] = 4321;
    s->bestTime[0][2] = std::numeric_limits<double>::quiet_NaN();
    title_->state = kTitleRecords;
    title_->recordsEntry = title_->prevRecordsEntry = 0;
    Draw();
    struct Slot {
        int d;
        bool score, time;
    } slots[] = {{0, true, true}, {1, false, false}, {2, true, false}};
    for (const Slot& slot : slots) {
        SCOPED_TRACE(slot.d);
        int y = 192 * slot.d;
        // Digits stand most of a 40-pixel cell high; a row of dashes only a few pixels.
        int scoreRows = Rows({896, 160 + y, 1060, 200 + y}, White);
        int timeRows = Rows({896, 210 + y, 1060, 250 + y}, White);
        EXPECT_GT(Count({896, 160 + y, 1060, 200 + y}, White), 30);
        EXPECT_EQ(scoreRows > 16, slot.score) << scoreRows << " rows";
        EXPECT_LT(scoreRows, 36);
        EXPECT_EQ(timeRows > 16, slot.time) << timeRows << " rows";
        EXPECT_GT(Count({624, 160 + y, 860, 200 + y}, White), 100) << "BEST SCORE :";
    }
    auto arrow = [](Rgb p) { return p.r > 200 && p.g > 170 && p.b < 90; };
    EXPECT_GT(Count({40, 208, 110, 226}, arrow), 20) << "the cursor beside row 0";
    // A locked scenario's entry shows no panel at all; the cursor moves beside it.
    title_->recordsEntry = title_->prevRecordsEntry = 2;
    Draw();
    EXPECT_EQ(Count({560, 96, 1264, 640}, White), 0);
    EXPECT_EQ(Count({40, 208, 110, 226}, arrow), 0);
    EXPECT_GT(Count({40, 312, 110, 330}, arrow), 20);
}

TEST_F(TitleScreensPixelTest, BonusPageShowsEarnedNamesAndGreyMarksForTheRest) {
    START();
    PlayerStatus* s = app_->status;
    // Bits 1 and 6 of page 0, 9 of page 1.
    s->bonusBits[0] = (1u << 1) | (1u << 6) | (1u << 9);
    title_->state = kTitleRecords;
    title_->recordsEntry = title_->prevRecordsEntry = 4;
    for (int page = 0; page < 2; ++page) {
        title_->recordsPage = title_->prevRecordsPage = page;
        Draw();
        for (int i = 0; i < 8; ++i) {
            int b = 8 * page + i;
            SCOPED_TRACE(b);
            bool earned = (s->bonusBits[0] >> b) & 1u;
            Box row = {580, 116 + 56 * i, 1260, 164 + 56 * i};
            if (earned) {
                EXPECT_GT(Count(row, White), 150);
            } else {
                EXPECT_EQ(Count(row, White), 0);
                EXPECT_GT(Count(row, Grey), 30);
                // Three question marks end well before a bonus name would.
                EXPECT_LT(Right(row, Grey), 584 + 4 * 48);
            }
        }
        EXPECT_GT(Count({1024, 608, 1264, 648}, White), 60) << "PAGE : n/3";
    }
}

// Every label is the same black, so a closed row is told by its plate: drawn in the grey row
// colour, it is far darker than an open row's light plate, yet still there over the backdrop.
// Probed left of the labels (x 8 to 30), clear of the selected row's shift and its cursor.
TEST_F(TitleScreensPixelTest, ClosedRowsLieOnPlainlyDarkerPlatesThanOpenOnes) {
    START();
    struct Case {
        const char* what;
        int32_t state;
        uint32_t clearFlags;
        int32_t hasContinueFile;
        std::vector<int> open, closed;
    } cases[] = {
        {"main menu without a save: continue closed", kTitleMainMenu, 0, 0, {2, 3, 4}, {1}},
        {"main menu with a save: continue open", kTitleMainMenu, 0, 1, {1, 2, 3, 4}, {}},
        {"scenarios after the first clear", kTitleScenarioList, 1, 0, {1}, {2, 3}},
        {"difficulties before any clear: HARD closed", kTitleDifficultyList, 0, 0, {0}, {2}},
        {"records before any clear", kTitleRecords, 0, 0, {4}, {1, 2, 3}},
    };
    auto plateMean = [&](int row) {
        int y = 184 + 52 * row;
        Box b = {8, y + 16, 30, y + 48};
        double sum = 0;
        int n = 0;
        for (int py = b.y0; py < b.y1; ++py) {
            for (int px = b.x0; px < b.x1; ++px, ++n) {
                Rgb c = At(px, py);
                sum += (c.r + c.g + c.b) / 3.0;
            }
        }
        return sum / n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app_->status->clearFlags = c.clearFlags;
        title_->hasContinueFile = c.hasContinueFile;
        title_->state = c.state;
        title_->counter = 0;
        title_->cursorAnim = 0;
        title_->mainCursor = title_->prevMainCursor = 0;
        title_->scenarioCursor = title_->prevScenarioCursor = 0;
        title_->difficultyCursor = title_->prevDifficultyCursor = 1;
        title_->recordsEntry = title_->prevRecordsEntry = 0;
        Draw();
        const double backdrop = plateMean(6);  // below every list: the menu backdrop alone
        for (int open : c.open) {
            SCOPED_TRACE(open);
            EXPECT_GT(plateMean(open), 180) << "an open row's light plate";
            for (int closed : c.closed)
                EXPECT_GT(plateMean(open), plateMean(closed) + 60) << "closed row " << closed;
        }
        for (int closed : c.closed) {
            SCOPED_TRACE(closed);
            EXPECT_GT(plateMean(closed), backdrop + 25) << "the closed row's plate is still drawn";
        }
    }
}

}  // namespace
