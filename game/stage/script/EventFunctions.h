// The stage event script's host functions (registered by EventScript in its table's order).
// SetFlag, GetFlag and GetDifficulty are the agent interface's own functions.
#pragma once

struct lua_State;

namespace eventfn {

// Agents: creation, pose, state, bosses, voices and the continue point.
int Init(lua_State* L);
int InitEnemy(lua_State* L);
int InitEnemyThread(lua_State* L);
int InitEnemyThreadEx(lua_State* L);
int DeleteEnemy(lua_State* L);
int GetPos(lua_State* L);
int SetPos(lua_State* L);
int SetDestPos(lua_State* L);
int SetRot(lua_State* L);
int SetDestRot(lua_State* L);
int ResetPitch(lua_State* L);
int SetState(lua_State* L);
int SetCounter(lua_State* L);
int Command(lua_State* L);
int SetBoss(lua_State* L);
int ResetBoss(lua_State* L);
int ResetAllBoss(lua_State* L);
int PlusMaxMP(lua_State* L);
int SetDeadEvent(lua_State* L);
int SetVoice(lua_State* L);
int Voice(lua_State* L);
int StopVoice(lua_State* L);
int SetContinuePoint(lua_State* L);
int SaveFile(lua_State* L);
int SetDeadFlag(lua_State* L);
int RipSync(lua_State* L);
int StopRipSync(lua_State* L);
int MonsterExist(lua_State* L);

// The stage: music and sounds, mode, camera, the message window, status, map and skipping.
int BGM(lua_State* L);
int Darkness(lua_State* L);
int Mode(lua_State* L);
int CameraLookAt(lua_State* L);
int CameraYPR(lua_State* L);
int CameraDist(lua_State* L);
int CameraCoefficient(lua_State* L);
int ClearText(lua_State* L);
int Text(lua_State* L);
int WaitText(lua_State* L);
int Nothing(lua_State* L);
int LoadSE2D(lua_State* L);
int PlaySE2D(lua_State* L);
int PlaySESYS(lua_State* L);
int StopSE(lua_State* L);
int EndBossEvent(lua_State* L);
int SetWeaponFlag(lua_State* L);
int SetBootsFlag(lua_State* L);
int MoveMapMesh(lua_State* L);
int MoveMapPhyObj(lua_State* L);
int SetBossName(lua_State* L);
int StageClear(lua_State* L);
int PlusDrink(lua_State* L);
int PlusDrinkEx(lua_State* L);
int PlusDrinkMP(lua_State* L);
int MuteBGM(lua_State* L);
int StageLogo(lua_State* L);
int GetContinueFlag(lua_State* L);
int GetNowCharacter(lua_State* L);
int BGMCalm(lua_State* L);
int SetMapLuminance(lua_State* L);
int SetMapSaturation(lua_State* L);
int SetMapShadow(lua_State* L);
int SetMapFogParam(lua_State* L);
int SetMapWindRand(lua_State* L);
int SetMaxItemFlag(lua_State* L);
int AddItemFlag(lua_State* L);
int AllowEventSkip(lua_State* L);
int DisableEventSkip(lua_State* L);
int SetEventSkip(lua_State* L);

}  // namespace eventfn
