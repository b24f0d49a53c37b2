// The stage map: description parsing, block streaming and the stage event pump.
#include "stage/Map.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <lua.hpp>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/PackFile.h"
#include "engine/PackLineReader.h"
#include "engine/model/C3DModel.h"
#include "engine/model/ModelRegistry.h"
#include "platform/os/AsciiText.h"
#include "platform/os/Thread.h"
#include "stage/PlayerStatus.h"
#include "stage/script/CallStep.h"
#include "stage/script/EventScript.h"

// Reads a chapter's MapInfo.txt into a three-dimensional grid of cells and keeps the block models
// around a target loaded, placed and drawn. LoadMapInfo has to run first: it releases the old map,
// parses the description and requests the first blocks. LoadMapModels then prepares the table
// models and calls ev_Load, after which each Update runs the current script event and one
// streaming pass. Loader threads hand their models over through the atomic cellState entry of the
// cell, which also holds the countdown to release. The per-cell arrays share the layout of
// CellIndex and a size that is fixed once the first section opens.
Map* gCurrentMap = nullptr;

namespace {

const int kLineCapacity = 256;
const int32_t kEventMode = 0x10;
const int32_t kClearMode = 0x20;
const int32_t kScoreChapters = 5;  // chapters below this count visited cells
const int64_t kVisitPoints = 100;
const int kRegisteredNameMax = 47;

// A block loader's job.
struct BlockLoadRequest {
    int32_t fieldCount;
    BlockLoadRequest* self;
    int32_t col, row, layer;
    uint8_t letter;
    Map* map;
};

// Space is not a separator, so a pair such as "1,0,2 -> 1,0,3" stays one token.
std::vector<std::string> Tokens(const std::string& line) {
    return os::SplitTokens(line, "\t\n:");
}

// Text without a leading number gives 0. Where long is wider than 32 bits, the value is clamped
// instead of wrapping in the cast.
int32_t ReadInt(const std::string& v) {
    long n = 0;
    if (std::sscanf(v.c_str(), "%ld", &n) != 1)
        return 0;
    if (n > INT32_MAX)
        return INT32_MAX;
    if (n < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(n);
}

float ReadFloat(const std::string& v) {
    float f = 0;
    std::sscanf(v.c_str(), "%f", &f);
    return f;
}

// Reads up to n comma-separated floats; components not given keep their value.
void ReadFloats(const std::string& v, float* out, int n) {
    // The current values seed the buffer because sscanf stops at the first component it can't
    // read: "0.5,0.2" read with n = 4 replaces two components and leaves the other two. Only n
    // from 2 to 4 parses anything.
    float t[4] = {out[0], n > 1 ? out[1] : 0, n > 2 ? out[2] : 0, n > 3 ? out[3] : 0};
    if (n == 2)
        std::sscanf(v.c_str(), "%f,%f", &t[0], &t[1]);
    if (n == 3)
        std::sscanf(v.c_str(), "%f,%f,%f", &t[0], &t[1], &t[2]);
    if (n == 4)
        std::sscanf(v.c_str(), "%f,%f,%f,%f", &t[0], &t[1], &t[2], &t[3]);
    for (int i = 0; i < n; ++i) out[i] = t[i];
}

bool IsMarker(const std::string& k) {
    static const char* const markers[] = {"#DATA_BEGIN", "#DATA_END", "#MAP_BEGIN",  "#MAP_END",
                                          "#DOOR_BEGIN", "#DOOR_END", "#MONS_BEGIN", "#MONS_END"};
    for (const char* m : markers) {
        if (k == m)
            return true;
    }
    return false;
}

// Animation track 0 = anime set 0 at time 0, weight 1 when the model has sets; then the pose.
void PoseAtRest(C3DModel* model) {
    model->trackSet[0] = 0;
    model->trackTime[0] = 0;
    model->trackWeight[0] = model->numAnimeSets > 0 ? 1.0f : 0.0f;
    model->UpdatePose();
}

bool SameCell(const int32_t* a, int32_t col, int32_t row, int32_t layer) {
    return a[0] == col && a[1] == row && a[2] == layer;
}

// A pair has no direction: it joins c to the cell whichever end is written first.
bool Joins(const std::vector<CellPair>& pairs, const int32_t c[3], int32_t col, int32_t row, int32_t layer) {
    for (const CellPair& p : pairs) {
        if (SameCell(p.a, c[0], c[1], c[2]) && SameCell(p.b, col, row, layer))
            return true;
        if (SameCell(p.a, col, row, layer) && SameCell(p.b, c[0], c[1], c[2]))
            return true;
    }
    return false;
}

// Runs on a loader thread and owns the request, which it deletes. Apart from reading the map's
// size, it touches only the block and state entries of its own cell.
uint32_t BlockLoadThread(void* argument) {
    BlockLoadRequest* request = static_cast<BlockLoadRequest*>(argument);
    Map* map = request->map;
    // When the application supplies this lock, loads run one at a time, however many threads were
    // started.
    std::mutex* lock = gApp ? gApp->loadLock : nullptr;
    if (lock)
        lock->lock();
    std::string file = Map::BlockFileName(Map::ChapterFolder().c_str(), request->letter);
    C3DModel* model = new C3DModel;
    model->Load(file.c_str());
    int32_t index = map->CellIndex(request->col, request->row, request->layer);
    if (!model->loaded) {
        delete model;
        // A failed load leaves the block pointer null and enters the keep countdown directly,
        // skipping placement. The file is therefore not tried again until the cell has gone
        // unwanted long enough to be released.
        map->cellState[index].store(kBlockKeepFrames, std::memory_order_release);
    } else {
        map->blocks[index] = model;
        // The pointer is written before this release store. UpdateBlocks and DrawBlocks read the
        // state with acquire, so whoever sees kCellLoaded also sees the finished model.
        map->cellState[index].store(kCellLoaded, std::memory_order_release);
    }
    delete request;
    if (lock)
        lock->unlock();
    return 0;
}

}  // namespace

// Digits give 0 to 9 and letters of either case 10 to 35, so 'c' and 'C' both become 12. A
// character outside the known set counts as 0.
uint8_t MapCellValue(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'z')
        return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint8_t>(c - 'A' + 10);
    if (c == '*')
        return kNoArea;
    return 0;
}

