// The stage phase's joins to the agents, effects, camera, result tally, pause menu and stage
// drawing. Until those subsystems exist the slots stay empty and these do nothing.
#include "engine/App.h"
#include "engine/graphics/Graphics.h"
#include "stage/MainPhase.h"

void MainPhase::LoadEffectTypes() {}

void MainPhase::UpdateAgents() {
    // Agents run in slot order with gCurrentAgentSlot naming the one updated.
    for (int32_t slot = 0; slot < kAgentSlots; ++slot) {
        if (agents[slot])
            gCurrentAgentSlot = slot;
    }
}

void MainPhase::UpdateEffects() {}

void MainPhase::UpdateCamera() {}

void MainPhase::UpdateResultTally() {}

void MainPhase::UpdatePauseMenu() {
    // With no menu to show, a pause ends at once.
    pauseState = 0;
}

void MainPhase::ReleaseAgents() {}

void MainPhase::ReleaseEffects() {}

bool MainPhase::ReadHeroine(HeroineGauge&) {
    return false;
}

bool MainPhase::WriteHeroine(const HeroineGauge&) {
    return false;
}

bool MainPhase::HeroineOrbGoal(float*) {
    return false;
}

void MainPhase::GiveHeroineEther() {}

void MainPhase::LevelUpHeroine() {}

int32_t MainPhase::BossSetLife() {
    return 0;
}

bool MainPhase::AnyAgentLoading() {
    return false;
}

bool MainPhase::AnyAgentUnloaded() {
    return false;
}

void MainPhase::DrawStage() {
    // The scene (camera, background, blocks via Map::DrawBackground and Map::DrawBlocks,
    // agents, HUD) comes with the stage drawing; until then the frame stays black.
    gApp->graphics->FillRect(0, 0, 1280, 720, 0xFF000000);
}
