// The stage phase: one chapter's play, from loading to the hand-back to the title.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/BasePhase.h"
#include "stage/EtherOrb.h"
#include "stage/Map.h"
#include "stage/PopNumber.h"
#include "stage/agent/RaycastReport.h"
#include "stage/effect/BulletRecord.h"

namespace gpu {
class Texture;
}
namespace audio {
class SoundBuffer;
class SoundBuffer3D;
}  // namespace audio
class BaseAgent;
class C3DModel;
class EffectData;
struct EffectInstance;

const int kAgentSlots = 256;
const int kPopNumbers = 128;
const int kEtherOrbs = 256;
const int kEffectTypes = 64;
const int kEffectInstances = 256;
const int kStageSounds = 16;
const int kEventSounds = 16;
const int kTextSize = 1024;
const int kBossNameSize = 32;

// Stage modes (BasePhase::state).
const int32_t kStagePlay = 0;
const int32_t kStageEvent = 0x10;
const int32_t kStageClear = 0x20;
const int32_t kStageLoading = 0xFF;

// Pause menu: its tabs, each with a (cursor, shown cursor) pair.
const int kPauseTabs = 6;

const int32_t kInitThreadFrame = 8;
const int32_t kEarliestStartFrame = 120;

// What the frame needs of the heroine (agent slot 0).
struct HeroineGauge {
    int32_t life, maxLife, ether, maxEther;
};

// Where and how the minimap draws: cell size and origin on the target, pixels per world unit,
// colours. The play HUD's is Play(map); the pause screen brings its own.
struct MinimapStyle {
    int32_t cell = 16;
    int32_t x0 = 0, y0 = 0;
    float unitScale = 0.8f;
    uint32_t background = 0x40000040, cells = 0xA0C0C0FF, doors = 0x80FFFFFF, heading = 0xA0FF0040;
    uint32_t coneApex = 0xFFFFFFA0, coneEdge = 0x40FFFFA0;
    static MinimapStyle Play(const Map& map);
};

class MainPhase : public BasePhase, public MapHost {
public:
    MainPhase();
    virtual ~MainPhase();
    void Init() override;
    void Update() override;
    void Draw() override;

    // INIT thread: camera and light defaults, the new map and its description, the resets.
    void ResetStage();
    // Game thread, at the end of loading: physics scene, group switches, map models.
    void StartStage();
    void ReleaseStage();

    // MapHost.
    int32_t StageMode() override { return state; }
    void SetStageMode(int32_t mode) override { state = mode; }
    bool AnyAgentLoading() override;
    bool AnyAgentUnloaded() override;

    // Steps of one frame (public for the stage's scripts and tests).
    void UpdateLoading();
    void UpdatePlayTime();
    void UpdateEtherOrbs();
    void UpdateMessageWindow();
    void UpdateGauges();
    void UpdateScoreRoll();
    // The shown score's step toward the score, in play and in the tally alike.
    void RollShownScore();
    // The tally's lines (time, kills, damage, bonuses); records the bonuses and saves them.
    void BuildResultLines();
    void AddResultLine(const std::string& name, const std::string& value, int64_t points);
    void UpdatePopNumbers();
    void UpdateGameOver();
    void UpdateLogo();
    void HandBack(int32_t titleState);

    // The pieces the agents, effects, camera, tally and pause menu plug into; virtual so that a
    // test can stand in for one of them.
    virtual void LoadEffectTypes();
    virtual void UpdateAgents();
    virtual void UpdateEffects();
    virtual void UpdateCamera();
    virtual void UpdateResultTally();
    virtual void UpdatePauseMenu();
    virtual void ReleaseAgents();
    virtual void ReleaseEffects();
    // Deletes the instances and the 64 types (with the stage phase).
    void ReleaseEffectTypes();
    // Every instance with a type draws once (one effect pass).
    void DrawEffectInstances();
    // False when there is no heroine.
    virtual bool ReadHeroine(HeroineGauge& out);
    // Sets the heroine's LIFE and ETHER and their maxima; false (nothing written) without her.
    virtual bool WriteHeroine(const HeroineGauge& in);
    // The heroine's model, for the boots variant of her body; null without her.
    virtual C3DModel* HeroineModel();
    virtual bool HeroineOrbGoal(float goal[3]);
    virtual void GiveHeroineEther();
    virtual void LevelUpHeroine();
    virtual int32_t BossSetLife();
    // Waits until no loader thread of the agent runs (the reaper lowers the count).
    void WaitForAgentLoaders(BaseAgent& agent);
    // The screens that replace the 3D frame.
    virtual void DrawLoadingScreen();
    // The loading screen's picture at a frame of the loading mode.
    void DrawLoadingFrame(int32_t frame);
    virtual void DrawResultScreen();
    virtual void DrawPauseMenu();
    virtual void DrawCutinScreen();
    // The 3D frame: set-up, skinning, the fixed or shader path, the tail.
    virtual void DrawStage();
    // The message window over the stage image (inside the overlays' shared scene).
    virtual void DrawMessageWindow();
    // The effect instances of the current pass, and the ether orbs.
    virtual void DrawEffects();
    void DrawEtherOrbs();
    // The mirror plane for the heroine's layer (previous when she is below layer 0).
    float MirrorHeight(float previous) const;