// Succeeds only when all six numbers are read. On failure p may be partly filled, so it must not
// be used.
bool ParseCellPair(const std::string& text, CellPair& p) {
    return std::sscanf(text.c_str(), "%d,%d,%d -> %d,%d,%d", &p.a[0], &p.a[1], &p.a[2], &p.b[0], &p.b[1],
                       &p.b[2]) == 6;
}

Map::Map()
    : width(0),
      depth(0),
      height(0),
      explored(nullptr),
      background(nullptr),
      blocks(nullptr),
      tableModels{},
      blockLetters(nullptr),
      doors(nullptr),
      cellState(nullptr),
      areas(nullptr),
      eventState(nullptr),
      loaders(0),
      windAcc{0, 0, 0},
      windRand(0),
      eventStep(0),
      eventNumber(0),
      eventActive(0),
      hdrGlow(1),
      maxLuminance(1.0f),
      minLuminance(0.0f),
      saturation(1.0f),
      mirror(0),
      lambertShadow(0.5f),
      toonShadow(0.2f),
      loadHeight(1),
      loadPos{0, 0, 0},
      host(nullptr),
      inData_(false),
      inMap_(false),
      inDoor_(false),
      inMons_(false),
      rowPos_(0),
      layerPos_(0),
      gridFrozen_(false) {
    // The newest map becomes the current one; the destructor clears the pointer only if no later
    // map has taken it over.
    gCurrentMap = this;
}

Map::~Map() {
    Release();
    if (gCurrentMap == this)
        gCurrentMap = nullptr;
}

std::string Map::ChapterFolder() {
    char folder[64];
    std::snprintf(folder, sizeof folder, "Chapter\\%d", gApp && gApp->status ? gApp->status->chapter : 0);
    return folder;
}

// Lower-case letters get an extra 'A', so 'b' gives Map_Ab.m3d and 'B' gives Map_B.m3d. The two
// names then differ by more than case, which matters where file names ignore it.
std::string Map::BlockFileName(const char* folder, uint8_t letter) {
    char name[300];
    if (letter >= 'a' && letter <= 'z') {
        std::snprintf(name, sizeof name, "%s\\Map_A%c.m3d", folder, letter);
    } else {
        std::snprintf(name, sizeof name, "%s\\Map_%c.m3d", folder, letter);
    }
    return name;
}

bool Map::Inside(int32_t col, int32_t row, int32_t layer) const {
    return col >= 0 && col < width && row >= 0 && row < depth && layer >= 0 && layer < height;
}

// Columns run fastest, then rows, then layers: with width 10 and depth 8, column 3, row 2, layer 1
// is (1 * 8 + 2) * 10 + 3 = 103. There is no range check, so a position from outside has to pass
// Inside first.
int32_t Map::CellIndex(int32_t col, int32_t row, int32_t layer) const {
    return (layer * depth + row) * width + col;
}

// The inverse of the placement in PlaceBlock: rows grow towards negative z and layers follow y.
// floor is needed because a cast alone would round a slightly negative quotient to cell 0 instead
// of -1. The result may lie outside the grid.
void Map::CellOfPoint(const float p[3], int32_t& col, int32_t& row, int32_t& layer) {
    col = static_cast<int32_t>(std::floor((p[0] + 10.0f) / kCellSize));
    row = static_cast<int32_t>(std::floor((10.0f - p[2]) / kCellSize));
    layer = static_cast<int32_t>(std::floor((p[1] + 10.0f) / kCellSize));
}

void Map::WaitForLoaders() {
    while (loaders.load() > 0) os::YieldThread();
}

