// The rules of the enemy's frame against a real scene with the demo Golem: which shapes push it
// out and ground it by its collision and side switches, the directions a side-only enemy is
// pushed in, and the collision State it takes on touching another enemy.
#include <gtest/gtest.h>

#include <cmath>

#include "agent/AgentFixture.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/Physics.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Scene.h"

namespace {

class EnemyRules : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        MountBuiltPack();
        ASSERT_TRUE(StartPhysics());
        stage_->state = kStagePlay;
    }
    void TearDown() override {
        stage_->ReleaseAgents();
        AgentFixture::TearDown();
    }
    phys::Scene& Scene() { return *app_->physics->scene; }
    phys::Actor* Box(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t group) {
        phys::Pose pose = phys::IdentityPose();
        pose.position = phys::Vec3{(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
        phys::ShapeDesc shape =
            phys::BoxShape(phys::Vec3{(x1 - x0) / 2, (y1 - y0) / 2, (z1 - z0) / 2}, group);
        phys::Actor* actor = Scene().CreateActor(phys::MakeActorDesc(shape, phys::KinematicBody(), pose));
        actor->SetName("MapObject");
        return actor;
    }
    // The demo Golem standing still: a State without a callback.
    EnemyAgent* Golem(int32_t slot, float x) {
        EnemyAgent* agent = new EnemyAgent;
        agent->slot = slot;
        agent->pos[0] = x;
        agent->pos[1] = agent->pos[2] = 0;
        stage_->agents[slot] = agent;
        agent->Init("Golem", 0, 0);
        EXPECT_EQ(agent->loaded, 1);
        agent->state = -1;
        agent->PlaceAndReadBounds();
        agent->model->MovePhyobjActors();
        return agent;
    }
    void Frame(EnemyAgent* agent) {
        gCurrentAgentSlot = agent->slot;
        agent->Update();
    }
};

// A wall over the right side of the body, in a group of its own: group 5 pushes a plain enemy,
// group 8 one with side collision (and group 5 then no more), group 7 one whose collision is on.
TEST_F(EnemyRules, WallsPushByTheCollisionAndSideSwitches) {
    struct Case {
        int32_t side, collision;
        uint32_t group;
        bool pushed;
    } const cases[] = {
        {0, 0, 5, true}, {0, 0, 8, false}, {1, 0, 8, true}, {1, 0, 5, false},
        {0, 1, 7, true}, {0, 0, 7, false}, {1, 1, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.side << c.collision << " group " << c.group);
        EnemyAgent* golem = Golem(1, 0);
        golem->collisionSide = c.side;
        golem->collision = c.collision;
        float right = golem->boundsCentre[0] + golem->boundsHalfExtent[0];
        phys::Actor* wall = Box(right - 0.1f, -10, -10, right + 5, 10, 10, c.group);
        Frame(golem);
        if (c.pushed)
            EXPECT_LT(golem->pos[0], -0.05f);  // out of the wall's 0.1
        else
            EXPECT_NEAR(golem->pos[0], 0.0f, 1e-5f);
        Scene().ReleaseActor(*wall);
        stage_->ReleaseAgents();
    }
}

// The ground ray counts group 5, and group 7 too while the collision is on; never group 8.
TEST_F(EnemyRules, TheGroundIsGroupFiveAndSevenWithCollision) {
    struct Case {
        int32_t side, collision;
        uint32_t group;
        int32_t onGround;
    } const cases[] = {{0, 0, 5, 1}, {0, 0, 7, 0}, {0, 1, 7, 1}, {1, 0, 8, 0}, {1, 1, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.side << c.collision << " group " << c.group);
        EnemyAgent* golem = Golem(1, 0);
        golem->gravity = 0;
        golem->collisionSide = c.side;
        golem->collision = c.collision;
        phys::Actor* floor = Box(-5, -1, -5, 5, -0.05f, 5, c.group);
        Frame(golem);
        EXPECT_EQ(golem->onGround, c.onGround);
        Scene().ReleaseActor(*floor);
        stage_->ReleaseAgents();
    }
}

// Side collision without gravity tries only the four sideways directions: a slab it sinks into
// from below leaves it where it is, while with gravity the same slab lifts it.
TEST_F(EnemyRules, SideCollisionWithoutGravityIsPushedOnlySideways) {
    struct Case {
        int32_t gravity;
        bool slab;  // else a wall on its right
        bool lifted, pushedLeft;
    } const cases[] = {{0, true, false, false}, {1, true, true, false}, {0, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "gravity " << c.gravity << " slab " << c.slab);
        EnemyAgent* golem = Golem(1, 0);
        golem->collisionSide = 1;
        golem->gravity = c.gravity;
        const float* ce = golem->boundsCentre;
        const float* he = golem->boundsHalfExtent;
        float bottom = ce[1] - he[1], right = ce[0] + he[0];
        phys::Actor* box = c.slab ? Box(-5, bottom - 1, -5, 5, bottom + 0.1f, 5, 8)
                                  : Box(right - 0.1f, -10, -10, right + 5, 10, 10, 8);
        float y = golem->pos[1];
        Frame(golem);
        if (c.lifted)
            EXPECT_GT(golem->pos[1], y + 0.05f);
        else
            EXPECT_NEAR(golem->pos[1], y, 1e-5f);
        if (c.pushedLeft)
            EXPECT_LT(golem->pos[0], -0.05f);
        else
            EXPECT_NEAR(golem->pos[0], 0.0f, 1e-5f);
        Scene().ReleaseActor(*box);
        stage_->ReleaseAgents();
    }
}

// Two bodies in one place: without a collision State the enemy passes through the other; with
// one it switches to that State (Counter 0) and is pushed out.
TEST_F(EnemyRules, TouchingAnotherEnemySwitchesToTheCollisionState) {
    struct Case {
        int32_t collisionState;
        bool pushed;
    } const cases[] = {{0, false}, {5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collisionState);
        EnemyAgent* other = Golem(2, 0.4f);
        other->gravity = 0;
        EnemyAgent* golem = Golem(1, 0);
        golem->gravity = 0;
        golem->collisionSide = 1;  // a pass without gravity, sideways
        golem->collisionState = c.collisionState;
        golem->counter = 12;
        Frame(golem);
        EXPECT_EQ(golem->state, c.pushed ? 5 : -1);
        EXPECT_EQ(golem->counter, c.pushed ? 0 : 12);
        float moved = std::hypot(golem->pos[0], golem->pos[2]);
        if (c.pushed)
            EXPECT_GT(moved, 0.01f);
        else
            EXPECT_NEAR(moved, 0.0f, 1e-5f);
        EXPECT_EQ(other->state, -1);
        stage_->ReleaseAgents();
    }
}

}  // namespace
