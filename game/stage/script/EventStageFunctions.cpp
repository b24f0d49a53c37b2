// Event functions on the stage: music and sounds, mode and camera, the message window, the
// run's status, the map and event skipping. Sound slots, bits and cells are checked; counts
// saturate instead of wrapping.
#include <cstdio>
#include <cstring>
#include <lua.hpp>
#include <mutex>

#include "engine/App.h"
#include "engine/graphics/Graphics.h"
#include "engine/input/Input.h"
#include "engine/model/C3DModel.h"
#include "engine/sound/COggDecoder.h"
#include "engine/sound/Sound.h"
#include "platform/audio/SoundBuffer.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/SaveFiles.h"
#include "stage/script/EventFunctions.h"
#include "stage/script/ScriptArgs.h"

namespace {

// Lets an event script steer the stage around its agents, by writing fields on the stage, map,
// status, graphics and sound objects reached through gApp. Most calls only store values, while the
// sound calls also act on buffers directly. A few functions depend on each other through shared
// fields: Text and WaitText on the message state, BGM and MuteBGM on the mute flag, and
// AllowEventSkip and SetEventSkip on the seen bits. Music and calm settings are changed under the
// sound object's locks. When a needed object is absent the call changes nothing there, and
// functions that return a value push 0.
const float kCameraDegrees = 3.14159f / 180.0f;
const int32_t kLogoFrames = 1024;
const int32_t kMaxPan = 128;
const int32_t kSkipButton = 3;
const int32_t kSeenEvents = 64;
const int32_t kCalmDuck = -1;
const int32_t kCalmEndDuck = 6;
const int kNameSize = 260;
// The longer frame, the chapter path, takes 13 fixed characters, up to 11 for the number and a
// terminator. That makes 25, within the 32 added to the name.
const int kSoundPathSize = kNameSize + 32;

MainPhase* Stage() {
    return gApp ? gApp->mainPhase : nullptr;
}

PlayerStatus* Status() {
    return gApp ? gApp->status : nullptr;
}

Sound* TheSound() {
    return gApp ? gApp->sound : nullptr;
}

Map* TheMap() {
    MainPhase* stage = Stage();
    return stage ? stage->map : nullptr;
}

void ResetClock() {
    if (gApp)
        gApp->resetClock = 1;
}

int32_t Clamp(int32_t v, int32_t low, int32_t high) {
    return v < low ? low : v > high ? high : v;
}

int32_t SaturatedAdd(int32_t a, int32_t b) {
    int64_t sum = int64_t(a) + b;
    // The limits are applied while the value is still 64 bits wide, so the final cast always fits.
    return static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
}

// The member pointer picks the field, which lets Darkness, CameraDist and CameraCoefficient share
// one null check.
void SetFloat(lua_State* L, float MainPhase::*field) {
    if (MainPhase* stage = Stage())
        stage->*field = ScriptArgs(L).Float(1);
}

// The bit must lie in 0 to 31, because a wider shift of a 32-bit word is undefined. Callers reduce
// or check it first.
void SetBit(uint32_t& word, int32_t bit, bool on) {
    if (on)
        word |= 1u << bit;
    else
        word &= ~(1u << bit);
}

// Bit i (first..last) of a status word set to the value's truth.
void SetStatusBit(lua_State* L, uint32_t PlayerStatus::*word, int32_t bits) {
    ScriptArgs args(L);
    PlayerStatus* status = Status();
    int32_t i = 0;
    // Any value other than zero counts as on: bit 3 with value 5 sets mask 8, and with value 0
    // clears it.
    if (status && args.Index(1, 0, bits - 1, i))
        SetBit(status->*word, i, args.Integer(2) != 0);
}

void AddCount(lua_State* L, int32_t PlayerStatus::*count, int32_t PlayerStatus::*known) {
    if (PlayerStatus* status = Status()) {
        status->*count = SaturatedAdd(status->*count, ScriptArgs(L).Integer(1));
        // Set whatever the amount is, so adding 0 still marks the count as known.
        status->*known = 1;
    }
}

// The block model of the cell of arguments 1 to 3, when the cell lies in the grid.
C3DModel* CellModel(const ScriptArgs& args) {
    Map* map = TheMap();
    if (!map || !map->blocks)
        return nullptr;
    // The script's order is column, layer, row, while CellIndex takes column, row, layer. Keep the
    // two apart when changing either.
    int32_t col = args.Integer(1), layer = args.Integer(2), row = args.Integer(3);
    // Columns are held against width, rows against depth and layers against height before the
    // index is formed. A cell inside the grid may still have no model, so callers test the result.
    if (col < 0 || col >= map->width || row < 0 || row >= map->depth || layer < 0 || layer >= map->height)
        return nullptr;
    return map->blocks[map->CellIndex(col, row, layer)];
}

// Plays a sound slot of a table with the script's volume (0..127), pan (0..128) and loop flag.
void PlayFromTable(lua_State* L, audio::SoundBuffer* const* table, int32_t slots) {
    ScriptArgs args(L);
    Sound* sound = TheSound();
    int32_t i = 0;
    // The table is null when its owner is absent. The index is checked before the entry is read,
    // and an entry without a buffer plays nothing.
    if (!table || !sound || !args.Index(1, 0, slots - 1, i) || !table[i])
        return;
    // Values out of range are pulled to the nearest limit and the sound still plays: a pan of 200
    // becomes 128, and a volume of -5 becomes 0.
    sound->PlaySE(table[i], Clamp(args.Integer(2), 0, kSoundVolumeScale), Clamp(args.Integer(3), 0, kMaxPan),
                  args.Integer(4) != 0, false);
}

int32_t* ChapterEntry(int32_t (PlayerStatus::*array)[kChapterSlots]) {
    PlayerStatus* status = Status();
    // The chapter is used as an index, so one outside the table gives null. Otherwise the caller
    // gets the entry's address and changes it in place.
    if (!status || status->chapter < 0 || status->chapter >= kChapterSlots)
        return nullptr;
    return &(status->*array)[status->chapter];
}

bool Seen(const PlayerStatus& status, int32_t event) {
    // The event must already be checked against the table. Event 40 is bit 8 of word 1.
    return (status.seenEvents[event / 32] >> (event % 32)) & 1u;
}

void ClearMessage(MainPhase& stage) {
    stage.textSource[0] = 0;
    stage.textShown[0] = 0;
    // The cursor points into the stage's own buffer. Left in the middle, it would start the next
    // message partway through.
    stage.textCursor = stage.textSource;
    stage.textWait = 0;
    stage.textState = 0;
    stage.textConfirmed = 0;
}

}  // namespace