void Map::Release() {
    // Loader threads hold a pointer to this map and write into blocks and cellState, so nothing
    // may be freed while one is running.
    WaitForLoaders();
    if (blocks) {
        // This loop needs CellCount, so the sides are zeroed only at the end.
        for (int32_t i = 0; i < CellCount(); ++i) delete blocks[i];
    }
    delete[] blocks;
    blocks = nullptr;
    for (C3DModel*& m : tableModels) {
        delete m;
        m = nullptr;
    }
    ModelRegistry::Clear();
    delete[] blockLetters;
    delete[] doors;
    delete[] cellState;
    delete[] explored;
    delete[] areas;
    blockLetters = doors = explored = areas = nullptr;
    cellState = nullptr;
    delete background;
    background = nullptr;
    if (eventState)
        lua_close(eventState);
    eventState = nullptr;
    loadForbidden.clear();
    loadPermit.clear();
    loadForce.clear();
    forbidPairs.clear();
    permitPairs.clear();
    width = depth = height = 0;
    // Lets the next description set its own size.
    gridFrozen_ = false;
}

// ---- Description ----

void Map::LoadMapInfo() {
    Release();
    windRand = 0;
    lambertShadow = 0.5f;
    toonShadow = 0.2f;
    windAcc[0] = windAcc[1] = windAcc[2] = 0;
    loadHeight = 1;
    loadPos[0] = loadPos[1] = loadPos[2] = 0;
    ParseDescription(ChapterFolder().c_str());
    const float b = kCellSize;
    // Each bit of i picks the sign on one axis, giving the eight corners of a cube: i = 5 is (b,
    // -b, b).
    for (int i = 0; i < 8; ++i) {
        gStageLight.sceneBounds[i][0] = (i & 1) ? b : -b;
        gStageLight.sceneBounds[i][1] = (i & 2) ? b : -b;
        gStageLight.sceneBounds[i][2] = (i & 4) ? b : -b;
    }
    gStageLight.lightFocus[0] = 0;
    gStageLight.lightFocus[1] = -kCellSize;
    gStageLight.lightFocus[2] = 0;
    // The LIGHT key stores an offset with the focus at the origin. Moving both by the same vector
    // keeps the difference between them.
    for (int i = 0; i < 3; ++i) gStageLight.lightOffset[i] += gStageLight.lightFocus[i];
    UpdateLightDirection(gStageLight);
    // Only requests loading; placing waits for a later pass with kBlocksPlace. This also counts as
    // the first visit to the LOAD_POS cell, which LoadMapModels allows for in the score.
    UpdateBlocks(loadPos[0], loadPos[1], loadPos[2], kBlocksRequest);
}

// Sorts each line by its first token: marker, then known key, then row of an open section. A row
// that spells a key is therefore taken as the key. Without the file the grid stays empty.
void Map::ParseDescription(const char* folder) {
    std::string path = std::string(folder) + "\\MapInfo.txt";
    PackFile* file = OpenPackFile(path.c_str());
    if (!file)
        return;
    inData_ = inMap_ = inDoor_ = inMons_ = false;
    rowPos_ = layerPos_ = 0;
    int32_t tableCount = 0;
    PackLineReader reader(file, kLineCapacity);
    std::string line;
    while (reader.Next(line)) {
        std::vector<std::string> t = Tokens(line);
        if (t.empty() || t[0].compare(0, 2, "//") == 0)
            continue;
        const std::string& key = t[0];
        if (IsMarker(key)) {
            BeginSection(key);
        } else if (const KeyEntry* entry = FindKey(key)) {
            const std::string value = t.size() > 1 ? t[1] : std::string();
            const std::string value2 = t.size() > 2 ? t[2] : std::string();
            // The table counter is shared by all lines of this pass, so MODEL_TABLE entries fill
            // consecutive slots.
            ApplyKey(*entry, KeyLine{key, value, value2, folder, tableCount});
        } else if (inData_ || inMap_ || inDoor_ || inMons_) {
            StoreRow(key);
        }
    }
    // Sizes that no section followed are bounded all the same: the streaming indexes by them.
    if (!gridFrozen_)
        AllocateGrid();
    ClosePackFile(file);
}

// Allocates nothing itself: it checks and freezes the size, and BeginSection makes the arrays. A
// refused size becomes zero on every side, so later sections also get false and the streaming
// loops have no cells to run over.
bool Map::AllocateGrid() {
    // The size is fixed by the first section; the description is outside input.
    if (gridFrozen_)
        return CellCount() > 0;
    gridFrozen_ = true;
    // The sides are checked one by one and the product is formed in 64 bits, so large numbers in
    // the description can't overflow into an acceptable count.
    bool ok = width > 0 && depth > 0 && height > 0 && width <= kMapMaxSide && depth <= kMapMaxSide &&
              height <= kMapMaxSide && static_cast<int64_t>(width) * depth * height <= kMapMaxCells;
    if (!ok) {
        if (width || depth || height)
            LogPrintf("Map size %d x %d x %d refused\n", width, depth, height);
        width = depth = height = 0;
    }
    return ok;
}

