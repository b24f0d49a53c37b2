// The enemy's loading and frame.
#include "stage/agent/EnemyAgent.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/App.h"
#include "engine/Random.h"
#include "engine/graphics/BaseShader.h"
#include "engine/graphics/Graphics.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/Physics.h"
#include "engine/sound/Sound.h"
#include "platform/gpu/Device.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Shape.h"
#include "stage/HitSeams.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/agent/AgentIds.h"
#include "stage/script/AgentScript.h"

namespace {

const uint32_t kWallGroups = 1u << 5;
const uint32_t kSideGroups = 1u << 8;
const uint32_t kEnemyBodyGroups = 1u << 7;
const int32_t kKilledAreaMask = 0xFF;
const int32_t kEnemyAttackGroup = 11;
const uint32_t kHeroineBodyGroups = (1u << 1) | (1u << 2);
const int32_t kFadeFrames = 30;
const int32_t kHitFlashFrames = 20;
const float kHeavyKnock = 0.8f;
const int32_t kOrbDelays = 16;
const float kOrbSpeed = 10.0f;
const float kOrbJitter = 0.5f;
const float kTwoPi = 2 * 3.14159f;

// Loads the request's model under the load lock; the agent sees the result once the reaper
// has lowered its loader count, also when the file could not be read.
uint32_t LoadRequestedModel(void* argument) {
    ModelLoadRequest* request = static_cast<ModelLoadRequest*>(argument);
    std::mutex* lock = gApp ? gApp->loadLock : nullptr;
    if (lock)
        lock->lock();
    request->model->Load(request->path);
    // self is the request itself (StartModelLoader stores it), so this frees the memory that model
    // and path were read from; nothing may touch request after it.
    delete request->self;
    if (lock)
        lock->unlock();
    return 0;
}

}  // namespace

void LoadModelNow(C3DModel& model, const char* path) {
    std::mutex* lock = gApp ? gApp->loadLock : nullptr;
    if (lock) {
        std::lock_guard<std::mutex> hold(*lock);
        model.Load(path);
    } else {
        model.Load(path);
    }
}

