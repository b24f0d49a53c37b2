// Ray casts, overlap queries and the scene step against a field of map boxes with a few agents.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/physics/Actor.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Sdk.h"
#include "platform/physics/Shape.h"
#include "platform/physics/UserRaycastReport.h"

namespace {

// Times scene queries and a whole simulated frame against a made-up map whose size is the
// benchmark argument: side 1, 3 or 6 gives 7, 63 or 252 boxes. Each benchmark builds its own Field
// before the timed loop, so construction is not measured. NearestReport filters the ray hits, and
// the overlap queries fill a small array instead. Only the frame benchmark moves agents and steps
// the scene; the others query it as built.
const int kAgents = 16;

// Keeps the distance of the closest hit whose group is in mask. It compares hits itself, so they
// may arrive in any order, and nearest stays INFINITY when none matches. The result persists, so
// each ray needs a fresh report.
class NearestReport : public phys::UserRaycastReport {
public:
    bool onHit(const phys::RaycastHit& hit) override {
        // The group is a shift count into a 32-bit mask, so it must stay below 32. With bit 5 set,
        // floors and pillars count; walls (8) and agents (1) do not.
        if (((mask >> hit.shape->Group()) & 1u) && hit.distance < nearest) {
            nearest = hit.distance;
        }
        return true;
    }
    uint32_t mask = 1u << 5;
    float nearest = INFINITY;
};

// side x side map blocks of 20 units, each a floor slab, two walls and four pillars (group 5
// and 8), and kAgents capsules (group 1) standing about.
class Field {
public:
    explicit Field(int side) {
        sdk_ = phys::CreateSdk(phys::kSdkVersion, phys::SdkDesc{}, nullptr);
        phys::SceneDesc desc{
            {0, -9.8f, 0}, 1.0f / 60, 8, phys::TimeStepMethod::kFixed, phys::SimulationType::kSoftware};
        scene = sdk_->CreateScene(desc);
        // Replaces the timing given in the descriptor: the 1/60 s that BM_Frame passes to Simulate
        // is two steps of 1/120 s.
        scene->SetTiming(1.0f / 120, 16, phys::TimeStepMethod::kFixed);
        for (int r = 0; r < side; ++r) {
            for (int c = 0; c < side; ++c) {
                float x = 20.0f * c, z = -20.0f * r;
                Box({x, -0.5f, z}, {10, 0.5f, 10}, 5);
                Box({x - 9.5f, 2, z}, {0.5f, 2, 10}, 8);
                Box({x, 2, z - 9.5f}, {10, 2, 0.5f}, 8);
                for (int p = 0; p < 4; ++p) {
                    Box({x + ((p & 1) ? 5.0f : -5.0f), 1.5f, z + ((p & 2) ? 5.0f : -5.0f)},
                        {0.5f, 1.5f, 0.5f}, 5);
                }
            }
        }
        for (int a = 0; a < kAgents; ++a) {
            // Gives x 3, 10, 17, 24 and z -3, -10, -17, -24. At side 1 the floor ends 10 units
            // from the origin, so twelve agents stand beyond it; at side 3 all sixteen have floor
            // below.
            float x = 3.0f + 7.0f * (a % 4), z = -3.0f - 7.0f * (a / 4);
            agents[a] = scene->CreateActor(
                phys::MakeActorDesc(phys::CapsuleShape(0.3f, 1.0f, 1), phys::KinematicBody(),
                                    phys::Pose{phys::IdentityQuat(), {x, 0.8f, z}}));
        }
    }
    ~Field() { delete sdk_; }
    phys::Scene* scene;
    phys::Actor* agents[kAgents];

private:
    void Box(phys::Vec3 at, phys::Vec3 half, uint32_t group) {
        scene->CreateActor(phys::MakeActorDesc(phys::BoxShape(half, group), phys::KinematicBody(),
                                               phys::Pose{phys::IdentityQuat(), at}));
    }
    phys::Sdk* sdk_;
};

void BM_GroundRays(benchmark::State& state) {
    Field field(int(state.range(0)));
    for (auto _ : state) {
        for (phys::Actor* a : field.agents) {
            NearestReport report;
            phys::Vec3 p = a->GlobalPosition();
            // Starts 0.3 above the agent's centre, at y 1.1, so the floor's top at y 0 is 1.1
            // away. The report ignores the agent's own capsule, which is in group 1.
            benchmark::DoNotOptimize(
                field.scene->RaycastAllShapes(phys::Ray{{p.x, p.y + 0.3f, p.z}, {0, -1, 0}}, report));
        }
    }
    state.SetItemsProcessed(state.iterations() * kAgents);
}
BENCHMARK(BM_GroundRays)->Arg(1)->Arg(3)->Arg(6);

void BM_CameraRays(benchmark::State& state) {
    Field field(int(state.range(0)));
    for (auto _ : state) {
        NearestReport report;
        // The ray heads towards -x and +z, while added blocks lie towards +x and -z, so a larger
        // field adds only boxes it cannot reach.
        benchmark::DoNotOptimize(
            field.scene->RaycastAllShapes(phys::Ray{{5, 1.5f, -5}, {-0.7f, 0.2f, 0.7f}}, report));
    }
}
BENCHMARK(BM_CameraRays)->Arg(1)->Arg(3)->Arg(6);

void BM_PushOutQueries(benchmark::State& state) {
    Field field(int(state.range(0)));
    phys::Shape* found[8];
    for (auto _ : state) {
        for (phys::Actor* a : field.agents) {
            phys::Vec3 p = a->GlobalPosition();
            phys::Bounds box{{p.x - 0.3f, p.y - 0.8f, p.z - 0.3f}, {p.x + 0.3f, p.y + 0.8f, p.z + 0.3f}};
            // 0x120 is bits 5 and 8, the map's groups, which leaves the agents out. The limit of 8
            // must not exceed the size of found.
            benchmark::DoNotOptimize(field.scene->OverlapAABBShapes(box, 0x120, 8, found));
        }
    }
    state.SetItemsProcessed(state.iterations() * kAgents);
}
BENCHMARK(BM_PushOutQueries)->Arg(1)->Arg(3)->Arg(6);

void BM_AttackBoxesAndShots(benchmark::State& state) {
    Field field(int(state.range(0)));
    phys::Shape* found[8];
    phys::Quat turned{0, std::sin(0.3f), 0, std::cos(0.3f)};
    for (auto _ : state) {
        for (phys::Actor* a : field.agents) {
            phys::Vec3 p = a->GlobalPosition();
            benchmark::DoNotOptimize(field.scene->OverlapOBBShapes(
                phys::Box{{p.x + 0.6f, p.y, p.z}, {0.5f, 0.2f, 0.2f}, turned}, 0x06, 8, found));
            // Field puts no shape in group 7 (0x80), so this is the cost of a search without a
            // match.
            benchmark::DoNotOptimize(
                field.scene->OverlapSphereShapes(phys::Sphere{{p.x, p.y, p.z + 1}, 0.5f}, 0x80, 8, found));
        }
    }
    state.SetItemsProcessed(state.iterations() * kAgents * 2);
}
BENCHMARK(BM_AttackBoxesAndShots)->Arg(1)->Arg(3)->Arg(6);

// One frame as the stage makes it: every agent moved, ground rays, push-out, two camera rays, the step.
void BM_Frame(benchmark::State& state) {
    Field field(int(state.range(0)));
    phys::Shape* found[8];
    int frame = 0;
    for (auto _ : state) {
        // The steps swing between plus and minus 0.01 over about 126 frames, so an agent drifts
        // some 0.4 units at most and returns, however long the run.
        float dx = 0.01f * std::sin(0.05f * float(frame++));
        for (phys::Actor* a : field.agents) {
            phys::Vec3 p = a->GlobalPosition();
            a->MoveGlobalPosition({p.x + dx, p.y, p.z});
            NearestReport report;
            field.scene->RaycastAllShapes(phys::Ray{{p.x, p.y + 0.3f, p.z}, {0, -1, 0}}, report);
            phys::Bounds box{{p.x - 0.3f, p.y - 0.8f, p.z - 0.3f}, {p.x + 0.3f, p.y + 0.8f, p.z + 0.3f}};
            field.scene->OverlapAABBShapes(box, 0x120, 8, found);
        }
        for (int r = 0; r < 2; ++r) {
            NearestReport report;
            field.scene->RaycastAllShapes(phys::Ray{{5, 1.5f, -5}, {-0.7f, 0.2f, 0.7f}}, report);
        }
        field.scene->Simulate(1.0f / 60);
    }
}
BENCHMARK(BM_Frame)->Arg(1)->Arg(3)->Arg(6);

}  // namespace

BENCHMARK_MAIN();
