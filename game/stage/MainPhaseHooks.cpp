// The stage phase's joins to the agents, effects, camera, result tally, pause menu and stage
// drawing. The agents' are filled; the others do nothing until their subsystems exist.
#include "engine/App.h"
#include "engine/graphics/Graphics.h"
#include "platform/os/Thread.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/agent/AgentIds.h"
#include "stage/agent/PlayerAgent.h"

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

void MainPhase::UpdateCamera() {
    // Until the camera follows her itself, it looks at the heroine in play so the blocks
    // stream around her.
    PlayerAgent* heroine = Heroine();
    if (state != kStagePlay || !heroine)
        return;
    for (int i = 0; i < 3; ++i) cameraTarget[i] = cameraTargetDest[i] = heroine->pos[i];
}

void MainPhase::UpdateResultTally() {}

void MainPhase::UpdatePauseMenu() {
    // With no menu to show, a pause ends at once.
    pauseState = 0;
}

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
    // agents, HUD) comes with the stage drawing; until then the frame is black under the
    // message window and the skip hint.
    gApp->graphics->FillRect(0, 0, 1280, 720, 0xFF000000);
    DrawMessageWindow();
    DrawSkipHint();
}

int32_t gPromptBlink = 0;

namespace {

const int32_t kMessageX = 64;
const int32_t kEventMessageY = 480;
const int32_t kPlayMessageY = 400;
const int32_t kOutline = 2;
const int32_t kPromptGap = 24;
const int32_t kPromptBlinkFrames = 8;
const char kPrompt[] = "\x81\xa4";  // the down-pointing triangle

}  // namespace

// Backdrops, a black outline two pixels around, the white text, and the blinking prompt
// while the window waits for the confirm button.
void MainPhase::DrawMessageWindow() {
    if (textState < 1)
        return;
    Graphics* g = gApp->graphics;
    int32_t y = state == kStageEvent ? kEventMessageY : kPlayMessageY;
    for (int32_t dx = -1; dx <= 1; ++dx) {
        for (int32_t dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0)
                g->DrawText(textShown, kMessageX, y, 0xFF000000, 0, 1);
            else
                g->DrawText(textShown, kMessageX + kOutline * dx, y + kOutline * dy, 0xFF000000, 0, 0);
        }
    }
    g->DrawText(textShown, kMessageX, y, 0xFFFFFFFF, 1, 0);
    if (textState != 2)
        return;
    if ((gPromptBlink / kPromptBlinkFrames) % 2 == 0)
        g->DrawText(kPrompt, g->textWidth + kMessageX + kPromptGap, g->textHeight + y, 0xFFFFFF00, 0, 0);
    ++gPromptBlink;
}

void MainPhase::DrawSkipHint() {
    if (!skipShown)
        return;
    Graphics* g = gApp->graphics;
    g->FillRect(16, 656, 160, 32, 0x80000000);
    g->DrawSprite(gApp->texBaseUI, 32, 32, 32, 656, 0xFFFFFFFF, 256, 640, 32, 32, 0);
    g->DrawSprite(gApp->texBaseUI, 128, 32, 60, 656, 0xFFFFFFFF, 768, 736, 128, 32, 0);
}
