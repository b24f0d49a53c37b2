// The agents against a real physics scene: push-out from walls, the ground test, the enemy's
// frame with the demo Golem, its threaded load, and the stage's joins around removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "agent/AgentFixture.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/physics/Physics.h"
#include "model/ModelFixtures.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"
#include "stage/agent/RaycastReport.h"

namespace {

const char kMapName[] = "MapObject";

// Each test puts agents and boxes into the scene that SetUp creates, then either calls one agent
// method directly or runs whole ticks through Frame. Direct calls of PushOutPass on a Golem need
// PlaceAndReadBounds first, because the tests reckon where a wall goes from the bounds it reads.
class AgentPhysics : public AgentFixture {
protected:
    // A failed ASSERT here makes gtest skip the test body, so Scene() is not used there without a
    // scene. TearDown still runs.
    void SetUp() override {
        AgentFixture::SetUp();
        MountBuiltPack();
        app_->physics = new Physics;
        ASSERT_TRUE(app_->physics->Init());
        ASSERT_TRUE(app_->physics->CreateScene());
    }
    // The reaper is joined before the agents are released, so ReapThreads is not running on
    // another thread meanwhile.
    void TearDown() override {
        StopReaper();
        // The agents' objects leave the scene before it goes.
        stage_->ReleaseAgents();
        AgentFixture::TearDown();
    }
    phys::Scene& Scene() { return *app_->physics->scene; }
    // A fixed box of the map (group 5 unless told) given by its two corners.
    phys::Actor* Box(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t group = 5) {
        phys::Pose pose = phys::IdentityPose();
        // The corners must be given low first, or the half sizes below turn negative. Box(0, -10,
        // -10, 5, 10, 10) gets the centre (2.5, 0, 0) and the half sizes (2.5, 10, 10).
        pose.position = phys::Vec3{(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
        phys::ShapeDesc shape =
            phys::BoxShape(phys::Vec3{(x1 - x0) / 2, (y1 - y0) / 2, (z1 - z0) / 2}, group);
        phys::Actor* actor = Scene().CreateActor(phys::MakeActorDesc(shape, phys::KinematicBody(), pose));
        if (actor)
            actor->SetName(kMapName);
        return actor;
    }
    // The demo Golem in slot, loaded as the stage's InitEnemy loads it.
    EnemyAgent* Golem(int32_t slot, float x, float y, float z) {
        EnemyAgent* agent = new EnemyAgent;
        agent->slot = slot;
        agent->pos[0] = x;
        agent->pos[1] = y;
        agent->pos[2] = z;
        // Once in its slot the agent is updated by UpdateAgents and let go by ReleaseAgents. The
        // slot is overwritten without a look at what it held, so it must be free.
        stage_->agents[slot] = agent;
        // With 0 as the second argument the load is over when Init returns; the threaded test
        // passes 1 and finds loaded still 0. The checks are EXPECT because gtest's ASSERT works
        // only in functions returning void.
        agent->Init("Golem", 0, 0);
        EXPECT_EQ(agent->loaded, 1);
        EXPECT_EQ(agent->model->loaded, 1);
        return agent;
    }
    void StartReaper() {
        reaper_ = std::thread([this] {
            while (!stop_.load()) {
                app_->ReapThreads();
                os::SleepMs(1);
            }
        });
    }
    // A thread that was never started is not joinable, so this may be called in any test. A thread
    // still joinable when the fixture is destroyed would end the program.
    void StopReaper() {
        stop_ = true;
        if (reaper_.joinable())
            reaper_.join();
    }
    // The agents move first and the scene then advances by a sixtieth of a second, so 200 calls
    // make about 3.3 simulated seconds.
    void Frame() {
        stage_->UpdateAgents();
        Scene().Simulate(1.0f / 60.0f);
    }

    std::thread reaper_;
    std::atomic<bool> stop_{false};
};

// Accepts whatever shape it is given, which leaves the choice of obstacles to the group mask. The
// tests pass 0x20, which is bit 5, the default group of Box.
bool AlwaysObstacle(phys::Shape*) {
    return true;
}

TEST_F(AgentPhysics, AWallOverlapPushesOutByOnePercentMore) {
    EnemyAgent* agent = Golem(1, 0, 0, 0);
    agent->PlaceAndReadBounds();
    float right = agent->boundsCentre[0] + agent->boundsHalfExtent[0];
    const float p = 0.1f;
    // The wall's near face lies 0.1 inside the agent's right side, while the wall is far larger in
    // y and z, so the short way out is along -x. The push is 1.01 * 0.1 = 0.101; the extra
    // thousandth leaves a gap, so the second query finds nothing and ends the pass.
    Box(right - p, -10, -10, right + 5, 10, 10);
    float before = agent->pos[0];
    int32_t queries = agent->PushOutPass(&Scene(), 0x20, kPushDirections, 6, AlwaysObstacle);
    EXPECT_NEAR(agent->pos[0], before - 1.01f * p, 1e-4f);
    EXPECT_EQ(queries, 2);  // the second finds the wall no more
}

// A low box longer than the agent, along z or along x, that she has sunk into with her middle
// (a step jumped at from its side): the rays that start inside it meet no face, so the push
// lifts her onto it and does not carry her along it to its far end, off the floor.
TEST_F(AgentPhysics, SunkIntoALongLowBoxTheAgentIsLiftedOntoIt) {
    struct Case {
        float longX, longZ;  // half lengths of the box beyond the agent
    } const cases[] = {{0.2f, 10}, {10, 0.2f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.longX);
        EnemyAgent* agent = Golem(1, 0, 0, 0);
        agent->PlaceAndReadBounds();
        const float* c = agent->boundsCentre;
        const float* he = agent->boundsHalfExtent;
        float bottom = c[1] - he[1];
        // Its top over her middle, yet nearer her feet than her narrowest width.
        float rise = std::min(2 * he[0], 2 * he[2]) + 0.1f;
        // These stop the test if the model's measures no longer suit it. With a narrowest half
        // width of 0.3, rise is 0.7, and the half height must then lie between 0.35 and 0.7.
        ASSERT_GT(rise, he[1]);
        ASSERT_LT(rise, 2 * he[1]);
        // The box outreaches the agent by at least 0.2 on each side, so up is the shortest way
        // out. For a width of 0.6 that is 0.7 upwards, against 0.8 across the box and 10.6 along
        // it.
        phys::Actor* step = Box(c[0] - he[0] - k.longX, bottom - 0.5f, c[2] - he[2] - k.longZ,
                                c[0] + he[0] + k.longX, bottom + rise, c[2] + he[2] + k.longZ);
        float before[3] = {agent->pos[0], agent->pos[1], agent->pos[2]};
        agent->PushOutPass(&Scene(), 0x20, kPushDirections, 6, AlwaysObstacle);
        EXPECT_NEAR(agent->pos[0], before[0], 1e-4f);
        EXPECT_NEAR(agent->pos[1], before[1] + 1.01f * rise, 1e-3f);
        EXPECT_NEAR(agent->pos[2], before[2], 1e-4f);
        // Both go before the next case, which reuses slot 1 and must not meet this box.
        Scene().ReleaseActor(*step);
        stage_->ReleaseAgents();
    }
}

TEST_F(AgentPhysics, InsideAWallAPassStopsAfter101Queries) {
    EnemyAgent* agent = Golem(1, 0, 0, 0);
    Box(-1000, -1000, -1000, 1000, 1000, 1000);  // too deep to get out of in one pass
    agent->PlaceAndReadBounds();
    // The overlap never clears here, so the returned count shows the limit that ends the pass. The
    // position must still be finite after that many pushes.
    EXPECT_EQ(agent->PushOutPass(&Scene(), 0x20, kPushDirections, 6, AlwaysObstacle), 101);
    EXPECT_TRUE(std::isfinite(agent->pos[0]) && std::isfinite(agent->pos[1]));
}

TEST_F(AgentPhysics, WithoutGravityAnEnemyNeitherFallsNorIsPushed) {
    EnemyAgent* agent = Golem(1, 0, 0, 0);
    agent->gravity = 0;
    // The box is in group 5, an ordinary obstacle, so an unchanged x shows that zero gravity turns
    // off the push as well as the fall.
    Box(0, -10, -10, 5, 10, 10);  // overlaps the body's right half
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FLOAT_EQ(agent->pos[0], 0.0f);
    EXPECT_FLOAT_EQ(agent->pos[1], 0.0f);
}

TEST_F(AgentPhysics, TheGroundIsWithinReachOfTheMeasuringPoint) {
    struct Case {
        float depth;  // of the floor's surface below pos + 0.15
        uint32_t group;
        int32_t onGround;
    } cases[] = {{0.403f, 5, 1}, {0.405f, 5, 0}, {0.2f, 6, 0}};
    for (const Case& c : cases) {
        EnemyAgent agent;  // no model: only the ray
        agent.pos[0] = agent.pos[2] = 0;
        agent.pos[1] = 10;
        float top = 10 + 0.15f - c.depth;
        phys::Actor* floor = Box(-5, top - 1, -5, 5, top, 5, c.group);
        agent.GroundTest(&Scene(), stage_->raycast, stage_->cameraRay, 0x20);
        EXPECT_EQ(agent.onGround, c.onGround) << c.depth;
        EXPECT_EQ(agent.groundHits, 1) << c.depth;
        // A floor left behind would add a second hit to the next row, which expects exactly one.
        Scene().ReleaseActor(*floor);
    }
}

TEST_F(AgentPhysics, AnEnemysOwnShapesNeitherGroundItNorHideWalls) {
    EnemyAgent* agent = Golem(1, 0, 0, 0);
    // Eight more body shapes of its own, older than the wall, to fill the overlap results.
    for (int i = 0; i < 8; ++i) {
        C3DPhyobj* extra = new C3DPhyobj;
        phys::Pose pose = phys::IdentityPose();
        pose.position = phys::Vec3{0, 0.8f, 0};
        extra->group = 7;
        extra->actor = Scene().CreateActor(phys::MakeActorDesc(
            phys::BoxShape(phys::Vec3{0.2f, 0.2f, 0.2f}, 7), phys::KinematicBody(), pose));
        extra->actor->SetName(agent->model->shapeName);
        agent->model->phyobjs.push_back(extra);
    }
    // No floor or wall exists yet, so the hits counted can come only from the enemy's own shapes.
    // They raise groundHits but must not set onGround.
    agent->GroundTest(&Scene(), stage_->raycast, stage_->cameraRay, agent->GroundMask());
    EXPECT_EQ(agent->onGround, 0);
    EXPECT_GT(agent->groundHits, 0);
    agent->PlaceAndReadBounds();
    float right = agent->boundsCentre[0] + agent->boundsHalfExtent[0];
    Box(right - 0.1f, -10, -10, right + 5, 10, 10);
    float before = agent->pos[0];
    // The enemy's own mask and IsObstacle are used here instead of AlwaysObstacle, so its own
    // shapes have to be told from the wall. The result is the same 0.101 as for a plain overlap of
    // 0.1.
    agent->PushOutPass(&Scene(), agent->PushOutMask(), kPushDirections, 6,
                       [agent](phys::Shape* s) { return agent->IsObstacle(s); });
    EXPECT_NEAR(agent->pos[0], before - 0.101f, 1e-4f);
}

TEST_F(AgentPhysics, TheGolemWalksToItsDestinationAndStands) {
    Box(-10, -1, -10, 20, 0, 10);
    // It starts 0.1 above the floor, so the measuring point is 0.25 above it, already within the
    // ground test's reach.
    EnemyAgent* golem = Golem(1, 0, 0.1f, 0);
    golem->destPos[0] = 5;
    golem->destPos[1] = 0;
    golem->destPos[2] = 0;
    EXPECT_EQ(golem->life, 40);  // its Init ran
    // The loop ends early once state leaves 0, and 200 frames bound it if the Golem never arrives.
    // The 30 frames after it show that the Golem stays where it stopped.
    for (int frame = 0; frame < 200 && golem->state == 0; ++frame) Frame();
    EXPECT_EQ(golem->state, 1);
    for (int frame = 0; frame < 30; ++frame) Frame();
    EXPECT_NEAR(golem->pos[0], 5.0f, 0.05f);
    EXPECT_NEAR(golem->pos[2], 0.0f, 0.05f);
    EXPECT_EQ(golem->onGround, 1);
    EXPECT_GT(golem->pos[1], -0.3f);  // standing on the floor, not sunk into it
    EXPECT_LT(golem->pos[1], 0.05f);
}

TEST_F(AgentPhysics, AThreadedLoadFinishesOnTheCallAfterItsLoaderEnded) {
    for (const char* name : {"Golem", "Nobody"}) {
        EnemyAgent* agent = new EnemyAgent;
        agent->slot = 3;
        stage_->agents[3] = agent;
        agent->Init(name, 1, 0);
        EXPECT_EQ(agent->loaded, 0);
        EXPECT_EQ(agent->loaderCount.load(), 1) << name;
        EXPECT_TRUE(stage_->AnyAgentLoading());
        while (agent->loaderCount.load() > 0) {
            app_->ReapThreads();
            os::YieldThread();
        }
        EXPECT_TRUE(stage_->AnyAgentUnloaded());
        // The loader's end alone does not set loaded; this second call does. It does so for
        // "Nobody" too, so loaded means that loading is over, and model->loaded tells whether
        // there is a model.
        agent->Init(name, 1, 0);
        EXPECT_EQ(agent->loaded, 1) << name;
        EXPECT_FALSE(stage_->AnyAgentUnloaded());
        EXPECT_EQ(agent->model->loaded, std::string(name) == "Golem" ? 1 : 0);
        // The slot is cleared by hand after the delete, or ReleaseAgents in TearDown would meet a
        // freed agent.
        delete agent;
        stage_->agents[3] = nullptr;
    }
}

TEST_F(AgentPhysics, ARemovedAgentLivesUntilItsLoaderEnds) {
    EnemyAgent* agent = Place<EnemyAgent>(4);
    agent->removeRequest = 1;
    // A count set by hand stands for a running loader. UpdateAgents does not wait for it: it
    // leaves the agent in its slot and removes it on a later call, once the count is zero.
    agent->loaderCount = 1;
    stage_->UpdateAgents();
    EXPECT_EQ(stage_->agents[4], agent);
    agent->loaderCount = 0;
    stage_->UpdateAgents();
    EXPECT_EQ(stage_->agents[4], nullptr);

    EnemyAgent* waiting = Place<EnemyAgent>(5);
    waiting->loaderCount = 1;
    std::atomic<bool> released{false};
    // Unlike UpdateAgents, ReleaseAgents blocks until the count falls. The flag is set before the
    // count, so it is sure to be true when the wait ends. The count must be the thread's last
    // touch of the agent, which may be gone right after.
    std::thread loader([&] {
        os::SleepMs(50);
        released = true;
        waiting->loaderCount = 0;
    });
    stage_->ReleaseAgents();
    EXPECT_TRUE(released.load());
    EXPECT_EQ(stage_->agents[5], nullptr);
    loader.join();
}

TEST_F(AgentPhysics, TheHeroinesJoinsReadOnlyAPlayerAgent) {
    PlayerAgent* heroine = Place<PlayerAgent>(0);
    heroine->maxLife = 40;
    heroine->maxEther = 9;
    heroine->life = 40;
    heroine->boundsHalfExtent[1] = 1;
    heroine->ether = 8;
    HeroineGauge gauge{};
    ASSERT_TRUE(stage_->ReadHeroine(gauge));
    EXPECT_EQ(gauge.life, 40);
    EXPECT_EQ(gauge.maxEther, 9);
    float goal[3];
    ASSERT_TRUE(stage_->HeroineOrbGoal(goal));
    EXPECT_FLOAT_EQ(goal[1], 0.1f + 1.3f);
    // From 8 with a maximum of 9, the second gift has no room left, so ether stops at 9.
    stage_->GiveHeroineEther();
    stage_->GiveHeroineEther();
    EXPECT_EQ(heroine->ether, 9);
    heroine->life = 35;
    app_->status->maxLife = 48;
    // The new maximum comes from the status, 48, while life rises by 12 from 35 to 47 and is not
    // simply filled up.
    stage_->LevelUpHeroine();
    EXPECT_EQ(heroine->maxLife, 48);
    EXPECT_EQ(heroine->life, 47);
    EnemyAgent* boss = Place<EnemyAgent>(9);
    boss->life = 12;
    // The set is a bit mask over slots, so bit 9 selects the boss placed in slot 9.
    stage_->bossSet[0] = 1u << 9;
    EXPECT_EQ(stage_->BossSetLife(), 12);
}

TEST_F(AgentPhysics, HitPartsAreOfferedByName) {
    EnemyAgent* target = Golem(2, 2, 0, 0);
    target->shotTarget = 2;
    std::strcpy(target->partName[1], "Arm");
    EnemyAgent* seeker = Place<EnemyAgent>(3, "");
    seeker->pos[0] = seeker->pos[1] = seeker->pos[2] = 0;
    target->PlaceAndReadBounds();
    // The position offered is that of the body named like the part, not the agent's own pos.
    const C3DPhyobj* arm = target->model->phyobjs[1];
    ASSERT_STREQ(arm->name, "Arm");
    Run(seeker, "id, x, y, z = GetNearestPos()");
    EXPECT_EQ(Number(seeker, "id"), 2 + 256 * 2);
    EXPECT_NEAR(Number(seeker, "x"), arm->posePosition[0], 1e-6);
    EXPECT_NEAR(Number(seeker, "y"), arm->posePosition[1], 1e-6);
    // Not yet loaded: its model is not read.
    target->loaded = 0;
    Run(seeker, "id = GetNearestPos()");
    EXPECT_EQ(Number(seeker, "id"), -1);
    target->loaded = 1;
}

TEST_F(AgentPhysics, AModelWithoutBodyShapesIsAZeroBoxAndIsNotPushed) {
    EnemyAgent agent;
    std::string image = fixtures::Image(fixtures::TwoBoneModel());
    agent.model = new C3DModel;
    agent.model->LoadImage("Agent\\T\\T.m3d", reinterpret_cast<const uint8_t*>(image.data()), image.size());
    agent.pos[0] = 3;
    Box(-10, -10, -10, 10, 10, 10);
    EXPECT_FALSE(agent.ReadBounds());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(agent.boundsHalfExtent[k], 0.0f);
        EXPECT_EQ(agent.boundsCentre[k], agent.pos[k]);
    }
    // The box encloses the agent and the filter accepts it, yet the pass returns 0: without body
    // shapes it makes no query at all.
    EXPECT_EQ(agent.PushOutPass(&Scene(), 0x20, kPushDirections, 6, AlwaysObstacle), 0);
    EXPECT_EQ(agent.pos[0], 3.0f);
}

}  // namespace
