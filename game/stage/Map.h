// A chapter's stage: the grid of 20-unit cells read from MapInfo.txt, its block models streamed
// in by loader threads around the focus cell, the table and background models, and the stage
// event script with its pump.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "stage/StageLight.h"

struct lua_State;
class C3DModel;
class MapHost;

const int kMapTableModels = 64;
const float kCellSize = 20.0f;
const int32_t kBlockKeepFrames = 96;
// Cell states.
const int32_t kCellNotLoaded = -1;
const int32_t kCellLoading = -1024;
const int32_t kCellLoaded = -2048;
const int32_t kCellPlaced = -4096;
// UpdateBlocks flags.
const int32_t kBlocksRequest = 1;
const int32_t kBlocksPlace = 2;
// Bounds on a description's grid (outside input): each side and the cell count.
const int32_t kMapMaxSide = 1024;
const int32_t kMapMaxCells = 1 << 20;
const uint8_t kNoBlock = '*';
const uint8_t kNoArea = 0xFF;
const uint8_t kExploredBit = 0x80;

// Two cells of a LOAD_* line: "col,row,layer -> col,row,layer".
struct CellPair {
    int32_t a[3];
    int32_t b[3];
};

class Map {
public:
    Map();
    virtual ~Map();

    // Reads the chapter's description (INIT thread), sets light and bounds, requests the
    // blocks around the start cell.
    void LoadMapInfo();
    // Stage start (game thread): table models, the first ev_Load, placing, the explored map.
    void LoadMapModels();
    // Every play frame: the event pump, then streaming around the camera's look-at point.
    void Update(const float target[3]);
    void UpdateBlocks(int32_t col, int32_t row, int32_t layer, int32_t flags);
    void DrawBlocks(const float target[3]);
    void DrawBackground(const float target[3]);
    void Release();

    // The event pump alone (start of Update).
    void PumpEvent();
    // Reads folder\MapInfo.txt (nothing when it is missing).
    void ParseDescription(const char* folder);

    // Cell geometry.
    bool Inside(int32_t col, int32_t row, int32_t layer) const;
    int32_t CellIndex(int32_t col, int32_t row, int32_t layer) const;
    static void CellOfPoint(const float p[3], int32_t& col, int32_t& row, int32_t& layer);
    int32_t CellCount() const { return width * depth * height; }
    // The pack name of a block letter's model in folder.
    static std::string BlockFileName(const char* folder, uint8_t letter);
    // "Chapter\%d" of the current chapter.
    static std::string ChapterFolder();

    int32_t width, depth, height;
    uint8_t* explored;
    C3DModel* background;
    C3DModel** blocks;
    C3DModel* tableModels[kMapTableModels];
    uint8_t* blockLetters;
    uint8_t* doors;
    std::atomic<int32_t>* cellState;
    uint8_t* areas;
    std::vector<std::string> loadForbidden, loadPermit, loadForce;
    lua_State* eventState;
    std::atomic<int32_t> loaders;
    float windAcc[3];
    float windRand;
    int32_t eventStep, eventNumber, eventActive;
    int32_t hdrGlow;
    float maxLuminance, minLuminance, saturation;
    int32_t mirror;
    float lambertShadow, toonShadow;
    int32_t loadHeight;

    int32_t loadPos[3];                 // LOAD_POS: col, row, layer
    std::vector<CellPair> forbidPairs;  // parsed LOAD_FORBIDDEN / LOAD_PERMIT values
    std::vector<CellPair> permitPairs;
    MapHost* host;  // the stage: its mode and its agents' loading; null = mode 0, no agents

private:
    // One key line of the description and what reading it needs.
    struct KeyLine {
        const std::string& key;
        const std::string& value;
        const std::string& value2;
        const char* folder;
        int32_t& tableCount;
    };
    enum class KeyKind { Int, Float, Handler };
    // A key of the description: a number stored in a field, or a handler for the rest.
    struct KeyEntry {
        const char* key;
        KeyKind kind;
        int32_t Map::*intField;
        float Map::*floatField;
        void (*apply)(Map& map, const KeyLine& line);
    };
    static const KeyEntry kKeys[];
    static const KeyEntry* FindKey(const std::string& key);
    void ApplyKey(const KeyEntry& entry, const KeyLine& line);
    // WIDTH, DEPTH and HEIGHT: fixed once the first section has opened.
    void SetGridSide(const KeyLine& line, int32_t& side);
    bool AllocateGrid();
    void BeginSection(const std::string& marker);
    void StoreRow(const std::string& token);
    bool Wanted(int32_t col, int32_t row, int32_t layer, const int32_t c[3], bool& partnerFound,
                int32_t partner[3]) const;
    void Visit(int32_t col, int32_t row, int32_t layer, int32_t flags);
    void StartLoader(int32_t col, int32_t row, int32_t layer);
    void PlaceBlock(int32_t index, int32_t col, int32_t row, int32_t layer);
    void CallBlockCallback(const char* name, int32_t col, int32_t layer, int32_t row, int32_t ready,
                           int argc);
    void WaitForLoaders();

    // Parser state: open sections and the row position of the last begin marker.
    bool inData_, inMap_, inDoor_, inMons_;
    int32_t rowPos_, layerPos_;
    bool gridFrozen_;
};

// The stage seen from its map: the mode the event pump switches and the agents the placing
// waits for.
class MapHost {
public:
    virtual ~MapHost() {}
    virtual int32_t StageMode() = 0;
    virtual void SetStageMode(int32_t mode) = 0;
    // Any agent present whose model loader threads still run.
    virtual bool AnyAgentLoading() = 0;
    // Any agent present not yet loaded.
    virtual bool AnyAgentUnloaded() = 0;
};

// The map the block loaders write to.
extern Map* gCurrentMap;

// Base-36 value of a #MAP / #MONS character ("*" = 0xFF, other characters 0).
uint8_t MapCellValue(char c);
// Parses "c,r,l -> c,r,l"; false when it does not match.
bool ParseCellPair(const std::string& text, CellPair& pair);
