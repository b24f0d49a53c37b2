// Event functions on agents: slot n is checked against the table, an empty slot does nothing
// (or reads zeros), and the heroine's own fields are written only on a PlayerAgent in slot 0.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <lua.hpp>

#include "engine/App.h"
#include "engine/sound/Sound.h"
#include "platform/audio/SoundBuffer.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/agent/AgentIds.h"
#include "stage/agent/EnemyAgent.h"
#include "stage/agent/PlayerAgent.h"
#include "stage/script/AgentArgs.h"
#include "stage/script/ContinueSave.h"
#include "stage/script/EventFunctions.h"
#include "stage/script/ScriptArgs.h"

namespace {

// Carries out an event script's orders on the stage's agents: a call reads its arguments from the
// Lua stack, finds its target through gApp and writes fields there. Stage, status and sound are
// looked up again at each call, so nothing is cached here between calls. Init and the InitEnemy
// family fill the slots that the pose, state and voice functions then work on. The boss functions
// share one bit set and one summed gauge on the stage, which have to change together. Removal is
// only requested here, by raising a mark on the agent.
const float kDegreesToRadians = 0.01745328f;
const int32_t kYawAxis = 1;
const int32_t kFullVolume = 127;
const int32_t kCentrePan = 64;
const int32_t kEtherPerItem = 15;
// Story flags are packed 32 to a word, so this is the first number past the last flag.
const int32_t kStoryFlags = kFlagWords * 32;
// Around the name, the path needs 19 fixed characters, up to 11 for the chapter number and a
// terminator. That makes 31, which the 32 extra bytes hold.
const int kVoicePathSize = 2 * kAgentPathSize + 32;

MainPhase* Stage() {
    return gApp ? gApp->mainPhase : nullptr;
}

PlayerStatus* Status() {
    return gApp ? gApp->status : nullptr;
}

Sound* TheSound() {
    return gApp ? gApp->sound : nullptr;
}

// Raises a request and leaves the clock itself alone. Init, InitEnemy, SetVoice and SaveFile raise
// it after their loading or saving.
void ResetClock() {
    if (gApp)
        gApp->resetClock = 1;
}

// The slot of argument 1 when it lies in the table.
bool SlotArg(const ScriptArgs& args, int32_t& slot) {
    // The stage test is part of the check, so after a true result a caller may dereference Stage()
    // without testing it again.
    return Stage() && args.Index(1, 0, kAgentSlots - 1, slot);
}

// The agent in the slot of argument 1, or null.
BaseAgent* AgentArg(const ScriptArgs& args) {
    int32_t slot = 0;
    return SlotArg(args, slot) ? Stage()->agents[slot] : nullptr;
}

// Leaves bossSet as it is; both callers come here with the set already empty.
void ClearBossGauge(MainPhase& stage) {
    stage.bossActive = 0;
    stage.shownBossLife = 0;
    stage.bossMaxLife = 0;
}

// A slot is one bit of the set, so a word other than zero means a boss is still registered.
bool BossSetEmpty(const MainPhase& stage) {
    for (uint32_t word : stage.bossSet)
        if (word)
            return false;
    return true;
}

int32_t SaturatedAdd(int32_t a, int32_t b) {
    // The sum is formed in 64 bits because signed 32-bit overflow is undefined. For example,
    // 2147483640 + 15 comes back as 2147483647.
    int64_t sum = int64_t(a) + b;
    if (sum > INT32_MAX)
        return INT32_MAX;
    if (sum < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(sum);
}

// An enemy created (when the slot is empty) and loaded from its folder. The heroine's slot
// holding a PlayerAgent is left alone: an enemy's Init on her would misread her fields.
void CreateEnemy(lua_State* L, int32_t threaded, bool withArea, bool skipBeaten) {
    ScriptArgs args(L);
    int32_t slot = 0;
    if (!SlotArg(args, slot))
        return;
    // Asked for by InitEnemyThreadEx alone. Without a status there is no record to consult, and
    // the enemy is created.
    PlayerStatus* status = Status();
    if (skipBeaten && status && status->killed[slot] != 0)
        return;
    MainPhase& stage = *Stage();
    if (stage.agents[slot] && !dynamic_cast<EnemyAgent*>(stage.agents[slot]))
        return;
    if (!stage.agents[slot])
        stage.agents[slot] = new EnemyAgent;
    // The cast holds because the slot now has either the new enemy or one that passed the
    // dynamic_cast above. An existing enemy is reused and goes through Init again.
    EnemyAgent* enemy = static_cast<EnemyAgent*>(stage.agents[slot]);
    char name[kAgentPathSize];
    args.String(2, name, sizeof name);
    // Stored before Init, so the enemy already knows its slot while it loads.
    enemy->slot = slot;
    enemy->Init(name, threaded, withArea ? args.Integer(3) : 0);
}

// State and counter go to the heroine's play pair only in play mode and only on a PlayerAgent.
PlayerAgent* PlayModeHeroine(int32_t slot) {
    MainPhase* stage = Stage();
    if (slot != 0 || !stage || stage->state != kStagePlay)
        return nullptr;
    // The cast also gives null for an empty slot 0 or one holding an enemy, and the callers then
    // fall back to the agent's general state and counter.
    return dynamic_cast<PlayerAgent*>(stage->agents[0]);
}

}  // namespace

namespace eventfn {

int Init(lua_State* L) {
    ScriptArgs args(L);
    int32_t slot = 0;
    if (!SlotArg(args, slot))
        return 0;
    MainPhase& stage = *Stage();
    if (!stage.agents[slot]) {
        PlayerAgent* heroine = new PlayerAgent;
        heroine->slot = slot;
        stage.agents[slot] = heroine;
    }
    // Only the heroine is loaded again: an enemy in the slot keeps its own load.
    PlayerAgent* agent = dynamic_cast<PlayerAgent*>(stage.agents[slot]);
    if (!agent)
        return 0;
    // Load comes before the saved life and ether are put back, so that it cannot overwrite them.
    agent->Load(0);
    if (stage.continueStart) {
        // The request is used up by the first Init, even without a status. A later Init in the
        // same stage keeps the values that Load left.
        stage.continueStart = 0;
        if (PlayerStatus* status = Status()) {
            agent->life = status->life;
            agent->ether = status->ether;
            agent->etherGauge = status->savedGauge;
        }
    }
    ResetClock();
    return 0;
}

int InitEnemy(lua_State* L) {
    CreateEnemy(L, 0, false, false);
    ResetClock();
    return 0;
}

// Passes the threaded argument as 1 and, unlike InitEnemy, does not ask for a clock reset.
int InitEnemyThread(lua_State* L) {
    CreateEnemy(L, 1, false, false);
    return 0;
}

int InitEnemyThreadEx(lua_State* L) {
    CreateEnemy(L, 1, true, true);
    return 0;
}

int DeleteEnemy(lua_State* L) {
    // The agent is only marked and stays in its slot, so its pointer remains usable for the rest
    // of the call.
    if (BaseAgent* agent = AgentArg(ScriptArgs(L)))
        agent->removeRequest = 1;
    return 0;
}

int GetPos(lua_State* L) {
    // A null agent is passed on instead of ending the call, because the script expects its values
    // even from an empty slot.
    return AgentArgs::PushVector(L, AgentArg(ScriptArgs(L)), &BaseAgent::pos);
}

int SetPos(lua_State* L) {
    ScriptArgs args(L);
    if (BaseAgent* agent = AgentArg(args))
        AgentArgs::ReadVector(args, 2, agent->pos);
    return 0;
}

int SetDestPos(lua_State* L) {
    ScriptArgs args(L);
    if (BaseAgent* agent = AgentArg(args))
        AgentArgs::ReadVector(args, 2, agent->destPos);
    return 0;
}

int SetRot(lua_State* L) {
    ScriptArgs args(L);
    BaseAgent* agent = AgentArg(args);
    // Current and target yaw are set together, so no older target is left to turn towards. An
    // angle of 90 is stored as about 1.5708, and an axis other than 1 changes nothing.
    if (agent && args.Integer(2) == kYawAxis)
        agent->ypr[0] = agent->destYpr[0] = args.Float(3) * kDegreesToRadians;
    return 0;
}

int SetDestRot(lua_State* L) {
    ScriptArgs args(L);
    BaseAgent* agent = AgentArg(args);
    // Only the target changes here; the current yaw stays as it was.
    if (agent && args.Integer(2) == kYawAxis)
        agent->destYpr[0] = args.Float(3) * kDegreesToRadians;
    return 0;
}

int ResetPitch(lua_State* L) {
    if (BaseAgent* agent = AgentArg(ScriptArgs(L)))
        agent->ypr[1] = agent->destYpr[1] = 0;
    return 0;
}

int SetState(lua_State* L) {
    ScriptArgs args(L);
    int32_t slot = 0;
    BaseAgent* agent = AgentArg(args);
    // AgentArg gives only the pointer, so the slot number is fetched separately for
    // PlayModeHeroine.
    if (!agent || !SlotArg(args, slot))
        return 0;
    if (PlayerAgent* heroine = PlayModeHeroine(slot)) {
        heroine->mainState = args.Integer(2);
        // The counter restarts with the state, so a script that wants another count must call
        // SetCounter after SetState.
        heroine->mainCounter = 0;
    } else {
        agent->state = args.Integer(2);
        agent->counter = 0;
    }
    return 0;
}

int SetCounter(lua_State* L) {
    ScriptArgs args(L);
    int32_t slot = 0;
    BaseAgent* agent = AgentArg(args);
    if (!agent || !SlotArg(args, slot))
        return 0;
    // Picks between the two counters by the same test as SetState, so both functions address the
    // same pair.
    if (PlayerAgent* heroine = PlayModeHeroine(slot))
        heroine->mainCounter = args.Integer(2);
    else
        agent->counter = args.Integer(2);
    return 0;
}

int Command(lua_State* L) {
    ScriptArgs args(L);
    char text[kTextSize];
    args.Integer(1);
    args.String(2, text, sizeof text);
    return 0;
}

// The boss's Update runs as its own callback would, so its script acts on itself.
int SetBoss(lua_State* L) {
    ScriptArgs args(L);
    int32_t slot = 0;
    if (!SlotArg(args, slot))
        return 0;
    MainPhase& stage = *Stage();
    // Word and bit come from the slot: 33 would give bit 1 of word 1. The bit is set before the
    // slot is looked at, so an empty slot is registered too.
    stage.bossSet[slot / 32] |= 1u << (slot % 32);
    BaseAgent* agent = stage.agents[slot];
    if (!agent)
        return 0;
    // Kept so that the script that called SetBoss continues with its own slot once the update is
    // done.
    int32_t calling = gCurrentAgentSlot;
    gCurrentAgentSlot = slot;
    agent->Update();
    gCurrentAgentSlot = calling;
    // The update may have removed or replaced the agent; read its slot again.
    if (BaseAgent* boss = stage.agents[slot])
        stage.bossMaxLife = SaturatedAdd(stage.bossMaxLife, boss->maxLife);
    // Only 0 is raised to 1; a gauge that is already active keeps its value.
    if (stage.bossActive == 0)
        stage.bossActive = 1;
    return 0;
}

int ResetBoss(lua_State* L) {
    ScriptArgs args(L);
    int32_t slot = 0;
    if (!SlotArg(args, slot))
        return 0;
    MainPhase& stage = *Stage();
    stage.bossSet[slot / 32] &= ~(1u << (slot % 32));
    if (BaseAgent* agent = stage.agents[slot])
        stage.bossMaxLife = SaturatedAdd(stage.bossMaxLife, -agent->maxLife);
    // With the last bit gone the gauge is zeroed outright, so no remainder survives if a maximum
    // life changed after SetBoss added it.
    if (BossSetEmpty(stage))
        ClearBossGauge(stage);
    return 0;
}

int ResetAllBoss(lua_State*) {
    if (MainPhase* stage = Stage()) {
        std::memset(stage->bossSet, 0, sizeof stage->bossSet);
        ClearBossGauge(*stage);
    }
    return 0;
}

int PlusMaxMP(lua_State*) {
    PlayerAgent* heroine = Heroine();
    PlayerStatus* status = Status();
    if (!heroine || !status)
        return 0;
    heroine->maxEther = SaturatedAdd(heroine->maxEther, kEtherPerItem);
    // The gain also refills: a maximum of 100 with 40 left becomes 115 of 115. The new maximum is
    // copied to the status as well, so the two agree.
    heroine->ether = heroine->maxEther;
    status->maxEther = heroine->maxEther;
    status->etherMaxItems = SaturatedAdd(status->etherMaxItems, 1);
    return 0;
}

int SetDeadEvent(lua_State* L) {
    ScriptArgs args(L);
    if (BaseAgent* agent = AgentArg(args))
        agent->deadEvent = args.Integer(2);
    return 0;
}

int SetVoice(lua_State* L) {
    ScriptArgs args(L);
    BaseAgent* agent = AgentArg(args);
    int32_t i = 0;
    Sound* sound = TheSound();
    PlayerStatus* status = Status();
    if (agent && sound && status && args.Index(2, 0, kAgentSoundSlots - 1, i)) {
        char name[kAgentPathSize];
        char path[kVoicePathSize];
        args.String(3, name, sizeof name);
        std::snprintf(path, sizeof path, "Chapter\\%d\\voice\\%s.wav", status->chapter, name);
        // LoadSE gets the address of the agent's slot, and Voice later plays whatever buffer that
        // slot holds.
        sound->LoadSE(path, &agent->voiceBuffer[i]);
    }
    ResetClock();
    return 0;
}

int Voice(lua_State* L) {
    ScriptArgs args(L);
    BaseAgent* agent = AgentArg(args);
    int32_t i = 0;
    Sound* sound = TheSound();
    if (!agent || !sound || !args.Index(2, 0, kAgentSoundSlots - 1, i))
        return 0;
    // Stopping comes first, so an agent's lines do not overlap. If the chosen slot holds no
    // buffer, the agent simply falls silent.
    AgentArgs::StopVoices(*agent);
    if (audio::SoundBuffer* voice = agent->voiceBuffer[i]) {
        sound->PlaySE(voice, kFullVolume, kCentrePan, false, true);
        sound->PlayVoice(voice);
    }
    return 0;
}

int StopVoice(lua_State* L) {
    if (BaseAgent* agent = AgentArg(ScriptArgs(L)))
        AgentArgs::StopVoices(*agent);
    return 0;
}

int SetContinuePoint(lua_State* L) {
    ScriptArgs args(L);
    if (BaseAgent* agent = AgentArg(args))
        agent->continuePoint = args.Integer(2);
    return 0;
}

// Without the heroine there is nothing to save; the result is the write's.
int SaveFile(lua_State* L) {
    ScriptArgs args(L);
    PlayerAgent* heroine = Heroine();
    PlayerStatus* status = Status();
    if (!heroine || !status)
        return args.ReturnZeros(1);
    MainPhase* stage = Stage();
    lua_pushnumber(L, ContinueSave::Save(*heroine, *status, stage ? stage->map : nullptr, args.Integer(1)));
    ResetClock();
    return 1;
}

int SetDeadFlag(lua_State* L) {
    ScriptArgs args(L);
    BaseAgent* agent = AgentArg(args);
    if (!agent)
        return 0;
    int32_t flag = args.Integer(2);
    agent->deadFlag = flag;
    PlayerStatus* status = Status();
    // An agent whose story flag is already set is marked for removal at once. Flag 37 is bit 5 of
    // word 1. The range test must precede the array access, since the script may pass a number
    // outside the table.
    if (status && flag >= 0 && flag < kStoryFlags && ((status->flags[flag / 32] >> (flag % 32)) & 1u))
        agent->removeRequest = 1;
    return 0;
}

int RipSync(lua_State* L) {
    ScriptArgs args(L);
    if (BaseAgent* agent = AgentArg(args)) {
        // Written straight into the agent's buffer, with its size as the limit. Position 0 then
        // makes the new text start from its beginning.
        args.String(2, agent->lipText, kLipTextSize);
        agent->lipPos = 0;
    }
    return 0;
}

int StopRipSync(lua_State* L) {
    if (BaseAgent* agent = AgentArg(ScriptArgs(L))) {
        std::snprintf(agent->lipText, kLipTextSize, "n ");
        agent->lipPos = 0;
    }
    return 0;
}

int MonsterExist(lua_State* L) {
    BaseAgent* agent = AgentArg(ScriptArgs(L));
    // An agent that is present but not loaded gives 0, so a script can poll this after
    // InitEnemyThread.
    lua_pushnumber(L, agent && agent->loaded ? 1 : 0);
    return 1;
}

}  // namespace eventfn
