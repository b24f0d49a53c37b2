// The map description parser, the streaming set around a focus cell, the block loaders with
// their callbacks, and the stage event pump.
#include <algorithm>
#include <lua.hpp>
#include <set>
#include <tuple>

#include "StageFixture.h"
#include "engine/model/C3DModel.h"
#include "stage/StageLight.h"

namespace {

using Cell = std::tuple<int, int, int>;  // col, row, layer

// A stage seen by the map: its mode and its agents' loading.
class FakeHost : public MapHost {
public:
    // One plain member serves both ways: a test presets the mode here, and afterwards reads back
    // what the event pump set through SetStageMode.
    int32_t StageMode() override { return mode; }
    void SetStageMode(int32_t m) override { mode = m; }
    // The two flags hold a placed block back differently. With loading set, a placing call makes
    // no callback at all; with only unloaded set, it repeats ev_MapLoad with ready 0; with both
    // clear, it reports ready 1 and the cell becomes kept.
    bool AnyAgentLoading() override { return loading; }
    bool AnyAgentUnloaded() override { return unloaded; }
    int32_t mode = 0;
    bool loading = false;
    bool unloaded = false;
};

// Event script recording every callback as text.
const char* const kRecorder =
    "calls = {}\n"
    "function ev_MapLoad(c, l, r, ready) calls[#calls + 1] = 'load ' .. c .. ',' .. l .. ',' .. r .. ',' .. "
    "ready "
    "end\n"
    "function ev_MapRelease(c, l, r) calls[#calls + 1] = 'release ' .. c .. ',' .. l .. ',' .. r end\n";

// Hands over what was recorded since the last time and leaves an empty list, so each expectation
// sees only the callbacks of the updates just before it. The map must have loaded kRecorder:
// without it the global "calls" is no table and lua_rawgeti must not be used on it.
std::vector<std::string> Calls(Map& map) {
    std::vector<std::string> out;
    lua_State* L = map.eventState;
    lua_getglobal(L, "calls");
    // Lua lists count from 1, and the first nil marks the end.
    for (int i = 1;; ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_isnil(L, -1))
            break;
        // The text is copied before the pop, because Lua may free a string that is no longer on
        // the stack.
        out.push_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    // Takes off both the table and the nil that the loop left when it broke out.
    lua_settop(L, 0);
    lua_newtable(L);
    lua_setglobal(L, "calls");
    return out;
}

// Each test writes its own small pack, lets a Map read it and looks at the map's public state. A
// test with several descriptions has to call ClearPackDirectory before each further Describe.
class MapTest : public StageFixture {
protected:
    // Only the letters a (Map_Aa) and B (Map_B) have a model file, so any other letter in a grid
    // stands for a block whose loader fails. A script is packed only when given, and the map text
    // must still name it with EVENT_FILE to have it run.
    void Describe(const std::string& text, const std::string& script = "") {
        PackWriter w;
        w.Add("Chapter\\1\\MapInfo.txt", text);
        w.Add("Chapter\\1\\Map_Aa.m3d", BlockImage());
        w.Add("Chapter\\1\\Map_B.m3d", BlockImage());
        if (!script.empty())
            w.Add("Chapter\\1\\Event.lua", script);
        Mount(w);
    }
    // Cells of the grid whose state is "kept" (96).
    static std::set<Cell> Kept(const Map& m) {
        // The state must equal the full count, so a cell that is still loading, just placed or
        // already counting down does not appear in the set.
        std::set<Cell> out;
        for (int l = 0; l < m.height; ++l)
            for (int r = 0; r < m.depth; ++r)
                for (int c = 0; c < m.width; ++c)
                    if (m.cellState[m.CellIndex(c, r, l)].load() == kBlockKeepFrames)
                        out.insert(Cell(c, r, l));
        return out;
    }
    // Writes d * h rows of w letters, layer after layer: 4, 4, 3 gives 12 rows of "aaaa". The
    // extra keys go in front of #DATA_BEGIN, and each must bring its own line end.
    static std::string FullGrid(int w, int d, int h, const std::string& extra) {
        std::string s = "WIDTH\t" + std::to_string(w) + "\nDEPTH\t" + std::to_string(d) + "\nHEIGHT\t" +
                        std::to_string(h) + "\n" + extra + "#DATA_BEGIN\n";
        for (int i = 0; i < d * h; ++i) s += std::string(w, 'a') + "\n";
        return s + "#DATA_END\n";
    }
};

// Both letter cases give the same value from 10 to 35, "*" gives 0xFF, and a character that is no
// digit or letter gives 0. File names do keep the cases apart: a small letter gets an extra "A" in
// front.
TEST(MapCells, Base36ValuesAndBlockFileNames) {
    const std::pair<char, int> values[] = {{'0', 0},  {'9', 9},    {'a', 10}, {'z', 35}, {'A', 10},
                                           {'Z', 35}, {'*', 0xFF}, {'-', 0},  {' ', 0}};
    for (auto& v : values) EXPECT_EQ(MapCellValue(v.first), v.second) << v.first;
    const std::pair<char, const char*> files[] = {{'a', "Chapter\\1\\Map_Aa.m3d"},
                                                  {'b', "Chapter\\1\\Map_Ab.m3d"},
                                                  {'B', "Chapter\\1\\Map_B.m3d"},
                                                  {'7', "Chapter\\1\\Map_7.m3d"}};
    for (auto& f : files) EXPECT_EQ(Map::BlockFileName("Chapter\\1", f.first), f.second);
    // The names as the pack stores them must differ too, or the blocks b and B would load one and
    // the same model.
    EXPECT_NE(PackStoredName(Map::BlockFileName("C", 'b').c_str()),
              PackStoredName(Map::BlockFileName("C", 'B').c_str()));
    // Each end is column, row, layer, so a[1] is the first cell's row and b[2] the second cell's
    // layer. An end with only two numbers makes the whole pair invalid.
    CellPair p;
    ASSERT_TRUE(ParseCellPair("1,2,0 -> 1,3,1", p));
    EXPECT_EQ(p.a[1], 2);
    EXPECT_EQ(p.b[2], 1);
    EXPECT_FALSE(ParseCellPair("1,2 -> 1,3,1", p));
}

// One description mixes the forms the parser must accept: tab and colon after a key, a CRLF line
// end, a comment line, an unknown key, two sections open at once, and a line outside all sections.
TEST_F(MapTest, EveryKeyAndSectionIsRead) {
    Describe(
        "// a comment line\r\n"
        "WIDTH\t3\nDEPTH:2\nHEIGHT\t2\nLOAD_HEIGHT\t3\nLOAD_POS\t2,1,0\n"
        "LIGHT\t1,2,3\nLIGHT_COLOR\t0.5,0.25,1,1\nHDR_GLOW\t0\nMIRROR\t1\n"
        "MAX_LUMINANCE\t0.9\nMIN_LUMINANCE\t0.1\nSATURATION\t1.5\nLAMBERT_SHADOW\t0.7\nTOON_SHADOW\t0.3\n"
        "FOG_HEIGHT\t1,2\nFOG_PARAM\t10,50\nFOG_COLOR\t0.1,0.2,0.3,0.4\nFOG_COLOR2\t1,1,1,1\n"
        "WIND_ACC\t1,0,-1\nWIND_RAND\t0.5\nUNKNOWN_KEY\t9\n"
        "LOAD_FORBIDDEN\t0,0,0 -> 1,0,0\nLOAD_PERMIT\t0,0,0 -> 0,1,1\nLOAD_FORCE\t2,1,1 -> 0,0,0\n"
        "#DATA_BEGIN\n#MAP_BEGIN\naBc\n*a*\n"  // both open: #DATA takes the rows
        "#DATA_END\n12\nzZ*x\n9\n#MAP_END\n"   // the rest fill #MAP from the shared position
        "#DOOR_BEGIN\nD\n*E\n#DOOR_END\n"
        "#MONS_BEGIN\n0a*\n#MONS_END\n"
        "outside\n");
    Map m;
    m.LoadMapInfo();
    // LoadMapInfo has already asked for the blocks around the start cell, so their loaders are
    // waited for before the map is examined.
    ReapUntilLoaded(m);
    ASSERT_EQ(m.width * m.depth * m.height, 12);
    EXPECT_EQ(m.loadHeight, 3);
    EXPECT_EQ(m.loadPos[0], 2);
    EXPECT_EQ(m.loadPos[1], 1);
    EXPECT_EQ(m.hdrGlow, 0);
    EXPECT_EQ(m.mirror, 1);
    EXPECT_FLOAT_EQ(m.maxLuminance, 0.9f);
    EXPECT_FLOAT_EQ(m.minLuminance, 0.1f);
    EXPECT_FLOAT_EQ(m.saturation, 1.5f);
    EXPECT_FLOAT_EQ(m.lambertShadow, 0.7f);
    EXPECT_FLOAT_EQ(m.toonShadow, 0.3f);
    EXPECT_FLOAT_EQ(m.windAcc[2], -1);
    EXPECT_FLOAT_EQ(m.windRand, 0.5f);
    // FOG_PARAM resets the heights FOG_HEIGHT gave before it.
    EXPECT_FLOAT_EQ(gStageLight.fogParam[1], 50);
    EXPECT_FLOAT_EQ(gStageLight.fogParam[2], -100);
    EXPECT_FLOAT_EQ(gStageLight.fogParam[3], -99);
    EXPECT_FLOAT_EQ(gStageLight.fogColor[3], 0.4f);
    EXPECT_FLOAT_EQ(gStageLight.lightColor[1], 0.25f);
    // LIGHT 1,2,3 in cells, then the focus (0,-20,0) is added.
    EXPECT_FLOAT_EQ(gStageLight.lightOffset[0], 20);
    EXPECT_FLOAT_EQ(gStageLight.lightOffset[1], 20);
    EXPECT_FLOAT_EQ(gStageLight.lightOffset[2], 60);
    // The direction is taken from the light's place before the focus is added: (20, 40, 60) has
    // the length sqrt(5600), about 74.8, so the y part is about -0.53. The minus sign makes it
    // point from the light to the focus.
    float n = std::sqrt(20.f * 20 + 40 * 40 + 60 * 60);
    EXPECT_NEAR(gStageLight.lightDirection[1], -40 / n, 1e-5);
    EXPECT_EQ(gStageLight.sceneBounds[7][0], 20);
    EXPECT_EQ(gStageLight.sceneBounds[0][2], -20);
    EXPECT_EQ(m.loadForbidden, std::vector<std::string>{"0,0,0 -> 1,0,0"});
    EXPECT_EQ(m.loadPermit.size(), 1u);
    EXPECT_EQ(m.loadForce.size(), 1u);
    EXPECT_EQ(m.permitPairs.size(), 1u);
    // #DATA was closed after two rows, which fill layer 0 only; the six cells of layer 1 that no
    // row reached hold "*".
    const std::string letters(reinterpret_cast<char*>(m.blockLetters), 12);
    EXPECT_EQ(letters, "aBc*a*******");
    // One row position for all sections: #MAP goes on at layer 1; the row past the grid is dropped.
    const uint8_t explored[12] = {0, 0, 0, 0, 0, 0, 1, 2, 0, 35, 35, 0xFF};
    // The mask takes out bit 7, which marks a visited cell, so the start cell's visit cannot
    // disturb the comparison; "*" then compares as 0x7F on both sides. The x in "zZ*x" is a fourth
    // column in a grid of three and is dropped.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m.explored[i] & 0x7F, explored[i] & 0x7F) << i;
    // #DOOR_BEGIN puts the row position back to the first row, so "*E" is row 1 and its E lands at
    // 1 * 3 + 1 = 4.
    EXPECT_EQ(m.doors[0], 'D');
    EXPECT_EQ(m.doors[4], 'E');
    EXPECT_EQ(m.areas[1], 10);
    EXPECT_EQ(m.areas[2], 0xFF);
}

// The light colour and the fog stay as the graphics hold them (the previous stage's, or what a
// script set) unless the map description gives the key.
TEST_F(MapTest, LightAndFogKeysMissingKeepWhatTheGraphicsHold) {
    // Made once for the whole test: the values have to survive from one map to the next in this
    // object.
    Graphics* g = MakeGraphics();
    const std::string first =
        "LIGHT_COLOR\t0.5,0.25,1,1\nFOG_PARAM\t10,50\nFOG_COLOR\t0.1,0.2,0.3,0.4\nFOG_COLOR2\t0.6,0.7,0.8,0."
        "9\n";
    // The second stage's keys, then the values the graphics must hold after it. The heights in
    // fogParam[2] and [3] follow their own key: FOG_HEIGHT alone changes just these two and leaves
    // 10 and 50 standing.
    struct Row {
        const char* what;
        std::string second;
        float lightColor[4], fogParam[4], fogColor[4], fogColor2[4];
    } rows[] = {
        {"no keys",
         "",
         {0.5f, 0.25f, 1, 1},
         {10, 50, -100, -99},
         {0.1f, 0.2f, 0.3f, 0.4f},
         {0.6f, 0.7f, 0.8f, 0.9f}},
        {"no FOG_COLOR",
         "LIGHT_COLOR\t1,1,1,1\nFOG_PARAM\t5,6\nFOG_COLOR2\t0,0,0,1\n",
         {1, 1, 1, 1},
         {5, 6, -100, -99},
         {0.1f, 0.2f, 0.3f, 0.4f},
         {0, 0, 0, 1}},
        {"no LIGHT_COLOR, FOG_COLOR2",
         "FOG_COLOR\t1,0,0,1\n",
         {0.5f, 0.25f, 1, 1},
         {10, 50, -100, -99},
         {1, 0, 0, 1},
         {0.6f, 0.7f, 0.8f, 0.9f}},
        {"FOG_HEIGHT alone",
         "FOG_HEIGHT\t3,4\n",
         {0.5f, 0.25f, 1, 1},
         {10, 50, 3, 4},
         {0.1f, 0.2f, 0.3f, 0.4f},
         {0.6f, 0.7f, 0.8f, 0.9f}},
    };
    // Plays a stage's start in its order: the shared light record is reset before the map is read,
    // so that no key of the previous map counts as given, and it is applied only after the map has
    // filled it.
    auto stage = [&](const std::string& keys) {
        ClearPackDirectory();
        Describe("WIDTH\t1\nDEPTH\t1\nHEIGHT\t1\n" + keys);
        ResetStageLight(gStageLight);
        Map m;
        m.LoadMapInfo();
        ReapUntilLoaded(m);
        ApplyStageLight(gStageLight);
    };
    auto expect4 = [](const float* got, const float* want, const char* what, const char* field) {
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << what << " " << field << " " << i;
    };
    // The full first stage runs again before each row, so a row starts from the same known values
    // and not from what the row before it left.
    for (const Row& r : rows) {
        stage(first);
        stage(r.second);
        expect4(g->lightColor, r.lightColor, r.what, "lightColor");
        expect4(g->fogParam, r.fogParam, r.what, "fogParam");
        expect4(g->fogColor, r.fogColor, r.what, "fogColor");
        expect4(g->fogColor2, r.fogColor2, r.what, "fogColor2");
    }
    // A script's fog outlives its stage when the next map gives none.
    const float scripted[4] = {1, 2, 3, 4};
    // Written straight into the graphics, past gStageLight, as a script's change would be; a map
    // without fog keys must leave all four values alone, heights included.
    std::copy(scripted, scripted + 4, g->fogParam);
    stage("");
    expect4(g->fogParam, scripted, "after a script", "fogParam");
}

// Every begin marker starts its cells afresh: a second #DATA, #MAP or #DOOR section does not
// keep what the first one wrote.
TEST_F(MapTest, ASecondSectionStartsItsCellsAfresh) {
    struct Row {
        const char* what;
        std::string sections;
        std::string letters, doors;
        uint8_t explored0, area0;
    } rows[] = {
        {"second #DATA empty",
         "#DATA_BEGIN\nabc\n#DATA_END\n#MONS_BEGIN\n5\n#MONS_END\n#DATA_BEGIN\n#DATA_END\n", "***", "", 0, 0},
        {"second #DATA shorter", "#DATA_BEGIN\nabc\n#DATA_END\n#DATA_BEGIN\nb\n#DATA_END\n", "b**", "", 0, 0},
        {"#MONS after the second #DATA",
         "#DATA_BEGIN\nabc\n#DATA_END\n#DATA_BEGIN\n#DATA_END\n#MONS_BEGIN\n5\n#MONS_END\n", "***", "", 0, 5},
        {"second #MAP and #DOOR",
         "#DATA_BEGIN\na\n#DATA_END\n#MAP_BEGIN\n9\n#MAP_END\n#DOOR_BEGIN\nDD\n#DOOR_END\n#MAP_BEGIN\n#MAP_"
         "END\n"
         "#DOOR_BEGIN\n#DOOR_END\n",
         "a**", "***", 0, 0},
    };
    // In each row three cells of one layer are enough, since a cell that kept its old value shows
    // up in the compared text.
    for (const Row& r : rows) {
        ClearPackDirectory();
        Describe("WIDTH\t3\nDEPTH\t1\nHEIGHT\t1\n" + r.sections);
        Map m;
        m.LoadMapInfo();
        ReapUntilLoaded(m);
        ASSERT_NE(m.blockLetters, nullptr) << r.what;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(m.blockLetters), 3), r.letters) << r.what;
        // A second #DATA clears the areas as well: the 5 that #MONS wrote between the two sections
        // is gone, while the 5 written after the second one stays.
        EXPECT_EQ(m.areas[0], r.area0) << r.what;
        // Empty doors mark the rows that have neither #DOOR nor #MAP; those two arrays are looked
        // at only where the description has the sections.
        if (!r.doors.empty()) {
            ASSERT_NE(m.doors, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(m.doors), 3), r.doors) << r.what;
            ASSERT_NE(m.explored, nullptr);
            EXPECT_EQ(m.explored[0] & 0x7F, r.explored0) << r.what << " (bit 7: the start cell's visit)";
        }
    }
}

