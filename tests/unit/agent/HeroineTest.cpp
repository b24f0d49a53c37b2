// The heroine's frame without a model: the controller as her play script sees it, the mode
// that picks her script, the lock-on, her damage and her counters.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "agent/AgentFixture.h"
#include "engine/Config.h"
#include "engine/input/Input.h"
#include "platform/input/KeyCodes.h"
#include "stage/WeaponStatus.h"

namespace {

// Copies every global the play script is given into a table "seen"; the event script marks
// its own calls.
const char kPlayScript[] = R"(
seen = {}
calls = 0
function state_0()
  calls = calls + 1
  for _, k in ipairs({"StickNorm", "StickAngle", "StickVel", "PushA", "DownA", "PushX", "OnGround",
                      "MaxMP", "MP"}) do
    seen[k] = _G[k]
  end
  MP = setMP or MP
end
)";

// Base fixture that drives one PlayerAgent by hand. A test sets the input with Hold, calls Update,
// then reads the result from the agent's fields or, through Seen, from the globals her script
// copied.
class Heroine : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        app_->config = new Config(temp_.File("QM.ini"));
        app_->input = new Input;
        ASSERT_TRUE(app_->input->Init(app_->config, nullptr));
        stage_->state = kStagePlay;
        stage_->cameraYaw = 0;
        heroine_ = Place<PlayerAgent>(0, kPlayScript);
        heroine_->slot = -1;
        heroine_->life = heroine_->maxLife = 100;
        heroine_->ether = heroine_->maxEther = 50;
        heroine_->gravity = 0;
    }
    Input& In() { return *app_->input; }
    // The buttons held and the movement stick for the next frame; the last frame's become the
    // previous ones.
    void Hold(std::vector<int32_t> buttons, int32_t x = 0, int32_t y = 0, int32_t z = 0) {
        // The copy into the previous state must come before the keys are cleared and the stick
        // overwritten, or every frame would look like a fresh press.
        std::memcpy(In().prevKeys, In().keys, sizeof In().keys);
        In().prevJoyState = In().joyState;
        std::memset(In().keys, 0, sizeof In().keys);
        // Buttons are indices into the config's key map, so a test names a game button and the map
        // gives the key slot to set.
        for (int32_t b : buttons) In().keys[app_->config->Key[b]] = input::kPressed;
        In().joyState.lX = x;
        In().joyState.lY = y;
        In().joyState.lZ = z;
    }
    // Reads one value the last play script call stored in "seen". A key that was never stored is
    // nil and comes back as 0, so a misspelt name looks like a zero. Clearing the stack keeps
    // repeated reads from piling up on it.
    double Seen(const char* key) {
        lua_getglobal(heroine_->lua, "seen");
        lua_getfield(heroine_->lua, -1, key);
        double v = lua_tonumber(heroine_->lua, -1);
        lua_settop(heroine_->lua, 0);
        return v;
    }
    PlayerAgent* heroine_ = nullptr;
};

TEST_F(Heroine, TheControllerAsThePlayScriptSeesIt) {
    struct Case {
        const char* what;
        std::vector<int32_t> buttons;
        int32_t x, y;
        double norm, angle;
        int vel;
    };
    // About a quarter turn, added to the angle of each direction: right alone gives q, and up with
    // right gives 0.7854 + 1.5708, about 2.356.
    const double q = 1.570795;
    // Stick values are out of 1024, so 512 reads as a norm of 0.5 and a StickVel of 1, while full
    // deflection gives 2. In the cancel case the right key still decides the result: the stick's
    // 512 in y changes neither norm nor angle.
    const Case cases[] = {
        {"up and right keys", {12, 13}, 0, 0, 1.0, std::atan2(0.7071, 0.7071) + q, 2},
        {"down and left keys", {14, 15}, 0, 0, 1.0, std::atan2(-0.7071, -0.7071) + q, 2},
        {"left stick, sy 0", {}, -1024, 0, 1.0, 3.14159 + q, 2},
        {"right key steers right like the stick", {13}, 0, 0, 1.0, q, 2},
        {"up and down keys cancel", {12, 14, 13}, 0, 512, 1.0, q, 2},
        {"half stick walks", {}, 512, 0, 0.5, q, 1},
    };
    for (const Case& c : cases) {
        Hold(c.buttons, c.x, c.y);
        Hold(c.buttons, c.x, c.y);  // held steady: no throw
        heroine_->Update();
        EXPECT_NEAR(Seen("StickNorm"), c.norm, 1e-4) << c.what;
        EXPECT_NEAR(Seen("StickAngle"), c.angle, 1e-4) << c.what;
        EXPECT_EQ(Seen("StickVel"), c.vel) << c.what;
    }
}