void Map::BeginSection(const std::string& m) {
    if (m == "#DATA_END")
        inData_ = false;
    if (m == "#MAP_END")
        inMap_ = false;
    if (m == "#DOOR_END")
        inDoor_ = false;
    if (m == "#MONS_END")
        inMons_ = false;
    // The length test comes first because size() - 6 would wrap around for a shorter marker. End
    // markers stop here, leaving the row position alone.
    if (m.size() < 6 || m.compare(m.size() - 6, 6, "_BEGIN") != 0)
        return;
    rowPos_ = layerPos_ = 0;
    bool ok = AllocateGrid();
    // Taken after AllocateGrid, which may have reset the sides to zero.
    int32_t n = CellCount();
    // Every begin marker starts its arrays afresh (the grid's size is fixed by the first one, so
    // a second section reuses them); no block is loaded while the description is read.
    if (m == "#DATA_BEGIN") {
        inData_ = true;
        if (!ok)
            return;
        if (!blockLetters) {
            // The trailing parentheses set the pointers to null, so Release can delete every
            // entry, loaded or not.
            blocks = new C3DModel*[n]();
            blockLetters = new uint8_t[n];
            cellState = new std::atomic<int32_t>[n];
            areas = new uint8_t[n];
        }
        // Cells that no row reaches, because a row is short or missing, stay without a block.
        std::memset(blockLetters, kNoBlock, n);
        for (int32_t i = 0; i < n; ++i) cellState[i].store(kCellNotLoaded);
        std::memset(areas, 0, n);
    } else if (m == "#MAP_BEGIN") {
        inMap_ = true;
        if (!ok)
            return;
        if (!explored)
            explored = new uint8_t[n];
        std::memset(explored, 0, n);
    } else if (m == "#DOOR_BEGIN") {
        inDoor_ = true;
        if (!ok)
            return;
        if (!doors)
            doors = new uint8_t[n];
        std::memset(doors, kNoBlock, n);
    } else if (m == "#MONS_BEGIN") {
        // The section has no array of its own: its rows go into areas, which #DATA_BEGIN allocates
        // and clears. #MONS_BEGIN therefore has to come after the data section, or its values are
        // dropped or wiped.
        inMons_ = true;
    }
}

// Writes one row into the array of the open section. Text beyond width is cut off, and a short row
// leaves the remaining cells at their initial value.
void Map::StoreRow(const std::string& token) {
    size_t end = token.find_first_of("\r\n");
    std::string row = token.substr(0, end);
    // An empty row returns before the counter moves, so it takes up no grid row.
    if (row.empty())
        return;
    if (layerPos_ < height && rowPos_ < depth) {
        int32_t n = static_cast<int32_t>(row.size()) < width ? static_cast<int32_t>(row.size()) : width;
        int32_t base = CellIndex(0, rowPos_, layerPos_);
        for (int32_t c = 0; c < n; ++c) {
            char ch = row[c];
            if (inData_) {
                if (blockLetters)
                    blockLetters[base + c] = static_cast<uint8_t>(ch);
            } else if (inMap_) {
                if (explored)
                    explored[base + c] = MapCellValue(ch);
            } else if (inDoor_) {
                if (doors)
                    doors[base + c] = static_cast<uint8_t>(ch);
            } else if (inMons_) {
                if (areas)
                    areas[base + c] = MapCellValue(ch);
            }
        }
    }
    // Rows past the grid have no cell to go to and are dropped.
    if (++rowPos_ >= depth) {
        rowPos_ = 0;
        ++layerPos_;
    }
}

namespace {

// Typed null member pointers for the table columns that an entry's kind does not use.
constexpr int32_t Map::*kNoInt = nullptr;
constexpr float Map::*kNoFloat = nullptr;

// The raw text is kept even when it doesn't parse, but Wanted consults only the parsed pairs.
void ReadLoadList(Map& m, const std::string& key, const std::string& v) {
    CellPair pair;
    bool parsed = ParseCellPair(v, pair);
    if (key == "LOAD_FORBIDDEN") {
        m.loadForbidden.push_back(v);
        if (parsed)
            m.forbidPairs.push_back(pair);
    } else if (key == "LOAD_PERMIT") {
        m.loadPermit.push_back(v);
        if (parsed)
            m.permitPairs.push_back(pair);
    } else {
        m.loadForce.push_back(v);
    }
}

void ReadColor(float* color, const std::string& v) {
    ReadFloats(v, color, 4);
}

}  // namespace

