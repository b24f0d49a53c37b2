// The stage phase's joins to the agents, effects, camera, result tally, pause menu and stage
// drawing. The agents' are filled; the others do nothing until their subsystems exist.
#include "engine/App.h"
#include "engine/graphics/Graphics.h"
#include "platform/os/Thread.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/agent/AgentIds.h"
#include "stage/agent/PlayerAgent.h"

void MainPhase::LoadEffectTypes() {}

void MainPhase::UpdateAgents() {
    // Agents run in slot order with gCurrentAgentSlot naming the one updated. A removed agent
    // lives on until no loader thread writes into its model any more.
    for (int32_t slot = 0; slot < kAgentSlots; ++slot) {
        BaseAgent* agent = agents[slot];
        if (!agent)
            continue;
        gCurrentAgentSlot = slot;
        agent->Update();
        if (agent->removeRequest && agent->loaderCount.load() == 0) {
            delete agent;
            agents[slot] = nullptr;
        }
    }
}

void MainPhase::UpdateEffects() {}

void MainPhase::UpdateCamera() {}

void MainPhase::UpdateResultTally() {}

void MainPhase::WaitForAgentLoaders(BaseAgent& agent) {
    while (agent.loaderCount.load() > 0) os::YieldThread();
}

void MainPhase::ReleaseAgents() {
    for (BaseAgent*& agent : agents) {
        if (!agent)
            continue;
        WaitForAgentLoaders(*agent);
        delete agent;
        agent = nullptr;
    }
}

void MainPhase::ReleaseEffects() {}

bool MainPhase::ReadHeroine(HeroineGauge& out) {
    PlayerAgent* heroine = Heroine();
    if (!heroine)
        return false;
    out = HeroineGauge{heroine->life, heroine->maxLife, heroine->ether, heroine->maxEther};
    return true;
}

// The settings screen's debug page sets the heroine's gauges.
bool MainPhase::WriteHeroine(const HeroineGauge& in) {
    PlayerAgent* heroine = Heroine();
    if (!heroine)
        return false;
    heroine->life = in.life;
    heroine->maxLife = in.maxLife;
    heroine->ether = in.ether;
    heroine->maxEther = in.maxEther;
    return true;
}

C3DModel* MainPhase::HeroineModel() {
    PlayerAgent* heroine = Heroine();
    return heroine ? heroine->model : nullptr;
}

// The orbs fly to a point above the heroine's middle.
bool MainPhase::HeroineOrbGoal(float goal[3]) {
    PlayerAgent* heroine = Heroine();
    if (!heroine)
        return false;
    goal[0] = heroine->pos[0];
    goal[1] = heroine->pos[1] + 1.3f * heroine->boundsHalfExtent[1];
    goal[2] = heroine->pos[2];
    return true;
}

void MainPhase::GiveHeroineEther() {
    PlayerAgent* heroine = Heroine();
    if (heroine && heroine->ether < heroine->maxEther)
        ++heroine->ether;
}

// The heroine takes the new maximum LIFE and a quarter of it back.
void MainPhase::LevelUpHeroine() {
    PlayerAgent* heroine = Heroine();
    PlayerStatus* status = gApp ? gApp->status : nullptr;
    if (!heroine || !status)
        return;
    heroine->maxLife = status->maxLife;
    int64_t life = int64_t(heroine->life) + heroine->maxLife / 4;
    heroine->life = static_cast<int32_t>(life < heroine->maxLife ? life : heroine->maxLife);
}

int32_t MainPhase::BossSetLife() {
    int64_t sum = 0;
    for (int32_t slot = 0; slot < kAgentSlots; ++slot) {
        if (agents[slot] && ((bossSet[slot / 32] >> (slot % 32)) & 1u))
            sum += agents[slot]->life;
    }
    return static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
}

bool MainPhase::AnyAgentLoading() {
    for (BaseAgent* agent : agents) {
        if (agent && agent->loaderCount.load() > 0)
            return true;
    }
    return false;
}

bool MainPhase::AnyAgentUnloaded() {
    for (BaseAgent* agent : agents) {
        if (agent && !agent->loaded)
            return true;
    }
    return false;
}

void MainPhase::DrawStage() {
    // The scene (camera, background, blocks via Map::DrawBackground and Map::DrawBlocks,
    // agents, HUD) comes with the stage drawing; until then the frame stays black.
    gApp->graphics->FillRect(0, 0, 1280, 720, 0xFF000000);
}

// The HUD's minimap and status panel draw these once the HUD is there.
void MainPhase::DrawPauseMap() {}

void MainPhase::DrawPauseStatus() {}
