// Stage phase: construction, loading sequence, stage start and release, and the frame update.
#include "stage/MainPhase.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/App.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/graphics/Graphics.h"
#include "engine/input/Input.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/Physics.h"
#include "engine/sound/Sound.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundBuffer3D.h"
#include "platform/gpu/Texture.h"
#include "platform/physics/Scene.h"
#include "stage/PlayerStatus.h"
#include "stage/StageCamera.h"
#include "stage/StageLight.h"

// Counts calls of Update, loading and paused ones included.
int32_t gStageTick = 0;
// 1 from the start of loading until StartStage; Update stays in UpdateLoading while it is set,
// whatever state says.
int32_t gStageLoading = 0;
std::atomic<int32_t> gInitThreads(0);
int32_t gCurrentAgentSlot = 0;

namespace {

const float kPi = 3.14159265358979f;
const float kFrameSeconds = 0.016f;
const float kPhysicsStep = 1.0f / 60.0f;
const int32_t kCutinEnd = 120;
// From 0 in steps of 3 the timer reaches 120 in the 40th frame, and the agents move again in that
// same frame, so they stand still for 39.
const int32_t kCutinStep = 3;
const int32_t kOrbFlyFrames = 24;
const float kOrbPickUp = 0.3f;
// At 0.016 s a frame an orb covers 0.16 units, less than the 0.3 of kOrbPickUp, so an orb still
// outside the pick-up distance cannot overshoot its goal.
const float kOrbSpeed = 10.0f;
const double kTextPauseMs = 200.0;
const double kTextFrameMs = 16.66;
const int32_t kTypedPerFrame = 2;
const int32_t kPinchPeriod = 80;
const int32_t kPinchAt = 3;
const int32_t kEtherLowAt = 3;
const int32_t kBossGaugeStep = 3;
// Equals 9.8 units per second squared over one 0.016 s frame.
const float kPopGravity = 0.1568f;
const int32_t kPopExpFrame = 64;
const int32_t kLevelUpFrames = 128;
const int32_t kLogoFrames = 240;
const int32_t kRetryChapters = 8;
const int32_t kPhysicsGroups = 32;
// Logical buttons the stage reads.
const int32_t kButtonCancel = 0, kButtonConfirm = 1, kButtonSwitch = 3, kButtonZoom = 5, kButtonLock = 7,
              kButtonMenu = 9, kButtonCameraReset = 11, kButtonCameraUp = 16, kButtonCameraRight = 17,
              kButtonCameraDown = 18, kButtonCameraLeft = 19;
const int32_t kBodyMeshes = 4;

// System sounds of the stage.
const int32_t kSeCursorOK = 1;
const int32_t kSeLevelUp = 5;
const int32_t kSePinch = 9;
const int32_t kSeEtherLow = 10;
// Index of Ether.wav in kStageSoundFiles; Init loads the files in list order, so moving that entry
// means changing this.
const int kEtherSound = 1;

const char* const kStageSoundFiles[] = {"System\\Dead.wav", "System\\Ether.wav", "System\\ShotHit_01.wav",
                                        "System\\ShotHit_02.wav", "System\\ShotHit_03.wav"};

// The group-pair switches of a new stage scene: first group, then its second groups in
// order, a negative entry being switched on.
struct GroupSwitches {
    int32_t group;
    int32_t seconds[16];
    int32_t count;
};
// The pairs switched on are 5-5, 5-8, 1-3, 2-4 and 15-7. A pair listed in two rows has the same
// sign in both, so the order of the rows does not matter; keep it so when changing one.
const GroupSwitches kGroupSwitches[] = {
    {5, {6, -5, 1, 2, 3, 4, 7, -8, 9, 12, 17, 13, 10, 14}, 14},
    {8, {6, -5, 1, 2, 3, 4, 7, 9, 12, 17, 10, 13, 14}, 13},
    {1, {6, 5, 8, 1, 2, -3, 4, 7, 9, 12, 17, 10, 13, 14}, 14},
    {2, {6, 5, 8, 1, 2, 3, -4, 7, 9, 12, 17, 10, 13, 14}, 14},
    {3, {6, 5, 8, -1, 2, 3, 4, 7, 9, 12, 17, 10, 13, 14}, 14},
    {4, {6, 5, 8, 1, -2, 3, 4, 7, 9, 12, 17, 10, 13, 14}, 14},
    {6, {6, 5, 8, 1, 2, 3, 4, 7, 9, 12, 17, 10, 13, 14}, 14},
    {7, {6, 5, 8, 1, 2, 3, 4, 7, 9, 12, 17, 10, 13, 14}, 14},
    {10, {6, 5, 8, 1, 2, 3, 4, 7, 9, 12, 17, 13, 14}, 13},
    {11, {6, 5, 8, 1, 2, 3, 4, 7, 9, 12, 17, 10, 13, 14}, 14},
    {12, {13, 14}, 2},
    {13, {14}, 1},
    {15, {6, 5, 8, 1, 2, 3, 4, -7, 9, 12, 17, 10, 11, 13, 14, 15}, 16},
};

bool ChapterSlot(int32_t chapter) {
    return chapter >= 0 && chapter < kChapterSlots;
}

PlayerStatus* Status() {
    return gApp ? gApp->status : nullptr;
}

// The last step is cut short so that the value is never passed: 10 towards 5 by 3 gives 7, then 5.
void MoveToward(int32_t& shown, int32_t value, int32_t step) {
    if (shown < value) {
        shown = shown + step > value ? value : shown + step;
    } else if (shown > value) {
        shown = shown - step < value ? value : shown - step;
    }
}

// Runs from the tail so that each entry is copied before it is overwritten. Entry 0 stays, for the
// caller to move, and entry 1 becomes the position before that move.
void ShiftTrail(EtherOrb& orb) {
    for (int i = kEtherOrbTrail - 1; i > 0; --i) {
        std::memcpy(orb.trail[i], orb.trail[i - 1], sizeof orb.trail[i]);
    }
}

}  // namespace

