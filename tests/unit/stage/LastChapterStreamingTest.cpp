// The last story chapter's map from the built pack streams its blocks as the focus walks
// east and back: the crown over the arena (the layer above, loaded by LOAD_HEIGHT) stays out
// while the focus is in the middle block (LOAD_FORBIDDEN) and comes in with the arena; the
// start block is released after its keep time once the arena's neighbourhood leaves it, and
// streams in again when the focus comes back.
#include <set>

#include "RequestedCells.h"
#include "StageFixture.h"
#include "engine/model/C3DModel.h"

namespace {

class LastChapterStreaming : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        MountBuiltPack();
        app_->status->chapter = 6;
    }
    // Frames of the stage's update with the camera's look-at point over block col.
    void Frames(Map& m, int col, int n) {
        float target[3] = {20.0f * col, 1.0f, 0.0f};
        for (int i = 0; i < n; ++i) {
            m.Update(target);
            ReapUntilLoaded(m);
        }
    }
};

TEST_F(LastChapterStreaming, BlocksComeAndGoWithTheFocus) {
    Map m;
    m.LoadMapInfo();
    ReapUntilLoaded(m);
    ASSERT_EQ(m.height, 2) << "the crown's layer";
    EXPECT_EQ(m.loadHeight, 3);
    const Cell start(0, 0, 0), middle(1, 0, 0), arena(2, 0, 0), crown(2, 0, 1);
    EXPECT_EQ(RequestedCells(m), (std::set<Cell>{start, middle}));

    Frames(m, 1, 3);
    EXPECT_EQ(RequestedCells(m), (std::set<Cell>{start, middle, arena}))
        << "the crown is forbidden from here";

    Frames(m, 2, 3);
    EXPECT_EQ(RequestedCells(m), (std::set<Cell>{start, middle, arena, crown}));
    const int crownIndex = m.CellIndex(2, 0, 1);
    ASSERT_NE(m.blocks[crownIndex], nullptr);
    EXPECT_EQ(m.blocks[crownIndex]->loaded, 1);
    EXPECT_FLOAT_EQ(m.blocks[crownIndex]->position[1], 20.0f);

    // Kept for its frames, then released.
    Frames(m, 2, kBlockKeepFrames - 4);
    EXPECT_NE(m.blocks[m.CellIndex(0, 0, 0)], nullptr) << "still kept";
    Frames(m, 2, 4);
    EXPECT_EQ(RequestedCells(m), (std::set<Cell>{middle, arena, crown}));
    EXPECT_EQ(m.blocks[m.CellIndex(0, 0, 0)], nullptr);

    // Back in the middle block: the start block streams in again, placed where it was.
    Frames(m, 1, 3);
    EXPECT_TRUE(RequestedCells(m).count(start));
    ASSERT_NE(m.blocks[m.CellIndex(0, 0, 0)], nullptr);
    EXPECT_EQ(m.blocks[m.CellIndex(0, 0, 0)]->loaded, 1);
    EXPECT_FLOAT_EQ(m.blocks[m.CellIndex(0, 0, 0)]->position[0], 0.0f);
    EXPECT_STREQ(m.blocks[m.CellIndex(0, 0, 0)]->shapeName, "MapObject");
}

}  // namespace
