// A physics scene: its actors, the collision-group pair table, fixed-step simulation, and the
// queries the game makes (ray casts through every shape, sphere and box overlap queries).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/physics/GroupPairTable.h"
#include "platform/physics/PhysicsTypes.h"

class btDynamicsWorld;
class btSoftRigidDynamicsWorld;

namespace phys {

class Actor;
class Cloth;
struct ClothDesc;
class Sdk;
class Shape;
class SubStepListener;
class UserRaycastReport;
struct SceneWorld;
struct ActorMove;
struct RayHitFound;

class Scene {
public:
    virtual ~Scene();

    // Null when the description is invalid (reported through the SDK's output stream).
    Actor* CreateActor(const ActorDesc& desc);
    // Releases an actor of this scene; anything else is reported and left alone.
    void ReleaseActor(Actor& actor);
    uint32_t ActorCount() const { return uint32_t(actors_.size()); }

    // Pairs of groups that make contact (all on at first). A change applies to pairs that
    // already exist as well, from the next simulation step on.
    void SetGroupCollisionFlag(uint32_t group1, uint32_t group2, bool collide);
    bool GetGroupCollisionFlag(uint32_t group1, uint32_t group2) const;

    void SetDefaultMaterial(const Material& material);
    Material DefaultMaterial() const { return material_; }
    Vec3 Gravity() const { return desc_.gravity; }

    // Fixed stepping: elapsed time accumulates and whole sub-steps of maxTimestep run, at most
    // maxIter per call (time beyond that is dropped). Variable: elapsed is split into the
    // fewest equal sub-steps no longer than maxTimestep, at most maxIter.
    void SetTiming(float maxTimestep, uint32_t maxIter, TimeStepMethod method);
    void Simulate(float elapsed);
    // Simulation runs to completion inside Simulate; these keep the calling pattern.
    bool FlushStream() { return true; }
    bool FetchResults(bool block) { return true; }
    uint64_t SubStepsRun() const { return subStepsRun_; }

    // Every shape the ray meets, of any group and at any distance, goes to the report, nearest
    // first (equal distances: older actor first), until the report returns false. Returns the
    // number of hits delivered.
    uint32_t RaycastAllShapes(const Ray& ray, UserRaycastReport& report);
    // Shapes of the groups in activeGroups (bit g: group g) that overlap the volume, exact test,
    // touching included. At most maxShapes are written, oldest actor first; returns that number.
    uint32_t OverlapSphereShapes(const Sphere& sphere, uint32_t activeGroups, uint32_t maxShapes,
                                 Shape** shapes);
    // The excluded actors' shapes are left out before any test, so they take no places.
    uint32_t OverlapAABBShapes(const Bounds& bounds, uint32_t activeGroups, uint32_t maxShapes,
                               Shape** shapes, const Actor* const* excluded = nullptr,
                               uint32_t excludedCount = 0);
    uint32_t OverlapOBBShapes(const Box& box, uint32_t activeGroups, uint32_t maxShapes, Shape** shapes);

    // Null when the description is invalid (reported). The scene owns the cloth.
    Cloth* CreateCloth(const ClothDesc& desc);
    // Releases a cloth of this scene; anything else is reported and left alone.
    void ReleaseCloth(Cloth& cloth);
    uint32_t ClothCount() const { return uint32_t(cloths_.size()); }
    // Soft bodies in the Bullet world (every cloth is one).
    uint32_t SoftBodyCount();

    void AddSubStepListener(SubStepListener* listener);
    void RemoveSubStepListener(SubStepListener* listener);

    Sdk& GetSdk() const { return sdk_; }
    btSoftRigidDynamicsWorld& World();
    void Report(int32_t code, const char* message, const char* file, int line) const;

private:
    friend class Sdk;
    friend class Actor;
    Scene(Sdk& sdk, const SceneDesc& desc);
    int SubStepsFor(float elapsed, float& step);
    void RefreshDirtyPairs();
    void RunSubSteps(int count, float step);
    static void BeforeTick(btDynamicsWorld* world, float step);
    template <typename Test>
    uint32_t Overlap(const Bounds& bounds, uint32_t activeGroups, uint32_t maxShapes, Shape** shapes,
                     Test test, const Actor* const* excluded = nullptr, uint32_t excludedCount = 0);
    void CollectCandidates(const Bounds& bounds, std::vector<Actor*>& out);
    void ForgetMove(Actor& actor);
    void WakeMovers();
    void RestNewKinematic(Actor& actor);
    void NoteMove(Actor& actor);

    Sdk& sdk_;
    SceneDesc desc_;
    Material material_;
    GroupPairTable pairs_;
    uint32_t dirtyGroups_;
    std::unique_ptr<SceneWorld> world_;
    std::unordered_set<Actor*> actors_;
    std::vector<Actor*> movers_;
    // Reused by every overlap query, so a query allocates nothing once they have grown.
    std::vector<Actor*> queryCandidates_;
    std::vector<Actor*> queryHits_;
    // Reused by ray casts alike, except by one cast from inside another's report.
    std::vector<Actor*> rayCandidates_;
    std::vector<RayHitFound> rayFound_;
    bool rayBusy_;
    // Kinematic bodies carried by the last sub-steps; every other kinematic body rests.
    std::vector<Actor*> awake_;
    // Reused by every simulation call: the kinematic moves it carries out over its sub-steps.
    std::vector<ActorMove> moves_;
    std::vector<SubStepListener*> listeners_;
    std::vector<Cloth*> cloths_;  // owned, in creation order
    uint64_t nextSerial_;
    double accumulator_;
    uint64_t subStepsRun_;
    // Moves on around every step: the actors' cached poses of an older epoch are read anew.
    uint64_t poseEpoch_;
};

}  // namespace phys