// Every key the description knows; a line whose first token is none of these is a row of the
// open section (or ignored outside one).
const Map::KeyEntry Map::kKeys[] = {
    {"WIDTH", KeyKind::Handler, kNoInt, kNoFloat, [](Map& m, const KeyLine& l) { m.SetGridSide(l, m.width); }},
    {"DEPTH", KeyKind::Handler, kNoInt, kNoFloat, [](Map& m, const KeyLine& l) { m.SetGridSide(l, m.depth); }},
    {"HEIGHT", KeyKind::Handler, kNoInt, kNoFloat, [](Map& m, const KeyLine& l) { m.SetGridSide(l, m.height); }},
    {"LOAD_HEIGHT", KeyKind::Int, &Map::loadHeight, kNoFloat, nullptr},
    {"LIGHT", KeyKind::Handler, kNoInt, kNoFloat,
     [](Map&, const KeyLine& l) {
         StageLight& L = gStageLight;
         // The value is in cells, so "1,2,0" puts the offset one cell along x and two along y.
         // Components left out count as 0.
         float v[3] = {0, 0, 0};
         ReadFloats(l.value, v, 3);
         for (int i = 0; i < 3; ++i) {
             L.lightOffset[i] = kCellSize * v[i];
             L.lightFocus[i] = 0;
         }
         UpdateLightDirection(L);
     }},
    {"LIGHT_COLOR", KeyKind::Handler, kNoInt, kNoFloat,
     [](Map&, const KeyLine& l) { ReadColor(gStageLight.lightColor, l.value); }},
    {"HDR_GLOW", KeyKind::Int, &Map::hdrGlow, kNoFloat, nullptr},
    {"MIRROR", KeyKind::Int, &Map::mirror, kNoFloat, nullptr},
    {"MAX_LUMINANCE", KeyKind::Float, kNoInt, &Map::maxLuminance, nullptr},
    {"MIN_LUMINANCE", KeyKind::Float, kNoInt, &Map::minLuminance, nullptr},
    {"SATURATION", KeyKind::Float, kNoInt, &Map::saturation, nullptr},
    {"LAMBERT_SHADOW", KeyKind::Float, kNoInt, &Map::lambertShadow, nullptr},
    {"TOON_SHADOW", KeyKind::Float, kNoInt, &Map::toonShadow, nullptr},
    {"EVENT_FILE", KeyKind::Handler, kNoInt, kNoFloat,
     [](Map& m, const KeyLine& l) {
         // A repeated EVENT_FILE replaces the script, so the earlier state has to be closed first.
         if (m.eventState)
             lua_close(m.eventState);
         std::string path = std::string(l.folder) + "\\" + l.value;
         m.eventState = CreateEventScript(path.c_str());
     }},
    {"BG", KeyKind::Handler, kNoInt, kNoFloat,
     [](Map& m, const KeyLine& l) {
         delete m.background;
         m.background = new C3DModel;
         std::string path = std::string(l.folder) + "\\" + l.value;
         m.background->Load(path.c_str());
         PoseAtRest(m.background);
     }},
    {"FOG_PARAM", KeyKind::Handler, kNoInt, kNoFloat,
     [](Map&, const KeyLine& l) {
         StageLight& L = gStageLight;
         ReadFloats(l.value, L.fogParam, 2);
         // Resets the height pair that FOG_HEIGHT writes, so a FOG_HEIGHT line takes effect only
         // when it comes after FOG_PARAM.
         L.fogParam[2] = -100;
         L.fogParam[3] = -99;
     }},
    {"FOG_HEIGHT", KeyKind::Handler, kNoInt, kNoFloat,
     [](Map&, const KeyLine& l) { ReadFloats(l.value, gStageLight.fogParam + 2, 2); }},
    {"FOG_COLOR", KeyKind::Handler, kNoInt, kNoFloat,
     [](Map&, const KeyLine& l) { ReadColor(gStageLight.fogColor, l.value); }},
    {"FOG_COLOR2", KeyKind::Handler, kNoInt, kNoFloat,
     [](Map&, const KeyLine& l) { ReadColor(gStageLight.fogColor2, l.value); }},
    {"WIND_ACC", KeyKind::Handler, kNoInt, kNoFloat, [](Map& m, const KeyLine& l) { ReadFloats(l.value, m.windAcc, 3); }},
    {"WIND_RAND", KeyKind::Float, kNoInt, &Map::windRand, nullptr},
    {"LOAD_POS", KeyKind::Handler, kNoInt, kNoFloat,
     [](Map& m, const KeyLine& l) {
         // The order is column, row, layer. Numbers left out keep the zeros set by LoadMapInfo.
         std::sscanf(l.value.c_str(), "%d,%d,%d", &m.loadPos[0], &m.loadPos[1], &m.loadPos[2]);
     }},
    {"MODEL_TABLE", KeyKind::Handler, kNoInt, kNoFloat,
     [](Map& m, const KeyLine& l) {
         // Lines beyond the table's capacity are ignored. LoadMapModels stops at the same limit,
         // which keeps its line count in step with these slots.
         if (l.tableCount >= kMapTableModels)
             return;
         C3DModel* model = new C3DModel;
         std::string path = std::string(l.folder) + "\\" + l.value2;
         model->Load(path.c_str());
         // The map owns the model from here and deletes it in Release. The slot is used whether or
         // not the file loaded, so slots keep matching line order.
         m.tableModels[l.tableCount++] = model;
         std::string name = l.value.substr(0, kRegisteredNameMax);
         RegisterModel(name.c_str(), model);
     }},
    {"LOAD_FORBIDDEN", KeyKind::Handler, kNoInt, kNoFloat,
     [](Map& m, const KeyLine& l) { ReadLoadList(m, l.key, l.value); }},
    {"LOAD_PERMIT", KeyKind::Handler, kNoInt, kNoFloat,
     [](Map& m, const KeyLine& l) { ReadLoadList(m, l.key, l.value); }},
    {"LOAD_FORCE", KeyKind::Handler, kNoInt, kNoFloat,
     [](Map& m, const KeyLine& l) { ReadLoadList(m, l.key, l.value); }},
};

