// The continue save shared by both script interfaces.
#include "stage/script/ContinueSave.h"

#include <cstring>

#include "stage/Map.h"
#include "stage/PlayerStatus.h"
#include "stage/SaveFiles.h"
#include "stage/agent/PlayerAgent.h"

int32_t ContinueSave::Save(const PlayerAgent& heroine, PlayerStatus& status, const Map* map, int32_t point) {
    status.life = heroine.life;
    status.ether = heroine.ether;
    status.savedGauge = heroine.etherGauge;
    SnapshotMap(status, map);
    return SaveContinue(point, &status);
}

void ContinueSave::SnapshotMap(PlayerStatus& status, const Map* map) {
    // An older snapshot belongs to another map: it never outlives a save of this one.
    status.ReleaseSavedMap();
    if (!map || !map->explored || map->width <= 0 || map->depth <= 0 || map->height <= 0)
        return;
    int64_t cells = int64_t(map->width) * map->depth * map->height;
    if (cells > INT32_MAX)
        return;
    uint8_t* copy = new uint8_t[static_cast<size_t>(cells)];
    std::memcpy(copy, map->explored, static_cast<size_t>(cells));
    status.savedMap = copy;
    status.savedMapWidth = map->width;
    status.savedMapDepth = map->depth;
    status.savedMapHeight = map->height;
}
