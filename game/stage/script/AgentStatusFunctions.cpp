// Agent functions 34 to 94: status, combat, hit parts, the heroine and the stage. Indices and
// slots are checked; functions for the heroine act only on a PlayerAgent in slot 0.
#include <cstdint>
#include <lua.hpp>

#include "engine/App.h"
#include "engine/model/C3DModel.h"
#include "engine/sound/Sound.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/agent/AgentIds.h"
#include "stage/agent/PlayerAgent.h"
#include "stage/script/AgentFunctions.h"
#include "stage/script/ContinueSave.h"
#include "stage/script/ScriptArgs.h"

namespace {

// Lets a running agent script read and change the agent it belongs to, the heroine, the player's
// status record and the stage. Most functions go through SetInt or GetInt, which take a pointer to
// a BaseAgent field, so one body serves many functions. CurrentAgent, set outside these functions,
// decides whose fields are touched; without an agent the setters do nothing and the getters push
// 0. Story flags and chapter counters live in the status record, and events and cut-ins in the
// stage, so those functions also test that the record or stage exists. The return value is the
// number of Lua results.
const int32_t kStoryFlags = kFlagWords * 32;
const int32_t kCutinGauge = 3000;
const int32_t kWeaponChangeSound = 7;
const int32_t kFullVolume = 127;
const int32_t kCentrePan = 64;
// Cut-in values: kind x 16 + 1; only kind 0 is shown.
const int32_t kHeroineCutin = 1;

PlayerStatus* Status() {
    return gApp ? gApp->status : nullptr;
}

MainPhase* Stage() {
    return gApp ? gApp->mainPhase : nullptr;
}

// The pointer to member selects the field. The argument is stored as given, with no range check,
// so code that uses such a field as an index has to test it first, as KillSelf does with deadFlag.
int SetInt(lua_State* L, int32_t BaseAgent::*field) {
    if (BaseAgent* agent = CurrentAgent())
        agent->*field = ScriptArgs(L).Integer(1);
    return 0;
}

// One number is pushed even without an agent, so a script that uses the result in arithmetic never
// meets nil here.
int GetInt(lua_State* L, int32_t BaseAgent::*field) {
    BaseAgent* agent = CurrentAgent();
    lua_pushnumber(L, agent ? agent->*field : 0);
    return 1;
}

// The heroine when the current agent is she (the agent in slot 0, a PlayerAgent).
PlayerAgent* CallingHeroine() {
    PlayerAgent* heroine = Heroine();
    // Heroine() can answer while another agent's script runs, so the slot test is what limits the
    // caller to her own script.
    return heroine && gCurrentAgentSlot == 0 ? heroine : nullptr;
}

bool FlagIndex(const ScriptArgs& args, int index, int32_t& flag) {
    return args.Index(index, 0, kStoryFlags - 1, flag);
}

// Flags are packed 32 to a word: flag 70 is bit 6 of word 2. The flag must lie in 0 to kStoryFlags
// - 1, which callers test first, because nothing is checked here.
void SetStoryFlag(PlayerStatus& status, int32_t flag, bool on) {
    uint32_t bit = 1u << (flag % 32);
    if (on)
        status.flags[flag / 32] |= bit;
    else
        status.flags[flag / 32] &= ~bit;
}

// Picks the current chapter's element of one of the per-chapter arrays. The chapter comes from the
// status record, so it is tested on each call; outside the array the result is null and nothing is
// counted.
int32_t* ChapterCounter(int32_t (PlayerStatus::*array)[kChapterSlots]) {
    PlayerStatus* status = Status();
    if (!status || status->chapter < 0 || status->chapter >= kChapterSlots)
        return nullptr;
    return &(status->*array)[status->chapter];
}

int AddChapterCount(int32_t (PlayerStatus::*array)[kChapterSlots]) {
    if (!CurrentAgent())
        return 0;
    if (int32_t* count = ChapterCounter(array))
        ++*count;
    return 0;
}

// Argument 1 is the hit part and argument 2 its value. A part outside 0 to kHitParts - 1 leaves
// the array as it was.
int SetPartValue(lua_State* L, int32_t (BaseAgent::*array)[kHitParts]) {
    ScriptArgs args(L);
    BaseAgent* agent = CurrentAgent();
    int32_t k = 0;
    if (agent && args.Index(1, 0, kHitParts - 1, k))
        (agent->*array)[k] = args.Integer(2);
    return 0;
}

}  // namespace