uint32_t LoadStageThread(void*) {
    if (gApp && gApp->mainPhase)
        gApp->mainPhase->ResetStage();
    return 0;
}

// For 5 the result is 5 % 4 + 1 = 2, for 7 it is 4 % 4 = 0. A negative index comes back unchanged
// and matches no mesh, so UpdateBodyMesh then hides all four.
int32_t BodyMeshFor(int32_t bootsIndex) {
    if (bootsIndex < kBodyMeshes)
        return bootsIndex;
    // Indexes 4 to 6 show body1 to body3; 7 would name a fifth mesh, so it wraps to body0.
    return (bootsIndex % kBodyMeshes + 1) % kBodyMeshes;
}

void UpdateBodyMesh(C3DModel* model, int32_t bootsIndex) {
    if (!model)
        return;
    int32_t target = BodyMeshFor(bootsIndex);
    for (int32_t k = 0; k < kBodyMeshes; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "body%d", k);
        model->SetMeshVisible(name, k == target ? 1 : 0);
    }
}

// Loads nothing: the sounds and textures wait for Init, the map for ResetStage. textCursor points
// into the object's own textSource, so a plain copy of a stage would read the other one's text.
MainPhase::MainPhase()
    : cameraDist(0),
      cameraYaw(0),
      cameraPitch(0),
      cameraRoll(0),
      cameraCoefficient(0),
      cameraEye{},
      cameraTarget{},
      cameraEyeDest{},
      cameraTargetDest{},
      map(nullptr),
      bgmMuted(0),
      agents{},
      bossSet{},
      popNumbers{},
      currentBullet(nullptr),
      bullets{},
      particleTexture(nullptr),
      cutinLineTexture(nullptr),
      cutinPictureTexture(nullptr),
      cutin(0),
      cutinTimer(0),
      cutinSound(nullptr),
      assetsLoaded(0),
      effectTypes{},
      effectInstances{},
      currentInstance(0),
      blur(0),
      brightness(0),
      darkness(0),
      cameraRay{},
      shownLife(0),
      shownEther(0),
      levelUpTimer(0),
      lifeWarning(0),
      etherWarning(0),
      bossActive(0),
      shownBossLife(0),
      bossMaxLife(0),
      endBossEvent(0),
      bossName{},
      textSource{},
      textShown{},
      textCursor(textSource),
      textWait(0),
      textState(0),
      textConfirmed(0),
      stageSounds{},
      stageSounds3D{},
      eventSounds{},
      resultState(0),
      resultCounter(0),
      gameOverTimer(0),
      continueStart(0),
      pauseState(0),
      pauseCounter(0),
      pauseTab(0),
      pauseShownTab(0),
      confirmChoice(0),
      confirmPrev(0),
      pauseCursor{},
      lastTime(0),
      lastEther(0),
      shownScore(0),
      resultLines(0),
      resultShown(-1),
      resultScroll(0),
      logo(0),
      eventSkip(0),
      skipShown(0),
      firstFramePending(false),
      loadingFrame(0),
      lockPushed(false),
      zoomHeld(false),
      cameraResetPushed(false),
      menuPushed(false),
      confirmPushed(false),
      cancelPushed(false),
      switchHeld(false),
      stickX(0),
      stickY(0) {
    state = 0;
    counter = 0;
}

