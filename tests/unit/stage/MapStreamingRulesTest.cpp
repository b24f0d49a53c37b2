// Block streaming rules a player sees: blocks are placed only by a call that asks to place
// (the game thread's), never by the requesting call the loader-side start makes, and the cell
// the camera's look-at point lies in is found with floor((x + 10) / 20) and its kin.
#include <lua.hpp>
#include <set>

#include "RequestedCells.h"
#include "StageFixture.h"
#include "engine/model/C3DModel.h"

namespace {

const char* const kCountingScript =
    "loads = 0\n"
    "function ev_MapLoad(c, l, r, ready) loads = loads + 1 end\n";

class MapStreamingRules : public StageFixture {
protected:
    void Describe(const std::string& text) {
        PackWriter w;
        w.Add("Chapter\\1\\MapInfo.txt", text);
        w.Add("Chapter\\1\\Map_Aa.m3d", BlockImage());
        w.Add("Chapter\\1\\Event.lua", kCountingScript);
        Mount(w);
    }
    static int Loads(Map& m) {
        lua_getglobal(m.eventState, "loads");
        int n = int(lua_tonumber(m.eventState, -1));
        lua_settop(m.eventState, 0);
        return n;
    }
};

TEST_F(MapStreamingRules, OnlyAPlacingCallPlacesABlock) {
    Describe("WIDTH\t2\nDEPTH\t1\nHEIGHT\t1\nEVENT_FILE\tEvent.lua\n#DATA_BEGIN\naa\n#DATA_END\n");
    Map m;
    m.LoadMapInfo();
    ReapUntilLoaded(m);
    ASSERT_EQ(m.cellState[1].load(), kCellLoaded);
    ASSERT_NE(m.blocks[1], nullptr);
    for (int i = 0; i < 3; ++i) m.UpdateBlocks(0, 0, 0, kBlocksRequest);
    EXPECT_EQ(m.cellState[1].load(), kCellLoaded) << "a request alone leaves the block unplaced";
    EXPECT_EQ(m.blocks[1]->position[0], 0);
    EXPECT_STREQ(m.blocks[1]->shapeName, "");
    EXPECT_EQ(Loads(m), 0);

    m.UpdateBlocks(0, 0, 0, kBlocksPlace);
    EXPECT_EQ(m.cellState[1].load(), kCellPlaced);
    EXPECT_FLOAT_EQ(m.blocks[1]->position[0], 20);
    EXPECT_STREQ(m.blocks[1]->shapeName, "MapObject");
    EXPECT_EQ(Loads(m), 2);
    // The wait for the agents is the placing call's too.
    m.UpdateBlocks(0, 0, 0, kBlocksRequest);
    EXPECT_EQ(m.cellState[1].load(), kCellPlaced);
    EXPECT_EQ(Loads(m), 2);
    m.UpdateBlocks(0, 0, 0, kBlocksPlace);
    EXPECT_EQ(m.cellState[1].load(), kBlockKeepFrames);
    EXPECT_EQ(Loads(m), 4);
}

// Map::Update streams around the cell of the look-at point: column floor((x + 10) / 20), row
// floor((10 - z) / 20), layer floor((y + 10) / 20). The start cell is the far corner, so what a
// case adds is its own.
TEST_F(MapStreamingRules, TheLookAtPointPicksTheCellByFloor) {
    auto box = [](int c0, int c1, int r0, int r1, int l) {
        std::set<Cell> s;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) s.insert(Cell(c, r, l));
        return s;
    };
    const std::set<Cell> corner = box(3, 4, 3, 4, 2);
    struct Case {
        const char* what;
        float target[3];
        std::set<Cell> added;
    };
    const Case cases[] = {
        {"just left of the first border", {9.5f, 0, 0}, box(0, 1, 0, 1, 0)},
        {"just past it", {10.5f, 0, 0}, box(0, 2, 0, 1, 0)},
        {"one row on (toward -z)", {0, 0, -10.5f}, box(0, 1, 0, 2, 0)},
        {"not yet a row on", {0, 0, -9.5f}, box(0, 1, 0, 1, 0)},
        {"one layer up", {0, 10.5f, 0}, box(0, 1, 0, 1, 1)},
        {"left of the grid: column -1 still reaches column 0", {-10.5f, 0, 0}, box(0, 0, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearPackDirectory();
        std::string text = "WIDTH\t5\nDEPTH\t5\nHEIGHT\t3\nLOAD_POS\t4,4,2\n#DATA_BEGIN\n";
        for (int i = 0; i < 15; ++i) text += "aaaaa\n";
        Describe(text + "#DATA_END\n");
        Map m;
        m.LoadMapInfo();
        ReapUntilLoaded(m);
        ASSERT_EQ(RequestedCells(m), corner);
        m.Update(c.target);
        ReapUntilLoaded(m);
        std::set<Cell> expected = corner;
        expected.insert(c.added.begin(), c.added.end());
        EXPECT_EQ(RequestedCells(m), expected);
    }
}

}  // namespace
