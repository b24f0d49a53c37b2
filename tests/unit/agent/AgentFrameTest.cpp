// The agents' shared frame steps: orientation, motion layers, lip sync, movement and the
// afterimage history, on agents without physics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "agent/AgentFixture.h"
#include "engine/model/C3DModel.h"
#include "model/ModelFixtures.h"
#include "platform/gpu/Matrix.h"

namespace {

using AgentFrame = AgentFixture;

const float kPi = 3.14159265f;

// Brings an angle into the range above -pi up to and including pi, so -pi itself comes back as
// +pi. It steps by full turns, which suits the small differences compared here.
float WrapAngle(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a <= -kPi) a += 2 * kPi;
    return a;
}

// The difference is wrapped before it is compared because a yaw may read back a full turn away
// from its goal: -pi and +pi are the same heading.
TEST_F(AgentFrame, TheReadBackYawFollowsTheDestinationModuloAFullTurn) {
    const float yaws[] = {0.0f, kPi / 2, -kPi, 0.71682f, 3.0f, -2.5f};
    for (float yaw : yaws) {
        EnemyAgent agent;
        agent.destYpr[0] = yaw;
        // One update covers a part of the remaining turn, so the agent needs many of them to
        // settle within 1e-4.
        for (int i = 0; i < 300; ++i) agent.UpdateOrientation();
        EXPECT_NEAR(WrapAngle(agent.ypr[0] - yaw), 0.0f, 1e-4f) << yaw;
        EXPECT_NEAR(agent.ypr[1], 0.0f, 1e-4f);
    }
}

TEST_F(AgentFrame, ASettledTurnStepsAsAFreshAgentFromTheSameRotationAndGoal) {
    // A settles, then its rotation is set from outside and its goal changes: from there it
    // must step exactly as a fresh agent given the same rotation and goal.
    struct Case {
        const char* what;
        bool resetRotation;
        float nextYaw;
    } cases[] = {{"new goal", false, -2.5f}, {"rotation set", true, 0.71682f}, {"both", true, -2.5f}};
    for (const Case& c : cases) {
        EnemyAgent a;
        a.destYpr[0] = 0.71682f;
        for (int i = 0; i < 300; ++i) a.UpdateOrientation();
        // Resetting the rotation alone leaves anything else the agent kept from its settled turn
        // in place. If that influenced later steps, a would part from b.
        if (c.resetRotation)
            a.rotation = gpu::Quaternion::Identity();
        a.destYpr[0] = c.nextYaw;
        EnemyAgent b;
        // Copied after the optional reset, so both agents start from the same rotation whichever
        // case runs.
        b.rotation = a.rotation;
        b.destYpr[0] = c.nextYaw;
        for (int i = 0; i < 300; ++i) {
            a.UpdateOrientation();
            b.UpdateOrientation();
            // Compares bits, not values within a tolerance: a difference in the last digit or in
            // the sign of a zero fails, and the message names the first step where it appears.
            ASSERT_EQ(std::memcmp(&a.rotation, &b.rotation, sizeof a.rotation), 0) << c.what << " step " << i;
            ASSERT_EQ(std::memcmp(a.ypr, b.ypr, sizeof a.ypr), 0) << c.what << " step " << i;
        }
    }
}

// With the pitch at a quarter turn, yaw and roll turn about the same axis and cannot be told
// apart. The read-back settles this by giving roll 0 and leaving the whole heading in yaw.
TEST_F(AgentFrame, StraightUpAndDownReadBackAsAQuarterTurnOfPitch) {
    for (float sign : {1.0f, -1.0f}) {
        float m[4][4] = {};
        m[0][0] = 1;
        m[2][1] = sign;
        m[1][2] = -sign;
        m[3][3] = 1;
        float ypr[3];
        ReadBackYawPitchRoll(m, ypr);
        EXPECT_FLOAT_EQ(ypr[1], sign * kQuarterTurn);
        EXPECT_FLOAT_EQ(ypr[0], -kQuarterTurn);
        EXPECT_FLOAT_EQ(ypr[2], 0.0f);
    }
}

// The yaw is derived from the rotation, so the 2.0 has no influence. The identity reads as minus a
// quarter turn, and one update covers about 0.15 of the way to the goal 0: -1.5708 + 0.2356 =
// -1.3352.
TEST_F(AgentFrame, ALoadersYawIsReplacedAtTheFirstUpdate) {
    EnemyAgent agent;
    agent.ypr[0] = 2.0f;  // as a loader writes it; the rotation is still the identity
    agent.UpdateOrientation();
    EXPECT_NEAR(agent.ypr[0], -kQuarterTurn + kQuarterTurn * 0.15f, 0.02f);
}