    // The overlays after the 3D image, in their scenes (MainPhaseHud.cpp).
    void DrawOverlays();
    void DrawTargetMarkers();
    void DrawWarnings();
    void DrawPopNumbers();
    void DrawBossGauge();
    // Also drawn by the pause menu: only in play mode with a loaded heroine.
    void DrawStatusPanel();
    void DrawScoreTime();
    void DrawLevelUp();
    void DrawLogo();
    void DrawMinimap(const MinimapStyle& style);
    void DrawDarkness();
    void DrawGameOverFade();
    void DrawSkipHint();
    void DrawDebugView();
    // The pause screen's map of the stage (24 px cells) and the status panel over the menu.
    virtual void DrawPauseMap();
    virtual void DrawPauseStatus();

    float cameraDist, cameraYaw, cameraPitch, cameraRoll, cameraCoefficient;
    float cameraEye[3], cameraTarget[3], cameraEyeDest[3], cameraTargetDest[3];
    Map* map;
    int32_t bgmMuted;
    BaseAgent* agents[kAgentSlots];
    uint32_t bossSet[kAgentSlots / 32];
    PopNumber popNumbers[kPopNumbers];
    BulletRecord* currentBullet;
    BulletRecord bullets[kEffectInstances];  // the shot record of each instance slot
    EtherOrb etherOrbs[kEtherOrbs];
    gpu::Texture* particleTexture;
    gpu::Texture* cutinLineTexture;
    gpu::Texture* cutinPictureTexture;
    int32_t cutin;
    int32_t cutinTimer;
    audio::SoundBuffer* cutinSound;
    int32_t assetsLoaded;
    EffectData* effectTypes[kEffectTypes];
    EffectInstance* effectInstances[kEffectInstances];
    int32_t currentInstance;
    int32_t blur;
    float brightness;
    float darkness;
    RaycastReport raycast;
    float cameraRay[6];  // origin and unit direction
    int32_t shownLife, shownEther;
    int32_t levelUpTimer;
    int32_t lifeWarning, etherWarning;
    int32_t bossActive;
    int32_t shownBossLife, bossMaxLife;
    int32_t endBossEvent;
    char bossName[kBossNameSize];
    char textSource[kTextSize];
    char textShown[kTextSize];
    char* textCursor;
    double textWait;
    int32_t textState;
    int32_t textConfirmed;
    audio::SoundBuffer* stageSounds[kStageSounds];
    audio::SoundBuffer3D* stageSounds3D[kStageSounds];
    audio::SoundBuffer* eventSounds[kEventSounds];
    int32_t resultState, resultCounter;
    int32_t gameOverTimer;
    int32_t continueStart;  // set by the title after a continue; the stage's Init consumes it
    int32_t pauseState, pauseCounter, pauseTab, pauseShownTab, confirmChoice, confirmPrev;
    int32_t pauseCursor[kPauseTabs][2];  // per tab: cursor, shown cursor
    double lastTime;
    int32_t lastEther;
    int64_t shownScore;
    std::vector<std::string> resultNames;
    std::vector<std::string> resultValues;
    std::vector<int64_t> resultPoints;
    int32_t resultLines, resultShown, resultScroll;
    int32_t logo;
    int32_t eventSkip;  // the player asked to skip a seen stage event
    int32_t skipShown;
    // From the end of loading until the stage's first frame has run: the camera and the agents
    // are not placed yet, so the loading picture stays, at its last frame (loadingFrame).
    bool firstFramePending;
    int32_t loadingFrame;

    // The inputs read at the start of the frame, by the role of their logical button: R2 lock-on,
    // L2 zoom, R3 camera reset, START menu, A confirm, B cancel, X switch (free camera with zoom).
    bool lockPushed, zoomHeld, cameraResetPushed, menuPushed, confirmPushed, cancelPushed, switchHeld;
    // The camera stick (-1..1), the analog stick overridden by the held keys 16 to 19.
    float stickX, stickY;

protected:
    // System sound n at full volume, centred, once.
    virtual void PlaySystemSound(int32_t n);

private:
    void SetUpCamera();
    void DrawAgents(bool mirroredOnly);
    void DrawBrightness(int32_t w, int32_t h, int32_t scale);
    void DrawFixedScene(int32_t w, int32_t h);
    void DrawShadowCascades();
    void SetSceneParameters();
    void DrawMirrorImage(int32_t w, int32_t h);
    void DrawMirrorSurfaces(int32_t w, int32_t h, int32_t secondTarget);
    void DrawAfterimages(BaseAgent& agent, int32_t w, int32_t h);
    void DrawSoftShadows(int32_t w, int32_t h);
    void DrawHdrGlow(int32_t w, int32_t h);
    void DrawShaderScene(int32_t w, int32_t h);
    void DrawFrameTail(int32_t w, int32_t h);
    void ReadInputs();
    void UpdateFrame();
    void SwitchCollisionGroups();
    void TypeText();
    // Pause menu steps.
    void UpdatePauseTimers();
    void UpdatePauseInput();
    void UpdatePauseQuestion();
    void UsePauseAction();
    bool UsePauseItem(int32_t item);
    void WearOwned(int32_t tab);
    void MovePauseCursor(int32_t step, bool pushed);
    void FollowHeroineGauges();
};

extern int32_t gStageTick;
extern int32_t gStageLoading;
extern std::atomic<int32_t> gInitThreads;
extern int32_t gCurrentAgentSlot;

uint32_t LoadStageThread(void* argument);
// Shows the boots variant of the heroine's body (meshes "body0" to "body3") for a boots index.
void UpdateBodyMesh(C3DModel* model, int32_t bootsIndex);
// The body mesh shown for a boots index.
int32_t BodyMeshFor(int32_t bootsIndex);
// Rows of a pause tab's cursor (0: no cursor or nothing owned), and its cursor kept inside them.
int32_t PauseRows(int32_t tab);
int32_t PauseCursorOf(const MainPhase& stage, int32_t tab);
