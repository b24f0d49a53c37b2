// The heroine's stand-in frame: loaded at once, no model, nothing moves.
#include "stage/agent/PlayerAgent.h"

#include <lua.hpp>

PlayerAgent::PlayerAgent()
    : mainState(0),
      mainCounter(0),
      stickYaw(0),
      lastEventShape(0),
      lockTarget(0),
      nextTarget(0),
      weaponVisible(0),
      lockCooldown(0),
      lockHeld(0),
      eventLua(nullptr) {}

PlayerAgent::~PlayerAgent() {
    if (eventLua)
        lua_close(eventLua);
    eventLua = nullptr;
}

void PlayerAgent::Load(int32_t) {
    life = maxLife;
    ether = maxEther;
    mainState = mainCounter = 0;
    loaded = 1;
}

void PlayerAgent::Update() {}

void PlayerAgent::Draw(int32_t) {}

void PlayerAgent::Damage(int32_t, gpu::Vector3) {}
