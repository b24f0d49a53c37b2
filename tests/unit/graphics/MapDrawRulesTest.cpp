// The map's own drawing on the test device (skipped without a display): which cells' blocks
// are drawn around the look-at point and in which states, and where the background sits.
#include <atomic>
#include <memory>

#include "SceneHarness.h"
#include "stage/Map.h"

namespace {

const float kWhite[4] = {1, 1, 1, 1};

// A 5 x 5 x 5 grid with no blocks, every cell in state 0.
std::unique_ptr<Map> EmptyGrid() {
    std::unique_ptr<Map> m(new Map);
    m->width = m->depth = m->height = 5;
    const int cells = 125;
    m->blockLetters = new uint8_t[cells];
    m->cellState = new std::atomic<int32_t>[cells];
    m->blocks = new C3DModel*[cells];
    for (int i = 0; i < cells; ++i) {
        m->blockLetters[i] = 'a';
        m->cellState[i] = 0;
        m->blocks[i] = nullptr;
    }
    return m;
}

// Draws of the device while the map draws its blocks around the point.
uint64_t BlockDraws(harness::Stage& stage, Map& map, const float point[3]) {
    Graphics* g = stage.g();
    stage.SetUpFrame({point[0], point[1] + 5, point[2] - 8}, {point[0], point[1], point[2]}, {});
    stage.BeginScene(g->subSurfaces[0]);
    uint64_t before = g->device->GetCounts().draws;
    map.DrawBlocks(point);
    return g->device->GetCounts().draws - before;
}

// The cell of the point is (floor((x + 10) / 20), floor((10 - z) / 20), floor((y + 10) / 20));
// the blocks within one cell of it in all three coordinates are drawn, in states 0 to 96.
TEST(MapDrawRules, BlocksWithinOneCellOfTheLookAtPointInStatesZeroToNinetySix) {
    START_STAGE(stage, 1, 1, 0);
    stage.DefaultCamera();
    std::unique_ptr<Map> map = EmptyGrid();
    std::unique_ptr<C3DModel> block(harness::Box({0, 0, 0}, {1, 1, 1}, "block", kWhite));
    const gpu::Vector3 kInCell222 = {40, 40, -40};
    struct Row {
        const char* what;
        gpu::Vector3 point;
        int32_t col, row, layer, state;
        bool drawn;
    } const rows[] = {
        {"its own cell", kInCell222, 2, 2, 2, 0, true},
        {"one up in every coordinate", kInCell222, 3, 3, 3, 0, true},
        {"one down in every coordinate", kInCell222, 1, 1, 1, 0, true},
        {"two columns right", kInCell222, 4, 2, 2, 0, false},
        {"two columns left", kInCell222, 0, 2, 2, 0, false},
        {"two rows on", kInCell222, 2, 4, 2, 0, false},
        {"two rows back", kInCell222, 2, 0, 2, 0, false},
        {"two layers up", kInCell222, 2, 2, 4, 0, false},
        {"two layers down", kInCell222, 2, 2, 0, 0, false},
        {"kept for 96 frames", kInCell222, 2, 2, 2, 96, true},
        {"past the keep", kInCell222, 2, 2, 2, 97, false},
        {"released", kInCell222, 2, 2, 2, -1, false},
        {"loaded, not placed", kInCell222, 2, 2, 2, -4096, false},
        // At x 29.9 the point lies in column 1, at 30 in column 2.
        {"x 29.9 is column 1", {29.9f, 40, -40}, 3, 2, 2, 0, false},
        {"x 30 is column 2", {30, 40, -40}, 3, 2, 2, 0, true},
        // Rows run toward -z: z -29.9 is row 1, z -30 row 2.
        {"z -29.9 is row 1", {40, 40, -29.9f}, 2, 3, 2, 0, false},
        {"z -30 is row 2", {40, 40, -30}, 2, 3, 2, 0, true},
        {"y 29.9 is layer 1", {40, 29.9f, -40}, 2, 2, 3, 0, false},
        {"y 30 is layer 2", {40, 30, -40}, 2, 2, 3, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        int32_t i = map->CellIndex(r.col, r.row, r.layer);
        map->blocks[i] = block.get();
        map->cellState[i] = r.state;
        block->position[0] = 20.0f * r.col;
        block->position[1] = 20.0f * r.layer;
        block->position[2] = -20.0f * r.row;
        const float point[3] = {r.point.x, r.point.y, r.point.z};
        EXPECT_EQ(BlockDraws(stage, *map, point) > 0, r.drawn);
        map->blocks[i] = nullptr;
        map->cellState[i] = 0;
    }
}

// The background is scaled 50 times, lowered 8 units and carried with the look-at point: a
// box at (0, 0.16, 0.2) of the model shows at the look-at point + (0, 0, 10), seen from 10
// units before the point.
TEST(MapDrawRules, TheBackgroundIsScaledLoweredAndCarriedWithTheLookAtPoint) {
    START_STAGE(stage, 1, 1, 0);
    stage.DefaultCamera();
    Graphics* g = stage.g();
    stage.SetLight({0, -1, 0.5f});
    Map map;
    map.background = harness::Box({0, 0.16f, 0.2f}, {0.02f, 0.02f, 0.02f}, "sky", kWhite);
    const gpu::Vector3 targets[] = {{0, 0, 0}, {30, 6, -45}};
    for (const gpu::Vector3& t : targets) {
        SCOPED_TRACE(::testing::Message() << "look-at point " << t.x << "," << t.y << "," << t.z);
        stage.SetUpFrame({t.x, t.y, t.z - 10}, t, {});
        stage.BeginScene(g->subSurfaces[0]);
        const float point[3] = {t.x, t.y, t.z};
        map.DrawBackground(point);
        std::vector<uint32_t> px = stage.Read(g->subSurfaces[0]);
        EXPECT_GT(harness::Red(stage.At(px, {t.x, t.y, t.z + 10})), 40) << "the box is not where it belongs";
        // Without the lowering it would stand 8 units higher, at the top edge of the picture.
        EXPECT_EQ(harness::Red(stage.At(px, {t.x, t.y + 7, t.z + 10})), 0);
    }
}

}  // namespace
