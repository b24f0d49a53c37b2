// The stage phase's joins to its agents and camera: the agents' updates, loaders and release,
// the heroine's gauge, orbs and level, the boss's LIFE, the camera, and the message window,
// effect pass and pause status drawn over the stage.
#include <cstring>

#include "engine/App.h"
#include "engine/Config.h"
#include "engine/graphics/Graphics.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/physics/Physics.h"
#include "engine/sound/Sound.h"
#include "platform/gpu/Device.h"
#include "platform/os/Thread.h"
#include "platform/physics/Scene.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/StageCamera.h"
#include "stage/StageDrawState.h"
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

namespace {
// The point a lock-on id aims at: a hit part's shape for ids from 256 on, else the agent's
// centre with its offset.
LockState LockPoint(MainPhase& stage, int32_t id, float point[3]) {
    if (id < 0)
        return LockState::Missing;
    BaseAgent* target = stage.agents[id % kAgentSlots];
    if (!target)
        return LockState::Missing;
    for (int i = 0; i < 3; ++i) point[i] = target->pos[i] + target->targetOffset[i];
    if (id < kAgentSlots)
        return LockState::Target;
    for (int i = 0; i < 3; ++i) point[i] = target->pos[i];
    int32_t part = (id - kAgentSlots) / kAgentSlots;
    if (part >= kHitParts || !target->model)
        return LockState::Target;
    for (C3DPhyobj* shape : target->model->phyobjs) {
        if (shape && std::strcmp(shape->name, target->partName[part]) == 0) {
            for (int i = 0; i < 3; ++i) point[i] = shape->posePosition[i];
            break;
        }
    }
    return LockState::Target;
}

bool CastCamera(MainPhase& stage, const float origin[3], const float dir[3], uint32_t mask, float& distance) {
    phys::Scene* scene = CurrentPhysicsScene();
    if (!scene)
        return false;
    stage.raycast.Reset(origin, mask);
    for (int i = 0; i < 3; ++i) {
        stage.cameraRay[i] = origin[i];
        stage.cameraRay[3 + i] = dir[i];
    }
    scene->RaycastAllShapes(phys::Ray{{origin[0], origin[1], origin[2]}, {dir[0], dir[1], dir[2]}},
                            stage.raycast);
    if (!stage.raycast.hit)
        return false;
    distance = stage.raycast.nearest;
    return true;
}
}  // namespace

void MainPhase::UpdateCamera() {
    StageCamera cam;
    cam.distance = cameraDist;
    cam.yaw = cameraYaw;
    cam.pitch = cameraPitch;
    for (int i = 0; i < 3; ++i) {
        cam.eye[i] = cameraEye[i];
        cam.target[i] = cameraTarget[i];
        cam.eyeDest[i] = cameraEyeDest[i];
        cam.targetDest[i] = cameraTargetDest[i];
    }
    Config* config = gApp ? gApp->config : nullptr;
    if (state == kStageEvent) {
        cam.EventStep();
        cam.Ease(cameraCoefficient);
    } else {
        if (state == kStagePlay) {
            CameraControls in{stickX,
                              stickY,
                              zoomHeld,
                              switchHeld,
                              cameraResetPushed,
                              lockPushed,
                              config && config->ReverseX != 0,
                              config && config->ReverseY != 0};
            // The heroine's own fields are read only when slot 0 holds her.
            PlayerAgent* heroine = Heroine();
            CameraHeroine h{};
            if (heroine) {
                for (int i = 0; i < 3; ++i) h.pos[i] = heroine->pos[i];
                h.halfHeight = heroine->boundsHalfExtent[1];
                h.yaw = heroine->ypr[0];
                bool able =
                    heroine->mainState != heroine->deadState && heroine->mainState != heroine->damageState;
                h.lock = heroine->lockTarget != 0 && able ? LockPoint(*this, heroine->lockTarget, h.lockPoint)
                                                          : LockState::None;
            }
            cam.PlayStep(in, heroine ? &h : nullptr,
                         [this](const float o[3], const float d[3], uint32_t mask, float& distance) {
                             return CastCamera(*this, o, d, mask, distance);
                         });
        }
        cam.Ease(kCameraEase);
    }
    cameraDist = cam.distance;
    cameraYaw = cam.yaw;
    cameraPitch = cam.pitch;
    for (int i = 0; i < 3; ++i) {
        cameraEye[i] = cam.eye[i];
        cameraTarget[i] = cam.target[i];
        cameraEyeDest[i] = cam.eyeDest[i];
        cameraTargetDest[i] = cam.targetDest[i];
    }
    // The listener sits at the origin of the sounds' frame (positions relative to the eye).
    if (gApp && gApp->sound) {
        const float facing[3] = {cameraTarget[0] - cameraEye[0], cameraTarget[1] - cameraEye[1],
                                 cameraTarget[2] - cameraEye[2]};
        const float origin[3] = {0, 0, 0};
        gApp->sound->SetListener(facing, origin, origin);
    }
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
    int32_t& blink = StageDrawState::Shared().promptBlink;
    if ((blink / kPromptBlinkFrames) % 2 == 0)
        g->DrawText(kPrompt, g->textWidth + kMessageX + kPromptGap, g->textHeight + y, 0xFFFFFF00, 0, 0);
    ++blink;
}

void MainPhase::DrawEffects() {
    DrawEffectInstances();
}

void MainPhase::DrawPauseStatus() {
    DrawStatusPanel();
}