namespace {

// A heroine's model used as an actor shows one body variant.
bool IsHeroineName(const char* name) {
    char upper[8] = {};
    size_t n = std::strlen(name);
    if (n >= sizeof upper)
        return false;
    for (size_t i = 0; i < n; ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    return std::strcmp(upper, "YSA") == 0 || std::strcmp(upper, "SERKA") == 0;
}

// Set numbers count from 0, so set 1 needs numAnimeSets of at least 2. A model with fewer gets set
// 0 at weight 0, which keeps the index harmless for an empty model.
void SetTrack0(C3DModel& model, int32_t set) {
    bool present = model.numAnimeSets > set;
    model.trackSet[0] = present ? set : 0;
    model.trackTime[0] = 0;
    model.trackWeight[0] = present ? 1.0f : 0.0f;
    model.UpdatePose();
}

}  // namespace

uint32_t EnemyModelLoadThread(void* argument) {
    return LoadRequestedModel(argument);
}

uint32_t PlayerModelLoadThread(void* argument) {
    return LoadRequestedModel(argument);
}

// The request lives on the heap because the thread outlives this call. Once StartThread returns 0
// the thread owns and frees it; on a failure it is freed here and the caller loads the model
// itself.
bool StartModelLoader(BaseAgent& agent, const char* path, const char* threadName,
                      uint32_t (*procedure)(void*)) {
    if (!gApp || !agent.model)
        return false;
    ModelLoadRequest* request = new ModelLoadRequest{4, nullptr, agent.model, {}};
    request->self = request;
    std::snprintf(request->path, sizeof request->path, "%s", path);
    if (gApp->StartThread(&agent.loaderCount, procedure, request, threadName) != 0) {
        delete request;
        return false;
    }
    return true;
}

EnemyAgent::EnemyAgent() : deathTimer(0) {}

EnemyAgent::~EnemyAgent() {}

void EnemyAgent::Load(int32_t threaded) {
    Init("Player", threaded, 0);
}

// Meant to be called again until loaded is set. The first call makes the model and, when threaded,
// returns at once; later calls return while loaderCount is above 0, because the loader still
// writes to the model, and then go on to FinishLoad.
void EnemyAgent::Init(const char* enemyName, int32_t threaded, int32_t mapArea) {
    if (loaded)
        return;
    std::snprintf(name, sizeof name, "%s", enemyName ? enemyName : "");
    area = mapArea;
    // Longer names are cut so the folder still fits its field.
    std::snprintf(folder, sizeof folder, "Agent\\%.*s", static_cast<int>(sizeof folder) - 7, name);
    char path[sizeof(ModelLoadRequest::path)];
    std::snprintf(path, sizeof path, "Agent\\%s\\%s.m3d", name, name);
    if (!model) {
        model = new C3DModel;
        model->motionBlur = 0;
        if (threaded && StartModelLoader(*this, path, "M3D:EN", EnemyModelLoadThread))
            return;
        // Not threaded, or no thread to be had: load here rather than wait for ever.
        LoadModelNow(*model, path);
    } else if (loaderCount.load() > 0) {
        return;
    }
    FinishLoad();
}

// Physics objects and cloth are made while track 0 shows set 0. The model then goes to set 1 and
// the objects are placed at that pose before the bounds are read. slot must be set already,
// because the shape name is built from it.
void EnemyAgent::FinishLoad() {
    std::snprintf(model->shapeName, sizeof model->shapeName, "ENEMY_%d", slot);
    model->isEnemy = 1;
    SetTrack0(*model, 0);
    model->CreatePhyobjs();
    model->CreateCloth();
    SetTrack0(*model, 1);
    model->PlacePhyobjs(pos, rotation);

    life = maxLife = 1;
    ether = maxEther = 0;
    deathTimer = 0;
    ypr[0] = (gApp && gApp->mainPhase ? gApp->mainPhase->cameraYaw : 0.0f) + kQuarterTurn;
    ReadBounds();
    targetOffset[0] = targetOffset[2] = 0;
    // ReadBounds has just filled the half extent. PlayerAgent::Aim adds this offset to pos, so a
    // half height of 0.9 puts the aim point 0.9 above pos.
    targetOffset[1] = boundsHalfExtent[1];
    model->MovePhyobjActors();

    char script[sizeof(ModelLoadRequest::path)];
    std::snprintf(script, sizeof script, "Agent\\%s\\%s.lua", name, name);
    CreateAgentScript(script, &lua);
    // Init comes after the defaults above, so they cannot overwrite what the script sets.
    CallInit(slot);

    if (IsHeroineName(name)) {
        for (int i = 0; i < 4; ++i) {
            char mesh[16];
            std::snprintf(mesh, sizeof mesh, "body%d", i);
            model->SetMeshVisible(mesh, i == 1);
        }
    }
    loaded = 1;
}

// Side collision swaps the wall group for group 8, and collision adds the enemy bodies: with both
// set the mask is 256 + 128 = 384.
uint32_t EnemyAgent::PushOutMask() const {
    return (collisionSide ? kSideGroups : kWallGroups) | (collision ? kEnemyBodyGroups : 0);
}

uint32_t EnemyAgent::GroundMask() const {
    return kWallGroups | (collision ? kEnemyBodyGroups : 0);
}

// A filter for PushOutPass with a side effect: touching another enemy while collisionState is set
// switches this agent to that state. Update has called the script by then, so the new state first
// runs next frame. Its own shapes carry its own slot and are passed over.
bool EnemyAgent::IsObstacle(phys::Shape* shape) {
    const char* actorName = shape ? shape->GetActor().Name() : nullptr;
    if (!actorName || !std::strstr(actorName, "ENEMY"))
        return true;
    int32_t other = EnemySlotOfName(actorName);
    if (other >= 0 && other != slot && collisionState != 0) {
        state = collisionState;
        counter = 0;
        return true;
    }
    return false;
}

// The order of the steps matters: script, turn and pose, move, bounds, push-out, then the physics
// actors, the ground ray and the attack boxes, which work from the corrected position.
void EnemyAgent::Update() {
    if (!loaded)
        return;
    if (model)
        model->SetClothFlag(1);
    for (int k = 0; k < 3; ++k) {
        acc[k] *= kDamping;
        vel[k] *= kDamping;
    }
    bool fading = dying && deadState == 0;
    if (lua && !fading) {
        CallStateFunction(
            {{"State", double(state)}, {"Counter", double(counter)}, {"OnGround", double(onGround)}},
            {{"State", &state}, {"Counter", &counter}});
    }
    UpdateOrientation();
    UpdateMotion(breathOn && !fading ? 1.0f : 0.0f);
    UpdateLipSync(false);
    uint32_t mask = PushOutMask();
    Move();
    phys::Scene* scene = CurrentPhysicsScene();
    // PushOutPass starts from the bounds last read, so they have to be read again after Move.
    PlaceAndReadBounds();
    if (gravity || collisionSide) {
        // Side collision without gravity leaves out the up and down directions.
        bool sideOnly = collisionSide && !gravity;
        PushOutPass(scene, mask, sideOnly ? kPushDirections + 2 : kPushDirections, sideOnly ? 4 : 6,
                    [this](phys::Shape* s) { return IsObstacle(s); });
    }
    if (model)
        model->MovePhyobjActors();
    if (gApp && gApp->mainPhase)
        GroundTest(scene, gApp->mainPhase->raycast, gApp->mainPhase->cameraRay, GroundMask());
    Attack(scene);
    UpdateCounters();
    ClothWind();
}

// The cooldown is tested once, before the boxes, so a single frame may report more than one struck
// shape. A struck actor without a name is reported as an empty string.
void EnemyAgent::Attack(phys::Scene* scene) {
    MainPhase* stage = gApp ? gApp->mainPhase : nullptr;
    if (dying || !stage || stage->state != kStagePlay || attack <= 0 || attackCooldown != 0)
        return;
    StrikeWithBoxes(scene, kEnemyAttackGroup, kHeroineBodyGroups, [&](phys::Shape* shape) {
        const char* struck = shape->GetActor().Name();
        gResolveHit(model->shapeName, stage, struck ? struck : "", 0, 0);
    });
}

void EnemyAgent::UpdateCounters() {
    if (attackCooldown > 0)
        --attackCooldown;
    if (flash > 0)
        --flash;
    // Die sets the timer to 30, so without a deadState the enemy is recorded and handed over for
    // removal on the 30th call after that. With a deadState the timer runs down without effect
    // here.
    if (deathTimer > 0 && --deathTimer == 0 && deadState == 0) {
        PlayerStatus* status = gApp ? gApp->status : nullptr;
        // One bit per flag: deadFlag 37 is bit 5 of word 1. A negative deadFlag sets none.
        if (status && deadFlag >= 0 && deadFlag < kFlagWords * 32)
            status->flags[deadFlag / 32] |= 1u << (deadFlag % 32);
        if (status && slot >= 0 && slot < kKilledSlots)
            status->killed[slot] = static_cast<uint8_t>(area & kKilledAreaMask);
        removeRequest = 1;
    }
    if (attackSucceeded > 0)
        --attackSucceeded;
    if (invincible > 0)
        --invincible;
}

void EnemyAgent::Draw(int32_t pass) {
    // A faded enemy is gone from the picture until the stage removes it.
    if (!loaded || (dying && deadState == 0 && deathTimer == 0))
        return;
    if (pass >= 0 && pass < kTrailEntries) {
        DrawPose(pass, 1.0f);
        return;
    }
    if (dying && deadState == 0 && deathTimer > 0 && deathTimer <= kFadeFrames)
        DrawFading();
    else
        DrawPose(pass, 1.0f);
    DrawDebugBox();
}

void EnemyAgent::DrawFading() {
    Graphics* graphics = gApp ? gApp->graphics : nullptr;
    BaseShader* shader = graphics ? graphics->currentShader : nullptr;
    // A fading body casts no shadow.
    if (shader && std::strcmp(shader->kind, "Shadow") == 0)
        return;
    // Depth writes go off for the fading draw, so the half-transparent body leaves no depth that
    // would hide what is drawn after it; the old setting is put back below.
    gpu::RenderStates* states = graphics && graphics->device ? &graphics->device->States() : nullptr;
    bool zWrite = states ? states->zWrite : true;
    if (states)
        states->zWrite = false;
    // The alpha falls with the timer: 30 gives 1, 15 gives 0.5. Pass -1 lies outside 0 to 3 and so
    // draws the current pose.
    DrawPose(-1, static_cast<float>(deathTimer) / kFadeFrames);
    if (states)
        states->zWrite = zWrite;
}

// A hit during the flash of the last one is ignored, so flash doubles as 20 frames of protection.
// An agent without gravity takes the damage but no knock-back, which also keeps it out of
// damageState.
void EnemyAgent::Damage(int32_t amount, gpu::Vector3 knockBack) {
    if (!loaded)
        return;
    float k[3] = {knockBack.x, knockBack.y, knockBack.z};
    if (!gravity)
        k[0] = k[1] = k[2] = 0;
    if (dying || flash)
        return;
    int32_t rest = life - amount;
    if (rest <= 0) {
        Die();
        return;
    }
    flash = kHitFlashFrames;
    life = rest;
    for (int i = 0; i < 3; ++i) vel[i] += 0.1f * k[i];
    float len = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
    // A knock-back of (1, 0, 0) has length 1 and counts as heavy: besides the 0.1 sideways it adds
    // 0.05 upward, and it starts damageState when there is one.
    if (len > kHeavyKnock) {
        vel[1] += 0.05f * len;
        if (damageState > 0) {
            state = damageState;
            counter = 0;
        }
    }
}

// dying makes Damage ignore later hits, so the orbs, kill counts and event below come once.
// deadState 0 means effect, sound and a fade; another value hands the death to the script as a new
// state.
void EnemyAgent::Die() {
    life = 0;
    dying = 1;
    deathTimer = kFadeFrames;
    flash = 0;
    MainPhase* stage = gApp ? gApp->mainPhase : nullptr;
    float centre[3] = {pos[0], pos[1] + 0.5f * boundsHalfExtent[1], pos[2]};
    if (deadState == 0) {
        gSpawnEffect("MonsterDeadA", centre[0], centre[1], centre[2], 0, 0, 0);
        if (stage && gApp->sound) {
            float at[3] = {pos[0] - stage->cameraEye[0], pos[1] - stage->cameraEye[1],
                           pos[2] - stage->cameraEye[2]};
            const float still[3] = {0, 0, 0};
            gApp->sound->PlaySE3D(stage->stageSounds[0], stage->stageSounds3D[0], at, still, false);
        }
        vel[0] = vel[1] = vel[2] = 0;
    } else {
        state = deadState;
        counter = 0;
    }
    if (stage)
        ReleaseEtherOrbs(*stage, centre);
    PlayerStatus* status = gApp ? gApp->status : nullptr;
    if (status && counted && status->chapter >= 0 && status->chapter < kChapterSlots) {
        ++status->kills[status->chapter];
        if (exp > 0)
            ++status->expKills[status->chapter];
    }
    if (deadEvent > 0 && stage && stage->map) {
        stage->map->eventStep = 0;
        stage->map->eventActive = 1;
        stage->map->eventNumber = deadEvent;
    }
}

// Takes free orbs from the stage's pool until etherDrop are released or the pool runs out. With
// etherDrop at 0 or below the loop ends before the division by it.
void EnemyAgent::ReleaseEtherOrbs(MainPhase& stage, const float centre[3]) {
    int32_t released = 0;
    for (EtherOrb& orb : stage.etherOrbs) {
        if (released >= etherDrop)
            break;
        if (orb.state != kOrbFree)
            continue;
        orb.state = kOrbWaiting;
        orb.delay = static_cast<int32_t>((RandomInt() >> 1) % kOrbDelays);
        float at[3];
        for (int i = 0; i < 3; ++i)
            at[i] = centre[i] + static_cast<float>(RandomInt() * (1.0 / 4294967296.0) - 0.5) * kOrbJitter;
        for (float(&point)[3] : orb.trail) std::memcpy(point, at, sizeof at);
        // Spreads the orbs evenly round a circle: of 4, the second leaves at a quarter turn. The
        // first has angle 0 and leaves with velocity (10, 0, 6.44), as sin(0.7) is about 0.644.
        float a = kTwoPi * static_cast<float>(released) / static_cast<float>(etherDrop);
        orb.velocity[0] = std::cos(a) * kOrbSpeed;
        orb.velocity[1] = std::sin(a) * kOrbSpeed;
        orb.velocity[2] = std::sin(0.2f * a * a + 0.7f) * kOrbSpeed;
        ++released;
    }
}
