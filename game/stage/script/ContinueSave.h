// The continue save that the agent scripts and the stage event scripts both call SaveFile:
// the heroine's gauges and the map's explored cells into the status record, then the file.
#pragma once

#include <cstdint>

class Map;
class PlayerAgent;
class PlayerStatus;

class ContinueSave {
public:
    virtual ~ContinueSave() {}

    // Copies the heroine's LIFE, ETHER and gauge, replaces the explored-map snapshot by the
    // map's (no snapshot for a map without explored cells) and writes the continue file with
    // the point. Returns the write's result.
    static int32_t Save(const PlayerAgent& heroine, PlayerStatus& status, const Map* map, int32_t point);
    // The map's explored cells as the status record's snapshot; none without them.
    static void SnapshotMap(PlayerStatus& status, const Map* map);
};