TEST_F(AgentFrame, MotionLayersWrapTheirFramesAndSwitchOffWhenUnset) {
    EnemyAgent agent;
    std::string image = fixtures::Image(fixtures::TwoBoneModel());
    agent.model = new C3DModel;
    agent.model->LoadImage("Agent\\T\\T.m3d", reinterpret_cast<const uint8_t*>(image.data()), image.size());
    ASSERT_EQ(agent.model->loaded, 1);
    std::strcpy(agent.motionName[0], "Stand");
    agent.motionWeight[0] = 1;
    agent.motionFrame[0] = 500;
    // Layer 1 has no motion name, so the weight left on its track must be cleared by the update.
    agent.model->trackWeight[1] = 1;
    agent.breathFrame = 59;
    agent.UpdateMotion(1.0f);
    // 500 mod 240 is 20, and 20 x 0.25 gives the track time 5.0 below. The breath frame wraps from
    // 59 to 0 in the same update.
    EXPECT_EQ(agent.motionFrame[0], 20);
    EXPECT_FLOAT_EQ(agent.model->trackTime[0], 5.0f);
    EXPECT_EQ(agent.model->trackWeight[1], 0.0f);
    EXPECT_EQ(agent.breathFrame, 0);
    agent.motionFrame[0] = -1;
    agent.UpdateMotion(1.0f);
    EXPECT_EQ(agent.motionFrame[0], -1);  // a signed remainder
}

TEST_F(AgentFrame, EachVowelLastsEightFrames) {
    EXPECT_STREQ(MouthMorph('a'), "\x8C\xFB\x82\xA0");
    EXPECT_STREQ(MouthMorph('o'), "\x8C\xFB\x82\xA8");
    EXPECT_EQ(MouthMorph('n'), nullptr);
    for (bool heroine : {false, true}) {
        EnemyAgent agent;
        std::strcpy(agent.lipText, "aiueo");
        std::string shapes;
        // Five vowels of 8 frames take 40 frames. The 8 extra ones show what follows the text: the
        // heroine goes to 'n', another agent holds its last vowel, and lipPos stays at 40 for
        // both.
        for (int frame = 0; frame < 48; ++frame) {
            agent.UpdateLipSync(heroine);
            shapes += agent.mouthShape;
        }
        std::string expected = std::string(8, 'a') + std::string(8, 'i') + std::string(8, 'u') +
                               std::string(8, 'e') + std::string(8, 'o') +
                               std::string(8, heroine ? 'n' : 'o');
        EXPECT_EQ(shapes, expected) << heroine;
        EXPECT_EQ(agent.lipPos, 40);
    }
}

// Gravity shifts the position by 0.1568 and leaves the velocity at 0, so a fall does not speed up.
// With gravity off, x moves by 0.5 + 10 x 0.016 = 0.66 and y stays where it was.
TEST_F(AgentFrame, GravityMovesByAFixedStepAFrame) {
    EnemyAgent agent;
    agent.Move();
    EXPECT_NEAR(agent.pos[1], 0.1f - 0.1568f, 1e-6f);
    EXPECT_EQ(agent.vel[1], 0.0f);
    agent.gravity = 0;
    agent.vel[0] = 0.5f;
    agent.acc[0] = 10;
    agent.Move();
    EXPECT_NEAR(agent.pos[0], 0.66f, 1e-6f);
    EXPECT_NEAR(agent.pos[1], 0.1f - 0.1568f, 1e-6f);
}

// A shift moves the entries down by one before the new position goes into entry 0; without a shift
// entry 0 is overwritten. So x = 2 is lost when 3 arrives unshifted, and the next shift gives 4,
// 3, 1.
TEST_F(AgentFrame, TheAfterimageHistoryShiftsOnlyWhenAsked) {
    EnemyAgent agent;
    agent.loaded = 1;
    struct Step {
        float x;
        int shift;
        float expected[4];
        int valid[4];
    } steps[] = {
        {1, 0, {1, 0, 0, 0}, {1, 0, 0, 0}}, {2, 1, {2, 1, 0, 0}, {1, 1, 0, 0}},
        {3, 0, {3, 1, 0, 0}, {1, 1, 0, 0}}, {4, 1, {4, 3, 1, 0}, {1, 1, 1, 0}},
        {5, 1, {5, 4, 3, 1}, {1, 1, 1, 1}}, {6, 1, {6, 5, 4, 3}, {1, 1, 1, 1}},
    };
    for (const Step& s : steps) {
        agent.pos[0] = s.x;
        agent.Skin(s.shift);
        for (int i = 0; i < kTrailEntries; ++i) {
            EXPECT_EQ(agent.trailValid[i], s.valid[i]) << s.x << " " << i;
            // An entry not yet valid has no defined position to compare.
            if (s.valid[i]) {
                EXPECT_EQ(agent.trailPos[i][0], s.expected[i]) << s.x << " " << i;
            }
        }
    }
}

}  // namespace