MainPhase::~MainPhase() {
    ReleaseStage();
    ReleaseEffectTypes();
    for (int i = 0; i < kStageSounds; ++i) {
        if (stageSounds3D[i])
            stageSounds3D[i]->Release();
        if (stageSounds[i])
            stageSounds[i]->Release();
        stageSounds3D[i] = nullptr;
        stageSounds[i] = nullptr;
    }
    for (audio::SoundBuffer*& s : eventSounds) {
        if (s)
            s->Release();
        s = nullptr;
    }
    if (cutinSound)
        cutinSound->Release();
    cutinSound = nullptr;
    delete particleTexture;
    delete cutinLineTexture;
    delete cutinPictureTexture;
    particleTexture = cutinLineTexture = cutinPictureTexture = nullptr;
    resultNames.clear();
    resultValues.clear();
    resultPoints.clear();
}

// The rewind to the loading state is done on each call, the asset loading only on the first, so
// the same stage can be started again without loading its sounds and textures twice.
void MainPhase::Init() {
    brightness = 0;
    state = kStageLoading;
    counter = 0;
    blur = 0;
    firstFramePending = false;
    if (assetsLoaded)
        return;
    LoadEffectTypes();
    if (gApp && gApp->sound) {
        for (int i = 0; i < 5; ++i)
            gApp->sound->LoadSE3D(kStageSoundFiles[i], &stageSounds[i], &stageSounds3D[i]);
    }
    if (gApp && gApp->graphics)
        gApp->graphics->LoadTextureFile("Effect\\Particle.png", &particleTexture, 0);
    assetsLoaded = 1;
}

// ---- Loading ----

void MainPhase::UpdateLoading() {
    ++counter;
    if (counter == kInitThreadFrame) {
        // Both are set before the thread starts; clearing the count afterwards could wipe out a
        // thread already running.
        gStageLoading = 1;
        gInitThreads = 0;
        if (!gApp || gApp->StartThread(&gInitThreads, LoadStageThread, nullptr, "INIT") != 0) {
            // No thread to be had: build the stage here rather than start on no map.
            LogPrintf("INIT thread refused; loading the stage on the game thread\n");
            ResetStage();
        }
    }
    // The stage starts when loading has been asked for, no INIT thread is left and a minimum of
    // frames has passed, so a very fast load still waits for kEarliestStartFrame. StartStage runs
    // here on the game thread, after the INIT thread's work on the map is done.
    if (counter >= kEarliestStartFrame && gStageLoading == 1 && gInitThreads.load() == 0) {
        gStageLoading = 0;
        StartStage();
        loadingFrame = counter;
        firstFramePending = true;
        state = kStagePlay;
        counter = 0;
        // Without this the loading time would count as play time in the first UpdatePlayTime.
        lastTime = GetTimeMs();
        // The ETHER the heroine starts with (a continue restores hers), so the first frame
        // counts no ETHER as spent.
        HeroineGauge h;
        PlayerStatus* status = Status();
        lastEther = ReadHeroine(h) ? h.ether : (status ? status->maxEther : 0);
        if (gApp)
            gApp->resetClock = 1;
    }
}

