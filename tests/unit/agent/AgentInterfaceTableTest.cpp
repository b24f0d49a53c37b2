// The agent scripts' host functions, one row each: an ordinary call and what it leaves in the
// agent, the heroine, the status, the stage or a sound slot; then the calls with indices out of
// range, which must leave all of that exactly as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "agent/AgentFixture.h"
#include "engine/Config.h"
#include "engine/model/C3DModel.h"
#include "engine/model/ClothData.h"
#include "engine/physics/Physics.h"
#include "engine/sound/Sound.h"
#include "model/ModelFixtures.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundBuffer3D.h"
#include "platform/physics/Cloth.h"
#include "sound/SoundTestSupport.h"
#include "stage/effect/EffectData.h"
#include "stage/effect/EffectInstance.h"
#include "stage/effect/SpawnEffect.h"
#include "stage/script/AgentArgs.h"
#include "stage/script/HostFunctions.h"

namespace {

// A fixed copy of an object's bytes, to compare before and after a call.
template <typename T>
std::string Bytes(const T& object) {
    // The copy is shallow: a pointer member contributes its address, not what it points to.
    // Changes behind a pointer have to be added to the comparison separately, as Snapshot does for
    // the first effect and for the playing sounds.
    return std::string(reinterpret_cast<const char*>(&object), sizeof(T));
}

// Sets up a small stage for the script calls: the heroine in slot 0, the enemy whose script makes
// most of the calls in slot 1, and a third agent without a script in slot 2 as a target. Sound,
// physics, a map and one effect type are present because some functions act on them.
class AgentInterface : public AgentFixture {
protected:
    // These settings are built but not loaded here. They belong to the fixture and not to the App,
    // and they outlive the sound that is given their address, because TearDown deletes the sound
    // before the members go.
    AgentInterface() : config_("/nonexistent/QM.ini") {}
    void SetUp() override {
        AgentFixture::SetUp();
        // The packs and the physics scene have to be there before the heroine loads, since her
        // model and its cloth depend on them.
        MountBuiltPack();
        ASSERT_TRUE(StartPhysics());
        app_->sound = soundtest::NewLoopbackSound(&config_);
        ASSERT_NE(app_->sound, nullptr);
        // The listener stands still at the origin and looks along +z.
        const float lookAt[3] = {0, 0, 1}, eye[3] = {0, 0, 0}, still[3] = {0, 0, 0};
        app_->sound->SetListener(lookAt, eye, still);

        PackWriter w;
        // One wave serves all three names. Hum and A lie in the enemy's folder, where SetSE and
        // SetVoice look up a bare name; Tone fills the system slots.
        std::string tone = soundtest::SineWave(soundtest::kRate, 440, 0.5);
        for (const char* name : {"Agent\\T1\\Hum.wav", "Agent\\T1\\A.wav", "System\\Tone.wav"})
            w.Add(name, tone);
        w.Add("Agent\\T1\\Empty.lua", "-- the test's\n");
        Mount(w);
        // SESys(3) plays slot 3 while slot 4 must stay silent, and ChangeWeapon plays slot 7. A
        // silent slot proves something only if it holds a sound.
        for (int i : {3, 4, 7}) ASSERT_TRUE(app_->sound->LoadSE("System\\Tone.wav", &app_->systemSE[i]));

        // The demo heroine (her model has the skirt cloth and the weapon mesh), with a script of
        // the test's in place of her own.
        app_->status->maxLife = 100;
        // She is loaded in full instead of being made by Place, which leaves an agent without a
        // model: DisableClothCol needs real cloth to act on.
        heroine_ = new PlayerAgent;
        stage_->agents[0] = heroine_;
        heroine_->Load(0);
        ASSERT_EQ(heroine_->loaded, 1);
        // The state her own script made is closed before the new one takes its place in the same
        // pointer. Clearing the pointer first means a failed creation leaves null there and not a
        // closed state.
        lua_close(heroine_->lua);
        heroine_->lua = nullptr;
        ASSERT_TRUE(CreateAgentScript("Agent\\T1\\Empty.lua", &heroine_->lua));

        // An empty script is still a script to Place, which tests the pointer and not the text, so
        // this agent gets a Lua state to run calls in.
        enemy_ = Place<EnemyAgent>(1, "");
        // Sound names given by the script are completed with this folder: 'Hum' becomes
        // Agent\T1\Hum.wav in the pack mounted above.
        std::strcpy(enemy_->folder, "Agent\\T1");
        std::string image = fixtures::Image(fixtures::TwoBoneModel());
        enemy_->model = new C3DModel;
        enemy_->model->LoadImage("Agent\\T1\\T1.m3d", reinterpret_cast<const uint8_t*>(image.data()),
                                 image.size());
        ASSERT_EQ(enemy_->model->loaded, 1);
        // Without a script argument this agent has no Lua state, so it can be the object of a call
        // but never the caller.
        other_ = Place<EnemyAgent>(2);

        EffectData* spark = new EffectData;
        // The name is in capitals while the rows call Effect with 'spark', so the lookup must not
        // depend on case.
        std::strcpy(spark->name, "SPARK");
        spark->loaded = 1;
        stage_->effectTypes[0] = spark;
        // RunEvent does nothing without a map, and the snapshot reads the event fields through
        // this pointer.
        stage_->map = new Map;
    }
    void TearDown() override {
        stage_->ReleaseAgents();  // the buffers and the bodies go before the mixer and the scene
        // The system sounds are released while the sound they came from still exists. Clearing the
        // slots leaves no pointer to a released buffer for the App to find later.
        for (audio::SoundBuffer*& b : app_->systemSE) {
            if (b)
                b->Release();
            b = nullptr;
        }
        delete app_->sound;
        // The App is deleted in the base TearDown, so it must not be left holding the address of a
        // sound that is already gone.
        app_->sound = nullptr;
        AgentFixture::TearDown();
    }
    // Every value a call could touch: the three agents, the status, the stage's cut-in and
    // event, the effect slots and which of the enemy's sounds play.
    std::string Snapshot() {
        // Taking whole objects means that a stray write to a field no row mentions is noticed too.
        // Two snapshots can be compared because they are taken from the same objects in place.
        std::string s = Bytes(*enemy_) + Bytes(*heroine_) + Bytes(*other_) + Bytes(*app_->status);
        s += Bytes(stage_->cutin) + Bytes(stage_->cutinTimer) + Bytes(stage_->map->eventStep) +
             Bytes(stage_->map->eventNumber) + Bytes(stage_->map->eventActive) +
             Bytes(stage_->effectInstances);
        // The array above contributes addresses only, so the first effect's own bytes are added
        // for SetEffectParam to show up. The slot is empty until a test calls Effect.
        if (stage_->effectInstances[0])
            s += Bytes(*stage_->effectInstances[0]);
        for (int i = 0; i < kAgentSoundSlots; ++i) {
            // A sound's state lies behind its pointer, so it is written out as a letter, first the
            // effect sound and then the voice of the slot. An empty slot counts as silent.
            s += enemy_->seBuffer[i] && enemy_->seBuffer[i]->IsPlaying() ? 'p' : '-';
            s += enemy_->voiceBuffer[i] && enemy_->voiceBuffer[i]->IsPlaying() ? 'p' : '-';
        }
        return s;
    }
    // The cast gives both branches one type; pointers to two different agent classes would not
    // combine in a conditional expression.
    BaseAgent* Caller(bool heroine) { return heroine ? static_cast<BaseAgent*>(heroine_) : enemy_; }

