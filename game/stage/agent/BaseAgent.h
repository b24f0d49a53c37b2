// An actor of a stage: the heroine in slot 0 or an enemy or scripted actor in slots 1 to 255.
// Owns its model, its Lua state and its sound buffers; the script picks the behaviour through
// one callback per State while the steps here supply the mechanics both kinds share.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "platform/gpu/Quaternion.h"
#include "platform/gpu/Vector.h"

struct lua_State;
class C3DModel;
class RaycastReport;
namespace audio {
class SoundBuffer;
class SoundBuffer3D;
}  // namespace audio
namespace phys {
class Scene;
class Shape;
}  // namespace phys

const int kMotionLayers = 4;
const int kMotionNameSize = 32;
const int kOverlapShapes = 8;
const int kTrailEntries = 4;
const int kAgentPathSize = 260;
const int kHitParts = 8;
const int kPartNameSize = 32;
const int kAttackBoxSize = 256;
const int kHitEffectSize = 48;
const int kLipTextSize = 256;
const int kAgentSoundSlots = 32;
const int kMotionFrames = 240;
const int kBreathFrames = 60;
const int kLipFrames = 8;                // frames per lip-sync letter
const int32_t kPushOutQueryLimit = 100;  // a pass stops once more queries than this were made
const float kQuarterTurn = 1.570795f;
const float kTurnRate = 0.15f;
const float kGravity = 9.8f;
const float kFrameTime = 0.016f;
const float kDamping = 0.8f;
const float kPushOutMargin = 1.01f;
const int32_t kMaxMoveSteps = 32;    // steps of one frame's move, at most
const float kGroundRayStart = 0.3f;  // above pos
const float kGroundMeasure = 0.15f;  // above pos: distances are measured from here
const float kGroundReach = 0.404f;

// The six axis directions of a full push-out pass, up and down first.
extern const float kPushDirections[6][3];

// A number written into the script before its state call, or read back after it.
struct StateGlobal {
    const char* name;
    double value;
};
struct StateResult {
    const char* name;
    int32_t* field;
};

class BaseAgent {
public:
    BaseAgent();
    // Closes the Lua state, deletes the model and releases the 64 sound buffers in slot order.
    virtual ~BaseAgent();

    virtual void Load(int32_t threaded) = 0;
    virtual void Update() = 0;
    // Pass 0 to 3: afterimage copy; any other pass: the current pose.
    virtual void Draw(int32_t pass) = 0;
    // Shifts the afterimage history (when asked), records the current pose, skins the meshes.
    virtual void Skin(int32_t shiftHistory);
    virtual void Damage(int32_t amount, gpu::Vector3 knockBack) = 0;

    // ---- The shared steps of a frame (public for the stage and the tests) ----

    // Writes the globals, calls "state_<State>" and reads the results back with truncation
    // toward zero (a non-number reads 0). A missing function keeps every field as it was.
    void CallStateFunction(std::initializer_list<StateGlobal> written,
                           std::initializer_list<StateResult> readBack);
    // The same in another of the agent's states, calling "state_<number>".
    void CallStateFunction(lua_State* L, int32_t number, std::initializer_list<StateGlobal> written,
                           std::initializer_list<StateResult> readBack);
    // Turns toward the destination angles and reads yaw, pitch and roll back.
    void UpdateOrientation();
    // Motion layers 0 to 2, the breathing track, the pose and the breath frame. With lowLife
    // the motions that have a "_Damage" twin play it instead.
    void UpdateMotion(float breathWeight, const char* breathName = "Breath", bool lowLife = false);
    // One lip-sync letter per 8 frames; closeFirst shuts the mouth before reading.
    void UpdateLipSync(bool closeFirst);
    // Velocity plus one frame of acceleration (and gravity), plus extra.
    void Move(const float extra[3] = nullptr);
    // The displacement Move adds to pos.
    void Displacement(const float extra[3], float out[3]) const;
    // Equal steps that split the displacement so that no step reaches further on an axis than
    // the half extent of the bounds last read (1 without body bounds or without a need).
    int32_t StepsWithinBounds(const float displacement[3]) const;
    // Places the physics objects at the pose and reads their bounds.
    void PlaceAndReadBounds();
    // True when the model has body shapes; otherwise the bounds are a zero box at pos.
    bool ReadBounds();
    // One push-out pass against the scene's shapes of the mask; isObstacle decides per shape
    // (and may change state). Starts from the bounds the last ReadBounds left (callers place
    // and read them first; a pass that moves the agent reads them again). Returns the number of
    // overlap queries made.
    int32_t PushOutPass(phys::Scene* scene, uint32_t mask, const float (*directions)[3], int count,
                        const std::function<bool(phys::Shape*)>& isObstacle);
    // The ground ray through every shape of the scene; report collects the mask's nearest hit.
    void GroundTest(phys::Scene* scene, RaycastReport& report, float ray[6], uint32_t mask);
    // The attack boxes: every physics object of the group whose name occurs in attackBox (every
    // one when it is empty), as an oriented box at its actor's pose; hit gets each shape of the
    // mask it overlaps, at most 8 a box.
    void StrikeWithBoxes(phys::Scene* scene, int32_t group, uint32_t mask,
                         const std::function<void(phys::Shape*)>& hit);
    // The skirt wind: the map's terms (when there is a map) plus extra.
    void ClothWind(const float extra[3] = nullptr);
    // The common part of drawing (passes, current pose at alpha) and the debug box.
    void DrawPose(int32_t pass, float alpha);
    void DrawDebugBox();
    // True when the shape belongs to this agent's own model.
    bool OwnsShape(const phys::Shape* shape) const;
    // The script's Init callback, with the current agent slot set to currentSlot.
    void CallInit(int32_t currentSlot);
    static void CallInit(lua_State* L, int32_t currentSlot);