namespace agentfn {

// Fills life up to the new maximum, so order matters: SetMaxHP(500) then SetHP(200) leaves 200 of
// 500, while the reverse order leaves 500 of 500.
int SetMaxHP(lua_State* L) {
    if (BaseAgent* agent = CurrentAgent())
        agent->maxLife = agent->life = ScriptArgs(L).Integer(1);
    return 0;
}

int SetHP(lua_State* L) {
    return SetInt(L, &BaseAgent::life);
}

int GetHP(lua_State* L) {
    return GetInt(L, &BaseAgent::life);
}

int SetAttack(lua_State* L) {
    ScriptArgs args(L);
    if (BaseAgent* agent = CurrentAgent()) {
        agent->attack = args.Integer(1);
        agent->knockBack = args.Float(2);
    }
    return 0;
}

int SetEther(lua_State* L) {
    return SetInt(L, &BaseAgent::etherDrop);
}

int SetEXP(lua_State* L) {
    return SetInt(L, &BaseAgent::exp);
}

int SetGuard(lua_State* L) {
    return SetInt(L, &BaseAgent::guard);
}

int SetEtherGuard(lua_State* L) {
    return SetInt(L, &BaseAgent::etherGuard);
}

int SetGuardMode(lua_State* L) {
    return SetInt(L, &BaseAgent::guardMode);
}

int SetCollision(lua_State* L) {
    return SetInt(L, &BaseAgent::collision);
}

int SetCollisionState(lua_State* L) {
    return SetInt(L, &BaseAgent::collisionState);
}

int SetDeadState(lua_State* L) {
    return SetInt(L, &BaseAgent::deadState);
}

int SetFallState(lua_State* L) {
    return SetInt(L, &BaseAgent::fallState);
}

int SetDamageState(lua_State* L) {
    return SetInt(L, &BaseAgent::damageState);
}

int SetAttackOBB(lua_State* L) {
    if (BaseAgent* agent = CurrentAgent())
        ScriptArgs(L).String(1, agent->attackBox, kAttackBoxSize);
    return 0;
}

// Clearing the first character makes the name an empty string; the rest of the buffer keeps its
// old bytes.
int ResetAttackOBB(lua_State*) {
    if (BaseAgent* agent = CurrentAgent())
        agent->attackBox[0] = 0;
    return 0;
}

int SetHitEffect(lua_State* L) {
    if (BaseAgent* agent = CurrentAgent())
        ScriptArgs(L).String(1, agent->hitEffect, kHitEffectSize);
    return 0;
}

// While this value is above 0, the effect scripts' GetAgentDamaged reports 1 as its second result.
int SetInvincibleCounter(lua_State* L) {
    return SetInt(L, &BaseAgent::invincible);
}

int SetAttackForbidden(lua_State* L) {
    return SetInt(L, &BaseAgent::attackForbidden);
}

int GetAttackForbidden(lua_State* L) {
    return GetInt(L, &BaseAgent::attackForbidden);
}

// On the agent in slot 0, a value above 0 also makes the effect scripts' GetAgentPosEx report that
// agent as absent.
int SetGuardForbidden(lua_State* L) {
    return SetInt(L, &BaseAgent::guardForbidden);
}

int GetGuardForbidden(lua_State* L) {
    return GetInt(L, &BaseAgent::guardForbidden);
}

int SetHitSE(lua_State* L) {
    return SetInt(L, &BaseAgent::hitSE);
}

int SetDamageVoice(lua_State* L) {
    return SetInt(L, &BaseAgent::damageVoice);
}

// Turns any non-zero value into 1, where GetInt would hand the script the raw field.
int GetAttackSucceeded(lua_State* L) {
    BaseAgent* agent = CurrentAgent();
    lua_pushnumber(L, agent && agent->attackSucceeded != 0 ? 1 : 0);
    return 1;
}

// Steps to the next owned weapon among the 16 records (wrapping; the same one when it is the
// only one owned).
int ChangeWeapon(lua_State*) {
    PlayerStatus* status = Status();
    if (!CallingHeroine() || !status)
        return 0;
    // Keeps the bits of existing records only: with 16 records the mask is 0xFFFF.
    uint32_t owned = status->weaponsOwned & ((1u << kWeaponRecords) - 1);
    int32_t start = status->weaponIndex;
    // An index outside the records counts as 0, so the search then begins at record 1.
    int32_t from = start >= 0 && start < kWeaponRecords ? start : 0;
    // The last step comes back to the start, which is how a single owned weapon finds itself. With
    // records 0 and 14 owned and 14 in hand, step 1 tries 15 and step 2 wraps to 0. With none
    // owned the index stays as it was.
    for (int32_t step = 1; step <= kWeaponRecords; ++step) {
        int32_t index = (from + step) % kWeaponRecords;
        if ((owned >> index) & 1u) {
            status->weaponIndex = index;
            break;
        }
    }
    // The carried pointer must follow the index, and the index may still be out of range when no
    // weapon was found, so it is tested again.
    if (status->weaponIndex >= 0 && status->weaponIndex < kWeaponRecords)
        status->weaponCarried = &status->weapons[status->weaponIndex];
    if (gApp->sound && gApp->systemSE[kWeaponChangeSound])
        gApp->sound->PlaySE(gApp->systemSE[kWeaponChangeSound], kFullVolume, kCentrePan, false, false);
    return 0;
}

int ViewWeapon(lua_State* L) {
    if (PlayerAgent* heroine = CallingHeroine())
        heroine->weaponVisible = ScriptArgs(L).Integer(1);
    return 0;
}

// Starts the numbered event from step 0, replacing the number and step of one already under way.
int RunEvent(lua_State* L) {
    MainPhase* stage = Stage();
    if (!CurrentAgent() || !stage || !stage->map)
        return 0;
    stage->map->eventStep = 0;
    stage->map->eventActive = 1;
    stage->map->eventNumber = ScriptArgs(L).Integer(1);
    return 0;
}

int SetViewMesh(lua_State* L) {
    ScriptArgs args(L);
    BaseAgent* agent = CurrentAgent();
    if (!agent || !agent->model)
        return 0;
    char mesh[kAttackBoxSize];
    args.String(1, mesh, sizeof mesh);
    agent->model->SetMeshVisible(mesh, args.Integer(2) != 0);
    return 0;
}

// The offset is added to the agent's position when an effect script asks for it through
// GetAgentPos or GetAgentPosEx.
int SetTargetPos(lua_State* L) {
    ScriptArgs args(L);
    if (BaseAgent* agent = CurrentAgent()) {
        for (int k = 0; k < 3; ++k) agent->targetOffset[k] = args.Float(1 + k);
    }
    return 0;
}

// The value 2 lets effect scripts look up the positions of this agent's single parts; with other
// values those lookups report nothing found.
int SetShotTarget(lua_State* L) {
    return SetInt(L, &BaseAgent::shotTarget);
}

int SetGravity(lua_State* L) {
    return SetInt(L, &BaseAgent::gravity);
}

int SetShowDamage(lua_State* L) {
    return SetInt(L, &BaseAgent::counted);
}

int SetCollisionMode(lua_State* L) {
    return SetInt(L, &BaseAgent::collisionMode);
}

int DisableClothCol(lua_State*) {
    BaseAgent* agent = CurrentAgent();
    if (agent && agent->model)
        agent->model->SetClothFlag(0);
    return 0;
}

int SetEnableMirror(lua_State* L) {
    return SetInt(L, &BaseAgent::mirror);
}

int SetFlag(lua_State* L) {
    ScriptArgs args(L);
    PlayerStatus* status = Status();
    int32_t flag = 0;
    if (status && FlagIndex(args, 1, flag))
        SetStoryFlag(*status, flag, args.Integer(2) != 0);
    return 0;
}

int GetFlag(lua_State* L) {
    ScriptArgs args(L);
    PlayerStatus* status = Status();
    int32_t flag = 0;
    if (!status || !FlagIndex(args, 1, flag))
        return args.ReturnZeros(1);
    lua_pushnumber(L, (status->flags[flag / 32] >> (flag % 32)) & 1u);
    return 1;
}

// Names the model's physics object that stands for hit part k. The effect scripts' position lookup
// compares this name with the objects of the model.
int SetTargetObj(lua_State* L) {
    ScriptArgs args(L);
    BaseAgent* agent = CurrentAgent();
    int32_t k = 0;
    // At most 30 characters, as the field has always held.
    if (agent && args.Index(1, 0, kHitParts - 1, k))
        args.String(2, agent->partName[k], kPartNameSize - 1);
    return 0;
}

int SetGuardObj(lua_State* L) {
    return SetPartValue(L, &BaseAgent::partGuard);
}

int SetEtherGuardObj(lua_State* L) {
    return SetPartValue(L, &BaseAgent::partEtherGuard);
}

// Non-zero makes the agent turn back the heroine's shots instead of being hit by them, as
// ApplyShotHits does it.
int SetEtherReflect(lua_State* L) {
    return SetInt(L, &BaseAgent::etherReflect);
}

// Kind 0 is the heroine's cut-in; other kinds switch the calling agent's State only.
int CutinEffect(lua_State* L) {
    ScriptArgs args(L);
    BaseAgent* agent = CurrentAgent();
    MainPhase* stage = Stage();
    // The gauge tested is the caller's, and it is not spent here. A gauge of 2999 does nothing,
    // 3000 is enough.
    if (!agent || !stage || agent->etherGauge < kCutinGauge)
        return 0;
    int32_t kind = args.Integer(1);
    int32_t next = args.Integer(2);
    // Other kinds switch the caller's State only: their value (kind x 16 + 1) would hold the
    // stage's agents and effects for good, since the stage shows and ends only the value 1.
    if (kind != 0) {
        agent->state = next;
        agent->counter = 0;
        return 0;
    }
    PlayerAgent* heroine = Heroine();
    if (!heroine)
        return 0;
    // The stage's cut-in and the heroine's main state start together, both with their counters at
    // 0. She is the one switched, whichever agent made the call.
    stage->cutin = kHeroineCutin;
    stage->cutinTimer = 0;
    heroine->mainState = next;
    heroine->mainCounter = 0;
    return 0;
}

int SetScore(lua_State* L) {
    return SetInt(L, &BaseAgent::score);
}

int GetContinueFlag(lua_State* L) {
    return GetInt(L, &BaseAgent::continuePoint);
}

int SaveFile(lua_State* L) {
    PlayerAgent* heroine = Heroine();
    PlayerStatus* status = Status();
    MainPhase* stage = Stage();
    // The heroine, the status record and the map are all passed on to the save, so each must exist
    // before anything is written.
    if (!CurrentAgent() || !heroine || !status || !stage || !stage->map)
        return ScriptArgs(L).ReturnZeros(1);
    lua_pushnumber(L, ContinueSave::Save(*heroine, *status, stage->map, ScriptArgs(L).Integer(1)));
    return 1;
}

// Records the death in the story flags, if deadFlag names a valid one, and then asks for removal.
// An agent with a deadFlag of -1 is removed without a trace; KillSelfEx does that for every agent.
int KillSelf(lua_State*) {
    BaseAgent* agent = CurrentAgent();
    if (!agent)
        return 0;
    PlayerStatus* status = Status();
    if (status && agent->deadFlag >= 0 && agent->deadFlag < kStoryFlags)
        SetStoryFlag(*status, agent->deadFlag, true);
    agent->removeRequest = 1;
    return 0;
}

int KillSelfEx(lua_State*) {
    if (BaseAgent* agent = CurrentAgent())
        agent->removeRequest = 1;
    return 0;
}

// Clears dying, the field GetAgentDeadFlag reads. The story flag that KillSelf sets through
// deadFlag is a separate thing and stays set.
int ResetDeadFlag(lua_State*) {
    if (BaseAgent* agent = CurrentAgent())
        agent->dying = 0;
    return 0;
}

int SetPlayerGravityEx(lua_State* L) {
    ScriptArgs args(L);
    PlayerAgent* heroine = Heroine();
    if (CurrentAgent() && heroine) {
        for (int k = 0; k < 3; ++k) heroine->extraGravity[k] = args.Float(1 + k);
    }
    return 0;
}

// Accepted for the scripts that call it; nothing in play reads it.
int SetEnemyGravityEx(lua_State*) {
    return 0;
}

// The locked target wins; the next candidate is given only while lockTarget is 0. With lockTarget
// 0 and nextTarget 5 the script gets 5.
int GetUnlockTarget(lua_State* L) {
    PlayerAgent* heroine = CurrentAgent() ? Heroine() : nullptr;
    int32_t target = 0;
    if (heroine)
        target = heroine->lockTarget ? heroine->lockTarget : heroine->nextTarget;
    lua_pushnumber(L, target);
    return 1;
}

int AddQuickCounter(lua_State*) {
    return AddChapterCount(&PlayerStatus::quickCount);
}

int AddJumpCounter(lua_State*) {
    return AddChapterCount(&PlayerStatus::jumpCount);
}

int AddBoostCounter(lua_State*) {
    return AddChapterCount(&PlayerStatus::boostCount);
}

int GetDifficulty(lua_State* L) {
    PlayerStatus* status = Status();
    lua_pushnumber(L, status ? status->difficulty : 0);
    return 1;
}

int GetAgentDeadFlag(lua_State* L) {
    ScriptArgs args(L);
    int32_t slot = 0;
    BaseAgent* agent = CurrentAgent() && args.Index(1, 0, kAgentSlots - 1, slot) ? AgentAt(slot) : nullptr;
    lua_pushnumber(L, agent ? agent->dying : 0);
    return 1;
}

// Switches another agent by slot. The counter goes back to 0 with the state, so the new state does
// not begin with the count of the old one.
int SetAgentState(lua_State* L) {
    ScriptArgs args(L);
    int32_t slot = 0;
    BaseAgent* agent = CurrentAgent() && args.Index(1, 0, kAgentSlots - 1, slot) ? AgentAt(slot) : nullptr;
    if (agent) {
        agent->state = args.Integer(2);
        agent->counter = 0;
    }
    return 0;
}

int SetCollisionSide(lua_State* L) {
    return SetInt(L, &BaseAgent::collisionSide);
}

int SetNearTarget(lua_State* L) {
    return SetInt(L, &BaseAgent::nearTarget);
}

int GetEventMode(lua_State* L) {
    MainPhase* stage = Stage();
    lua_pushnumber(L, CurrentAgent() && stage && stage->state == kStageEvent ? 1 : 0);
    return 1;
}

}  // namespace agentfn
