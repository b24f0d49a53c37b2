// Finding agents: the current one, one by slot, the heroine, target ids and shape names.
#pragma once

#include <cstdint>

class BaseAgent;
class PlayerAgent;

// The agent in slot (0 to 255) of the running stage, or null.
BaseAgent* AgentAt(int32_t slot);
// The agent whose callback runs (gCurrentAgentSlot), or null.
BaseAgent* CurrentAgent();
// The heroine: a PlayerAgent in slot 0, or null.
PlayerAgent* Heroine();
// A target id: slot (whole agent) or slot + 256 x (part + 1). False for negative ids and parts
// above 7; part is -1 for a whole agent.
bool DecodeAgentId(int32_t id, int32_t& slot, int32_t& part);
// The slot an actor name "ENEMY_<n>" names: 1 to 255 and holding an agent, else -1.
int32_t EnemySlotOfName(const char* actorName);