namespace eventfn {

int BGM(lua_State* L) {
    ScriptArgs args(L);
    Sound* sound = TheSound();
    char name[kNameSize];
    args.String(1, name, sizeof name);
    if (!sound)
        return 0;
    // This exact name is a command and not a track, so it returns before a path is built.
    if (std::strcmp(name, "Stop") == 0) {
        sound->StopBGM();
        return 0;
    }
    char path[kSoundPathSize];
    std::snprintf(path, sizeof path, "BGM\\%s.ogg", name);
    MainPhase* stage = Stage();
    // The track is opened even while muted and only its start is held back, so that MuteBGM with 0
    // can start it later.
    if (sound->PlayBGM(path) && !(stage && stage->bgmMuted)) {
        // Held over both the null test and Play, so another thread taking the same lock cannot
        // swap the music between them.
        std::lock_guard<std::mutex> hold(sound->musicLock);
        if (sound->music)
            sound->music->Play();
    }
    ResetClock();
    return 0;
}

int Darkness(lua_State* L) {
    SetFloat(L, &MainPhase::darkness);
    return 0;
}

// Loading again would build a second map over the live one and a physics scene under live
// actors, so a running stage refuses the loading mode.
int Mode(lua_State* L) {
    MainPhase* stage = Stage();
    int32_t mode = ScriptArgs(L).Integer(1);
    if (!stage || (mode == kStageLoading && stage->state != kStageLoading))
        return 0;
    stage->state = mode;
    // The counter restarts even when the script sets the mode that is already running.
    stage->counter = 0;
    return 0;
}

int CameraLookAt(lua_State* L) {
    ScriptArgs args(L);
    if (MainPhase* stage = Stage())
        for (int k = 0; k < 3; ++k) stage->cameraTargetDest[k] = args.Float(1 + k);
    return 0;
}

int CameraYPR(lua_State* L) {
    ScriptArgs args(L);
    if (MainPhase* stage = Stage()) {
        // The script gives yaw, pitch and roll in degrees, and they are stored in radians: 180
        // becomes 3.14159.
        stage->cameraYaw = args.Float(1) * kCameraDegrees;
        stage->cameraPitch = args.Float(2) * kCameraDegrees;
        stage->cameraRoll = args.Float(3) * kCameraDegrees;
    }
    return 0;
}

int CameraDist(lua_State* L) {
    SetFloat(L, &MainPhase::cameraDist);
    return 0;
}

int CameraCoefficient(lua_State* L) {
    SetFloat(L, &MainPhase::cameraCoefficient);
    return 0;
}

int ClearText(lua_State*) {
    if (MainPhase* stage = Stage())
        ClearMessage(*stage);
    return 0;
}

int Text(lua_State* L) {
    MainPhase* stage = Stage();
    if (!stage)
        return 0;
    // Clearing first puts the cursor back at the start of the buffer and drops the old
    // confirmation, so WaitText gives 0 until the new message is confirmed.
    ClearMessage(*stage);
    ScriptArgs(L).String(1, stage->textSource, kTextSize);
    stage->textState = 1;
    return 0;
}

int WaitText(lua_State* L) {
    MainPhase* stage = Stage();
    // Returns at once with the current confirmation, so a script waits by asking repeatedly.
    lua_pushnumber(L, stage ? stage->textConfirmed : 0);
    return 1;
}

int Nothing(lua_State*) {
    return 0;
}

int LoadSE2D(lua_State* L) {
    ScriptArgs args(L);
    MainPhase* stage = Stage();
    PlayerStatus* status = Status();
    Sound* sound = TheSound();
    int32_t i = 0;
    if (stage && status && sound && args.Index(1, 0, kEventSounds - 1, i)) {
        char name[kNameSize];
        char path[kSoundPathSize];
        args.String(2, name, sizeof name);
        std::snprintf(path, sizeof path, "Chapter\\%d\\%s.wav", status->chapter, name);
        sound->LoadSE(path, &stage->eventSounds[i]);
    }
    // Raised even when the slot was refused and nothing was loaded.
    ResetClock();
    return 0;
}

int PlaySE2D(lua_State* L) {
    MainPhase* stage = Stage();
    // Without a stage a null table is passed, which PlayFromTable turns into no sound.
    PlayFromTable(L, stage ? stage->eventSounds : nullptr, kEventSounds);
    return 0;
}

int PlaySESYS(lua_State* L) {
    PlayFromTable(L, gApp ? gApp->systemSE : nullptr, kSystemSoundSlots);
    return 0;
}

int StopSE(lua_State* L) {
    ScriptArgs args(L);
    MainPhase* stage = Stage();
    int32_t i = 0;
    if (stage && args.Index(1, 0, kStageSounds - 1, i) && stage->stageSounds[i]) {
        stage->stageSounds[i]->Stop();
        // Stopping leaves the play position where it was; rewinding makes the next play start from
        // the beginning.
        stage->stageSounds[i]->SetCurrentPosition(0);
    }
    return 0;
}

int EndBossEvent(lua_State* L) {
    if (MainPhase* stage = Stage())
        stage->endBossEvent = ScriptArgs(L).Integer(1);
    return 0;
}

int SetWeaponFlag(lua_State* L) {
    SetStatusBit(L, &PlayerStatus::weaponsOwned, kWeaponRecords);
    return 0;
}

int SetBootsFlag(lua_State* L) {
    SetStatusBit(L, &PlayerStatus::bootsOwned, kBootsRecords);
    return 0;
}

int MoveMapMesh(lua_State* L) {
    ScriptArgs args(L);
    if (C3DModel* model = CellModel(args)) {
        char name[kNameSize];
        // The name is copied into the local buffer, which lives only until this block ends. The
        // three numbers after it are passed on as given.
        model->MoveMesh(args.String(4, name, sizeof name), args.Float(5), args.Float(6), args.Float(7));
    }
    return 0;
}

int MoveMapPhyObj(lua_State* L) {
    ScriptArgs args(L);
    if (C3DModel* model = CellModel(args)) {
        char name[kNameSize];
        model->MovePhyobj(args.String(4, name, sizeof name), args.Float(5), args.Float(6), args.Float(7));
    }
    return 0;
}

int SetBossName(lua_State* L) {
    if (MainPhase* stage = Stage())
        ScriptArgs(L).String(1, stage->bossName, kBossNameSize);
    return 0;
}

int StageClear(lua_State*) {
    if (MainPhase* stage = Stage()) {
        // The result starts from state 1 with its own counter at 0, separate from the stage
        // counter that Mode resets.
        stage->resultState = 1;
        stage->resultCounter = 0;
        stage->state = kStageClear;
    }
    return 0;
}

int PlusDrink(lua_State* L) {
    AddCount(L, &PlayerStatus::drinks, &PlayerStatus::drinksKnown);
    return 0;
}

int PlusDrinkEx(lua_State* L) {
    AddCount(L, &PlayerStatus::drinksEx, &PlayerStatus::drinksExKnown);
    return 0;
}

int PlusDrinkMP(lua_State* L) {
    AddCount(L, &PlayerStatus::etherRefills, &PlayerStatus::etherRefillsKnown);
    return 0;
}

int MuteBGM(lua_State* L) {
    MainPhase* stage = Stage();
    Sound* sound = TheSound();
    int32_t mute = ScriptArgs(L).Integer(1);
    if (stage)
        stage->bgmMuted = mute;
    if (!sound)
        return 0;
    std::lock_guard<std::mutex> hold(sound->musicLock);
    // The buffer is tested along with the music because muting stops the buffer directly.
    if (!sound->music || !sound->music->buffer)
        return 0;
    if (mute == 0)
        sound->music->Play();
    else
        sound->music->buffer->Stop();
    return 0;
}

int StageLogo(lua_State* L) {
    MainPhase* stage = Stage();
    if (!stage)
        return 0;
    // Multiplied in 64 bits and then limited: 2 gives 2048, while 3000000 would give 3072000000
    // and is stored as 2147483647.
    int64_t logo = int64_t(ScriptArgs(L).Integer(1)) * kLogoFrames;
    stage->logo = static_cast<int32_t>(logo > INT32_MAX ? INT32_MAX : logo < INT32_MIN ? INT32_MIN : logo);
    return 0;
}

int GetContinueFlag(lua_State* L) {
    PlayerStatus* status = Status();
    // Without a status the script gets 0, the same answer as for continue point 0.
    lua_pushnumber(L, status ? status->continuePoint : 0);
    return 1;
}

int GetNowCharacter(lua_State* L) {
    PlayerStatus* status = Status();
    lua_pushnumber(L, status ? status->heroine : 0);
    return 1;
}

int BGMCalm(lua_State* L) {
    Sound* sound = TheSound();
    if (!sound)
        return 0;
    int32_t calm = ScriptArgs(L).Integer(1);
    // Both fields change under one lock, so a thread holding it never sees the new calm value with
    // the old counter.
    std::lock_guard<std::mutex> hold(sound->voiceLock);
    sound->calm = calm;
    sound->duckCounter = calm != 0 ? kCalmDuck : kCalmEndDuck;
    return 0;
}

int SetMapLuminance(lua_State* L) {
    ScriptArgs args(L);
    if (Map* map = TheMap()) {
        map->maxLuminance = args.Float(1);
        map->minLuminance = args.Float(2);
    }
    return 0;
}

int SetMapSaturation(lua_State* L) {
    if (Map* map = TheMap())
        map->saturation = ScriptArgs(L).Float(1);
    return 0;
}

int SetMapShadow(lua_State* L) {
    ScriptArgs args(L);
    if (Map* map = TheMap()) {
        map->lambertShadow = args.Float(1);
        map->toonShadow = args.Float(2);
    }
    return 0;
}

int SetMapFogParam(lua_State* L) {
    ScriptArgs args(L);
    // Fog belongs to the graphics object and not to the map, so this works without a loaded map.
    if (gApp && gApp->graphics)
        for (int k = 0; k < 4; ++k) gApp->graphics->fogParam[k] = args.Float(1 + k);
    return 0;
}

int SetMapWindRand(lua_State* L) {
    if (Map* map = TheMap())
        map->windRand = ScriptArgs(L).Float(1);
    return 0;
}

int SetMaxItemFlag(lua_State* L) {
    // Replaces the current chapter's total, so calling it again does not add up. AddItemFlag, in
    // contrast, raises the found count by one per call.
    if (int32_t* total = ChapterEntry(&PlayerStatus::itemsTotal))
        *total = ScriptArgs(L).Integer(1);
    return 0;
}

int AddItemFlag(lua_State*) {
    if (int32_t* found = ChapterEntry(&PlayerStatus::itemsFound))
        *found = SaturatedAdd(*found, 1);
    return 0;
}

int AllowEventSkip(lua_State* L) {
    ScriptArgs args(L);
    MainPhase* stage = Stage();
    PlayerStatus* status = Status();
    int32_t event = 0;
    // Only an event whose seen bit is set can be skipped, so a first showing gets neither the hint
    // nor the skip.
    if (!stage || !status || !args.Index(1, 0, kSeenEvents - 1, event) || !Seen(*status, event))
        return 0;
    stage->skipShown = 1;
    // The button is tested only at the moment of the call, so a script must keep calling to catch
    // a press. gApp needs no test here, since Stage() has already returned non-null.
    if (gApp->input && gApp->input->IsDown(kSkipButton))
        stage->eventSkip = 1;
    return 0;
}

int DisableEventSkip(lua_State*) {
    if (MainPhase* stage = Stage()) {
        // Both fields are cleared together; otherwise a skip taken in one event would carry over
        // into the next.
        stage->eventSkip = 0;
        stage->skipShown = 0;
    }
    return 0;
}

int SetEventSkip(lua_State* L) {
    ScriptArgs args(L);
    PlayerStatus* status = Status();
    int32_t event = 0;
    if (!status || !args.Index(1, 0, kSeenEvents - 1, event))
        return 0;
    // Marks the event as seen without skipping anything; it is this bit that AllowEventSkip asks
    // for later. Event 40 sets bit 8 of word 1.
    SetBit(status->seenEvents[event / 32], event % 32, true);
    // Saved straight after the bit is set, so the mark does not depend on a later save.
    SaveGlobal(status);
    return 0;
}

}  // namespace eventfn