// The frame in which the stick jumps from 0 to 1024 still reads as neutral. Only when the previous
// and current states both hold 1024 does the script see 2.
TEST_F(Heroine, AStickThrownInOneFrameReadsOnTheNext) {
    Hold({}, 0, 0);
    heroine_->Update();
    Hold({}, 1024, 0);
    heroine_->Update();
    EXPECT_EQ(Seen("StickVel"), 0);
    EXPECT_EQ(Seen("StickNorm"), 0);
    Hold({}, 1024, 0);
    heroine_->Update();
    EXPECT_EQ(Seen("StickVel"), 2);
}

TEST_F(Heroine, TheStageModePicksTheScript) {
    const char* event = "calls = 0 function state_0() calls = calls + 1 Counter = Counter + 1 end";
    PackWriter w;
    w.Add("Agent\\E\\E.lua", event);
    Mount(w);
    ASSERT_TRUE(CreateAgentScript("Agent\\E\\E.lua", &heroine_->eventLua));
    // Sets a global in the play script's own state; its state_0 then assigns it to MP, replacing
    // the 50 set by the fixture.
    Run(heroine_, "setMP = 20");
    struct Case {
        int32_t mode;
        double playCalls, eventCalls;
    };
    // The counts are running totals over the three frames: play adds one play call, event adds one
    // event call, and clear adds neither, so both stay at 1.
    const Case cases[] = {{kStagePlay, 1, 0}, {kStageEvent, 1, 1}, {kStageClear, 1, 1}};
    for (const Case& c : cases) {
        stage_->state = c.mode;
        Hold({});
        heroine_->Update();
        EXPECT_EQ(Number(heroine_, "calls"), c.playCalls) << c.mode;
        lua_getglobal(heroine_->eventLua, "calls");
        EXPECT_EQ(lua_tonumber(heroine_->eventLua, -1), c.eventCalls) << c.mode;
        lua_settop(heroine_->eventLua, 0);
    }
    EXPECT_EQ(heroine_->ether, 20);  // "MP" written back
    EXPECT_EQ(heroine_->counter, 1);
}