const Map::KeyEntry* Map::FindKey(const std::string& key) {
    for (const KeyEntry& entry : kKeys) {
        if (key == entry.key)
            return &entry;
    }
    return nullptr;
}

// Once a section has opened, the arrays have their final length; a side changed afterwards would
// send CellIndex past their end.
void Map::SetGridSide(const KeyLine& line, int32_t& side) {
    if (gridFrozen_) {
        LogPrintf("%s after a section ignored\n", line.key.c_str());
        return;
    }
    side = ReadInt(line.value);
}

void Map::ApplyKey(const KeyEntry& entry, const KeyLine& line) {
    switch (entry.kind) {
        case KeyKind::Int:
            // A key without a value arrives as an empty string, so it stores 0 rather than leaving
            // the field alone.
            this->*entry.intField = ReadInt(line.value);
            break;
        case KeyKind::Float:
            this->*entry.floatField = ReadFloat(line.value);
            break;
        case KeyKind::Handler:
            entry.apply(*this, line);
            break;
    }
}

// Second half of loading, to be run after LoadMapInfo, which fills tableModels and eventState.
void Map::LoadMapModels() {
    // Only the MODEL_TABLE lines matter here: the rest of the file was applied by LoadMapInfo.
    std::string path = ChapterFolder() + "\\MapInfo.txt";
    PackFile* file = OpenPackFile(path.c_str());
    if (file) {
        PackLineReader reader(file, kLineCapacity);
        std::string line;
        int32_t n = 0;
        while (reader.Next(line) && n < kMapTableModels) {
            std::vector<std::string> t = Tokens(line);
            if (t.empty() || t[0] != "MODEL_TABLE")
                continue;
            // The n-th MODEL_TABLE line belongs to slot n, because ApplyKey filled the slots in
            // the same order.
            C3DModel* model = tableModels[n++];
            if (!model)
                continue;
            PoseAtRest(model);
            model->physicsOff = 1;
            model->CreatePhyobjs();
        }
        ClosePackFile(file);
    }
    if (eventState) {
        eventStep = 0;
        eventActive = 1;
        eventNumber = 0;
        int32_t step = 0;
        // If ev_Load isn't finished here, eventActive stays 1 with event number 0, and PumpEvent
        // goes on calling it from the stored step.
        bool done = CallStep(eventState, "ev_Load", step);
        eventStep = step;
        if (done) {
            eventActive = 0;
            eventStep = 0;
        }
    }
    // Blocks already loaded are placed whatever their distance, since placement doesn't ask
    // Wanted. Those that finish during the wait below are left for a later Update.
    UpdateBlocks(0, 0, 0, kBlocksPlace);
    WaitForLoaders();
    PlayerStatus* status = gApp ? gApp->status : nullptr;
    if (!status)
        return;
    if (status->continuePoint == 0) {
        if (status->chapter < kScoreChapters)
            status->score -= kVisitPoints;
    } else if (status->savedMap && explored) {
        // The snapshot comes from a save: copy it only when it has this map's size.
        if (status->savedMapWidth == width && status->savedMapDepth == depth &&
            status->savedMapHeight == height) {
            std::memcpy(explored, status->savedMap, CellCount());
        } else {
            LogPrintf("Explored map %d x %d x %d does not fit the map\n", status->savedMapWidth,
                      status->savedMapDepth, status->savedMapHeight);
        }
    }
}

// ---- Event pump ----

void Map::PumpEvent() {
    int32_t mode = host ? host->StageMode() : 0;
    bool hold = loaders.load() > 0 && mode == kEventMode;
    if (!eventActive || !eventState || hold)
        return;
    char name[32];
    if (eventNumber == 0) {
        std::snprintf(name, sizeof name, "ev_Load");
    } else {
        std::snprintf(name, sizeof name, "ev_%d", eventNumber);
    }
    // A failing or missing function is "not done": its error object is no result.
    int32_t step = eventStep;
    bool done = CallStep(eventState, name, step);
    eventStep = step;
    if (done) {
        eventActive = 0;
        // The mode is asked for again instead of reusing the earlier value, so a change made
        // during the script call counts. Clear mode is never overwritten.
        eventStep = 0;
    } else if (host && host->StageMode() != kClearMode) {
        host->SetStageMode(kEventMode);
    }
}