void MainPhase::ResetStage() {
    cameraDist = 6;
    cameraYaw = -kPi / 2;
    cameraPitch = 0.261799f;
    cameraRoll = 0;
    cameraCoefficient = 1.0f;
    for (int i = 0; i < 3; ++i) cameraTarget[i] = cameraTargetDest[i] = 0;
    // A yaw of -90 and a pitch of 15 degrees at distance 6 put the eye at about (0, 1.55, -6) from
    // the target.
    const float offset[3] = {std::cos(cameraYaw) * cameraDist, std::sin(cameraPitch) * cameraDist,
                             std::sin(cameraYaw) * cameraDist};
    for (int i = 0; i < 3; ++i) cameraEye[i] = cameraEyeDest[i] = cameraTarget[i] + offset[i];
    ResetStageLight(gStageLight);
    darkness = 0;
    delete map;
    map = new Map;
    map->host = this;
    map->LoadMapInfo();
    shownLife = shownEther = 0;
    for (PopNumber& p : popNumbers) p.timer = 0;
    for (EtherOrb& o : etherOrbs) o.state = kOrbFree;
    if (gApp)
        gApp->resetClock = 1;
    bossActive = shownBossLife = bossMaxLife = endBossEvent = 0;
    bossName[0] = 0;
    std::memset(bossSet, 0, sizeof bossSet);
    textWait = 0;
    textSource[0] = textShown[0] = 0;
    levelUpTimer = lifeWarning = etherWarning = 0;
    textState = 0;
    resultState = resultCounter = 0;
    pauseState = pauseCounter = 0;
    textCursor = textSource;
    pauseTab = pauseShownTab = confirmChoice = confirmPrev = 0;
    std::memset(pauseCursor, 0, sizeof pauseCursor);
    if (PlayerStatus* status = Status()) {
        // Only killed and the two area fields are reset; the rest of the status was prepared by
        // the title, for a new run or from a save, and must survive.
        std::memset(status->killed, 0, sizeof status->killed);
        status->area = 0;
        status->lastArea = -1;
    }
    gameOverTimer = 0;
    logo = 0;
    raycast.mode = 0;
}

void MainPhase::SwitchCollisionGroups() {
    phys::Scene* scene = CurrentPhysicsScene();
    if (!scene)
        return;
    for (const GroupSwitches& s : kGroupSwitches) {
        for (int i = 0; i < s.count; ++i) {
            int32_t g = s.seconds[i];
            scene->SetGroupCollisionFlag(s.group, g < 0 ? -g : g, g < 0);
        }
    }
    // Every group of the table, 31 included, stays clear of the cloth-off group.
    for (int32_t u = 0; u < kPhysicsGroups; ++u) {
        // Comes after the table so that it has the last word, and sets both orders of the pair.
        scene->SetGroupCollisionFlag(kClothOffGroup, u, false);
        scene->SetGroupCollisionFlag(u, kClothOffGroup, false);
    }
}

void MainPhase::StartStage() {
    // The scene comes first: SwitchCollisionGroups does nothing without one, and it acts on
    // whichever scene is current.
    if (gApp && gApp->physics)
        gApp->physics->CreateScene();
    SwitchCollisionGroups();
    ApplyStageLight(gStageLight);
    if (map)
        map->LoadMapModels();
    PlayerStatus* status = Status();
    shownScore = status ? status->score : 0;
    if (gApp)
        gApp->resetClock = 1;
    LogPrintf("Stage %d started\n", status ? status->chapter : 0);
}

void MainPhase::ReleaseStage() {
    delete map;
    map = nullptr;
    ReleaseAgents();
    ReleaseEffects();
}

// ---- One frame ----

