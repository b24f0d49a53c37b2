// Every agent other than the heroine: enemies, bosses and scripted actors. Model, script and
// sounds come from its folder "Agent\<name>".
#pragma once

#include "stage/agent/BaseAgent.h"

class MainPhase;

class EnemyAgent : public BaseAgent {
public:
    EnemyAgent();
    virtual ~EnemyAgent();

    // Loads the enemy named name (slot set by the creator first). A threaded load starts the
    // model on a loader thread and returns; calls after the loader has ended finish the load,
    // with an empty model when the file could not be read.
    void Init(const char* enemyName, int32_t threaded, int32_t mapArea);
    void Load(int32_t threaded) override;
    void Update() override;
    void Draw(int32_t pass) override;
    void Damage(int32_t amount, gpu::Vector3 knockBack) override;

    // The frame's collision groups and the push-out filter.
    uint32_t PushOutMask() const;
    uint32_t GroundMask() const;
    bool IsObstacle(phys::Shape* shape);

    int32_t deathTimer;

private:
    void FinishLoad();
    void UpdateCounters();
    // The attack boxes against the heroine's body, in play and off cooldown.
    void Attack(phys::Scene* scene);
    void DrawFading();
    void Die();
    void ReleaseEtherOrbs(MainPhase& stage, const float centre[3]);
};

// The thread procedures of the agents' model loads ("M3D:EN", "M3D:PL"): the argument is a
// ModelLoadRequest, freed by the thread.
uint32_t EnemyModelLoadThread(void* argument);
uint32_t PlayerModelLoadThread(void* argument);

struct ModelLoadRequest {
    int32_t fields;
    ModelLoadRequest* self;
    C3DModel* model;
    char path[2 * kAgentPathSize + 16];
};

// Starts the loader thread of model for the agent; false when no thread could be started.
bool StartModelLoader(BaseAgent& agent, const char* path, const char* threadName,
                      uint32_t (*procedure)(void*));
// Loads the model on the calling thread, under the load lock block loaders take.
void LoadModelNow(C3DModel& model, const char* path);