void Map::Update(const float target[3]) {
    PumpEvent();
    int32_t col, row, layer;
    CellOfPoint(target, col, row, layer);
    UpdateBlocks(col, row, layer, kBlocksRequest | kBlocksPlace);
}

// ---- Streaming ----

void Map::Visit(int32_t col, int32_t row, int32_t layer, int32_t flags) {
    if (!Inside(col, row, layer))
        return;
    int32_t i = CellIndex(col, row, layer);
    PlayerStatus* status = gApp ? gApp->status : nullptr;
    if ((flags & kBlocksRequest) && explored) {
        bool block = blockLetters && blockLetters[i] != kNoBlock;
        // Tested before the bit is set below, so a cell scores once. Cells without a block are
        // marked but give no points.
        if (block && !(explored[i] & kExploredBit) && status && status->chapter < kScoreChapters) {
            status->score += kVisitPoints;
        }
        // The bit is OR-ed in to keep the rest of the value read from the map section.
        explored[i] |= kExploredBit;
    }
    if (blockLetters && status) {
        status->area = areas[i];
        if (status->area != status->lastArea) {
            // On a change of area, the entries recorded for the area just left are cleared; those
            // of other areas stay.
            for (uint8_t& k : status->killed) {
                if (k == status->lastArea)
                    k = 0;
            }
            status->lastArea = status->area;
        }
    }
}

// Decides whether a cell should be loaded while the target is in c. Adjacent cells are wanted
// subject to the layer limit, a permitted partner may lie further away, and a forbidden pair
// overrules both. partnerFound and partner carry over between the calls of one pass: they are
// filled when the scan reaches c and apply to the cells after it.
bool Map::Wanted(int32_t col, int32_t row, int32_t layer, const int32_t c[3], bool& partnerFound,
                 int32_t partner[3]) const {
    int32_t dc = std::abs(col - c[0]), dr = std::abs(row - c[1]), dl = std::abs(layer - c[2]);
    bool wanted = false;
    if (dc <= 1 && dr <= 1 && dl <= 1) {
        // With loadHeight 1 the division gives 0, so only the target's own layer is wanted; 2 or 3
        // gives 1 and adds the layers above and below. A permit pair lifts this limit for a single
        // cell.
        wanted = dl <= loadHeight / 2 || Joins(permitPairs, c, col, row, layer);
        if (dc == 0 && dr == 0 && dl == 0) {
            for (const CellPair& p : permitPairs) {
                if (SameCell(p.a, col, row, layer)) {
                    std::memcpy(partner, p.b, sizeof p.b);
                    partnerFound = true;
                } else if (SameCell(p.b, col, row, layer)) {
                    std::memcpy(partner, p.a, sizeof p.a);
                    partnerFound = true;
                }
            }
        }
    } else if (partnerFound && SameCell(partner, col, row, layer)) {
        wanted = true;
    }
    if (wanted && Joins(forbidPairs, c, col, row, layer))
        wanted = false;
    return wanted;
}

// One pass of the state machine over the whole grid. A block goes from not loaded through loading,
// loaded and placed to a countdown between kBlockKeepFrames and 0, then back to not loaded. The
// named states must lie outside that range, since a value within it is read as a countdown.
void Map::UpdateBlocks(int32_t col, int32_t row, int32_t layer, int32_t flags) {
    Visit(col, row, layer, flags);
    if (!blockLetters)
        return;
    const int32_t c[3] = {col, row, layer};
    bool partnerFound = false;
    int32_t partner[3] = {0, 0, 0};
    for (int32_t l = 0; l < height; ++l) {
        for (int32_t r = 0; r < depth; ++r) {
            for (int32_t x = 0; x < width; ++x) {
                // Must come before the test for an empty cell: the target's own cell may have no
                // block, yet this call is what finds its permitted partner.
                bool wanted = Wanted(x, r, l, c, partnerFound, partner);
                int32_t i = CellIndex(x, r, l);
                if (blockLetters[i] == kNoBlock)
                    continue;
                int32_t s = cellState[i].load(std::memory_order_acquire);
                if (s == kCellLoaded && (flags & kBlocksPlace)) {
                    PlaceBlock(i, x, r, l);
                } else if (s == kCellPlaced && (flags & kBlocksPlace)) {
                    // The cell stays placed and is looked at again on the next pass, so the final
                    // callback waits until no agent is loading.
                    if (host && host->AnyAgentLoading())
                        continue;
                    if (host && host->AnyAgentUnloaded()) {
                        // ready is 0 here and the state stays placed, so the script is called
                        // again on each pass until no agent is unloaded. The call with 1 comes
                        // once and starts the keep period.
                        CallBlockCallback("ev_MapLoad", x, l, r, 0, 4);
                    } else {
                        CallBlockCallback("ev_MapLoad", x, l, r, 1, 4);
                        cellState[i].store(kBlockKeepFrames);
                    }
                } else if (wanted) {
                    if (s == kCellNotLoaded && (flags & kBlocksRequest)) {
                        StartLoader(x, r, l);
                    } else if (s > 0) {
                        // Being wanted refills the countdown, so a block near a cell border isn't
                        // dropped and reloaded as the target moves back and forth.
                        cellState[i].store(kBlockKeepFrames);
                    }
                } else if (s >= 0 && s <= kBlockKeepFrames) {
                    // Unwanted blocks lose one per pass: 3 becomes 2, 1, then 0, and the pass that
                    // reaches 0 also releases the block if it carries kBlocksRequest.
                    if (s > 0)
                        cellState[i].store(--s);
                    if (s == 0 && (flags & kBlocksRequest)) {
                        delete blocks[i];
                        blocks[i] = nullptr;
                        // The script hears of the release after the model is gone. A cell whose
                        // load failed gets this call too.
                        CallBlockCallback("ev_MapRelease", x, l, r, 0, 3);
                        cellState[i].store(kCellNotLoaded);
                    }
                }
            }
        }
    }
}