// Only the cell count is compared; the other half of the test is that reading, placing and reaping
// get through without touching memory outside the arrays.
TEST_F(MapTest, OutsideInputStaysInsideTheArrays) {
    struct Case {
        const char* what;
        std::string text;
        int cells;
    };
    // The size is fixed once the first section has begun: with 2 x 1 x 1 in front of #DATA, the
    // later WIDTH 50 and DEPTH 50 change nothing and 2 cells remain. Sizes that are negative,
    // missing or too large leave a map of no cells.
    const Case cases[] = {
        {"negative size", "WIDTH\t-3\nDEPTH\t2\nHEIGHT\t1\n#DATA_BEGIN\naaa\n#DATA_END\n", 0},
        {"huge size", "WIDTH\t100000\nDEPTH\t100000\nHEIGHT\t100000\n#DATA_BEGIN\na\n#DATA_END\n", 0},
        {"no size", "#DATA_BEGIN\naaa\n#DATA_END\n#MAP_BEGIN\n111\n#MAP_END\n", 0},
        {"huge size and no section", "WIDTH\t10\nDEPTH\t2147483647\nHEIGHT\t2147483647\nLOAD_POS\t0,5,5\n",
         0},
        {"size after a section",
         "WIDTH\t2\nDEPTH\t1\nHEIGHT\t1\n#DATA_BEGIN\naaaaaa\n#DATA_END\nWIDTH\t50\nDEPTH\t50\n#MAP_"
         "BEGIN\n1111\n#MAP_END\n",
         2},
        {"too many rows",
         "WIDTH\t2\nDEPTH\t1\nHEIGHT\t1\n#DATA_BEGIN\naa\naa\naa\n#DATA_END\n#MONS_BEGIN\n11\n22\n#MONS_"
         "END\n",
         2},
        {"#MONS before #DATA", "WIDTH\t2\nDEPTH\t1\nHEIGHT\t1\n#MONS_BEGIN\n11\n#MONS_END\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearPackDirectory();
        Describe(c.text);
        Map m;
        m.LoadMapInfo();
        // The product is formed in int, which 100000 * 100000 * 100000 would overflow, so a
        // refused size must leave a zero among the three.
        EXPECT_EQ(m.width * m.depth * m.height, c.cells);
        // This also runs on the maps without cells, where (0,0,0) itself lies outside the grid.
        m.UpdateBlocks(0, 0, 0, kBlocksPlace);
        ReapUntilLoaded(m);
    }
}

TEST_F(MapTest, NoOptionalSectionsAndSnapshotsOfAnotherSize) {
    // No #MAP: the explored map is absent; the start goes on without it.
    Describe("WIDTH\t2\nDEPTH\t1\nHEIGHT\t1\n#DATA_BEGIN\na*\n#DATA_END\n");
    PlayerStatus* s = app_->status;
    // The snapshot is a single cell, 0x85: the visited bit and the value 5. The maps below have
    // two cells, so its size fits neither of them.
    s->continuePoint = 1;
    s->savedMapWidth = s->savedMapDepth = s->savedMapHeight = 1;
    s->savedMap = new uint8_t[1]{0x85};
    {
        // The inner block ends this map before its pack directory is cleared for the next
        // description.
        Map m;
        m.LoadMapInfo();
        ReapUntilLoaded(m);
        EXPECT_EQ(m.explored, nullptr);
        // Without the glow keys the HDR mix leaves the picture as it is.
        EXPECT_EQ(m.hdrGlow, 1);
        EXPECT_EQ(m.maxLuminance, 1.0f);
        EXPECT_EQ(m.minLuminance, 0.0f);
        EXPECT_EQ(m.saturation, 1.0f);
        // The snapshot is there but the explored map is not, so this call must pass over the copy.
        m.LoadMapModels();
    }
    // A smaller snapshot is not read past its end; one of the map's size is copied.
    ClearPackDirectory();
    Describe("WIDTH\t2\nDEPTH\t1\nHEIGHT\t1\n#DATA_BEGIN\n**\n#DATA_END\n#MAP_BEGIN\n12\n#MAP_END\n");
    for (int width : {1, 2}) {
        s->savedMapWidth = width;
        Map m;
        m.LoadMapInfo();
        m.LoadMapModels();
        // With the size 1 x 1 x 1 the snapshot is ignored and the cell keeps its own "1" with the
        // visited bit set by the start; with 2 x 1 x 1 it is copied, which gives 0x85.
        EXPECT_EQ(m.explored[0], width == 2 ? 0x85 : (1 | kExploredBit)) << width;
        if (width == 1) {
            // The next pass announces a width of 2, so the buffer must grow to two cells first, or
            // the copy would read past its end.
            delete[] s->savedMap;
            s->savedMap = new uint8_t[2]{0x85, 0x02};
        }
    }
}

TEST_F(MapTest, StreamingSetAroundTheFocusCell) {
    struct Case {
        const char* what;
        std::string keys;
        Cell focus;
        std::set<Cell> wanted;
    };
    // Neighbours outside the grid are left out: around (1,1) there are 9 cells, around the corner
    // (3,3) only 4.
    auto layer = [](int col, int row, int l) {  // the 3 x 3 around (col, row) on one layer, in a 4 x 4 grid
        std::set<Cell> s;
        for (int r = row - 1; r <= row + 1; ++r)
            for (int c = col - 1; c <= col + 1; ++c)
                if (c >= 0 && c < 4 && r >= 0 && r < 4)
                    s.insert(Cell(c, r, l));
        return s;
    };
    auto join = [](std::set<Cell> a, const std::set<Cell>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"LOAD_HEIGHT 1: own layer", "LOAD_HEIGHT\t1\n", Cell(1, 1, 1), layer(1, 1, 1)},
        {"LOAD_HEIGHT 2: layers above and below", "LOAD_HEIGHT\t2\n", Cell(1, 1, 1),
         join(join(layer(1, 1, 0), layer(1, 1, 1)), layer(1, 1, 2))},
        {"LOAD_HEIGHT 3 at the top", "LOAD_HEIGHT\t3\n", Cell(3, 3, 2), join(layer(3, 3, 1), layer(3, 3, 2))},
        {"permit, first end", "LOAD_PERMIT\t1,2,0 -> 1,3,1\n", Cell(1, 2, 0),
         join(layer(1, 2, 0), {Cell(1, 3, 1)})},
        {"permit, second end", "LOAD_PERMIT\t1,2,0 -> 1,3,1\n", Cell(1, 3, 1),
         join(layer(1, 3, 1), {Cell(1, 2, 0)})},
        {"forbid against LOAD_HEIGHT 3", "LOAD_HEIGHT\t3\nLOAD_FORBIDDEN\t1,2,0 -> 1,3,1\n", Cell(1, 3, 1),
         [&] {
             // The forbidden pair removes just the partner (1,2,0). The other cells of layer 0
             // stay wanted, because LOAD_HEIGHT 3 brings in the whole layer below the focus.
             std::set<Cell> s = join(layer(1, 3, 0), layer(1, 3, 1));
             s = join(s, layer(1, 3, 2));
             s.erase(Cell(1, 2, 0));
             return s;
         }()},
        {"far partner after the focus", "LOAD_PERMIT\t0,0,0 -> 3,3,2\n", Cell(0, 0, 0),
         join(layer(0, 0, 0), {Cell(3, 3, 2)})},
        {"far partner before the focus is missed", "LOAD_PERMIT\t0,0,0 -> 3,3,2\n", Cell(3, 3, 2),
         layer(3, 3, 2)},
        {"focus outside the grid", "", Cell(-5, 0, 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearPackDirectory();
        Describe(FullGrid(4, 4, 3, c.keys));
        Map m;
        m.LoadMapInfo();  // requests around (0,0,0)
        ReapUntilLoaded(m);
        // 1 is the last step of the countdown, so a single update sorts the cells: a wanted one
        // jumps to 96, an unwanted one runs out. The loaders must have ended before this, as a
        // late one would overwrite the state set here.
        for (int i = 0; i < m.CellCount(); ++i) m.cellState[i].store(1);
        // Flags 0 neither request nor place, so the update shows the choice of cells alone,
        // without new loaders.
        m.UpdateBlocks(std::get<0>(c.focus), std::get<1>(c.focus), std::get<2>(c.focus), 0);
        EXPECT_EQ(Kept(m), c.wanted);
    }
}

TEST_F(MapTest, BlocksLoadPlaceWaitForAgentsAndRelease) {
    // Letters: a loads, B loads, c has no model file.
    Describe("WIDTH\t4\nDEPTH\t1\nHEIGHT\t1\nEVENT_FILE\tEvent.lua\n#DATA_BEGIN\naBc*\n#DATA_END\n",
             kRecorder);
    // Declared before the map, so it is still there while the map is being destroyed.
    FakeHost host;
    Map m;
    m.host = &host;
    m.LoadMapInfo();  // (0,0,0): cells 0 and 1 wanted
    ReapUntilLoaded(m);
    EXPECT_EQ(m.cellState[0].load(), kCellLoaded);
    EXPECT_EQ(m.cellState[1].load(), kCellLoaded);
    // Column 2 is two cells from the focus and therefore was not requested.
    EXPECT_EQ(m.cellState[2].load(), kCellNotLoaded);
    m.UpdateBlocks(0, 0, 0, kBlocksPlace);
    // The script gets column, layer, row and then ready. Ready is 0 here because the call that
    // places a block does not yet check its agents.
    EXPECT_EQ(Calls(m), (std::vector<std::string>{"load 0,0,0,0", "load 1,0,0,0"}));
    EXPECT_FLOAT_EQ(m.blocks[1]->position[0], 20);
    EXPECT_STREQ(m.blocks[1]->shapeName, "MapObject");
    // Agents that ev_MapLoad made are still loading, then present but unloaded, then ready.
    host.loading = true;
    m.UpdateBlocks(0, 0, 0, kBlocksPlace);
    EXPECT_TRUE(Calls(m).empty());
    host.loading = false;
    host.unloaded = true;
    m.UpdateBlocks(0, 0, 0, kBlocksPlace);
    m.UpdateBlocks(0, 0, 0, kBlocksPlace);
    // Two updates with two blocks each make four callbacks: ready 0 is repeated every frame, and
    // the cells stay at placed.
    EXPECT_EQ(Calls(m).size(), 4u);
    EXPECT_EQ(m.cellState[0].load(), kCellPlaced);
    host.unloaded = false;
    m.UpdateBlocks(0, 0, 0, kBlocksPlace);
    EXPECT_EQ(Calls(m), (std::vector<std::string>{"load 0,0,0,1", "load 1,0,0,1"}));
    EXPECT_EQ(m.cellState[0].load(), kBlockKeepFrames);
    // Focus on c: its loader fails, the cell is kept with no model and no callback.
    m.UpdateBlocks(2, 0, 0, kBlocksRequest | kBlocksPlace);
    ReapUntilLoaded(m);
    EXPECT_EQ(m.cellState[2].load(), kBlockKeepFrames);
    EXPECT_EQ(m.blocks[2], nullptr);
    // Focus far right: a (0) falls from 95 and is released after 96 frames; B and c stay kept.
    for (int f = 0; f < 94; ++f) m.UpdateBlocks(3, 0, 0, kBlocksRequest | kBlocksPlace);
    // Cell 0 already fell from 96 to 95 in the update around column 2; 94 more bring it to 1. It
    // still has its model and no release callback until the next update takes it to 0.
    EXPECT_EQ(m.cellState[0].load(), 1);
    EXPECT_TRUE(Calls(m).empty());
    m.UpdateBlocks(3, 0, 0, kBlocksRequest | kBlocksPlace);
    EXPECT_EQ(m.cellState[0].load(), kCellNotLoaded);
    EXPECT_EQ(m.blocks[0], nullptr);
    // Only a is reported: B was still wanted in the update around column 2 and so began its
    // countdown a frame later.
    EXPECT_EQ(Calls(m), std::vector<std::string>{"release 0,0,0"});
    // Wanted again before it runs out: back to 96 without a reload.
    m.cellState[1].store(5);
    // Flags 0 can load and place nothing, so the renewed count is all that changes.
    m.UpdateBlocks(1, 0, 0, 0);
    EXPECT_EQ(m.cellState[1].load(), kBlockKeepFrames);
}

TEST_F(MapTest, VisitsScoreOnceAndAreasClearKills) {
    Describe(
        "WIDTH\t3\nDEPTH\t1\nHEIGHT\t1\n#DATA_BEGIN\naa*\n#DATA_END\n#MAP_BEGIN\n111\n#MAP_END\n"
        "#MONS_BEGIN\n12*\n#MONS_END\n");
    PlayerStatus* s = app_->status;
    Map m;
    m.LoadMapInfo();  // visits (0,0,0): +100
    ReapUntilLoaded(m);
    EXPECT_EQ(s->score, 100);
    m.UpdateBlocks(0, 0, 0, kBlocksRequest);
    // The cell carries its visited bit by now, so a second update on it adds no points.
    EXPECT_EQ(s->score, 100);
    // An entry of killed holds an area's number. Going from area 1 to area 2 must set the entry
    // with 1 back to 0 and keep the one with 2; the step to "*" below then clears that one too.
    s->lastArea = 1;
    s->killed[3] = 1;
    s->killed[4] = 2;
    m.UpdateBlocks(1, 0, 0, kBlocksRequest);
    EXPECT_EQ(s->score, 200);
    EXPECT_EQ(s->area, 2);
    EXPECT_EQ(s->killed[3], 0);
    EXPECT_EQ(s->killed[4], 2);
    m.UpdateBlocks(2, 0, 0, kBlocksRequest);  // no block: no points; area "*"
    EXPECT_EQ(s->score, 200);
    EXPECT_EQ(s->area, 0xFF);
    EXPECT_EQ(s->killed[4], 0);
    m.UpdateBlocks(7, 0, 0, kBlocksRequest);  // outside: nothing visited, area kept
    EXPECT_EQ(s->area, 0xFF);
    ReapUntilLoaded(m);
    // A chapter's start takes the start cell's points back; chapter 5 counts none.
    m.LoadMapModels();
    // 200 points from two visited blocks, less the 100 for the start cell.
    EXPECT_EQ(s->score, 100);
    s->chapter = 5;
    // The visited bit is taken away so that the next update is a first visit again; otherwise the
    // unchanged score would say nothing about chapter 5.
    m.explored[1] &= 0x7F;
    m.UpdateBlocks(1, 0, 0, kBlocksRequest);
    EXPECT_EQ(s->score, 100);
    ReapUntilLoaded(m);
}

// An event function gets the step and returns two values: done or not, and the next step. The
// description has no grid at all, so the pump is tested on a map without blocks.
TEST_F(MapTest, EventPumpStepCounter) {
    Describe("EVENT_FILE\tEvent.lua\n",
             "steps = {}\n"
             "function ev_Load(step) return 1, 0 end\n"
             "function ev_1(step) steps[#steps + 1] = step if step >= 3 then return 1, 0 end return 0, step "
             "+ 1 end\n"
             "function ev_2(step) error(1) end\n"
             "function ev_3(step) return 0, 7 end\n");
    FakeHost host;
    Map m;
    m.host = &host;
    m.LoadMapInfo();
    ASSERT_NE(m.eventState, nullptr);
    m.LoadMapModels();  // ev_Load finishes in its first step
    EXPECT_EQ(m.eventActive, 0);
    // These three fields start an event by hand: which function, from which step, and that it
    // runs.
    m.eventNumber = 1;
    m.eventStep = 0;
    m.eventActive = 1;
    // The steps 0, 1 and 2 each return "not done" and the step plus one, and the first pump
    // already switches the host to event mode, 0x10.
    for (int f = 0; f < 3; ++f) {
        m.PumpEvent();
        EXPECT_EQ(m.eventStep, f + 1);
        EXPECT_EQ(host.mode, 0x10);
    }
    // Loaders in event mode hold the pump.
    m.loaders = 1;
    m.PumpEvent();
    EXPECT_EQ(m.eventStep, 3);
    m.loaders = 0;
    // Called with step 3, ev_1 reports done: the event ends and the step returns to 0 for the next
    // one.
    m.PumpEvent();
    EXPECT_EQ(m.eventActive, 0);
    EXPECT_EQ(m.eventStep, 0);
    lua_getglobal(m.eventState, "steps");
    // The recorded steps are 0, 1, 2 and 3; a fifth entry would mean that the held pump had called
    // the script after all.
    EXPECT_EQ(lua_objlen(m.eventState, -1), 4u);
    lua_settop(m.eventState, 0);
    // An error (even error(1)) and a missing function are "not done"; mode 0x20 is kept.
    for (int number : {2, 9, 3}) {
        SCOPED_TRACE(number);
        // Event 3 comes last because it leaves the step at 7, while the cases 2 and 9 expect the 0
        // that the finished event left behind.
        host.mode = number == 3 ? 0x20 : 0;
        m.eventNumber = number;
        m.eventActive = 1;
        // Pumped twice, so that an event that failed once is seen to stay active and to be tried
        // again.
        m.PumpEvent();
        m.PumpEvent();
        EXPECT_EQ(m.eventActive, 1);
        EXPECT_EQ(host.mode, number == 3 ? 0x20 : 0x10);
        EXPECT_EQ(m.eventStep, number == 3 ? 7 : 0);
    }
}

}  // namespace