void MainPhase::ReadInputs() {
    Input* in = gApp ? gApp->input : nullptr;
    // Read once per Update so that the whole frame sees the same buttons. IsPushed serves the
    // one-shot actions, IsDown the held ones; without an input object they are all false and the
    // stick is centred.
    lockPushed = in && in->IsPushed(kButtonLock);
    zoomHeld = in && in->IsDown(kButtonZoom);
    cameraResetPushed = in && in->IsPushed(kButtonCameraReset);
    menuPushed = in && in->IsPushed(kButtonMenu);
    confirmPushed = in && in->IsPushed(kButtonConfirm);
    cancelPushed = in && in->IsPushed(kButtonCancel);
    switchHeld = in && in->IsDown(kButtonSwitch);
    stickX = stickY = 0;
    if (in) {
        StageCamera::ReadStick(in->GetAxis(2), in->GetAxis(3), in->IsDown(kButtonCameraUp),
                               in->IsDown(kButtonCameraRight), in->IsDown(kButtonCameraDown),
                               in->IsDown(kButtonCameraLeft), stickX, stickY);
    }
}

void MainPhase::Update() {
    ReadInputs();
    ++gStageTick;
    // gStageLoading is tested as well as state, so no frame runs on a map the INIT thread is still
    // building, even if state has changed.
    if (state == kStageLoading || gStageLoading == 1) {
        UpdateLoading();
    } else if (state == kStageClear) {
        UpdateResultTally();
    } else {
        UpdateFrame();
    }
}

void MainPhase::UpdateFrame() {
    // The menu's backdrop is the last scene: none before the first frame.
    if (state == kStagePlay && pauseState == 0 && gameOverTimer == 0 && menuPushed && !firstFramePending) {
        PlaySystemSound(kSeCursorOK);
        pauseState = 1;
        pauseCounter = 0;
    }
    if (pauseState > 0) {
        // Moving the clock along keeps the paused time out of playTime. The return below leaves
        // agents, physics and counter where they were.
        lastTime = GetTimeMs();
        UpdatePauseMenu();
        return;
    }
    UpdatePlayTime();
    eventSkip = 0;
    skipShown = 0;
    // While an event waits for the map's loaders, agents, effects and orbs stand still, but the
    // map, camera and physics go on.
    bool hold = map && map->loaders.load() > 0 && state == kStageEvent;
    HeroineGauge h;
    PlayerStatus* status = Status();
    if (ReadHeroine(h)) {
        // Only a drop counts as spent: from 100 to 80 adds 20, from 80 to 95 adds nothing and just
        // moves lastEther.
        if (h.ether < lastEther && status && ChapterSlot(status->chapter)) {
            status->etherUsed[status->chapter] += lastEther - h.ether;
        }
        lastEther = h.ether;
    }
    if (cutin == 1) {
        if (cutinTimer == 0 && cutinSound && gApp && gApp->sound)
            gApp->sound->PlaySE(cutinSound, 127, 64, false, false);
        cutinTimer += kCutinStep;
        if (cutinTimer >= kCutinEnd)
            cutin = cutinTimer = 0;
    }
    if (!hold && cutin == 0) {
        UpdateAgents();
        UpdateEffects();
        UpdateEtherOrbs();
    }
    if (map)
        map->Update(cameraTarget);
    UpdateCamera();
    if (phys::Scene* scene = CurrentPhysicsScene()) {
        scene->Simulate(kPhysicsStep);
        scene->FlushStream();
        scene->FetchResults(true);
    }
    UpdateMessageWindow();
    UpdateGauges();
    UpdateScoreRoll();
    UpdatePopNumbers();
    UpdateGameOver();
    UpdateLogo();
    ++counter;
    firstFramePending = false;
}

// lastTime moves in every state but the time is credited only in play, so an event's length is not
// added afterwards. A clock that stands still or runs back changes nothing.
void MainPhase::UpdatePlayTime() {
    double now = GetTimeMs();
    if (now - lastTime > 0) {
        PlayerStatus* status = Status();
        if (state == kStagePlay && status && ChapterSlot(status->chapter)) {
            status->playTime[status->chapter] += now - lastTime;
        }
        lastTime = now;
    }
}