TEST_F(Heroine, DamageByKnockBackGuardAndState) {
    struct Case {
        const char* what;
        float knock;
        int32_t guard, invincible, state, amount;
        int32_t wantLife, wantState, wantInvincible, wantTimer;
        float wantVelY;
    };
    const int32_t hurt = 80, dead = 90;
    // Knock-back of 0.8 is still light: she keeps her state and gets 30 frames of invincibility.
    // At 0.81 she enters the damage state with no invincibility and an upward speed of half the
    // knock, 0.405. Guarding keeps even 2.0 light, though the 10 damage still counts. Death comes
    // before the light result and starts the game over timer at 240.
    const Case cases[] = {
        {"light", 0.8f, 0, 0, 0, 10, 90, 0, 30, 0, 0},
        {"heavy", 0.81f, 0, 0, 0, 10, 90, hurt, 0, 0, 0.405f},
        {"guarded heavy stays light", 2.0f, 1, 0, 0, 10, 90, 0, 30, 0, 0},
        {"death", 0.1f, 0, 0, 0, 100, 0, dead, 0, 240, 0},
        {"while invincible", 2.0f, 0, 5, 0, 10, 100, 0, 5, 0, 0},
        {"in her damage State", 2.0f, 0, 0, hurt, 10, 100, hurt, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Damage changes these fields, so each case sets them again to keep one result from
        // leaking into the next.
        heroine_->life = 100;
        heroine_->vel[1] = 0;
        heroine_->flash = 0;
        heroine_->guardMode = c.guard;
        heroine_->invincible = c.invincible;
        heroine_->mainState = c.state;
        heroine_->damageState = hurt;
        heroine_->deadState = dead;
        stage_->gameOverTimer = 0;
        heroine_->Damage(c.amount, gpu::Vector3{c.knock, 0, 0});
        EXPECT_EQ(heroine_->life, c.wantLife) << c.what;
        EXPECT_EQ(heroine_->mainState, c.wantState) << c.what;
        EXPECT_EQ(heroine_->invincible, c.wantInvincible) << c.what;
        EXPECT_EQ(stage_->gameOverTimer, c.wantTimer) << c.what;
        EXPECT_NEAR(heroine_->vel[1], c.wantVelY, 1e-5) << c.what;
    }
}

// From 1030 the value runs out in 12 or 14 frames depending on the heroine, far sooner than by
// steps of one. The cap of 100 turns a plain countdown into a failed count instead of a long loop.
TEST_F(Heroine, LongInvincibilityEndsByHeroine) {
    for (int32_t hero : {0, 1}) {
        app_->status->heroine = hero;
        heroine_->invincible = 1030;
        int frames = 0;
        while (heroine_->invincible > 0 && frames < 100) {
            Hold({});
            heroine_->Update();
            ++frames;
        }
        EXPECT_EQ(frames, hero == 0 ? 12 : 14);
    }
    // One Update takes this from 3 straight to -1, not to 2.
    heroine_->attackForbidden = 3;
    heroine_->Update();
    EXPECT_EQ(heroine_->attackForbidden, -1);
}

// Adds three enemies in slots 1 to 3, at the same height and z, so only x sets their order by
// distance. The weapon's range takes in those at 5 and 8 but not the one at 40. A lockTarget is an
// enemy's slot, with 0 meaning no lock.
class LockOn : public Heroine {
protected:
    void SetUp() override {
        Heroine::SetUp();
        weapon_.INITVEL = 30;
        weapon_.LIFE = 60;  // range 28.8
        app_->status->weaponCarried = &weapon_;
        for (int i = 0; i < 3; ++i) {
            EnemyAgent* e = Place<EnemyAgent>(i + 1);
            e->pos[0] = kDistances[i];
            e->pos[1] = heroine_->pos[1];
            e->pos[2] = 0;
        }
    }
    // The flick goes in as the stick's z axis, and a call without arguments is a frame with
    // everything let go.
    void Frame(std::vector<int32_t> buttons = {}, int32_t flick = 0) {
        Hold(buttons, 0, 0, flick);
        heroine_->Update();
    }
    const float kDistances[3] = {5, 8, 40};
    WeaponStatus weapon_{};
};

TEST_F(LockOn, ATapLocksTheNearestAndAnotherReleases) {
    Frame();
    EXPECT_EQ(heroine_->nextTarget, 1);
    Frame({7});
    EXPECT_EQ(heroine_->lockTarget, 1);
    // The empty frame lets the button go, so that the next one counts as a new tap and not as
    // holding.
    Frame();
    Frame({7});
    EXPECT_EQ(heroine_->lockTarget, 0);
}

// Holding button 7 for 25 more frames keeps the lock and sets lockHeld, after which letting go
// drops it. A short tap differs: its lock outlives the release.
TEST_F(LockOn, HoldingThroughTheCooldownReleasesOnLettingGo) {
    Frame({7});
    for (int i = 0; i < 25; ++i) Frame({7});
    EXPECT_EQ(heroine_->lockTarget, 1);
    EXPECT_EQ(heroine_->lockHeld, 1);
    Frame();
    EXPECT_EQ(heroine_->lockTarget, 0);
}

TEST_F(LockOn, AFlickMovesToTheNextFartherAndADeathSwitchesAtOnce) {
    Frame({7});
    // Idle frames let the time after the first lock pass before the flick; the lock on slot 1
    // stays through them.
    for (int i = 0; i < 20; ++i) Frame();
    Frame({}, 0);
    // The change from the previous frame makes the flick: 300 of 1024 in one step. It moves the
    // lock from the enemy at 5 to the one at 8.
    Frame({}, -300);  // flick of 0.29
    EXPECT_EQ(heroine_->lockTarget, 2);
    stage_->agents[2]->dying = 1;
    Frame();
    EXPECT_EQ(heroine_->lockTarget, 1);  // the nearest left; the one at 40 is out of range
}

TEST_F(LockOn, NothingInRangeLocksNothingAndAPartSwitchDrops) {
    for (int i = 1; i <= 3; ++i) stage_->agents[i]->pos[0] = 100;
    Frame({7});
    EXPECT_EQ(heroine_->lockTarget, 0);
    // A press that finds no enemy starts no cooldown, so the tap two frames later can lock at
    // once.
    EXPECT_EQ(heroine_->lockCooldown, 0);
    stage_->agents[1]->pos[0] = 5;
    Frame();
    Frame({7});
    ASSERT_EQ(heroine_->lockTarget, 1);
    // The lock belongs to the part that was targeted, so a changed shotTarget ends it even though
    // the enemy is still alive and in range.
    stage_->agents[1]->shotTarget = 2;
    Frame();
    EXPECT_EQ(heroine_->lockTarget, 0);
}

}  // namespace
