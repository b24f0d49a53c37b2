// The agent base: construction, release and the steps of a frame both kinds share.
#include "stage/agent/BaseAgent.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <lua.hpp>
#include <vector>

#include "engine/App.h"
#include "engine/Random.h"
#include "engine/ScriptState.h"
#include "engine/graphics/BaseShader.h"
#include "engine/graphics/Graphics.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundBuffer3D.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Matrix.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"
#include "stage/MainPhase.h"
#include "stage/agent/RaycastReport.h"
#include "stage/script/CallStep.h"
#include "stage/script/ScriptArgs.h"

// Carries an agent through the shared parts of a frame: the script's state function, turning,
// motion and lip sync, movement, collision with the scene, strikes, afterimages and drawing. The
// steps meet in the agent's fields: movement changes pos, placing the body parts there yields the
// bounds, and the push-out, the step count and the debug box work from those bounds.
// PlaceAndReadBounds therefore has to run after a move and before PushOutPass. Without a model,
// script or scene, the steps that need one do nothing or fall back to neutral values.
const float kPushDirections[6][3] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};

namespace {

// The mouth morphs as the models store their names (CP932): 口 followed by a kana vowel.
const char kMouthA[] = "\x8C\xFB\x82\xA0";
const char kMouthI[] = "\x8C\xFB\x82\xA2";
const char kMouthU[] = "\x8C\xFB\x82\xA4";
const char kMouthE[] = "\x8C\xFB\x82\xA6";
const char kMouthO[] = "\x8C\xFB\x82\xA8";

const float kDebugBoxColour[4] = {1, 1, 0, 1};

// Forwards the ground ray's hits to the stage's report, without the agent's own shapes: an
// enemy's body lies in the groups its ground test counts, and a ray starting inside it would
// ground the enemy in mid-air.
class OthersOnly : public phys::UserRaycastReport {
public:
    // Keeps references only, so the agent and the report must outlive the query; GroundTest builds
    // the filter on its stack for a single cast.
    OthersOnly(const BaseAgent& agent, RaycastReport& report) : agent_(agent), report_(report) {}
    bool onHit(const phys::RaycastHit& hit) override {
        if (agent_.OwnsShape(hit.shape))
            return true;
        return report_.onHit(hit);
    }

private:
    const BaseAgent& agent_;
    RaycastReport& report_;
};

// "state_<number>" as "state_%d" formats it, without a formatted print on every agent's call.
void StateFunctionName(int32_t number, char (&out)[32]) {
    // The longest result is "state_-2147483648", 17 characters and the terminator, which fits the
    // 32 bytes.
    static const char kPrefix[] = "state_";
    std::memcpy(out, kPrefix, sizeof kPrefix - 1);
    char* at = out + sizeof kPrefix - 1;
    uint32_t magnitude = static_cast<uint32_t>(number);
    if (number < 0) {
        *at++ = '-';
        // Negating as unsigned also covers the lowest int32, whose magnitude 2147483648 has no
        // positive int32.
        magnitude = 0u - magnitude;
    }
    char digits[10];
    int n = 0;
    // Digits come out lowest first, so 305 is stored as 5, 0, 3 and copied back in reverse.
    // Testing after the first round gives "0" for zero.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (n > 0) *at++ = digits[--n];
    *at = '\0';
}

float Length3(const float v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

}  // namespace

// An agent starts without a model or script, which the methods below check for. turnMade_ starts
// false so the first UpdateOrientation doesn't take the empty saved step for a real one.
BaseAgent::BaseAgent()
    : model(nullptr),
      state(0),
      counter(0),
      loaded(0),
      loaderCount(0),
      removeRequest(0),
      motionFrame{},
      motionName{},
      motionWeight{},
      breathFrame(0),
      mouthShape(0),
      breathOn(1),
      blurMode(0),
      blurColor(0xFFFFFFFFu),
      aimElevation(0),
      shootAngle(0),
      shootCharge(0),
      etherGauge(0),
      boundsHalfExtent{},
      boundsCentre{},
      boundsOfBody(0),
      overlapShapes{},
      onGround(0),
      groundHits(0),
      pos{0, 0.1f, 0},
      rotation(gpu::Quaternion::Identity()),
      targetRotation(gpu::Quaternion::Identity()),
      destPos{0, 0.1f, 0},
      vel{},
      acc{},
      trailPos{},
      trailRotation{},
      trailValid{},
      ypr{},
      destYpr{},
      life(0),
      maxLife(0),
      ether(0),
      maxEther(0),
      etherDrop(0),
      attack(0),
      knockBack(0),
      guard(0),
      etherGuard(0),
      exp(0),
      score(0),
      continuePoint(-1),
      deadFlag(-1),
      area(0),
      folder{},
      name{},
      lua(nullptr),
      gravity(1),
      shotTarget(1),
      dying(0),
      counted(1),
      targetOffset{0, 0.1f, 0},
      partName{},
      partGuard{},
      partEtherGuard{},
      deadState(0),
      fallState(0),
      collisionState(0),
      damageState(0),
      slot(-1),
      collision(1),
      guardMode(0),
      mirror(1),
      etherReflect(0),
      attackBox{},
      hitEffect{},
      hitSE(-1),
      attackCooldown(0),
      flash(0),
      invincible(0),
      attackForbidden(0),
      guardForbidden(0),
      damageVoice(-1),
      attackSucceeded(0),
      deadEvent(0),
      collisionMode(0),
      extraGravity{},
      collisionSide(0),
      lipText{},
      lipPos(0),
      nearTarget(1),
      seBuffer{},
      se3DBuffer{},
      voiceBuffer{},
      turnMade_(false),
      turnDestYpr_{},
      turnTarget_(gpu::Quaternion::Identity()),
      turnFrom_(gpu::Quaternion::Identity()),
      turnTo_(gpu::Quaternion::Identity()),
      turnYpr_{} {}

// The agent owns its model and Lua state and destroys them here, while sound buffers are given up
// through Release. A pointer to the model or state kept elsewhere is dangling after this.
BaseAgent::~BaseAgent() {
    delete model;
    model = nullptr;
    if (lua)
        lua_close(lua);
    lua = nullptr;
    for (int i = 0; i < kAgentSoundSlots; ++i) {
        if (se3DBuffer[i])
            se3DBuffer[i]->Release();
        se3DBuffer[i] = nullptr;
        if (seBuffer[i])
            seBuffer[i]->Release();
        seBuffer[i] = nullptr;
    }
    for (audio::SoundBuffer*& v : voiceBuffer) {
        if (v)
            v->Release();
        v = nullptr;
    }
}

// ---- Script ----

void BaseAgent::CallStateFunction(std::initializer_list<StateGlobal> written,
                                  std::initializer_list<StateResult> readBack) {
    CallStateFunction(lua, state, written, readBack);
}

// Globals serve as the script's parameters and results: the written values are set first,
// "state_<number>" is called without arguments, and the listed globals are then read back into the
// agent's fields. A null state returns before any field is touched.
void BaseAgent::CallStateFunction(lua_State* L, int32_t number, std::initializer_list<StateGlobal> written,
                                  std::initializer_list<StateResult> readBack) {
    if (!L)
        return;
    for (const StateGlobal& g : written) {
        lua_pushnumber(L, g.value);
        SetGlobalRaw(L, g.name);
    }
    char function[32];
    StateFunctionName(number, function);
    CallScript(L, function, {}, 0);
    // Clears whatever the call left on the stack, so the reads below start from an empty one.
    lua_settop(L, 0);
    for (const StateResult& r : readBack) {
        // A global the script left nil reads as 0 through lua_tonumber, so the field is
        // overwritten even then and doesn't keep its former value.
        GetGlobalRaw(L, r.name);
        *r.field = ScriptArgs::ToInteger(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
}

void BaseAgent::CallInit(int32_t currentSlot) {
    CallInit(lua, currentSlot);
}

void BaseAgent::CallInit(lua_State* L, int32_t currentSlot) {
    if (!L)
        return;
    // Set before the call so that functions run by Init find this agent through CurrentAgent. It
    // isn't put back afterwards.
    gCurrentAgentSlot = currentSlot;
    CallScript(L, "Init", {}, 0);
    lua_settop(L, 0);
}

// ---- Orientation, motion, lip sync, movement ----

void ReadBackYawPitchRoll(const float m[4][4], float out[3]) {
    float m11 = m[0][0], m12 = m[0][1], m21 = m[1][0], m22 = m[1][1];
    float m31 = m[2][0], m32 = m[2][1], m33 = m[2][2];
    // With the pitch straight up or down, yaw and roll turn about the same axis and the general
    // formulas would take atan2 of zeros. The whole turn is given to roll, and yaw is read as zero
    // less the quarter turn.
    if (m32 == 1.0f || m32 == -1.0f) {
        out[1] = m32 > 0 ? kQuarterTurn : -kQuarterTurn;
        out[0] = -kQuarterTurn;
        out[2] = std::atan2(m21, m11);
        return;
    }
    out[1] = std::asin(m32);
    out[2] = std::atan2(-m12, m22);
    // The quarter turn taken off here is the counterpart of the one UpdateOrientation puts into
    // the target's yaw.
    out[0] = std::atan2(-m31, m33) - kQuarterTurn;
}

// Moves rotation by kTurnRate of the way to the goal angles and reads the result back into ypr.
// The last step's goal, start and result are saved; once Slerp no longer changes the rotation,
// start and goal match the saved ones and the step is reused without any trigonometry.
void BaseAgent::UpdateOrientation() {
    // Every step is a function of the destination and the rotation alone, compared bit for bit.
    const bool sameGoal = turnMade_ && std::memcmp(turnDestYpr_, destYpr, sizeof destYpr) == 0;
    if (!sameGoal) {
        turnTarget_ =
            gpu::Quaternion::RotationYawPitchRoll(-kQuarterTurn - destYpr[0], destYpr[1], destYpr[2]);
        // Saving the new goal here can't revive an old step: sameGoal is already false, so this
        // call goes on to compute and save a fresh one.
        std::memcpy(turnDestYpr_, destYpr, sizeof destYpr);
    }
    targetRotation = turnTarget_;
    if (sameGoal && std::memcmp(&turnFrom_, &rotation, sizeof rotation) == 0) {
        rotation = turnTo_;
        std::memcpy(ypr, turnYpr_, sizeof ypr);
        return;
    }
    // The start has to be saved before Slerp overwrites rotation, or the comparison above would
    // test against the result.
    turnFrom_ = rotation;
    rotation = gpu::Slerp(rotation, targetRotation, kTurnRate);
    gpu::Matrix m = gpu::Matrix::RotationQuaternion(rotation);
    ReadBackYawPitchRoll(m.m, ypr);
    turnTo_ = rotation;
    std::memcpy(turnYpr_, ypr, sizeof ypr);
    // Set once the start, result and angles are all saved, so the shortcut can't run on a partly
    // filled step.
    turnMade_ = true;
}

// Returns null for a motion without a damaged twin, and UpdateMotion then plays the plain motion
// even at low life.
const char* LowLifeMotion(const char* motion) {
    static const char* const kTwins[][2] = {
        {"Stand", "Stand_Damage"},         {"AttackEnd", "AttackEnd_Damage"},
        {"Guard", "Guard_Damage"},         {"Upper", "Upper_Damage"},
        {"UpperKick", "UpperKick_Damage"}, {"Somersault", "Somersault_Damage"},
        {"JumpKick", "JumpKick_Damage"}};
    for (const auto& twin : kTwins) {
        if (std::strcmp(motion, twin[0]) == 0)
            return twin[1];
    }
    return nullptr;
}

// Sets the tracks of the model for one frame and then poses it. The last layer is reserved for
// breathing; the layers below it take the named motions. Only breathFrame advances here:
// motionFrame is wrapped but not counted up.
void BaseAgent::UpdateMotion(float breathWeight, const char* breathName, bool lowLife) {
    if (!model)
        return;
    for (int i = 0; i < kMotionLayers - 1; ++i) {
        motionFrame[i] %= kMotionFrames;
        const char* twin = lowLife && motionName[i][0] ? LowLifeMotion(motionName[i]) : nullptr;
        if (twin) {
            // motionFrame counts quarter steps of the animation's time, so a value of 10 plays at
            // 2.5.
            model->SetAnime(i, twin, motionFrame[i] * 0.25f, motionWeight[i]);
            model->SetClothFlag(1);
        } else if (motionName[i][0]) {
            model->SetAnime(i, motionName[i], motionFrame[i] * 0.25f, motionWeight[i]);
        } else if (i == 0) {
            // The base layer needs some pose, so without a motion it holds the start of "Init" at
            // full weight. Empty layers above it are given no weight instead.
            model->SetAnime(0, "Init", 0, 1);
        } else {
            model->trackSet[i] = 0;
            model->trackTime[i] = 0;
            model->trackWeight[i] = 0;
        }
    }
    model->SetAnime(kMotionLayers - 1, breathName, static_cast<float>(breathFrame), breathWeight);
    // Runs after all tracks are set, because the pose is built from them.
    model->UpdatePose();
    breathFrame = (breathFrame + 1) % kBreathFrames;
}

// Letters without a morph, among them the 'n' that UpdateLipSync uses for a closed mouth, give
// null.
const char* MouthMorph(char letter) {
    switch (letter) {
        case 'a':
            return kMouthA;
        case 'i':
            return kMouthI;
        case 'u':
            return kMouthU;
        case 'e':
            return kMouthE;
        case 'o':
            return kMouthO;
        default:
            return nullptr;
    }
}

// Steps through lipText one call at a time and opens the mouth for the current letter. closeFirst
// drops the former shape first, so the mouth stays shut once the text has ended; without it the
// last letter's shape is held.
void BaseAgent::UpdateLipSync(bool closeFirst) {
    if (closeFirst)
        mouthShape = 'n';
    // lipPos counts calls, not letters: letter n lasts from n * kLipFrames for kLipFrames calls.
    // At the terminator the position stops, and the bound keeps a text that fills the whole array
    // from being read past its end.
    if (lipPos >= 0 && lipPos / kLipFrames < kLipTextSize) {
        char c = lipText[lipPos / kLipFrames];
        if (c) {
            mouthShape = c;
            ++lipPos;
        }
    }
    const char* morph = MouthMorph(mouthShape);
    if (morph && model)
        model->SetMorphWeight(morph, 1);
}

void BaseAgent::Move(const float extra[3]) {
    float d[3];
    Displacement(extra, d);
    for (int k = 0; k < 3; ++k) pos[k] += d[k];
}

// Works out the step without moving the agent, so it can be split by StepsWithinBounds first. A
// null extra counts as zero.
void BaseAgent::Displacement(const float extra[3], float out[3]) const {
    float a[3] = {acc[0], acc[1] - (gravity ? kGravity : 0.0f), acc[2]};
    // vel is a distance per call and isn't scaled, while the acceleration is multiplied by
    // kFrameTime. vel itself isn't changed here.
    for (int k = 0; k < 3; ++k) out[k] = vel[k] + kFrameTime * a[k] + (extra ? extra[k] : 0.0f);
}

// Tells into how many parts a move must be cut so that no part exceeds the half extent of the box
// on any axis, up to kMaxMoveSteps; a longer part could jump over a thin obstacle. Without body
// bounds the answer is 1.
int32_t BaseAgent::StepsWithinBounds(const float displacement[3]) const {
    if (!boundsOfBody)
        return 1;
    int32_t steps = 1;
    for (int k = 0; k < 3; ++k) {
        float reach = std::fabs(displacement[k]);
        if (boundsHalfExtent[k] <= 0 || reach <= boundsHalfExtent[k])
            continue;
        // A half extent of 0.2 and a move of 0.5 give 2.5, rounded up to 3 steps if the cap
        // allows.
        float need = std::ceil(reach / boundsHalfExtent[k]);
        // Compared as a float before the cast, so a huge quotient ends at the cap and never
        // overflows the integer.
        steps = need >= kMaxMoveSteps ? kMaxMoveSteps : std::max(steps, static_cast<int32_t>(need));
    }
    return steps;
}

// ---- Physics ----

bool BaseAgent::ReadBounds() {
    boundsOfBody = 0;
    if (model) {
        model->GetPhyobjBounds(boundsCentre, boundsHalfExtent);
        // A negative first half extent is taken to mean that the model has no body box, and the
        // zero box below replaces what was read.
        boundsOfBody = boundsHalfExtent[0] >= 0;
        if (boundsOfBody)
            return true;
    }
    // No body shapes: a zero box at the agent, so aim points and goals stay finite.
    for (int k = 0; k < 3; ++k) {
        boundsHalfExtent[k] = 0;
        boundsCentre[k] = pos[k];
    }
    return false;
}

// The placing comes first because the bounds are read from the placed parts; the other way round
// they would describe the former position.
void BaseAgent::PlaceAndReadBounds() {
    if (model)
        model->PlacePhyobjs(pos, rotation);
    ReadBounds();
}

bool BaseAgent::OwnsShape(const phys::Shape* shape) const {
    if (!model || !shape)
        return false;
    for (const C3DPhyobj* o : model->phyobjs) {
        // Shapes are matched by address, so a shape counts as the agent's own only while one of
        // its current parts holds it.
        if (o->actor && &o->actor->GetShape() == shape)
            return true;
    }
    return false;
}

// Frees the body box from obstacles. Each round queries the shapes overlapping the box, casts rays
// across it at one obstacle after another, moves the box by the shortest push found for the first
// that gives one, and queries again from there. It ends when nothing pushes or the query limit is
// passed, and returns the number of queries made. The bounds must already match pos.
int32_t BaseAgent::PushOutPass(phys::Scene* scene, uint32_t mask, const float (*directions)[3], int count,
                               const std::function<bool(phys::Shape*)>& isObstacle) {
    // The bounds were read after the placing; reading them again would give the same box.
    if (!scene || !boundsOfBody)
        return 0;
    const float* he = boundsHalfExtent;
    float c[3] = {boundsCentre[0], boundsCentre[1], boundsCentre[2]};
    // The distance from the agent's position to the box centre, kept to derive pos from the moved
    // box at the end.
    float rel[3] = {c[0] - pos[0], c[1] - pos[1], c[2] - pos[2]};
    float offset[3] = {0, 0, 0};
    int32_t queries = 0;
    // The own shapes are left out of the query, so they never take the places of others and
    // no volume of them is built. The list is kept between passes: no allocation per pass.
    static thread_local std::vector<const phys::Actor*> own;
    own.clear();
    if (model) {
        for (const C3DPhyobj* o : model->phyobjs) {
            if (o->actor)
                own.push_back(o->actor);
        }
    }
    // The limit is tested before a query is made, so a pass can make kPushOutQueryLimit + 1 of
    // them. It stops two obstacles from pushing the box back and forth for ever.
    while (queries <= kPushOutQueryLimit) {
        phys::Bounds box{{c[0] + offset[0] - he[0], c[1] + offset[1] - he[1], c[2] + offset[2] - he[2]},
                         {c[0] + offset[0] + he[0], c[1] + offset[1] + he[1], c[2] + offset[2] + he[2]}};
        uint32_t n = scene->OverlapAABBShapes(box, mask, kOverlapShapes, overlapShapes, own.data(),
                                              static_cast<uint32_t>(own.size()));
        ++queries;
        int kept = static_cast<int>(n);
        // Clears the rest of the list so that no pointer from an earlier query stays in the agent.
        for (int i = kept; i < kOverlapShapes; ++i) overlapShapes[i] = nullptr;
        if (kept == 0)
            break;
        bool pushed = false;
        // Stops after one push, because the remaining shapes were found for the box's former place
        // and may no longer overlap it.
        for (int s = 0; s < kept && !pushed; ++s) {
            phys::Shape* shape = overlapShapes[s];
            if (!isObstacle(shape))
                continue;
            float best[3] = {0, 0, 0};
            float bestLength = FLT_MAX;
            int winner = -1;
            bool winnerFromInside = true;
            for (int k = 0; k < count; ++k) {
                // The direction scaled to the box's half extent. The ray starts on the opposite
                // face, passes through the centre and is followed for 2 * L, the full extent of
                // the box along that axis.
                float d[3] = {directions[k][0] * he[0], directions[k][1] * he[1], directions[k][2] * he[2]};
                float L = Length3(d);
                float u[3] = {d[0], d[1], d[2]};
                // A box that is flat along this direction has no length to divide by.
                if (L > 0) {
                    for (float& v : u) v /= L;
                }
                phys::Ray ray{{c[0] + offset[0] - d[0], c[1] + offset[1] - d[1], c[2] + offset[2] - d[2]},
                              {u[0], u[1], u[2]}};
                float t = 0;
                if (!shape->RaycastDistance(ray, 2 * L, t) || t > 2 * L)
                    continue;
                // The push brings the far face back to the surface. With a half height of 0.5 and
                // direction up, the ray starts 0.5 below the centre; a surface met at t = 0.8
                // gives 0.8 - 1.0, so the box moves 0.2 down.
                float push[3] = {u[0] * t - 2 * d[0], u[1] * t - 2 * d[1], u[2] * t - 2 * d[2]};
                float length = Length3(push);
                // A ray that starts inside the obstacle meets no surface: its push is the whole
                // extent whichever way the obstacle lies, and taking it would carry the agent
                // through a long low box, a step, to its far end. It counts only when no ray
                // found a surface.
                bool fromInside = t <= 0;
                // A surface push of 0.9 replaces an inside push of 0.4, never the reverse. Between
                // two of the same kind the shorter wins, and on a tie the earlier direction stays,
                // so the order of the table matters.
                bool better =
                    winner < 0 || (fromInside == winnerFromInside ? length < bestLength : !fromInside);
                if (better) {
                    winnerFromInside = fromInside;
                    bestLength = length;
                    for (int j = 0; j < 3; ++j) best[j] = push[j];
                    winner = k;
                }
            }
            // No ray met this obstacle within the box, so the next shape gets its turn.
            if (winner < 0)
                continue;
            // The winner's ray met the shape within its reach; casting it again would meet it
            // the same way, as nothing has moved since.
            for (int j = 0; j < 3; ++j) offset[j] += kPushOutMargin * best[j];
            pushed = true;
        }
        // Without a push nothing the query reads has changed: asking again would find the
        // same shapes and the same rays, up to the limit, and move nothing.
        if (!pushed)
            break;
    }
    // Nothing pushed: the parts and bounds placed before the pass still hold.
    if (offset[0] == 0 && offset[1] == 0 && offset[2] == 0)
        return queries;
    // The pass moves without turning and the pose has not changed since the placing: the
    // parts keep their turns and only move.
    for (int k = 0; k < 3; ++k) pos[k] += offset[k];
    if (model)
        model->MovePhyobjsTo(pos);
    // Reads the box at its new place, which the line below needs to derive the final position.
    ReadBounds();
    for (int k = 0; k < 3; ++k) pos[k] = boundsCentre[k] - rel[k];
    return queries;
}

// Casts a ray straight down from above the agent's feet and sets onGround when the reported impact
// is near enough. The ray is handed back through the array, filled in even when there is no scene.
void BaseAgent::GroundTest(phys::Scene* scene, RaycastReport& report, float ray[6], uint32_t mask) {
    // Cleared first, so an agent without a scene or without a hit counts as airborne.
    onGround = 0;
    groundHits = 0;
    ray[0] = pos[0];
    ray[1] = pos[1] + kGroundRayStart;
    ray[2] = pos[2];
    ray[3] = 0;
    ray[4] = -1;
    ray[5] = 0;
    // The distance is measured from its own height, apart from the start of the ray: the ray may
    // begin higher to catch ground that pos has sunk into.
    const float measure[3] = {pos[0], pos[1] + kGroundMeasure, pos[2]};
    report.Reset(measure, mask);
    if (!scene)
        return;
    OthersOnly filter(*this, report);
    groundHits = static_cast<int32_t>(
        scene->RaycastAllShapes(phys::Ray{{ray[0], ray[1], ray[2]}, {ray[3], ray[4], ray[5]}}, filter));
    // The filter withholds the agent's own shapes from the report, so a positive count alone
    // doesn't prove that the report holds an impact.
    if (groundHits > 0 && report.hit) {
        float d[3] = {report.impact[0] - report.origin[0], report.impact[1] - report.origin[1],
                      report.impact[2] - report.origin[2]};
        if (Length3(d) < kGroundReach)
            onGround = 1;
    }
}

// Queries the oriented box of each striking part and passes every shape found to hit. A shape
// touched by two parts is passed twice, so a callback that must act once per target has to keep
// track itself.
void BaseAgent::StrikeWithBoxes(phys::Scene* scene, int32_t group, uint32_t mask,
                                const std::function<void(phys::Shape*)>& hit) {
    if (!scene || !model)
        return;
    for (const C3DPhyobj* o : model->phyobjs) {
        // attackBox is the text searched and the part's name is what is looked for, so it can list
        // several parts. An empty attackBox lets every part of the group strike.
        if (!o->actor || o->group != group || (attackBox[0] && !std::strstr(attackBox, o->name)))
            continue;
        phys::Pose pose = o->actor->GlobalPose();
        // The fitted extents are full lengths; the query box takes half sizes.
        phys::Box box{pose.position,
                      {o->boxExtents[0] / 2, o->boxExtents[1] / 2, o->boxExtents[2] / 2},
                      pose.orientation};
        phys::Shape* found[kOverlapShapes];
        uint32_t n = scene->OverlapOBBShapes(box, mask, kOverlapShapes, found);
        for (uint32_t i = 0; i < n; ++i) hit(found[i]);
    }
}

// Adds the map's steady wind and a random gust to the given extra wind on each axis. Without a map
// only the extra wind is left, and a null extra counts as zero.
void BaseAgent::ClothWind(const float extra[3]) {
    float wind[3] = {0, 0, 0};
    Map* map = gApp && gApp->mainPhase ? gApp->mainPhase->map : nullptr;
    for (int k = 0; k < 3; ++k) {
        wind[k] = extra ? extra[k] : 0.0f;
        if (map) {
            // The factor is 2 to the power -32, which brings a 32-bit random number into the range
            // from 0 to 1. Taking off 0.5 lets gusts blow both ways: 0.75 with a windRand of 2
            // adds 7.5.
            double r = RandomInt() * (1.0 / 4294967296.0);
            wind[k] += map->windAcc[k] * 10 + static_cast<float>((r - 0.5) * map->windRand * 15);
        }
    }
    if (model)
        model->SetSkirtWind(wind[0], wind[1], wind[2]);
}

// ---- Afterimages and drawing ----

void BaseAgent::Skin(int32_t shiftHistory) {
    if (!loaded)
        return;
    if (shiftHistory) {
        // Runs from the oldest entry down, so each one is copied on before it is overwritten; the
        // other direction would spread the newest pose over the whole trail.
        for (int i = kTrailEntries - 1; i > 0; --i) {
            std::memcpy(trailPos[i], trailPos[i - 1], sizeof trailPos[i]);
            trailRotation[i] = trailRotation[i - 1];
            trailValid[i] = trailValid[i - 1];
        }
    }
    // Entry 0 is the present pose and is refreshed on each call. Without a shift it is replaced
    // and the older entries stay.
    std::memcpy(trailPos[0], pos, sizeof pos);
    trailRotation[0] = rotation;
    trailValid[0] = 1;
    if (!model)
        return;
    // The meshes get the same flag as the pose trail, since DrawPose uses one index for both.
    for (int32_t i = 0; i < model->numMeshes; ++i) model->meshes[i].UpdateVertices(shiftHistory);
}

// A pass from 0 to kTrailEntries - 1 draws that entry of the trail at full alpha and ignores the
// argument. Any other pass draws the current pose with the alpha given.
void BaseAgent::DrawPose(int32_t pass, float alpha) {
    if (!model)
        return;
    if (pass >= 0 && pass < kTrailEntries) {
        // Entries not yet filled by Skin are skipped, so a new agent shows no afterimages at the
        // origin.
        if (!trailValid[pass])
            return;
        gpu::Matrix world = gpu::Matrix::RotationQuaternion(trailRotation[pass]) *
                            gpu::Matrix::Translation(trailPos[pass][0], trailPos[pass][1], trailPos[pass][2]);
        model->Draw(world, pass, 1.0f);
        return;
    }
    gpu::Matrix world =
        gpu::Matrix::RotationQuaternion(rotation) * gpu::Matrix::Translation(pos[0], pos[1], pos[2]);
    model->Draw(world, -1, alpha);
}

// Draws the bounds as a wireframe, only while the debug view is on and the current shader is of
// the "Scene" kind.
void BaseAgent::DrawDebugBox() {
    Graphics* graphics = gApp ? gApp->graphics : nullptr;
    if (!graphics || !graphics->device || !gApp->boxModel || gApp->debugView <= 0)
        return;
    BaseShader* shader = graphics->currentShader;
    if (!shader || std::strcmp(shader->kind, "Scene") != 0)
        return;
    gpu::RenderStates& states = graphics->device->States();
    states.zWrite = true;
    // With the depth test off the box shows through whatever stands in front of it.
    states.zEnable = false;
    states.fill = gpu::FillMode::Wireframe;
    graphics->overrideColor = 1;
    std::memcpy(graphics->overrideColorValue, kDebugBoxColour, sizeof kDebugBoxColour);
    // Scaled by half extents, so the box model has to span -1 to 1 for the wireframe to match the
    // bounds.
    gpu::Matrix world = gpu::Matrix::Scaling(boundsHalfExtent[0], boundsHalfExtent[1], boundsHalfExtent[2]) *
                        gpu::Matrix::Translation(boundsCentre[0], boundsCentre[1], boundsCentre[2]);
    gApp->boxModel->Draw(world, -1, 1.0f);
    // The override and states go back to fixed values, not to those found on entry, so a caller
    // that had set others must set them again.
    graphics->overrideColor = 0;
    states.zWrite = true;
    states.zEnable = true;
    states.fill = gpu::FillMode::Solid;
}
