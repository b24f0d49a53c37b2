// The pause menu's worn mark read back from the main target with the built pack's fonts and
// atlas: the "E" is drawn 48 pixels high at X + 28 and the row's name at X + 40, so the mark
// must show left of X + 40 and nowhere over the name. Two pictures of the boots page are taken,
// the mark once on the first row and once on the second; on the first row everything from
// X + 40 on is the same in both. Real GL under Xvfb; skipped without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "StageScreenFixture.h"
#include "engine/PackFile.h"
#include "stage/StatusTables.h"

namespace {

// The first row of the list with the cursor on it: X = 72 (the highlight), y = 194.
const int kRowX = 72;
const int kRowY = 194;

class PauseWornMarkPixel : public StageScreenFixture {
protected:
    bool Start() {
        if (!StartStage())
            return false;
        LoadFonts();
        PackFile* boots = OpenPackFile("Status\\Boots.txt");
        EXPECT_NE(boots, nullptr);
        if (boots) {
            ReadBootsTable(boots, app_->status->boots);
            ClosePackFile(boots);
        }
        stage_->pauseTab = stage_->pauseShownTab = 1;  // the boots
        stage_->pauseCursor[1][0] = stage_->pauseCursor[1][1] = 0;
        app_->status->bootsOwned = 0x3;
        return true;
    }
    // The open menu over a black still, the worn mark on the given row.
    std::vector<uint32_t> Draw(int32_t wornRow) {
        app_->status->bootsIndex = wornRow;
        stage_->pauseState = 3;
        stage_->pauseCounter = 0;
        ClearToBlack();
        stage_->DrawPauseMenu();
        std::vector<uint32_t> pixels;
        ReadMain(pixels);
        return pixels;
    }
    static int Difference(uint32_t a, uint32_t b) {
        int d = 0;
        for (int shift : {0, 8, 16})
            d = std::max(d, std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)));
        return d;
    }
};

TEST_F(PauseWornMarkPixel, TheMarkShowsLeftOfTheNameAndNotOverIt) {
    START();
    std::vector<uint32_t> marked = Draw(0), unmarked = Draw(1);
    ASSERT_EQ(marked.size(), unmarked.size());
    int shown = 0, overName = 0, firstOver = -1;
    // The mark's 48 x 48 square at (X + 28, y - 4).
    for (int y = kRowY - 4; y < kRowY + 44; ++y) {
        for (int x = kRowX + 28; x < kRowX + 76; ++x) {
            size_t i = size_t(y) * width_ + x;
            if (Difference(marked[i], unmarked[i]) <= 8)
                continue;
            if (x < kRowX + 40) {
                ++shown;
            } else {
                ++overName;
                if (firstOver < 0)
                    firstOver = x;
            }
        }
    }
    EXPECT_GT(shown, 40) << "the mark shows in front of the name";
    EXPECT_EQ(overName, 0) << "the mark reaches x " << firstOver << ", the name starts at " << kRowX + 40;
}

}  // namespace
