// Agent lookup over the stage's slots, with every index checked.
#include "stage/agent/AgentIds.h"

#include <cstdio>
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

int32_t EnemySlotOfName(const char* actorName) {
    const char* at = actorName ? std::strstr(actorName, "ENEMY") : nullptr;
    int slot = 0;
    if (!at || std::sscanf(at, "ENEMY_%d", &slot) != 1 || slot < 1 || slot >= kAgentSlots)
        return -1;
    return AgentAt(slot) ? slot : -1;
}
