// Agent lookup over the stage's slots, with every index checked.
#include "stage/agent/AgentIds.h"

#include <cstdlib>
#include <cstring>

#include "engine/App.h"
#include "stage/MainPhase.h"
#include "stage/agent/PlayerAgent.h"

BaseAgent* AgentAt(int32_t slot) {
    if (!gApp || !gApp->mainPhase || slot < 0 || slot >= kAgentSlots)
        return nullptr;
    return gApp->mainPhase->agents[slot];
}

BaseAgent* CurrentAgent() {
    return AgentAt(gCurrentAgentSlot);
}

PlayerAgent* Heroine() {
    return dynamic_cast<PlayerAgent*>(AgentAt(0));
}

bool DecodeAgentId(int32_t id, int32_t& slot, int32_t& part) {
    if (id < 0)
        return false;
    slot = id % kAgentSlots;
    part = id / kAgentSlots - 1;
    return part < kHitParts;
}

// Read as "ENEMY_%d" would read it (strtol's number, cut to an int), without the cost of a
// formatted scan: every push-out pass asks this of each enemy part it meets.
int32_t EnemySlotOfName(const char* actorName) {
    static const char kPrefix[] = "ENEMY_";
    const char* at = actorName ? std::strstr(actorName, "ENEMY") : nullptr;
    if (!at || std::strncmp(at, kPrefix, sizeof kPrefix - 1) != 0)
        return -1;
    const char* digits = at + sizeof kPrefix - 1;
    char* end = nullptr;
    int slot = static_cast<int>(std::strtol(digits, &end, 10));
    if (end == digits || slot < 1 || slot >= kAgentSlots)
        return -1;
    return AgentAt(slot) ? slot : -1;
}
