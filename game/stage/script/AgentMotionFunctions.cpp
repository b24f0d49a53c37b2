// Agent functions 1 to 33: motion, positions and angles, equipment, sounds and effects. Every
// slot, layer and index a script passes is checked; out of range does nothing and returns 0s.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <lua.hpp>

#include "engine/App.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/sound/Sound.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundBuffer3D.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/agent/AgentIds.h"
#include "stage/agent/BaseAgent.h"
#include "stage/effect/EffectInstance.h"
#include "stage/effect/SpawnEffect.h"
#include "stage/script/AgentArgs.h"
#include "stage/script/AgentFunctions.h"
#include "stage/script/ScriptArgs.h"

namespace {

// Carries out script calls on the agent that CurrentAgent returns. Functions read their arguments
// through ScriptArgs, push their results and return how many they pushed; getters push the same
// number of values, as zeros, when the agent or status is absent. Sounds need two steps: SetSE or
// SetVoice loads a slot, then SE, LoopSE or Voice plays it. Effect returns a slot number that
// SetEffectParam and GetEffectParam take as their handle.
const float kFullTurn = 6.28318f;
const float kNearestReach = 4.0f;
const int32_t kLastBootsField = 10;
const int32_t kHalvedEtherBoots = 3;
const int32_t kFullVolume = 127;
const int32_t kCentrePan = 64;
// Room for a folder and a file name, the backslash, the extension and the ending zero.
const int kSoundPathSize = 2 * kAgentPathSize + 8;

int PushFloats(lua_State* L, std::initializer_list<float> values) {
    for (float v : values) lua_pushnumber(L, static_cast<double>(v));
    return static_cast<int>(values.size());
}

int SetLayer(lua_State* L, bool withWeight) {
    ScriptArgs args(L);
    BaseAgent* agent = CurrentAgent();
    int32_t layer = 0;
    // The index is checked before it reaches the motion arrays; a bad layer leaves the agent
    // unchanged.
    if (!agent || !args.Index(1, 0, kMotionLayers - 1, layer))
        return 0;
    args.String(2, agent->motionName[layer], kMotionNameSize);
    agent->motionFrame[layer] = args.Integer(3);
    // Without a weight argument the layer gets full weight, replacing one set earlier.
    agent->motionWeight[layer] = withWeight ? args.Float(4) : 1.0f;
    return 0;
}

// The sound file "<folder>\<name>.wav" of the agent.
void SoundPath(const BaseAgent& agent, const ScriptArgs& args, int index, char out[kSoundPathSize]) {
    char file[kAgentPathSize];
    args.String(index, file, sizeof file);
    std::snprintf(out, kSoundPathSize, "%s\\%s.wav", agent.folder, file);
}

void RelativeToEye(const float at[3], float out[3]) {
    const float* eye = gApp && gApp->mainPhase ? gApp->mainPhase->cameraEye : nullptr;
    // Sounds are placed relative to the camera: an agent at (10, 0, 5) seen from (4, 0, 5) is
    // heard at (6, 0, 0). Without a stage the position is used as it stands.
    for (int k = 0; k < 3; ++k) out[k] = at[k] - (eye ? eye[k] : 0.0f);
}

Sound* TheSound() {
    return gApp ? gApp->sound : nullptr;
}

PlayerStatus* Status() {
    return gApp ? gApp->status : nullptr;
}

// The candidates one other agent offers to GetNearestPos.
void OfferCandidates(const BaseAgent& self, int32_t slot, const BaseAgent& other, int32_t& bestId,
                     float best[3], float& bestDistance) {
    auto consider = [&](int32_t id, const float at[3]) {
        float d[3] = {at[0] - self.pos[0], at[1] - self.pos[1], at[2] - self.pos[2]};
        float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // The comparison is strict, so of two equally near candidates the first one offered stays,
        // and one exactly at the starting reach of 4 is not taken.
        if (distance < bestDistance) {
            bestDistance = distance;
            bestId = id;
            for (int k = 0; k < 3; ++k) best[k] = at[k];
        }
    };
    // An agent normally offers its own position. With shotTarget 2 it offers its hit parts
    // instead, each at the pose position of the physics object that bears the part's name.
    if (other.shotTarget != 2) {
        consider(slot, other.pos);
        return;
    }
    // Another agent's model is read only once its loader has finished with it.
    if (!other.loaded || !other.model)
        return;
    for (const C3DPhyobj* object : other.model->phyobjs) {
        for (int32_t part = 0; part < kHitParts; ++part) {
            // The id carries both slot and part: part 0 of slot 5 is 5 + kAgentSlots. Dividing by
            // kAgentSlots leaves the slot as remainder, and a quotient of 0 means the whole agent.
            if (std::strcmp(object->name, other.partName[part]) == 0)
                consider(slot + kAgentSlots * (part + 1), object->posePosition);
        }
    }
}

}  // namespace

