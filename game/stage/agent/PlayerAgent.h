// The heroine, always in agent slot 0: the play script's State pair, the lock-on and the event
// script beside the shared agent. Her own frame comes later; until then she loads at once with
// full LIFE and ETHER and stands.
#pragma once

#include "stage/agent/BaseAgent.h"

class PlayerAgent : public BaseAgent {
public:
    PlayerAgent();
    // Closes the event script first, then the base releases the rest.
    virtual ~PlayerAgent();

    void Load(int32_t threaded) override;
    void Update() override;
    void Draw(int32_t pass) override;
    void Damage(int32_t amount, gpu::Vector3 knockBack) override;

    int32_t mainState, mainCounter;
    float stickYaw;
    int32_t lastEventShape;
    int32_t lockTarget, nextTarget;  // AgentId, 0 none
    int32_t weaponVisible;
    int32_t lockCooldown;
    int32_t lockHeld;
    lua_State* eventLua;
};