    C3DModel* model;
    int32_t state, counter;
    int32_t loaded;
    std::atomic<int32_t> loaderCount;
    int32_t removeRequest;
    int32_t motionFrame[kMotionLayers];
    char motionName[kMotionLayers][kMotionNameSize];
    float motionWeight[kMotionLayers];
    int32_t breathFrame;
    char mouthShape;
    int32_t breathOn;
    int32_t blurMode;
    uint32_t blurColor;
    float aimElevation;
    float shootAngle;
    int32_t shootCharge;
    int32_t etherGauge;
    float boundsHalfExtent[3];
    float boundsCentre[3];
    int32_t boundsOfBody;  // what the last ReadBounds returned
    phys::Shape* overlapShapes[kOverlapShapes];
    int32_t onGround;
    int32_t groundHits;
    float pos[3];
    gpu::Quaternion rotation;
    gpu::Quaternion targetRotation;
    float destPos[3];
    float vel[3];
    float acc[3];
    float trailPos[kTrailEntries][3];
    gpu::Quaternion trailRotation[kTrailEntries];
    int32_t trailValid[kTrailEntries];
    float ypr[3];
    float destYpr[3];
    int32_t life, maxLife;
    int32_t ether, maxEther;
    int32_t etherDrop;
    int32_t attack;
    float knockBack;
    int32_t guard, etherGuard;
    int32_t exp, score;
    int32_t continuePoint;
    int32_t deadFlag;
    int32_t area;
    char folder[kAgentPathSize];
    char name[kAgentPathSize];
    lua_State* lua;
    int32_t gravity;
    int32_t shotTarget;
    int32_t dying;
    int32_t counted;
    float targetOffset[3];
    char partName[kHitParts][kPartNameSize];
    int32_t partGuard[kHitParts];
    int32_t partEtherGuard[kHitParts];
    int32_t deadState, fallState, collisionState, damageState;
    int32_t slot;
    int32_t collision;
    int32_t guardMode;
    int32_t mirror;
    int32_t etherReflect;
    char attackBox[kAttackBoxSize];
    char hitEffect[kHitEffectSize];
    int32_t hitSE;
    int32_t attackCooldown;
    int32_t flash;
    int32_t invincible;
    int32_t attackForbidden, guardForbidden;
    int32_t damageVoice;
    int32_t attackSucceeded;
    int32_t deadEvent;
    int32_t collisionMode;
    float extraGravity[3];
    int32_t collisionSide;
    char lipText[kLipTextSize];
    int32_t lipPos;
    int32_t nearTarget;
    audio::SoundBuffer* seBuffer[kAgentSoundSlots];
    audio::SoundBuffer3D* se3DBuffer[kAgentSoundSlots];
    audio::SoundBuffer* voiceBuffer[kAgentSoundSlots];

private:
    BaseAgent(const BaseAgent&) = delete;
    BaseAgent& operator=(const BaseAgent&) = delete;

    // The last orientation step, what it was given (the destination, the rotation it started
    // from) and what it made: a settled agent, whose turn gives back the rotation it is given,
    // makes the same step every frame, and the turn, the matrix and the read-back are not
    // made again.
    bool turnMade_;
    float turnDestYpr_[3];
    gpu::Quaternion turnTarget_;
    gpu::Quaternion turnFrom_;
    gpu::Quaternion turnTo_;
    float turnYpr_[3];
};

// The "_Damage" twin a motion plays at low LIFE, or null when it has none.
const char* LowLifeMotion(const char* motion);
// Yaw, pitch and roll of a rotation matrix (row-major, row vectors), the singular rows included.
void ReadBackYawPitchRoll(const float m[4][4], float ypr[3]);
// The morph target a lip-sync letter opens ("口あ".."口お" as the model stores them), or null.
const char* MouthMorph(char letter);