namespace agentfn {

int SetAnime(lua_State* L) {
    return SetLayer(L, false);
}

int SetAnimeWeight(lua_State* L) {
    return SetLayer(L, true);
}

int SetBlur(lua_State* L) {
    ScriptArgs args(L);
    BaseAgent* agent = CurrentAgent();
    if (!agent)
        return 0;
    agent->blurMode = args.Integer(1);
    uint32_t colour = 0xFF000000u;
    // Arguments 2 to 4 land in the red, green and blue bytes under a full alpha: 255, 128, 0 gives
    // 0xFFFF8000. The mask keeps the low byte, so 256 counts as 0 and cannot spill into the next
    // colour.
    for (int k = 0; k < 3; ++k)
        colour |= (static_cast<uint32_t>(args.Integer(2 + k)) & 0xFFu) << (16 - 8 * k);
    agent->blurColor = colour;
    if (agent->blurMode == 0) {
        // Turning blur off also marks the whole trail as invalid, so a later blur does not start
        // from old positions.
        for (int32_t& valid : agent->trailValid) valid = 0;
    }
    return 0;
}

int SetBreath(lua_State* L) {
    if (BaseAgent* agent = CurrentAgent())
        agent->breathOn = ScriptArgs(L).Integer(1);
    return 0;
}

int GetPos(lua_State* L) {
    return AgentArgs::PushVector(L, CurrentAgent(), &BaseAgent::pos);
}

int GetDestPos(lua_State* L) {
    return AgentArgs::PushVector(L, CurrentAgent(), &BaseAgent::destPos);
}

int GetPlayerPos(lua_State* L) {
    // The player is the agent in slot 0. The current agent is only a condition here; without one
    // the script gets zeros.
    return AgentArgs::PushVector(L, CurrentAgent() ? AgentAt(0) : nullptr, &BaseAgent::pos);
}

int GetPlayerVel(lua_State* L) {
    return AgentArgs::PushVector(L, CurrentAgent() ? AgentAt(0) : nullptr, &BaseAgent::vel);
}

int GetNearestPos(lua_State* L) {
    BaseAgent* self = CurrentAgent();
    int32_t bestId = -1;
    float best[3] = {0, 0, 0};
    float bestDistance = kNearestReach;
    if (self) {
        for (int32_t slot = 0; slot < kAgentSlots; ++slot) {
            BaseAgent* other = AgentAt(slot);
            // The agent itself, dying agents and those not marked with nearTarget are passed over.
            if (!other || other == self || other->dying || !other->nearTarget)
                continue;
            OfferCandidates(*self, slot, *other, bestId, best, bestDistance);
        }
    }
    // The id comes first, then the position. With nothing in reach the script gets -1 and three
    // zeros.
    lua_pushnumber(L, bestId);
    return 1 + AgentArgs::PushVector(L, best);
}

int GetNearestVel(lua_State* L) {
    lua_pushnumber(L, -1);
    return 1 + ScriptArgs(L).ReturnZeros(3);
}

int SetVel(lua_State* L) {
    if (BaseAgent* agent = CurrentAgent())
        AgentArgs::ReadVector(ScriptArgs(L), 1, agent->vel);
    return 0;
}

int GetVel(lua_State* L) {
    return AgentArgs::PushVector(L, CurrentAgent(), &BaseAgent::vel);
}

int SetAcc(lua_State* L) {
    if (BaseAgent* agent = CurrentAgent())
        AgentArgs::ReadVector(ScriptArgs(L), 1, agent->acc);
    return 0;
}

int GetAcc(lua_State* L) {
    return AgentArgs::PushVector(L, CurrentAgent(), &BaseAgent::acc);
}

int GetYPR(lua_State* L) {
    return AgentArgs::PushVector(L, CurrentAgent(), &BaseAgent::ypr);
}

int SetYPR(lua_State* L) {
    BaseAgent* agent = CurrentAgent();
    if (!agent)
        return 0;
    // This sets the target angles, which GetDestYPR reads back; GetYPR reads the separate current
    // ones.
    AgentArgs::ReadVector(ScriptArgs(L), 1, agent->destYpr);
    // Only the first angle is brought within one turn. fmod keeps the sign, so -7 becomes about
    // -0.717.
    if (std::fabs(agent->destYpr[0]) >= kFullTurn)
        agent->destYpr[0] = std::fmod(agent->destYpr[0], kFullTurn);
    return 0;
}

int ResetPitch(lua_State*) {
    if (BaseAgent* agent = CurrentAgent())
        agent->destYpr[1] = 0;
    return 0;
}

int GetDestYPR(lua_State* L) {
    return AgentArgs::PushVector(L, CurrentAgent(), &BaseAgent::destYpr);
}

int GetBootsParam(lua_State* L) {
    ScriptArgs args(L);
    PlayerStatus* status = Status();
    int32_t i = 0;
    if (!CurrentAgent() || !status || !args.Index(1, 0, kLastBootsField, i))
        return args.ReturnZeros(1);
    // Field 10 is answered before bootsWorn is read, so it works with no boots worn.
    if (i == kLastBootsField) {
        lua_pushnumber(L, status->bootsIndex);
        return 1;
    }
    const BootsStatus* b = status->bootsWorn;
    if (!b)
        return args.ReturnZeros(1);
    // The order is the script's numbering, from 0 for WALK to 9 for COUNT, so moving an entry
    // changes what scripts read. The array must keep ten entries to cover each index that gets
    // this far.
    const float values[] = {b->WALK,   b->RUN,    b->JUMP,           b->BOOST,       b->FLOW,
                            b->EDFLOW, b->QBOOST, float(b->MPBOOST), float(b->MPQB), float(b->COUNT)};
    lua_pushnumber(L, static_cast<double>(values[i]));
    return 1;
}

int GetWeaponParam(lua_State* L) {
    ScriptArgs args(L);
    PlayerStatus* status = Status();
    const WeaponStatus* w = status ? status->weaponCarried : nullptr;
    int32_t i = 0;
    // Only 0 to 3 pass, so the default case below stands for 3, LIFE.
    if (!CurrentAgent() || !w || !args.Index(1, 0, 3, i))
        return args.ReturnZeros(1);
    double value = 0;
    switch (i) {
        case 0:
            value = static_cast<double>(w->INITVEL);
            break;
        case 1:
            value = w->ATTACK;
            break;
        case 2:
            // With boots number 3 the script is told half the MP.
            value = status->bootsIndex == kHalvedEtherBoots ? w->MP / 2 : w->MP;
            break;
        default:
            value = w->LIFE;
            break;
    }
    lua_pushnumber(L, value);
    return 1;
}

int GetShootAngle(lua_State* L) {
    BaseAgent* agent = CurrentAgent();
    return agent ? PushFloats(L, {agent->shootAngle}) : ScriptArgs(L).ReturnZeros(1);
}

int GetShootType(lua_State* L) {
    PlayerStatus* status = Status();
    // The weapon number comes from the player's status, whichever agent is running the script.
    if (!CurrentAgent() || !status)
        return ScriptArgs(L).ReturnZeros(1);
    lua_pushnumber(L, status->weaponIndex);
    return 1;
}

int GetShootCharge(lua_State* L) {
    BaseAgent* agent = CurrentAgent();
    if (!agent)
        return ScriptArgs(L).ReturnZeros(1);
    lua_pushnumber(L, agent->shootCharge);
    return 1;
}

int SetShootCharge(lua_State* L) {
    if (BaseAgent* agent = CurrentAgent())
        agent->shootCharge = ScriptArgs(L).Integer(1);
    return 0;
}

int SetSE(lua_State* L) {
    ScriptArgs args(L);
    BaseAgent* agent = CurrentAgent();
    int32_t i = 0;
    Sound* sound = TheSound();
    if (!agent || !sound || !args.Index(1, 0, kAgentSoundSlots - 1, i))
        return 0;
    char path[kSoundPathSize];
    SoundPath(*agent, args, 2, path);
    // The load is given both pointers of the slot, the plain buffer and its 3D side; SE and LoopSE
    // play only when the 3D side is there.
    sound->LoadSE3D(path, &agent->seBuffer[i], &agent->se3DBuffer[i]);
    return 0;
}

int SetVoice(lua_State* L) {
    ScriptArgs args(L);
    BaseAgent* agent = CurrentAgent();
    int32_t i = 0;
    Sound* sound = TheSound();
    if (!agent || !sound || !args.Index(1, 0, kAgentSoundSlots - 1, i))
        return 0;
    char path[kSoundPathSize];
    SoundPath(*agent, args, 2, path);
    // A voice has no 3D side; Voice plays it at full volume and centred.
    sound->LoadSE(path, &agent->voiceBuffer[i]);
    return 0;
}

int SE(lua_State* L) {
    ScriptArgs args(L);
    BaseAgent* agent = CurrentAgent();
    int32_t i = 0;
    Sound* sound = TheSound();
    if (!agent || !sound || !args.Index(1, 0, kAgentSoundSlots - 1, i) || !agent->se3DBuffer[i])
        return 0;
    float at[3];
    const float still[3] = {0, 0, 0};
    RelativeToEye(agent->pos, at);
    sound->PlaySE3D(agent->seBuffer[i], agent->se3DBuffer[i], at, still, false);
    return 0;
}

int SESys(lua_State* L) {
    ScriptArgs args(L);
    int32_t i = 0;
    Sound* sound = TheSound();
    // The order of the tests matters: a sound object proves that gApp is set, and the index is
    // checked before systemSE is read.
    if (!CurrentAgent() || !sound || !args.Index(1, 0, kSystemSoundSlots - 1, i) || !gApp->systemSE[i])
        return 0;
    sound->PlaySE(gApp->systemSE[i], kFullVolume, kCentrePan, false, false);
    return 0;
}

int LoopSE(lua_State* L) {
    ScriptArgs args(L);
    BaseAgent* agent = CurrentAgent();
    int32_t i = 0;
    Sound* sound = TheSound();
    if (!agent || !sound || !args.Index(1, 0, kAgentSoundSlots - 1, i) || !agent->se3DBuffer[i])
        return 0;
    audio::SoundBuffer* buffer = agent->seBuffer[i];
    int32_t on = args.Integer(2);
    float given[3], at[3];
    AgentArgs::ReadVector(args, 3, given);
    RelativeToEye(given, at);
    // A loop starts only when silent and stops only when playing, so a script may repeat the same
    // call without restarting the sound.
    bool playing = buffer && buffer->IsPlaying();
    if (playing && on == 0) {
        AgentArgs::StopAndRewind(buffer);
    } else if (!playing && on == 1) {
        const float still[3] = {0, 0, 0};
        sound->PlaySE3D(buffer, agent->se3DBuffer[i], at, still, true);
    }
    // Repeated calls with 1 move a loop that is already playing. Any value other than 0 or 1
    // changes nothing.
    if (on == 1)
        agent->se3DBuffer[i]->SetPosition(at[0], at[1], at[2]);
    return 0;
}

int Voice(lua_State* L) {
    ScriptArgs args(L);
    BaseAgent* agent = CurrentAgent();
    int32_t i = 0;
    Sound* sound = TheSound();
    if (!agent || !sound || !args.Index(1, 0, kAgentSoundSlots - 1, i))
        return 0;
    // An agent speaks with one voice at a time. This comes before the slot is tested, so choosing
    // an empty slot just silences the agent.
    AgentArgs::StopVoices(*agent);
    if (agent->voiceBuffer[i])
        sound->PlaySE(agent->voiceBuffer[i], kFullVolume, kCentrePan, false, true);
    return 0;
}

// Effects start through the effect system; the handle is the instance slot or -1.
int Effect(lua_State* L) {
    ScriptArgs args(L);
    char name[kSpawnNameSize];
    args.String(1, name, sizeof(name));
    // Position and angles follow the name as arguments 2 to 7. No current agent is needed, and a
    // failed start reaches the script as -1.
    lua_pushnumber(L, SpawnEffect(name, args.Float(2), args.Float(3), args.Float(4), args.Float(5),
                                  args.Float(6), args.Float(7)));
    return 1;
}

// The instance of a handle 0 to 255 of the running stage, or null.
static EffectInstance* InstanceOfHandle(const ScriptArgs& args) {
    int32_t slot = 0;
    MainPhase* stage = gApp ? gApp->mainPhase : nullptr;
    if (!stage || !args.Index(1, 0, kEffectInstances - 1, slot))
        return nullptr;
    // The slot may be empty, so callers must test for null. A handle is a bare slot number: once
    // another effect takes the slot, the old handle means the new effect.
    return stage->effectInstances[slot];
}

int SetEffectParam(lua_State* L) {
    ScriptArgs args(L);
    char name[kEffectParamNameSize];
    args.String(2, name, sizeof(name));
    // A handle of -1 from a failed Effect is out of range, so the call does nothing.
    if (EffectInstance* instance = InstanceOfHandle(args))
        SetInstanceParam(*instance, name, args.Float(3));
    return 0;
}

int GetEffectParam(lua_State* L) {
    ScriptArgs args(L);
    char name[kEffectParamNameSize];
    args.String(2, name, sizeof(name));
    EffectInstance* instance = InstanceOfHandle(args);
    // A script sees 0 for a missing effect, for an unknown name and for a stored 0 alike.
    lua_pushnumber(L, instance ? GetInstanceParam(*instance, name) : 0.0f);
    return 1;
}

}  // namespace agentfn