    Config config_;
    // The agents sit in the stage's slots and are released through the stage, so these pointers
    // must not be used after ReleaseAgents.
    PlayerAgent* heroine_ = nullptr;
    EnemyAgent* enemy_ = nullptr;
    EnemyAgent* other_ = nullptr;
};

// One call with its preparation and its check. An empty before means the row relies on what
// earlier rows left; an empty check means the call must change nothing, which is then tested with
// a snapshot. The name has to match the registered one exactly.
struct Row {
    const char* name;
    bool byHeroine;  // called from the heroine's script (else the enemy's in slot 1)
    std::string call;
    std::function<void()> before;
    std::function<void()> check;
};

// The rows run in order on one set of agents, and later ones build on earlier ones: SE(4) plays
// the sound SetSE(4) loaded, GetHP reads the 17 SetHP wrote, and GetFlag reads the flag SetFlag
// set. Moving or removing a row can break those after it.
TEST_F(AgentInterface, EachFunctionDoesWhatItsRowSays) {
    EnemyAgent* e = enemy_;
    PlayerAgent* h = heroine_;
    PlayerStatus& st = *app_->status;
    MainPhase* stage = stage_;
    // Reads a result global from the caller's Lua state. Globals live on from row to row, and one
    // that was never set reads as 0, so a row should expect a value that differs from the one
    // before it.
    auto R = [this](bool heroine, const char* global) { return Number(Caller(heroine), global); };
    auto Vec = [](float* v, float x, float y, float z) { v[0] = x, v[1] = y, v[2] = z; };
    // Field 2 of the boots is JUMP. Like the other fractions in the table, 0.625 is exact in
    // binary, so it passes through Lua's double and back to float unchanged and can be compared
    // with EXPECT_EQ.
    BootsStatus boots{};
    boots.JUMP = 0.625f;
    WeaponStatus weapon{};
    weapon.ATTACK = 14;

    const std::vector<Row> rows = {
        {"SetAnime", false, "SetAnime(1, 'Walk', 37)", [&] { e->motionWeight[1] = 0.25f; },
         [&] {
             EXPECT_STREQ(e->motionName[1], "Walk");
             EXPECT_EQ(e->motionFrame[1], 37);
             // The row starts with the weight at 0.25, so this shows that SetAnime sets full
             // weight itself.
             EXPECT_EQ(e->motionWeight[1], 1.0f);
         }},
        {"SetAnimeWeight", false, "SetAnimeWeight(2, 'Run', -5.9, 0.375)", nullptr,
         [&] {
             EXPECT_STREQ(e->motionName[2], "Run");
             // The fraction is cut towards zero: -5.9 gives -5, where rounding down would give -6.
             EXPECT_EQ(e->motionFrame[2], -5);
             EXPECT_EQ(e->motionWeight[2], 0.375f);
         }},
        {"SetBlur", false, "SetBlur(2, 1, 2, 3)", nullptr,
         [&] {
             EXPECT_EQ(e->blurMode, 2);
             // The three arguments 1, 2, 3 become the lower three bytes in that order, below a top
             // byte of 0xFF.
             EXPECT_EQ(e->blurColor, 0xFF010203u);
         }},
        {"SetBreath", false, "SetBreath(0)", nullptr, [&] { EXPECT_EQ(e->breathOn, 0); }},
        {"GetPos", false, "r1, r2, r3 = GetPos()", [&] { Vec(e->pos, 1.5f, -2.25f, 3); },
         [&] {
             EXPECT_EQ(R(false, "r1"), 1.5);
             EXPECT_EQ(R(false, "r2"), -2.25);
             EXPECT_EQ(R(false, "r3"), 3);
         }},
        {"GetDestPos", false, "r1, r2, r3 = GetDestPos()", [&] { Vec(e->destPos, -4, 5.5f, 0.25f); },
         [&] {
             EXPECT_EQ(R(false, "r1"), -4);
             EXPECT_EQ(R(false, "r2"), 5.5);
             EXPECT_EQ(R(false, "r3"), 0.25);
         }},
        {"GetPlayerPos", false, "r1, r2, r3 = GetPlayerPos()", [&] { Vec(h->pos, 2.5f, 0.5f, -1); },
         [&] {
             EXPECT_EQ(R(false, "r1"), 2.5);
             EXPECT_EQ(R(false, "r2"), 0.5);
             EXPECT_EQ(R(false, "r3"), -1);
         }},
        {"GetPlayerVel", false, "r1, r2, r3 = GetPlayerVel()", [&] { Vec(h->vel, 0.125f, -0.5f, 0.75f); },
         [&] {
             EXPECT_EQ(R(false, "r1"), 0.125);
             EXPECT_EQ(R(false, "r2"), -0.5);
             EXPECT_EQ(R(false, "r3"), 0.75);
         }},
        {"GetNearestPos", false, "r1, r2, r3, r4 = GetNearestPos()",
         [&] {
             Vec(e->pos, 1.5f, -2.25f, 3);
             Vec(h->pos, 3.5f, -2.25f, 3);  // 2 away; slot 2 is 30 away
             Vec(other_->pos, 31.5f, 0, 0);
         },
         [&] {
             // The first result is the slot of the nearest agent and the rest its position. The
             // caller, at distance 0 from itself, is not its own answer.
             EXPECT_EQ(R(false, "r1"), 0);
             EXPECT_EQ(R(false, "r2"), 3.5);
             EXPECT_EQ(R(false, "r3"), -2.25);
             EXPECT_EQ(R(false, "r4"), 3);
         }},
        {"GetNearestVel", false, "r1, r2, r3, r4 = GetNearestVel()", nullptr,
         [&] {
             // The agents still stand where the row before put them, yet this function answers
             // slot -1 and no velocity. The three components are checked through their sum.
             EXPECT_EQ(R(false, "r1"), -1);
             EXPECT_EQ(R(false, "r2") + R(false, "r3") + R(false, "r4"), 0);
         }},
        {"SetVel", false, "SetVel(0.5, -1.25, 2)", nullptr,
         [&] {
             EXPECT_EQ(e->vel[0], 0.5f);
             EXPECT_EQ(e->vel[1], -1.25f);
             EXPECT_EQ(e->vel[2], 2.0f);
         }},
        {"GetVel", false, "r1, r2, r3 = GetVel()", [&] { Vec(e->vel, -3, 0.5f, 1.75f); },
         [&] {
             EXPECT_EQ(R(false, "r1"), -3);
             EXPECT_EQ(R(false, "r2"), 0.5);
             EXPECT_EQ(R(false, "r3"), 1.75);
         }},
        {"SetAcc", false, "SetAcc(-0.5, 9, 0.25)", nullptr,
         [&] {
             EXPECT_EQ(e->acc[0], -0.5f);
             EXPECT_EQ(e->acc[1], 9.0f);
             EXPECT_EQ(e->acc[2], 0.25f);
         }},
        {"GetAcc", false, "r1, r2, r3 = GetAcc()", [&] { Vec(e->acc, 6, -7, 0.5f); },
         [&] {
             EXPECT_EQ(R(false, "r1"), 6);
             EXPECT_EQ(R(false, "r2"), -7);
             EXPECT_EQ(R(false, "r3"), 0.5);
         }},
        {"GetYPR", false, "r1, r2, r3 = GetYPR()", [&] { Vec(e->ypr, 0.5f, -0.25f, 1); },
         [&] {
             EXPECT_EQ(R(false, "r1"), 0.5);
             EXPECT_EQ(R(false, "r2"), -0.25);
             EXPECT_EQ(R(false, "r3"), 1);
         }},
        {"SetYPR", false, "SetYPR(1, 0.5, -0.25)", nullptr,
         [&] {
             // The angles go to the destination, not to ypr: the agent turns towards them in its
             // later updates.
             EXPECT_EQ(e->destYpr[0], 1.0f);
             EXPECT_EQ(e->destYpr[1], 0.5f);
             EXPECT_EQ(e->destYpr[2], -0.25f);
         }},
        {"ResetPitch", false, "ResetPitch()",
         [&] {
             Vec(e->destYpr, 1, 0.5f, -0.25f);
             Vec(e->ypr, 2, 0.75f, 0.5f);
         },
         [&] {
             EXPECT_EQ(e->destYpr[0], 1.0f);
             EXPECT_EQ(e->destYpr[1], 0.0f);
             EXPECT_EQ(e->destYpr[2], -0.25f);
             EXPECT_EQ(e->ypr[1], 0.75f);  // only the destination: the agent turns there
         }},
        {"GetDestYPR", false, "r1, r2, r3 = GetDestYPR()", [&] { Vec(e->destYpr, -1, 0.25f, 2); },
         [&] {
             EXPECT_EQ(R(false, "r1"), -1);
             EXPECT_EQ(R(false, "r2"), 0.25);
             EXPECT_EQ(R(false, "r3"), 2);
         }},
        {"GetBootsParam", false, "r1, r2 = GetBootsParam(2), GetBootsParam(10)",
         [&] {
             // The status gets the address of a local here, which is why both pointers are cleared
             // at the end of the test.
             st.bootsWorn = &boots;
             st.bootsIndex = 6;
         },
         [&] {
             EXPECT_EQ(R(false, "r1"), 0.625);
             // Index 10 is not taken from the boots: it answers bootsIndex from the status.
             EXPECT_EQ(R(false, "r2"), 6);
         }},
        {"GetWeaponParam", false, "r1 = GetWeaponParam(1)", [&] { st.weaponCarried = &weapon; },
         [&] { EXPECT_EQ(R(false, "r1"), 14); }},
        {"GetShootAngle", false, "r1 = GetShootAngle()", [&] { e->shootAngle = -0.375f; },
         [&] { EXPECT_EQ(R(false, "r1"), -0.375); }},
        {"GetShootType", false, "r1 = GetShootType()", [&] { st.weaponIndex = 3; },
         [&] { EXPECT_EQ(R(false, "r1"), 3); }},
        {"GetShootCharge", false, "r1 = GetShootCharge()", [&] { e->shootCharge = 17; },
         [&] { EXPECT_EQ(R(false, "r1"), 17); }},
        {"SetShootCharge", false, "SetShootCharge(9.7)", nullptr, [&] { EXPECT_EQ(e->shootCharge, 9); }},
        {"SetSE", false, "SetSE(4, 'Hum')", nullptr,
         [&] {
             // A loaded effect sound fills two pointers, the buffer that plays and its 3D side.
             EXPECT_NE(e->seBuffer[4], nullptr);
             EXPECT_NE(e->se3DBuffer[4], nullptr);
         }},
        {"SetVoice", false, "SetVoice(6, 'A')", nullptr,
         [&] {
             EXPECT_NE(e->voiceBuffer[6], nullptr);
             // Voices have slots of their own, so number 6 among the effect sounds stays empty.
             EXPECT_EQ(e->seBuffer[6], nullptr);
         }},
        {"SE", false, "SE(4)", nullptr,
         [&] {
             // ASSERT inside a lambda leaves just that lambda. It protects the lines after it from
             // a null buffer, and the table goes on with the next row.
             ASSERT_NE(e->seBuffer[4], nullptr);
             EXPECT_TRUE(e->seBuffer[4]->IsPlaying());
             EXPECT_FALSE(e->seBuffer[4]->IsLooping());
             // Stopped so that the LoopSE row on the same slot has to start the sound itself to
             // pass.
             AgentArgs::StopAndRewind(e->seBuffer[4]);
         }},
        {"SESys", false, "SESys(3)", nullptr,
         [&] {
             EXPECT_TRUE(app_->systemSE[3]->IsPlaying());
             EXPECT_FALSE(app_->systemSE[4]->IsPlaying());
         }},
        {"LoopSE", false, "LoopSE(4, 1, 1, 2, 3)", nullptr,
         [&] {
             ASSERT_NE(e->seBuffer[4], nullptr);
             EXPECT_TRUE(e->seBuffer[4]->IsPlaying());
             EXPECT_TRUE(e->seBuffer[4]->IsLooping());
         }},
        {"Voice", false, "Voice(6)", nullptr,
         [&] {
             ASSERT_NE(e->voiceBuffer[6], nullptr);
             EXPECT_TRUE(e->voiceBuffer[6]->IsPlaying());
         }},
        {"Effect", false, "r1 = Effect('spark', 1, 2, 3, 0.5, 0.25, -1)", nullptr,
         [&] {
             // The result is the handle, here the index of the first free effect slot. The
             // arguments are the position followed by the three angles.
             EXPECT_EQ(R(false, "r1"), 0);
             EffectInstance* fx = stage->effectInstances[0];
             ASSERT_NE(fx, nullptr);
             EXPECT_EQ(fx->pos[2], 3.0f);
             EXPECT_EQ(fx->ypr[0], 0.5f);
             EXPECT_EQ(fx->ypr[2], -1.0f);
             EXPECT_EQ(fx->type, stage->effectTypes[0]);
         }},
        {"SetEffectParam", false, "SetEffectParam(0, 'speed', 2.5)", nullptr,
         [&] {
             // Handle 0 is the effect made by the Effect row above.
             ASSERT_NE(stage->effectInstances[0], nullptr);
             EXPECT_EQ(GetInstanceParam(*stage->effectInstances[0], "speed"), 2.5f);
         }},
        {"GetEffectParam", false, "r1, r2 = GetEffectParam(0, 'speed'), GetEffectParam(0, 'size')", nullptr,
         [&] {
             EXPECT_EQ(R(false, "r1"), 2.5);
             // A parameter that was never set reads as 0.
             EXPECT_EQ(R(false, "r2"), 0);
         }},
        {"SetMaxHP", false, "SetMaxHP(42)", [&] { e->life = 5; },
         [&] {
             EXPECT_EQ(e->maxLife, 42);
             // Setting the maximum also fills the life up to it, from 5 to 42.
             EXPECT_EQ(e->life, 42);
         }},
        {"SetHP", false, "SetHP(17)", nullptr,
         [&] {
             EXPECT_EQ(e->life, 17);
             // SetHP leaves the maximum from the SetMaxHP row alone.
             EXPECT_EQ(e->maxLife, 42);
         }},
        {"GetHP", false, "r1 = GetHP()", nullptr, [&] { EXPECT_EQ(R(false, "r1"), 17); }},
        {"SetAttack", false, "SetAttack(12.7, 0.75)", nullptr,
         [&] {
             // The attack is a whole number, so 12.7 is cut to 12, while the knock-back keeps its
             // fraction.
             EXPECT_EQ(e->attack, 12);
             EXPECT_EQ(e->knockBack, 0.75f);
         }},
        {"SetEther", false, "SetEther(6)", nullptr, [&] { EXPECT_EQ(e->etherDrop, 6); }},
        {"SetEXP", false, "SetEXP(250)", nullptr, [&] { EXPECT_EQ(e->exp, 250); }},
        {"SetGuard", false, "SetGuard(3)", nullptr, [&] { EXPECT_EQ(e->guard, 3); }},
        {"SetEtherGuard", false, "SetEtherGuard(4)", nullptr, [&] { EXPECT_EQ(e->etherGuard, 4); }},
        {"SetGuardMode", false, "SetGuardMode(1)", nullptr, [&] { EXPECT_EQ(e->guardMode, 1); }},
        {"SetCollision", false, "SetCollision(0)", nullptr, [&] { EXPECT_EQ(e->collision, 0); }},
        {"SetCollisionState", false, "SetCollisionState(11)", nullptr,
         [&] { EXPECT_EQ(e->collisionState, 11); }},
        {"SetDeadState", false, "SetDeadState(12)", nullptr, [&] { EXPECT_EQ(e->deadState, 12); }},
        {"SetFallState", false, "SetFallState(13)", nullptr, [&] { EXPECT_EQ(e->fallState, 13); }},
        {"SetDamageState", false, "SetDamageState(14)", nullptr, [&] { EXPECT_EQ(e->damageState, 14); }},
        {"SetAttackOBB", false, "SetAttackOBB('Arm Leg')", nullptr,
         [&] { EXPECT_STREQ(e->attackBox, "Arm Leg"); }},
        {"ResetAttackOBB", false, "ResetAttackOBB(0)", nullptr, [&] { EXPECT_STREQ(e->attackBox, ""); }},
        {"SetHitEffect", false, "SetHitEffect('Spark')", nullptr,
         [&] { EXPECT_STREQ(e->hitEffect, "Spark"); }},
        {"SetInvincibleCounter", false, "SetInvincibleCounter(90)", nullptr,
         [&] { EXPECT_EQ(e->invincible, 90); }},
        {"SetAttackForbidden", false, "SetAttackForbidden(8)", nullptr,
         [&] { EXPECT_EQ(e->attackForbidden, 8); }},
        {"GetAttackForbidden", false, "r1 = GetAttackForbidden()", nullptr,
         [&] { EXPECT_EQ(R(false, "r1"), 8); }},
        {"SetGuardForbidden", false, "SetGuardForbidden(12)", nullptr,
         [&] { EXPECT_EQ(e->guardForbidden, 12); }},
        {"GetGuardForbidden", false, "r1 = GetGuardForbidden()", nullptr,
         [&] { EXPECT_EQ(R(false, "r1"), 12); }},
        {"SetHitSE", false, "SetHitSE(5)", nullptr, [&] { EXPECT_EQ(e->hitSE, 5); }},
        {"SetDamageVoice", false, "SetDamageVoice(2)", nullptr, [&] { EXPECT_EQ(e->damageVoice, 2); }},
        {"GetAttackSucceeded", false, "r1 = GetAttackSucceeded()", [&] { e->attackSucceeded = 7; },
         [&] { EXPECT_EQ(R(false, "r1"), 1); }},
        {"ChangeWeapon", true, "ChangeWeapon(0)",
         [&] {
             // Weapons 2 and 9 are owned and 2 is carried, so the change must pass over the
             // unowned numbers 3 to 8. With two weapons owned, a search in either direction ends
             // at 9.
             st.weaponsOwned = (1u << 2) | (1u << 9);
             st.weaponIndex = 2;
         },
         [&] {
             EXPECT_EQ(st.weaponIndex, 9);
             // The carried pointer now leads into the status's own weapon array and no longer to
             // the local weapon of an earlier row.
             EXPECT_EQ(st.weaponCarried, &st.weapons[9]);
             EXPECT_TRUE(app_->systemSE[7]->IsPlaying());
         }},
        {"ViewWeapon", true, "ViewWeapon(0)", [&] { h->weaponVisible = 1; },
         [&] { EXPECT_EQ(h->weaponVisible, 0); }},
        {"RunEvent", false, "RunEvent(23)",
         [&] {
             // Step and active flag start at other values than the expected ones, so the call has
             // to write both.
             stage->map->eventStep = 5;
             stage->map->eventActive = 0;
         },
         [&] {
             EXPECT_EQ(stage->map->eventStep, 0);
             EXPECT_EQ(stage->map->eventActive, 1);
             EXPECT_EQ(stage->map->eventNumber, 23);
         }},
        {"SetViewMesh", false, "SetViewMesh('body', 0)", [&] { e->model->meshes[0].visible = 1; },
         [&] { EXPECT_EQ(e->model->meshes[0].visible, 0); }},
        {"SetTargetPos", false, "SetTargetPos(0.5, 1.5, -2)", nullptr,
         [&] {
             EXPECT_EQ(e->targetOffset[0], 0.5f);
             EXPECT_EQ(e->targetOffset[1], 1.5f);
             EXPECT_EQ(e->targetOffset[2], -2.0f);
         }},
        {"SetShotTarget", false, "SetShotTarget(2)", nullptr, [&] { EXPECT_EQ(e->shotTarget, 2); }},
        {"SetGravity", false, "SetGravity(0)", nullptr, [&] { EXPECT_EQ(e->gravity, 0); }},
        {"SetShowDamage", false, "SetShowDamage(0)", nullptr, [&] { EXPECT_EQ(e->counted, 0); }},
        {"SetCollisionMode", false, "SetCollisionMode(3)", nullptr, [&] { EXPECT_EQ(e->collisionMode, 3); }},
        {"DisableClothCol", true, "DisableClothCol(0)", nullptr,
         [&] {
             // Counts the cloths that were checked; without the count a model with no cloth would
             // pass with nothing tested.
             int cloths = 0;
             for (int32_t i = 0; i < h->model->numMeshes; ++i) {
                 const C3DMesh& mesh = h->model->meshes[i];
                 // A mesh may have no cloth data, or data whose physics cloth was not created.
                 // Both are passed over before the pointer is cast.
                 if (!mesh.cloth || !mesh.cloth->cloth)
                     continue;
                 ++cloths;
                 EXPECT_EQ(static_cast<phys::Cloth*>(mesh.cloth->cloth)->Group(), 16u) << mesh.name;
             }
             EXPECT_GT(cloths, 0);
         }},
        {"SetEnableMirror", false, "SetEnableMirror(0)", nullptr, [&] { EXPECT_EQ(e->mirror, 0); }},
        {"SetFlag", false, "SetFlag(37, 1)", [&] { st.flags[1] = 0x101u; },
         [&] { EXPECT_EQ(st.flags[1], 0x121u); }},
        {"GetFlag", false, "r1, r2 = GetFlag(37), GetFlag(38)", nullptr,
         [&] {
             // Flags are packed 32 to a word: 37 = 32 + 5 is bit 5 of word 1. SetFlag turned 0x101
             // into 0x121, keeping the other bits, and flag 38 next to it is clear.
             EXPECT_EQ(R(false, "r1"), 1);
             EXPECT_EQ(R(false, "r2"), 0);
         }},
        {"SetTargetObj", false, "SetTargetObj(3, 'Head')", nullptr,
         [&] { EXPECT_STREQ(e->partName[3], "Head"); }},
        {"SetGuardObj", false, "SetGuardObj(4, 9)", nullptr, [&] { EXPECT_EQ(e->partGuard[4], 9); }},
        {"SetEtherGuardObj", false, "SetEtherGuardObj(5, 6)", nullptr,
         [&] { EXPECT_EQ(e->partEtherGuard[5], 6); }},
        {"SetEtherReflect", false, "SetEtherReflect(1)", nullptr, [&] { EXPECT_EQ(e->etherReflect, 1); }},
        {"CutinEffect", true, "CutinEffect(0, 8)",
         [&] {
             // The gauge is filled before the call, and the timer and counter start above 0 so
             // that their restart can be seen.
             h->etherGauge = 3000;
             h->mainCounter = 4;
             stage->cutinTimer = 9;
         },
         [&] {
             EXPECT_EQ(stage->cutin, 1);
             EXPECT_EQ(stage->cutinTimer, 0);
             EXPECT_EQ(h->mainState, 8);
             EXPECT_EQ(h->mainCounter, 0);
             // Cleared by hand because no frame runs here to end the cut-in, and the later rows
             // share this stage.
             stage->cutin = 0;
         }},
        {"SetScore", false, "SetScore(500)", nullptr, [&] { EXPECT_EQ(e->score, 500); }},
        {"GetContinueFlag", false, "r1 = GetContinueFlag()", [&] { e->continuePoint = 4; },
         [&] { EXPECT_EQ(R(false, "r1"), 4); }},
        {"SaveFile", false, "r1 = SaveFile(2)", [&] { h->life = 61; },
         [&] {
             EXPECT_EQ(R(false, "r1"), 1);
             // Saving first copies the heroine's current life into the status. The argument
             // becomes the status's continue point, which is separate from the agent's own that
             // GetContinueFlag read.
             EXPECT_EQ(st.life, 61);
             EXPECT_EQ(st.continuePoint, 2);
         }},
        {"KillSelf", false, "KillSelf()", [&] { e->deadFlag = 70; },
         [&] {
             EXPECT_EQ(e->removeRequest, 1);
             // Flag 70 = 2 x 32 + 6 is bit 6 of word 2. The agent is merely marked for removal, so
             // it can go on serving the rows below once the mark is taken back.
             EXPECT_EQ(st.flags[2], 1u << 6);
             e->removeRequest = 0;
         }},
        {"KillSelfEx", false, "KillSelfEx()", [&] { e->deadFlag = 71; },
         [&] {
             EXPECT_EQ(e->removeRequest, 1);
             EXPECT_EQ(st.flags[2], 1u << 6);  // flag 71 stays clear
             e->removeRequest = 0;
         }},
        {"ResetDeadFlag", false, "ResetDeadFlag()", [&] { e->dying = 1; }, [&] { EXPECT_EQ(e->dying, 0); }},
        {"SetPlayerGravityEx", false, "SetPlayerGravityEx(0.5, -2, 1)", nullptr,
         [&] {
             EXPECT_EQ(h->extraGravity[0], 0.5f);
             EXPECT_EQ(h->extraGravity[1], -2.0f);
             EXPECT_EQ(h->extraGravity[2], 1.0f);
             // The caller's own extra gravity stays 0: the function acts on the heroine although
             // the enemy's script calls it.
             EXPECT_EQ(e->extraGravity[1], 0.0f);
         }},
        {"SetEnemyGravityEx", false, "SetEnemyGravityEx(3)", nullptr, nullptr},
        {"GetUnlockTarget", false, "r1 = GetUnlockTarget()",
         [&] {
             // With nothing locked, the answer is nextTarget as it stands, 5 + 512 = 517, not
             // split into its parts.
             h->lockTarget = 0;
             h->nextTarget = 5 + 256 * 2;
         },
         [&] { EXPECT_EQ(R(false, "r1"), 5 + 256 * 2); }},
        {"AddQuickCounter", false, "AddQuickCounter()", [&] { st.chapter = 2, st.quickCount[2] = 4; },
         [&] {
             // The counters are kept per chapter, so with chapter 2 entry 2 goes from 4 to 5. The
             // two rows below rely on the chapter set here.
             EXPECT_EQ(st.quickCount[2], 5);
             EXPECT_EQ(st.jumpCount[2], 0);
         }},
        {"AddJumpCounter", false, "AddJumpCounter()", nullptr, [&] { EXPECT_EQ(st.jumpCount[2], 1); }},
        {"AddBoostCounter", false, "AddBoostCounter()", nullptr,
         [&] {
             EXPECT_EQ(st.boostCount[2], 1);
             EXPECT_EQ(st.boostCount[1], 0);
         }},
        {"GetDifficulty", false, "r1 = GetDifficulty()", [&] { st.difficulty = 2; },
         [&] { EXPECT_EQ(R(false, "r1"), 2); }},
        {"GetAgentDeadFlag", false, "r1, r2 = GetAgentDeadFlag(2), GetAgentDeadFlag(1)",
         [&] { other_->dying = 1; },
         [&] {
             EXPECT_EQ(R(false, "r1"), 1);
             // The caller is not dying, which shows that the answer follows the slot in the
             // argument.
             EXPECT_EQ(R(false, "r2"), 0);
             other_->dying = 0;
         }},
        {"SetAgentState", false, "SetAgentState(2, 7)",
         [&] {
             other_->state = 3;
             other_->counter = 40;
         },
         [&] {
             EXPECT_EQ(other_->state, 7);
             EXPECT_EQ(other_->counter, 0);
             // The caller keeps its own State; the call reaches just the slot it names.
             EXPECT_EQ(e->state, 0);
         }},
        {"SetCollisionSide", false, "SetCollisionSide(1)", nullptr, [&] { EXPECT_EQ(e->collisionSide, 1); }},
        {"SetNearTarget", false, "SetNearTarget(0)", nullptr, [&] { EXPECT_EQ(e->nearTarget, 0); }},
        {"GetEventMode", false, "r1 = GetEventMode()", [&] { stage->state = kStageEvent; },
         [&] {
             EXPECT_EQ(R(false, "r1"), 1);
             // Set back so that the stage does not stay in event mode after the row.
             stage->state = kStagePlay;
         }},
    };

    std::set<std::string> named;
    for (const Row& row : rows) {
        // The checks sit in lambdas far from this loop, so the trace adds the script call to a
        // failure message.
        SCOPED_TRACE(row.call);
        named.insert(row.name);
        if (row.before)
            row.before();
        // Taken after the row's preparation, so that the preparation does not count as a change
        // made by the call.
        std::string before = row.check ? "" : Snapshot();
        Run(Caller(row.byHeroine), row.call);
        if (row.check)
            row.check();
        else
            EXPECT_EQ(Snapshot(), before) << "a function without an effect changed something";
    }
    // Every registered function has its row.
    std::set<std::string> registered;
    // The two sets must be equal, so a newly registered function without a row fails the test, and
    // so does a row whose name is not registered.
    for (const HostFunction& f : kAgentFunctions) registered.insert(f.name);
    EXPECT_EQ(named, registered);
    // The boots and the weapon are locals of this test, while the status lives on into TearDown.
    st.bootsWorn = nullptr;
    st.weaponCarried = nullptr;
}

// Indices outside their ranges (layers 0 to 3, sound slots 0 to 31, effect handles 0 to 255,
// boots fields 0 to 10, weapon fields 0 to 3, hit parts 0 to 7, flags 0 to 1023, agent slots
// 0 to 255): nothing changes anywhere and every result reads 0.
TEST_F(AgentInterface, CallsOutOfRangeLeaveEverythingAsItWas) {
    // Neighbours of every indexed array hold values a stray write would change.
    EnemyAgent* e = enemy_;
    // Values differ from layer to layer, so a write that lands in the wrong layer, or a name or
    // weight that runs into a neighbour, changes the snapshot.
    for (int k = 0; k < kMotionLayers; ++k) {
        e->motionFrame[k] = 70 + k;
        std::snprintf(e->motionName[k], kMotionNameSize, "Layer%d", k);
        e->motionWeight[k] = 0.5f + k;
    }
    for (int k = 0; k < kHitParts; ++k) {
        std::snprintf(e->partName[k], kPartNameSize, "Part%d", k);
        e->partGuard[k] = 50 + k;
        e->partEtherGuard[k] = 60 + k;
    }
    e->breathFrame = 13;
    e->deadState = 21;
    // The State and Counter of both agents are set to values other than 5 and 0, so a
    // SetAgentState that reached either of them would show.
    e->state = 6;
    e->counter = 9;
    other_->state = 4;
    other_->counter = 8;
    // This pattern has set and clear bits in each byte, so a stray write of 0 that lands on a set
    // bit changes the word.
    for (uint32_t& word : app_->status->flags) word = 0x5A5A5A5Au;
    // The first and last slots are filled because -1 and 32 lie right beside them. The voice in
    // slot 31 is left playing, so a call that stopped it would turn its letter in the snapshot.
    Run(e, "SetSE(0, 'Hum'); SetSE(31, 'Hum'); SetVoice(0, 'A'); SetVoice(31, 'A'); Voice(31)");
    // Effect 0 exists with speed 2, so a wrong handle that ended up there would write 7 into bytes
    // the snapshot includes.
    Run(e, "Effect('spark', 0, 0, 0, 0, 0, 0); SetEffectParam(0, 'speed', 2)");
    ASSERT_TRUE(e->voiceBuffer[31]->IsPlaying());
    // Fields hold values other than 0, so a result taken from them by a wrong index could not pass
    // for the expected 0.
    BootsStatus boots{};
    boots.WALK = 1;
    boots.COUNT = 3;
    WeaponStatus weapon{};
    weapon.INITVEL = 2;
    weapon.LIFE = 4;
    app_->status->bootsWorn = &boots;
    app_->status->weaponCarried = &weapon;

    // Most calls take the index just below and just above a range. 1e12 and -1e12 do not fit in 32
    // bits, so they test the conversion from Lua's number as well. 258 would become the occupied
    // slot 2 if it were cut to a byte, and 9 is in range but names an empty slot.
    const char* calls[] = {
        "SetAnime(-1, 'X', 5)",
        "SetAnime(4, 'X', 5)",
        "SetAnime(1e12, 'X', 5)",
        "SetAnimeWeight(-1, 'X', 5, 2)",
        "SetAnimeWeight(4, 'X', 5, 2)",
        "SetSE(-1, 'Hum')",
        "SetSE(32, 'Hum')",
        "SetVoice(-1, 'A')",
        "SetVoice(32, 'A')",
        "SE(-1)",
        "SE(32)",
        "SESys(-1)",
        "SESys(32)",
        "LoopSE(-1, 1, 0, 0, 0)",
        "LoopSE(32, 1, 0, 0, 0)",
        "Voice(-1)",
        "Voice(32)",
        "Voice(-1e12)",
        "SetEffectParam(-1, 'speed', 7)",
        "SetEffectParam(256, 'speed', 7)",
        "r = GetEffectParam(-1, 'speed')",
        "r = GetEffectParam(256, 'speed')",
        "r = GetBootsParam(-1)",
        "r = GetBootsParam(11)",
        "r = GetWeaponParam(-1)",
        "r = GetWeaponParam(4)",
        "SetTargetObj(-1, 'X')",
        "SetTargetObj(8, 'X')",
        "SetGuardObj(-1, 1)",
        "SetGuardObj(8, 1)",
        "SetEtherGuardObj(-1, 1)",
        "SetEtherGuardObj(8, 1)",
        "SetEtherGuardObj(1e12, 1)",
        "SetFlag(-1, 0)",
        "SetFlag(1024, 0)",
        "SetFlag(-1e12, 0)",
        "r = GetFlag(-1)",
        "r = GetFlag(1024)",
        "r = GetAgentDeadFlag(-1)",
        "r = GetAgentDeadFlag(256)",
        "SetAgentState(-1, 5)",
        "SetAgentState(256, 5)",
        "SetAgentState(258, 5)",
        "SetAgentState(9, 5)",
    };
    for (const char* call : calls) {
        // Clears the result of the call before. A call that returns nothing leaves this 0 in
        // place, so one check serves both kinds.
        Run(e, "r = 0");
        // The snapshot holds the address of the Lua state and not its globals, so assigning r does
        // not count as a change.
        std::string before = Snapshot();
        Run(e, call);
        EXPECT_EQ(Snapshot(), before) << call;
        EXPECT_EQ(Number(e, "r"), 0) << call;
    }
    // As in the table test, the status must not keep addresses of locals when the test returns.
    app_->status->bootsWorn = nullptr;
    app_->status->weaponCarried = nullptr;
}

}  // namespace
