// The heroine's loading, frame, drawing and damage.
#include "stage/agent/PlayerAgent.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <lua.hpp>

#include "engine/App.h"
#include "engine/Config.h"
#include "engine/Random.h"
#include "engine/graphics/Graphics.h"
#include "engine/input/Input.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/physics/Physics.h"
#include "engine/sound/Sound.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"
#include "stage/HitSeams.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/WeaponStatus.h"
#include "stage/agent/AgentIds.h"
#include "stage/agent/EnemyAgent.h"
#include "stage/script/AgentScript.h"

namespace {

// Logical buttons.
const int32_t kButtonB = 0, kButtonA = 1, kButtonY = 2, kButtonX = 3, kButtonL1 = 4, kButtonR1 = 6;
const int32_t kButtonLock = 7;
const int32_t kButtonUp = 12, kButtonRight = 13, kButtonDown = 14, kButtonLeft = 15;

const float kPi = 3.14159f;
const float kDiagonal = 0.7071f;
const float kStickDeadZone = 0.3f;
const float kStickFlick = 0.3f;
const float kRunNorm = 0.975f;
const float kEyeHeight = 1.17f;

const uint32_t kPassAGroups = (1u << 7) | (1u << 13);
const uint32_t kPassBPlayGroups = (1u << 5) | (1u << 8);
const uint32_t kPassBGroups = 1u << 5;
const uint32_t kGroundGroups = (1u << 5) | (1u << 8);
const uint32_t kEventGroups = 1u << 9;
const uint32_t kWindGroups = 1u << 12;
const uint32_t kHazardGroups = 1u << 17;
const uint32_t kEnemyBodyGroups = 1u << 7;
const int32_t kHeroineAttackGroup = 10;
const int32_t kEnemyBodyGroup = 7, kEnemyBlockGroup = 13;

const float kWindScale = 0.2f;
const float kClothWindScale = 10.0f;
const float kClothDrop = -20.0f;
const int32_t kLockSound = 4;
const int32_t kLockCooldown = 20;
const float kLockFlick = 0.2f;
const float kLockSwitchMargin = 1.0f;
// With the debug setting on, Update writes this before UpdateCounters takes one off, so Draw finds
// 381, and 381 / 2 = 190 is even: debug invincibility does not blink.
const int32_t kDebugInvincible = 382;
const int32_t kBlinkLimit = 384;
const int32_t kHitFlashFrames = 20;
const int32_t kLightHitInvincible = 30;
const float kHeavyKnock = 0.8f;
const int32_t kGameOverFrames = 240;
const float kFallDepth = -20.0f;
const int32_t kGaugeFull = 3000;
const int32_t kGaugeEvery = 3;
const int32_t kLongInvincible = 1000;
const int32_t kPopTimer = 64;

float Distance(const float a[3], const float b[3]) {
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// A pair of opposite digital buttons: one alone sets the value, both cancel, neither keeps it.
void DigitalPair(const Input& input, int32_t negative, int32_t positive, float& value) {
    bool n = input.IsDownRaw(negative), p = input.IsDownRaw(positive);
    if (n && p)
        value = 0;
    else if (n)
        value = -1;
    else if (p)
        value = 1;
}

// The script reads buttons as numbers. In Lua 0 counts as true, so a script has to compare them
// with 0 or 1.
double Flag(bool on) {
    return on ? 1.0 : 0.0;
}

}  // namespace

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
      eventLua(nullptr),
      windPush{0, 0, 0},
      gaugeCounter(0) {}

PlayerAgent::~PlayerAgent() {
    // BaseAgent closes lua; the event script's state belongs to this class and is closed here.
    // lua_close needs a valid state, hence the test.
    if (eventLua)
        lua_close(eventLua);
    eventLua = nullptr;
}

// ---- Loading ----

void PlayerAgent::Load(int32_t threaded) {
    if (loaded)
        return;
    PlayerStatus* status = gApp ? gApp->status : nullptr;
    const char* hero = status && status->heroine == 1 ? "YSA" : "Serka";
    std::snprintf(folder, sizeof folder, "Agent\\%s", hero);
    char path[kAgentPathSize + 32];
    std::snprintf(path, sizeof path, "%s\\Player.m3d", folder);
    if (!model) {
        model = new C3DModel;
        model->motionBlur = 1;
        if (threaded && StartModelLoader(*this, path, "M3D:PL", PlayerModelLoadThread))
            return;
        LoadModelNow(*model, path);
    } else if (loaderCount.load() > 0) {
        return;
    }
    std::snprintf(model->shapeName, sizeof model->shapeName, "PLAYER");
    // Physics objects and cloth are made in the first pose of the Init motion; the model then
    // takes the Stand pose and the objects are moved to it before the bounds are read.
    model->SetAnime(0, "Init", 0, 1);
    model->UpdatePose();
    model->CreatePhyobjs();
    model->CreateCloth();
    model->SetAnime(0, "Stand", 0, 1);
    model->UpdatePose();
    model->PlacePhyobjs(pos, rotation);
    UpdateBodyMesh(model, status ? status->bootsIndex : 0);

    state = counter = mainState = mainCounter = 0;
    life = maxLife = status ? status->maxLife : 0;
    ether = maxEther = status ? status->maxEther : 0;
    lockTarget = nextTarget = attackSucceeded = 0;
    ypr[0] = (gApp && gApp->mainPhase ? gApp->mainPhase->cameraYaw : 0.0f) + kQuarterTurn;
    onGround = 0;
    ReadBounds();
    targetOffset[0] = targetOffset[2] = 0;
    targetOffset[1] = boundsHalfExtent[1];
    model->MovePhyobjActors();

    // Player.lua runs the play states and Player_Event.lua the event states, each in its own Lua
    // state; CallScripts picks one by the stage's mode.
    char script[kAgentPathSize + 32];
    std::snprintf(script, sizeof script, "%s\\Player.lua", folder);
    CreateAgentScript(script, &lua);
    std::snprintf(script, sizeof script, "%s\\Player_Event.lua", folder);
    CreateAgentScript(script, &eventLua);
    CallInit(lua, 0);
    CallInit(eventLua, 0);

    deadEvent = 0;
    lockCooldown = 0;
    loaded = 1;
}

// ---- The frame ----

StickReading PlayerAgent::ReadStick(float sx, float sy, float dx, float dy) {
    // The y axis points down, so the angle negates it: up, (0, -1), gives a quarter turn. A
    // refused reading keeps the zeros set here.
    StickReading r{0, 0, false, 0};
    float norm = std::sqrt(sx * sx + sy * sy);
    float angle = std::atan2(-sy, sx);
    // With sy at 0 the negation gives -0, and atan2 would return minus pi for a stick held left;
    // this branch gives plus pi instead.
    if (sy == 0) {
        angle = sx >= 0 ? 0 : kPi;
        norm = std::fabs(sx);
    }
    // A stick thrown outward this frame is still on its way: no reading yet.
    bool thrown = (sx >= 0 && dx < -kStickFlick) || (sx < 0 && dx > kStickFlick) ||
                  (sy >= 0 && dy < -kStickFlick) || (sy < 0 && dy > kStickFlick);
    if (norm > kStickDeadZone && !thrown) {
        r.valid = true;
        r.norm = norm;
        r.vel = norm > kRunNorm ? 2 : 1;
        r.angle = angle;
    }
    return r;
}

// Input and script come first, then aim, turn and pose, then the move with its push-out. The
// contact checks follow because they use the bounds the push-out left, and the counters run after
// the steps that read them.
void PlayerAgent::Update() {
    if (!loaded)
        return;
    MainPhase* stage = gApp ? gApp->mainPhase : nullptr;
    const Input* input = gApp ? gApp->input : nullptr;
    bool play = stage && stage->state == kStagePlay;
    phys::Scene* scene = CurrentPhysicsScene();

    float sx = 0, sy = 0, dx = 0, dy = 0, flick = 0;
    if (input) {
        sx = input->GetAxis(0) / float(kAxisMax);
        sy = input->GetAxis(1) / float(kAxisMax);
        dx = input->GetAxisDelta(0) / float(kAxisMax);
        dy = input->GetAxisDelta(1) / float(kAxisMax);
        flick = input->GetAxisDelta(2) / float(kAxisMax);
        DigitalPair(*input, kButtonUp, kButtonDown, sy);
        // Right steers right, as the stick does.
        DigitalPair(*input, kButtonLeft, kButtonRight, sx);
        // Two full axes have a length of 1.41; scaling both by 0.7071 brings it back to about 1,
        // so a digital diagonal is as long as a straight push.
        if (std::fabs(sx) >= 0.999f && std::fabs(sy) >= 0.999f) {
            sx *= kDiagonal;
            sy *= kDiagonal;
        }
    }
    StickReading stick = ReadStick(sx, sy, dx, dy);
    // Without a valid reading stickYaw keeps its last value, so the script is given the last
    // direction together with a StickNorm of 0.
    if (stick.valid)
        stickYaw = (stage ? stage->cameraYaw : 0.0f) + stick.angle + kQuarterTurn;

    for (int k = 0; k < 3; ++k) {
        acc[k] *= kDamping;
        vel[k] *= kDamping;
    }
    if (model)
        model->SetClothFlag(1);
    CallScripts(stage, stick, sx, sy);

    const Config* config = gApp ? gApp->config : nullptr;
    if (config && config->debugInvincible)
        invincible = kDebugInvincible;
    if (config && config->debugInfiniteEther)
        ether = maxEther;

    // Aim reads the mainState the script has just left and writes destYpr, which UpdateOrientation
    // then turns toward, so it stands between the two.
    Aim();
    UpdateOrientation();
    // shootAngle moves a tenth of the way to the aim per frame: for an aim of 0.5 it goes 0, 0.05,
    // 0.095. Without a lock Aim gives 0 and it sinks back.
    shootAngle = 0.9f * shootAngle + 0.1f * aimElevation;
    if (model && (weaponVisible == 0 || weaponVisible == 1))
        model->SetMeshVisible("weapon", weaponVisible);
    bool lowLife = play && life <= maxLife / 4;
    UpdateMotion(breathOn ? 1.0f : 0.0f, breathOn && lowLife ? "Breath_Damage" : "Breath", lowLife);
    UpdateLipSync(true);

    float extra[3];
    // windPush still holds what TouchWindShapes found last frame, as that runs after the move.
    for (int k = 0; k < 3; ++k) extra[k] = kFrameTime * (extraGravity[k] + windPush[k]);
    MoveAndPushOut(stage, scene, play, extra);
    if (model)
        model->MovePhyobjActors();
    if (stage)
        GroundTest(scene, stage->raycast, stage->cameraRay, kGroundGroups);

    if (play)
        TouchEventShapes(stage, scene);
    TouchWindShapes(scene);
    TouchHazards(stage, scene);
    if (play) {
        Strike(stage, scene);
        CountPlayFrame();
        UpdateLockOn(flick, input && input->IsPushed(kButtonLock), input && input->IsDown(kButtonLock));
    }
    UpdateCounters();

    // Falling below -20 starts the game-over countdown once: the timer test and fallState keep the
    // next frames from starting it again.
    if (stage && pos[1] < kFallDepth && stage->gameOverTimer == 0 && mainState != fallState) {
        stage->gameOverTimer = kGameOverFrames;
        mainState = fallState;
        mainCounter = 0;
    }
    // The gauge gains 1 on one play frame in three, when gaugeCounter is 0, so a fill from 0 to
    // 3000 takes about 9000 play frames.
    if (play && etherGauge < kGaugeFull) {
        if (gaugeCounter == 0)
            ++etherGauge;
        gaugeCounter = (gaugeCounter + 1) % kGaugeEvery;
    }
    // The shapes' push is part of the map's wind: without a map only the drop remains.
    float wind[3] = {0, kClothDrop, 0};
    if (stage && stage->map) {
        for (int k = 0; k < 3; ++k) wind[k] += windPush[k] * kClothWindScale;
    }
    ClothWind(wind);
}

void PlayerAgent::CallScripts(MainPhase* stage, const StickReading& stick, float, float) {
    int32_t mode = stage ? stage->state : -1;
    const Input* input = gApp ? gApp->input : nullptr;
    auto pushed = [&](int32_t n) { return Flag(input && input->IsPushed(n)); };
    auto down = [&](int32_t n) { return Flag(input && input->IsDown(n)); };
    if (mode == kStagePlay && lua) {
        CallStateFunction(lua, mainState,
                          {{"State", double(mainState)},
                           {"Counter", double(mainCounter)},
                           {"MP", double(ether)},
                           {"StickNorm", double(stick.norm)},
                           {"StickAngle", double(stickYaw)},
                           {"StickVel", double(stick.vel)},
                           {"PushA", pushed(kButtonA)},
                           {"DownA", down(kButtonA)},
                           {"PushB", pushed(kButtonB)},
                           {"DownB", down(kButtonB)},
                           {"PushX", pushed(kButtonX)},
                           {"PushY", pushed(kButtonY)},
                           {"DownY", down(kButtonY)},
                           {"PushL1", pushed(kButtonL1)},
                           {"DownL1", down(kButtonL1)},
                           {"PushR1", pushed(kButtonR1)},
                           {"DownR1", down(kButtonR1)},
                           {"OnGround", double(onGround)},
                           {"MaxMP", double(maxEther)}},
                          {{"MP", &ether}, {"State", &mainState}, {"Counter", &mainCounter}});
    } else if (mode == kStageEvent && eventLua) {
        // The event script has its own state and counter, so mainState is still as it was when
        // play goes on.
        CallStateFunction(
            eventLua, state,
            {{"State", double(state)}, {"Counter", double(counter)}, {"OnGround", double(onGround)}},
            {{"State", &state}, {"Counter", &counter}});
    }
}

// Turns her toward the locked target and sets the elevation from eye height, 1.17 above pos.
// Without a usable target, or while dead or struck, destYpr stays as it is and the elevation is 0.
void PlayerAgent::Aim() {
    aimElevation = 0;
    int32_t slot = 0, part = -1;
    if (lockTarget == 0 || mainState == deadState || mainState == damageState ||
        !DecodeAgentId(lockTarget, slot, part))
        return;
    BaseAgent* target = AgentAt(slot);
    if (!target)
        return;
    float at[3];
    if (target->shotTarget == 2) {
        if (!AimPosition(lockTarget, at))
            return;
    } else {
        for (int k = 0; k < 3; ++k) at[k] = target->pos[k] + target->targetOffset[k];
    }
    float d[3] = {at[0] - pos[0], at[1] - (pos[1] + kEyeHeight), at[2] - pos[2]};
    destYpr[0] = std::atan2(d[2], d[0] == 0 ? 0.00001f : d[0]);
    float h = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    // The elevation is a share of a quarter turn: a target as high above the eye as it is far away
    // gives 0.5. One straight above or below has h 0 and keeps 0, which avoids the division.
    if (h > 0)
        aimElevation = std::atan(d[1] / h) / kQuarterTurn;
}

// Decides which enemies stop her sideways in play. collisionMode 2 makes body shapes (group 7)
// solid and 3 makes block shapes (group 13) solid; with other values neither is. An enemy playing
// out a deadState lets her through, and shapes not named ENEMY block.
bool PlayerAgent::IsPassAObstacle(phys::Shape* shape) const {
    const char* name = shape ? shape->GetActor().Name() : nullptr;
    if (!name || !std::strstr(name, "ENEMY"))
        return true;
    BaseAgent* enemy = AgentAt(EnemySlotOfName(name));
    if (!enemy || (enemy->dying && enemy->deadState != 0))
        return false;
    int32_t mode = enemy->collisionMode;
    if (mode == 0 || mode == 1)
        return false;
    uint32_t group = shape->Group();
    if ((group == kEnemyBodyGroup && mode != 2) || (group == kEnemyBlockGroup && mode != 3))
        return false;
    return true;
}

// Outside play whatever the mask finds is solid. In play an ENEMY shape is solid when its agent
// has collision set and is not in a scripted death.
bool PlayerAgent::IsPassBObstacle(phys::Shape* shape, bool play) const {
    const char* name = shape ? shape->GetActor().Name() : nullptr;
    if (!play || !name || !std::strstr(name, "ENEMY"))
        return true;
    BaseAgent* enemy = AgentAt(EnemySlotOfName(name));
    return enemy && enemy->collision && !(enemy->dying && enemy->deadState != 0);
}

void PlayerAgent::MoveAndPushOut(MainPhase* stage, phys::Scene* scene, bool play, const float extra[3]) {
    // A pass undoes an overlap only while the box's trailing face is still outside the
    // obstacle: her rays start there. A run or a boost carries her further than that in one
    // frame, so she would come out at the far side of a wall. Such a move is made in steps no
    // longer than her half extent, each one pushed out; a slower one is a single step.
    float step[3];
    Displacement(extra, step);
    // Without gravity PushOut makes no passes, so splitting the move would gain nothing. The count
    // must be at least 1, because the move is divided by it: 1.2 in 3 steps is 0.4 a step.
    int32_t steps = gravity && scene ? StepsWithinBounds(step) : 1;
    for (float& v : step) v /= static_cast<float>(steps);
    for (int32_t i = 0; i < steps; ++i) {
        for (int k = 0; k < 3; ++k) pos[k] += step[k];
        PushOut(stage, scene, play);
    }
}

// The bounds are read even without gravity, because the contact checks later in the frame use
// them. Enemies push sideways first and walls last, so a push that drives her into a wall can be
// corrected in the same step.
void PlayerAgent::PushOut(MainPhase*, phys::Scene* scene, bool play) {
    PlaceAndReadBounds();
    if (!gravity)
        return;
    if (play) {
        PushOutPass(scene, kPassAGroups, kPushDirections + 2, 4,
                    [this](phys::Shape* s) { return IsPassAObstacle(s); });
    }
    PushOutPass(scene, play ? kPassBPlayGroups : kPassBGroups, kPushDirections, 6,
                [this, play](phys::Shape* s) { return IsPassBObstacle(s, play); });
}

// Looks up what overlaps the bounds last read, so it must follow PushOut. shapes needs room for
// kOverlapShapes entries, of which the returned count are filled.
uint32_t PlayerAgent::BoundsQuery(phys::Scene* scene, uint32_t mask, phys::Shape** shapes) {
    if (!scene)
        return 0;
    const float* c = boundsCentre;
    const float* he = boundsHalfExtent;
    phys::Bounds box{{c[0] - he[0], c[1] - he[1], c[2] - he[2]}, {c[0] + he[0], c[1] + he[1], c[2] + he[2]}};
    return scene->OverlapAABBShapes(box, mask, kOverlapShapes, shapes);
}

// Starts a map event when she touches a numbered shape: a name beginning with 07 gives 7.
// lastEventShape keeps the shape she stands in from starting its event again each frame. One event
// is taken per call, as a second would overwrite the first.
void PlayerAgent::TouchEventShapes(MainPhase* stage, phys::Scene* scene) {
    phys::Shape* found[kOverlapShapes];
    uint32_t n = BoundsQuery(scene, kEventGroups, found);
    for (uint32_t i = 0; i < n; ++i) {
        const char* name = found[i]->GetActor().Name();
        // Two leading digits name the event; anything else names none.
        if (!name || name[0] < '0' || name[0] > '9' || name[1] < '0' || name[1] > '9')
            continue;
        int32_t number = 10 * (name[0] - '0') + (name[1] - '0');
        if (number == lastEventShape)
            continue;
        lastEventShape = number;
        if (stage && stage->map) {
            stage->map->eventActive = 1;
            stage->map->eventNumber = number;
            stage->map->eventStep = 0;
        }
        break;
    }
}

// The shape's name holds the wind: 10 0 -5 adds (2, 0, -1). Overlapping shapes add up, and the sum
// starts from 0 on each call, so the wind ends when she leaves.
void PlayerAgent::TouchWindShapes(phys::Scene* scene) {
    windPush[0] = windPush[1] = windPush[2] = 0;
    phys::Shape* found[kOverlapShapes];
    uint32_t n = BoundsQuery(scene, kWindGroups, found);
    for (uint32_t i = 0; i < n; ++i) {
        const char* name = found[i]->GetActor().Name();
        if (!name)
            continue;
        int x = 0, y = 0, z = 0;  // a short name leaves the rest at 0
        std::sscanf(name, "%d%d%d", &x, &y, &z);
        windPush[0] += kWindScale * x;
        windPush[1] += kWindScale * y;
        windPush[2] += kWindScale * z;
    }
}

void PlayerAgent::TouchHazards(MainPhase* stage, phys::Scene* scene) {
    if (!stage || ether >= stage->lastEther || flash != 0 || invincible != 0)
        return;
    phys::Shape* found[kOverlapShapes];
    uint32_t n = BoundsQuery(scene, kHazardGroups, found);
    PlayerStatus* status = gApp ? gApp->status : nullptr;
    for (uint32_t i = 0; i < n; ++i) {
        if (!found[i]->GetActor().Name())
            continue;
        for (PopNumber& pop : stage->popNumbers) {
            if (pop.timer != 0)
                continue;
            pop = PopNumber{1, kPopDamageTaken, kPopTimer, {pos[0], pos[1], pos[2]}, {0, 3, 0}};
            if (status && status->chapter >= 0 && status->chapter < kChapterSlots)
                ++status->damageTaken[status->chapter];
            break;
        }
        // For r from 0 to 1 the angle runs from -120 to -60 degrees. The vector is about 1.12
        // long, above kHeavyKnock, so an unguarded hit she survives enters damageState, in which
        // Damage ignores further hits.
        double r = RandomInt() * (1.0 / 4294967296.0);
        float a = static_cast<float>(r * kPi / 3 - 2.0943935);
        Damage(1, gpu::Vector3{std::cos(a), -0.5f, std::sin(a)});
    }
}

void PlayerAgent::Strike(MainPhase* stage, phys::Scene* scene) {
    if (attack <= 0)
        return;
    StrikeWithBoxes(scene, kHeroineAttackGroup, kEnemyBodyGroups,
                    [stage](phys::Shape* shape) { gResolveEnemyHit(stage, "PLAYER", &shape->GetActor()); });
}

void PlayerAgent::CountPlayFrame() {
    PlayerStatus* status = gApp ? gApp->status : nullptr;
    if (!status || status->chapter < 0 || status->chapter >= kChapterSlots)
        return;
    ++status->playFrames[status->chapter];
    if (status->bootsIndex == 0)
        ++status->firstBootsFrames[status->chapter];
}

void PlayerAgent::UpdateCounters() {
    if (attackCooldown > 0)
        --attackCooldown;
    if (flash > 0)
        --flash;
    // A value above 1000 drops to 0 when it reaches the end value: from 1100, heroine 1 gets 84
    // frames and the other 82. Values up to 1000 count down plainly.
    if (invincible > kLongInvincible) {
        // The long invincibility after a cut-in ends early, later for heroine 1.
        PlayerStatus* status = gApp ? gApp->status : nullptr;
        int32_t end = status && status->heroine == 1 ? 1016 : 1018;
        if (--invincible <= end)
            invincible = 0;
    } else if (invincible > 0) {
        --invincible;
    }
    if (attackSucceeded > 0)
        --attackSucceeded;
    if (lockCooldown > 0)
        --lockCooldown;
    if (attackForbidden > 0)
        attackForbidden -= 4;
    if (guardForbidden > 0)
        guardForbidden -= 4;
}

// ---- Lock-on ----

float PlayerAgent::LockRange() const {
    // The range is speed times flight time: INITVEL 50 over LIFE 60 frames of 0.016 is 48. Without
    // a weapon it is 0, and no candidate is nearer than that.
    PlayerStatus* status = gApp ? gApp->status : nullptr;
    const WeaponStatus* weapon = status ? status->weaponCarried : nullptr;
    return weapon ? weapon->INITVEL * kFrameTime * static_cast<float>(weapon->LIFE) : 0.0f;
}

// An id holds a slot and perhaps a part. An agent with shotTarget 2 can be locked by part alone,
// one with 0 not at all, and the heroine's slot 0 is refused.
bool PlayerAgent::Lockable(int32_t id) const {
    int32_t slot = 0, part = -1;
    if (id <= 0 || !DecodeAgentId(id, slot, part) || slot < 1)
        return false;
    const BaseAgent* agent = AgentAt(slot);
    if (!agent || agent->dying || agent->shotTarget == 0)
        return false;
    return part >= 0 || agent->shotTarget != 2;
}

// out is written when the call succeeds and left alone otherwise. A part is found by its name
// among the model's physics objects and needs an actor there to have a position.
bool PlayerAgent::AimPosition(int32_t id, float out[3]) const {
    int32_t slot = 0, part = -1;
    if (!DecodeAgentId(id, slot, part))
        return false;
    const BaseAgent* agent = AgentAt(slot);
    if (!agent)
        return false;
    if (part < 0) {
        std::memcpy(out, agent->pos, sizeof agent->pos);
        return true;
    }
    if (!agent->model)
        return false;
    for (const C3DPhyobj* o : agent->model->phyobjs) {
        if (o->actor && std::strcmp(o->name, agent->partName[part]) == 0) {
            phys::Pose pose = o->actor->GlobalPose();
            out[0] = pose.position.x;
            out[1] = pose.position.y;
            out[2] = pose.position.z;
            return true;
        }
    }
    return false;
}

// Walks the lockable targets in slot order and hands visit the id and its distance from her; visit
// returns false to stop the walk. An agent with shotTarget 2 is offered part by part, at the
// part's place, another as a whole at its pos.
template <typename Visit>
void PlayerAgent::ForEachCandidate(Visit visit) const {
    for (int32_t slot = 1; slot < kAgentSlots; ++slot) {
        const BaseAgent* agent = AgentAt(slot);
        if (!agent)
            continue;
        if (agent->shotTarget != 2) {
            if (Lockable(slot) && !visit(slot, Distance(pos, agent->pos)))
                return;
            continue;
        }
        if (!agent->model)
            continue;
        for (const C3DPhyobj* o : agent->model->phyobjs) {
            for (int32_t part = 0; part < kHitParts; ++part) {
                // An id below kAgentSlots means the whole agent, so part 0 already adds one full
                // kAgentSlots. With 256 slots, part 1 of slot 3 is 3 + 256 * 2 = 515.
                int32_t id = slot + kAgentSlots * (part + 1);
                float at[3];
                if (std::strcmp(agent->partName[part], o->name) != 0 || !Lockable(id) || !o->actor)
                    continue;
                phys::Pose pose = o->actor->GlobalPose();
                at[0] = pose.position.x;
                at[1] = pose.position.y;
                at[2] = pose.position.z;
                if (!visit(id, Distance(pos, at)))
                    return;
            }
        }
    }
}

int32_t PlayerAgent::NearestCandidate(float range) const {
    int32_t nearest = 0;
    // Starting from range makes it the limit: a target exactly at range does not count, and 0 is
    // returned when none is nearer.
    float best = range;
    ForEachCandidate([&](int32_t id, float d) {
        if (d < best) {
            best = d;
            nearest = id;
        }
        return true;
    });
    return nearest;
}

void PlayerAgent::PlayLockSound() {
    if (gApp && gApp->sound)
        gApp->sound->PlaySE(gApp->systemSE[kLockSound], 127, 64, false, false);
}

void PlayerAgent::ReleaseLock() {
    lockTarget = 0;
    PlayLockSound();
    lockHeld = 0;
    lockCooldown = 0;
}

// Works in three steps: drop targets that can no longer be locked, switch on a flick or after a
// loss, then handle the button, so a push acts on the targets as just updated.
void PlayerAgent::UpdateLockOn(float flick, bool lockPushed, bool lockDown) {
    float range = LockRange();
    bool lost = false;
    if (lockTarget && !Lockable(lockTarget)) {
        lockTarget = 0;
        lost = true;
    }
    // While nothing is locked nextTarget is looked up afresh each frame, so a push takes the
    // nearest target; during a lock it stays until it can no longer be locked.
    if ((nextTarget && !Lockable(nextTarget)) || lockTarget == 0)
        nextTarget = 0;
    if (nextTarget == 0)
        nextTarget = NearestCandidate(range);

    if ((std::fabs(flick) >= kLockFlick && lockTarget && lockCooldown == 0) || lost) {
        float d0 = 0, at[3];
        if (!lost && AimPosition(lockTarget, at))
            d0 = Distance(pos, at);
        int32_t choice = 0;
        float best = FLT_MAX;
        ForEachCandidate([&](int32_t id, float d) {
            if (id == lockTarget)
                return true;
            // Switching goes to the next target farther out. With the current one at 5, a target
            // at 7 has margin 2 and one at 5.5 margin 0.5; below 1 the walk stops there. After a
            // loss d0 is 0, so the margin is the plain distance.
            float margin = d - d0;
            if (margin > 0 && d < range && margin < best) {
                best = margin;
                choice = id;
                if (margin < kLockSwitchMargin)
                    return false;
            }
            return true;
        });
        // Nothing farther out: start again from the nearest, which may be the target just left.
        if (choice == 0) {
            lockTarget = 0;
            choice = NearestCandidate(range);
        }
        lockCooldown = kLockCooldown;
        PlayLockSound();
        lockTarget = choice;
    }

    if (lockPushed) {
        if (lockTarget == 0) {
            lockTarget = nextTarget;
            if (lockTarget) {
                PlayLockSound();
                lockCooldown = kLockCooldown;
                lockHeld = 0;
            }
        } else {
            ReleaseLock();
        }
    } else if (lockDown) {
        // UpdateCounters runs after this, so a push that sets 20 is seen here as 19 in the next
        // frame and as 1 in the 19th after it. Still down then means held, and letting go ends the
        // lock; a shorter press leaves it on.
        if (lockCooldown == 1 && lockTarget)
            lockHeld = 1;
    } else if (lockHeld == 1 && lockTarget) {
        ReleaseLock();
    }
}

// ---- Drawing and damage ----

void PlayerAgent::Draw(int32_t pass) {
    if (!loaded)
        return;
    DrawPose(pass, 1.0f);
    if (pass >= 0 && pass < kTrailEntries)
        return;
    Graphics* graphics = gApp ? gApp->graphics : nullptr;
    // Two frames on, two off: 26 and 27 halve to 13 and blink, 28 and 29 to 14 and do not. Values
    // from 384 up, such as the long invincibility, show no blink.
    if (graphics && invincible > 0 && invincible < kBlinkLimit && (invincible / 2) % 2 == 1) {
        // The blink: the same pose once more, added on top.
        graphics->keepBlendMode = 1;
        graphics->SetBlendMode(1);
        DrawPose(pass, 1.0f);
        graphics->SetBlendMode(0);
        graphics->keepBlendMode = 0;
    }
    DrawDebugBox();
}

void PlayerAgent::Damage(int32_t amount, gpu::Vector3 knockBack) {
    // Her flash does not ward off hits as an enemy's does; invincibility and damageState do.
    if (!loaded || invincible != 0 || mainState == damageState)
        return;
    float k[3] = {knockBack.x, knockBack.y, knockBack.z};
    // A guard leaves the damage as it is but flattens the knock-back and cuts it to at most 0.25
    // in length, so a guarded hit stays below kHeavyKnock.
    if (guardMode) {
        float len = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
        for (float& v : k) v = len > 0 ? v / len : 0.0f;
        k[0] *= 0.25f;
        k[2] *= 0.25f;
        k[1] = 0;
    }
    int32_t rest = life - amount;
    flash = kHitFlashFrames;
    if (rest <= 0) {
        life = 0;
        mainState = deadState;
        mainCounter = 0;
        if (gApp && gApp->mainPhase)
            gApp->mainPhase->gameOverTimer = kGameOverFrames;
        return;
    }
    life = rest;
    float len = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
    // A heavy hit sets no invincible frames, since damageState itself turns further hits away. She
    // is turned to face against the push, at angle + pi, and lifted: a length of 1.2 adds 0.6.
    if (len > kHeavyKnock) {
        float angle = k[2] == 0 ? (k[0] >= 0 ? 0.0f : kPi) : std::atan2(k[2], k[0]);
        mainState = damageState;
        mainCounter = 0;
        destYpr[0] = angle + kPi;
        destYpr[1] = destYpr[2] = 0;
        vel[1] += 0.5f * len;
        return;
    }
    invincible = kLightHitInvincible;
    if (damageVoice < 0 || damageVoice >= kAgentSoundSlots)
        return;
    // The voices are stopped and rewound first, so two lines do not sound together and the next
    // one starts at its beginning.
    for (audio::SoundBuffer* voice : voiceBuffer) {
        if (voice) {
            voice->Stop();
            voice->SetCurrentPosition(0);
        }
    }
    if (gApp && gApp->sound && voiceBuffer[damageVoice])
        gApp->sound->PlaySE(voiceBuffer[damageVoice], 127, 64, false, true);
}