// The states are tested one after another without else, so an orb that ends its wait flies in the
// same frame, and one that ends its flight starts homing in the same frame.
void MainPhase::UpdateEtherOrbs() {
    for (EtherOrb& orb : etherOrbs) {
        if (orb.state == kOrbWaiting && ++orb.timer >= orb.delay) {
            orb.state = kOrbFlyingOut;
            orb.timer = orb.age = 0;
        }
        if (orb.state == kOrbFlyingOut) {
            ++orb.timer;
            ++orb.age;
            ShiftTrail(orb);
            for (int i = 0; i < 3; ++i) orb.trail[0][i] += orb.velocity[i] * kFrameSeconds;
            if (orb.timer >= kOrbFlyFrames) {
                orb.state = kOrbHoming;
                orb.timer = 0;
            }
        }
        if (orb.state != kOrbHoming)
            continue;
        ++orb.timer;
        ++orb.age;
        ShiftTrail(orb);
        float goal[3];
        if (!HeroineOrbGoal(goal))
            continue;
        float d[3], len = 0;
        for (int i = 0; i < 3; ++i) {
            d[i] = goal[i] - orb.trail[0][i];
            len += d[i] * d[i];
        }
        len = std::sqrt(len);
        if (len < kOrbPickUp) {
            orb.state = kOrbFree;
            orb.timer = 0;
            GiveHeroineEther();
            const float still[3] = {0, 0, 0};
            // Sounds sit in the listener's frame: relative to the eye.
            const float at[3] = {orb.trail[0][0] - cameraEye[0], orb.trail[0][1] - cameraEye[1],
                                 orb.trail[0][2] - cameraEye[2]};
            if (stageSounds[kEtherSound] && gApp && gApp->sound) {
                gApp->sound->PlaySE3D(stageSounds[kEtherSound], stageSounds3D[kEtherSound], at, still, false);
            }
        } else {
            for (int i = 0; i < 3; ++i) orb.trail[0][i] += d[i] / len * kOrbSpeed * kFrameSeconds;
        }
    }
}

// Types up to two characters a frame. The marks @, W and * end the frame's typing, and the cursor
// is moved past them first, or typing would stop at the same mark for ever. A two-byte character
// is taken whole, so a second byte that happens to equal a mark is not mistaken for one.
void MainPhase::TypeText() {
    size_t shown = std::strlen(textShown);
    for (int unit = 0; unit < kTypedPerFrame; ++unit) {
        char c = *textCursor;
        if (c == 0) {
            textState = 0;
            return;
        }
        if (c == '@') {
            ++textCursor;
            textState = 2;
            textConfirmed = 0;
            return;
        }
        if (c == 'W') {
            ++textCursor;
            textWait = kTextPauseMs;
            textState = 3;
            return;
        }
        if (c == '*') {
            ++textCursor;
            textShown[0] = 0;
            // The local length still counts the erased text, so typing goes on in the next call,
            // which measures again.
            return;
        }
        // A backslash or a Shift-JIS lead byte takes the next byte along, but never the NUL.
        int bytes = (c == '\\' || static_cast<uint8_t>(c) >= 0x80) && textCursor[1] != 0 ? 2 : 1;
        for (int b = 0; b < bytes; ++b) {
            // When the buffer is full the bytes are dropped but the cursor moves on, so later
            // marks and the end are still reached.
            if (shown + 1 < sizeof textShown)
                textShown[shown++] = *textCursor;
            ++textCursor;
        }
        textShown[shown] = 0;
    }
}

// textState is 0 for nothing to type, 1 for typing, 2 for waiting on a button and 3 for a timed
// pause; states 2 and 3 lead back to 1.
void MainPhase::UpdateMessageWindow() {
    if (textState == 1) {
        TypeText();
    } else if (textState == 2) {
        if (confirmPushed || cancelPushed || eventSkip) {
            textConfirmed = 1;
            textState = 1;
        }
    } else if (textState == 3) {
        // 12 frames take 199.92 of the 200 ms and leave 0.08, so the pause ends in the 13th and
        // typing resumes in the one after.
        textWait -= kTextFrameMs;
        if (textWait < 0) {
            textWait = 0;
            textState = 1;
        }
    }
}

