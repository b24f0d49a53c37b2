// The heroine, always in agent slot 0: the play script's State pair, the controller, the
// lock-on, the event script and the shapes she touches, beside the shared agent.
#pragma once

#include "stage/agent/BaseAgent.h"

class MainPhase;

// What the controller gives the play script in one frame.
struct StickReading {
    float norm;
    int32_t vel;  // 0 no valid reading, 1 walk, 2 run
    bool valid;
    float angle;  // of the stick on screen, radians
};

class PlayerAgent : public BaseAgent {
public:
    PlayerAgent();
    // Closes the event script first, then the base releases the rest.
    virtual ~PlayerAgent();

    void Load(int32_t threaded) override;
    void Update() override;
    void Draw(int32_t pass) override;
    void Damage(int32_t amount, gpu::Vector3 knockBack) override;

    // The stick's sx and sy with the digital buttons, and the reading they give.
    static StickReading ReadStick(float sx, float sy, float dx, float dy);
    // Whether the target id can be locked on to, and where it is.
    bool Lockable(int32_t id) const;
    bool AimPosition(int32_t id, float out[3]) const;
    // The lock-on of one play frame; lockPushed and lockDown are the lock button.
    void UpdateLockOn(float flick, bool lockPushed, bool lockDown);

    int32_t mainState, mainCounter;
    float stickYaw;
    int32_t lastEventShape;
    int32_t lockTarget, nextTarget;  // AgentId, 0 none
    int32_t weaponVisible;
    int32_t lockCooldown;
    int32_t lockHeld;
    lua_State* eventLua;
    float windPush[3];     // from the wind shapes touched; moves her the next frame
    int32_t gaugeCounter;  // 0, 1, 2: the gauge grows on 0

private:
    void CallScripts(MainPhase* stage, const StickReading& stick, float sx, float sy);
    void Aim();
    // The frame's move, in steps where one would carry her through a wall, each pushed out.
    void MoveAndPushOut(MainPhase* stage, phys::Scene* scene, bool play, const float extra[3]);
    void PushOut(MainPhase* stage, phys::Scene* scene, bool play);
    bool IsPassAObstacle(phys::Shape* shape) const;
    bool IsPassBObstacle(phys::Shape* shape, bool play) const;
    void TouchEventShapes(MainPhase* stage, phys::Scene* scene);
    void TouchWindShapes(phys::Scene* scene);
    void TouchHazards(MainPhase* stage, phys::Scene* scene);
    void Strike(MainPhase* stage, phys::Scene* scene);
    void CountPlayFrame();
    void UpdateCounters();
    void ReleaseLock();
    void PlayLockSound();
    int32_t NearestCandidate(float range) const;
    float LockRange() const;
    // Calls visit for every lockable candidate id in order, with its distance.
    template <typename Visit>
    void ForEachCandidate(Visit visit) const;
    uint32_t BoundsQuery(phys::Scene* scene, uint32_t mask, phys::Shape** shapes);
};