void Map::PlaceBlock(int32_t i, int32_t col, int32_t row, int32_t layer) {
    C3DModel* model = blocks[i];
    if (model) {
        model->position[0] = kCellSize * col;
        model->position[1] = kCellSize * layer;
        // Rows run towards negative z, matching CellOfPoint.
        model->position[2] = -kCellSize * row;
        PoseAtRest(model);
        std::snprintf(model->shapeName, sizeof model->shapeName, "MapObject");
        model->CreatePhyobjs();
    }
    // Script callbacks take the layer before the row, unlike the column, row, layer order used
    // elsewhere in the map.
    CallBlockCallback("ev_MapLoad", col, layer, row, 0, 4);
    cellState[i].store(kCellPlaced);
}

void Map::StartLoader(int32_t col, int32_t row, int32_t layer) {
    int32_t i = CellIndex(col, row, layer);
    // Once the thread has started, the request belongs to it. It carries its own copy of the block
    // letter.
    BlockLoadRequest* request = new BlockLoadRequest{6, nullptr, col, row, layer, blockLetters[i], this};
    request->self = request;
    char name[48];
    std::snprintf(name, sizeof name, "ML%d_%d_%d", col, row, layer);
    // The state is set first: the thread may end before StartThread returns.
    cellState[i].store(kCellLoading);
    if (!gApp || gApp->StartThread(&loaders, BlockLoadThread, request, name) != 0) {
        // Refused: the cell stays unloaded and is asked for again on a later frame.
        delete request;
        cellState[i].store(kCellNotLoaded);
    }
}

void Map::CallBlockCallback(const char* name, int32_t col, int32_t layer, int32_t row, int32_t ready,
                            int argc) {
    if (!eventState)
        return;
    if (argc == 4)
        CallScript(eventState, name, {double(col), double(layer), double(row), double(ready)}, 0);
    else
        CallScript(eventState, name, {double(col), double(layer), double(row)}, 0);
    // Empties the Lua stack so that values left by callbacks can't pile up from pass to pass.
    lua_settop(eventState, 0);
}

// ---- Drawing ----

void Map::DrawBlocks(const float target[3]) {
    if (!blockLetters)
        return;
    int32_t col, row, layer;
    CellOfPoint(target, col, row, layer);
    // Covers at most 3 x 3 x 3 = 27 cells around the target, so a permitted partner further away
    // can be loaded without being drawn.
    for (int32_t l = layer - 1; l <= layer + 1; ++l) {
        for (int32_t r = row - 1; r <= row + 1; ++r) {
            for (int32_t x = col - 1; x <= col + 1; ++x) {
                // Needed before CellIndex: column -1 would otherwise land on the last column of
                // the row before.
                if (!Inside(x, r, l))
                    continue;
                int32_t i = CellIndex(x, r, l);
                int32_t s = cellState[i].load(std::memory_order_acquire);
                // Only blocks in their keep countdown are drawn, so a block stays hidden until its
                // ev_MapLoad call with ready 1 has been made.
                if (s < 0 || s > kBlockKeepFrames || !blocks[i])
                    continue;
                C3DModel* m = blocks[i];
                m->Draw(gpu::Matrix::Translation(m->position[0], m->position[1], m->position[2]), -1, 1.0f);
            }
        }
    }
}

void Map::DrawBackground(const float target[3]) {
    if (!background)
        return;
    // The target's position is part of the transform, so the background moves along with it and
    // can't be approached.
    gpu::Matrix world = gpu::Matrix::Scaling(50, 50, 50) * gpu::Matrix::Translation(0, -8, 0) *
                        gpu::Matrix::Translation(target[0], target[1], target[2]);
    background->Draw(world, -1, 1.0f);
}