// The shown values follow the real ones by one point a frame, and the warnings wait for the shown
// gauge. With maxLife 100 and a drop from 60 to 20, lifeWarning is set back to 1 each frame until
// shownLife reaches 25; then it counts 2, 3 and the first sound comes.
void MainPhase::UpdateGauges() {
    HeroineGauge h;
    if (state == kStagePlay && ReadHeroine(h)) {
        int32_t lifeQuarter = h.maxLife / 4, etherQuarter = h.maxEther / 4;
        if (h.life <= lifeQuarter) {
            if (lifeWarning > 0) {
                ++lifeWarning;
                // Low life silences the ETHER warning, which starts again only with a new
                // crossing.
                etherWarning = 0;
                // Sounds at 3, 83, 163 and so on.
                if (lifeWarning % kPinchPeriod == kPinchAt)
                    PlaySystemSound(kSePinch);
            }
        } else {
            lifeWarning = 0;
        }
        if (h.ether <= etherQuarter) {
            if (etherWarning > 0 && ++etherWarning == kEtherLowAt)
                PlaySystemSound(kSeEtherLow);
        } else {
            etherWarning = 0;
        }
        if (shownLife > h.life) {
            bool crossed = shownLife > lifeQuarter && h.life <= lifeQuarter;
            --shownLife;
            if (crossed)
                lifeWarning = 1;
        } else if (shownLife < h.life) {
            ++shownLife;
        }
        if (shownEther > h.ether) {
            bool crossed = shownEther > etherQuarter && h.ether <= etherQuarter;
            --shownEther;
            if (crossed)
                etherWarning = 1;
        } else if (shownEther < h.ether) {
            ++shownEther;
        }
    }
    int32_t sum = BossSetLife();
    if (bossActive && sum == 0 && endBossEvent > 0 && map) {
        map->eventStep = 0;
        map->eventActive = 1;
        map->eventNumber = endBossEvent;
        // Cleared so that the closing event starts once, although the boss sum stays 0.
        endBossEvent = 0;
    }
    MoveToward(shownBossLife, sum, kBossGaugeStep);
}

void MainPhase::UpdateScoreRoll() {
    if (state == kStagePlay)
        RollShownScore();
}

void MainPhase::UpdatePopNumbers() {
    PlayerStatus* status = Status();
    for (PopNumber& p : popNumbers) {
        if (p.timer <= 0)
            continue;
        for (int i = 0; i < 3; ++i) p.position[i] += p.velocity[i] * kFrameSeconds;
        if (p.type < kPopExp)
            p.velocity[1] -= kPopGravity;
        // Equality credits the value once, as the timer passes 64; a number of this type that
        // starts lower would never be credited.
        if (p.type == kPopExp && p.timer == kPopExpFrame && status) {
            status->exp += p.value;
            if (AddLevels(status)) {
                LevelUpHeroine();
                levelUpTimer = kLevelUpFrames;
                PlaySystemSound(kSeLevelUp);
            }
        }
        --p.timer;
    }
    if (levelUpTimer > 0)
        --levelUpTimer;
}

void MainPhase::UpdateGameOver() {
    // 0 means not running. From 1 the decrement gives 0 and the hand-back follows, once, since the
    // next call stops at the first test.
    if (gameOverTimer <= 0 || --gameOverTimer > 0)
        return;
    PlayerStatus* status = Status();
    if (status && status->chapter < kRetryChapters) {
        if (ChapterSlot(status->chapter))
            ++status->continues[status->chapter];
        HandBack(kHandBackRetry);
    } else {
        HandBack(kHandBackQuit);
    }
}

void MainPhase::UpdateLogo() {
    // Only the low ten bits are the frame count: both 1 and 1025 run for 239 frames before being
    // cleared, and the higher bits keep their value meanwhile.
    if (logo > 0 && (++logo & 0x3FF) >= kLogoFrames)
        logo = 0;
}

// The stage is not deleted here, because its own Update is still running; it stays in
// gApp->mainPhase until UpdateBlack or BeginStage frees it. The title's counter starts at 0 so
// that its new state runs from the beginning.
void MainPhase::HandBack(int32_t titleState) {
    if (!gApp || !gApp->titlePhase)
        return;
    BasePhase* title = gApp->titlePhase;
    title->state = titleState;
    title->counter = 0;
    gApp->currentPhase = title;
}

void MainPhase::PlaySystemSound(int32_t n) {
    if (gApp && gApp->sound && gApp->systemSE[n])
        gApp->sound->PlaySE(gApp->systemSE[n], 127, 64, false, false);
}
