// A physics scene over a Bullet soft/rigid world: actors, group pairs, stepping and queries.
#include "platform/physics/Scene.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/Actor.h"
#include "platform/physics/Cloth.h"
#include "platform/physics/PhysMath.h"
#include "platform/physics/SceneWorld.h"
#include "platform/physics/Sdk.h"
#include "platform/physics/ShapeGeometry.h"
#include "platform/physics/SubStepListener.h"
#include "platform/physics/UserRaycastReport.h"

namespace phys {

namespace {

// Steps a Bullet world in sub-steps and answers ray and overlap queries on it. Simulate first
// refreshes broadphase pairs of groups whose flags changed, then splits the elapsed time; each
// sub-step places the moved kinematic bodies, steps Bullet, and then tells cloths and listeners.
// Queries take only candidates from the broadphase, test them exactly against the layer's own
// volumes, and sort by distance or age so that tree order never shows. They share scratch vectors
// held by the scene, so two threads must not query one scene at once.
const double kStepTolerance = 1e-6;   // of one step: 1/60 s is two 1/120 s steps despite rounding
const float kRayBeyondWorld = 1.0f;   // endless rays are cut this far past the world's bounds
const float kClothVoxelSize = 0.02f;  // cells of the cloth-against-shape distance field

// Both broadphase queries collect the actors of the rigid bodies they meet and go on.
bool AddRigidActor(const btBroadphaseProxy* proxy, std::vector<Actor*>& out) {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // Cloth bodies sit in the same broadphase, so the type is tested before the user pointer is
    // read as an Actor.
    if (object && object->getInternalType() == btCollisionObject::CO_RIGID_BODY && object->getUserPointer()) {
        out.push_back(static_cast<Actor*>(object->getUserPointer()));
    }
    return true;
}

struct AabbCandidates : public btBroadphaseAabbCallback {
    explicit AabbCandidates(std::vector<Actor*>& o) : out(o) {}
    bool process(const btBroadphaseProxy* proxy) override { return AddRigidActor(proxy, out); }
    std::vector<Actor*>& out;
};

struct RayCandidates : public btBroadphaseRayCallback {
    RayCandidates(const btVector3& from, const btVector3& to, std::vector<Actor*>& o) : out(o) {
        // The two ends must differ, since normalising divides by the distance between them.
        btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            // A zero component gets a huge finite inverse, not infinity: zero times infinity in
            // the slab test would give NaN.
            m_rayDirectionInverse[i] =
                dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        }
        m_signs[0] = m_rayDirectionInverse[0] < 0.0;
        m_signs[1] = m_rayDirectionInverse[1] < 0.0;
        m_signs[2] = m_rayDirectionInverse[2] < 0.0;
        // The direction is a unit vector, so this is the segment's length and limits the walk to
        // the segment.
        m_lambda_max = dir.dot(to - from);
    }
    bool process(const btBroadphaseProxy* proxy) override { return AddRigidActor(proxy, out); }
    std::vector<Actor*>& out;
};

// Two of the direction's components are zero.
bool AlongAnAxis(Vec3 dir) {
    // Exact comparison: (0, -1, 0) has two zeros and qualifies, while (0, -1, 1e-8) has one and
    // takes the general ray walk.
    return (dir.x == 0.0f) + (dir.y == 0.0f) + (dir.z == 0.0f) == 2;
}

// The box walk's candidates that the ray walk would take: the same slab test of the ray
// against each leaf's box that the ray walk makes, so exactly its set (a ray along a box's face
// is in the box walk's set and not in the ray's).
struct RayOnBoxCandidates : public btBroadphaseAabbCallback {
    RayOnBoxCandidates(const btVector3& f, const RayCandidates& r) : from(f), ray(r) {}
    bool process(const btBroadphaseProxy* proxy) override {
        // The cast holds only while the broadphase is Bullet's dynamic tree. The leaf's volume is
        // read, not the proxy's own bounds, because that is what the ray walk tests.
        const btDbvtNode* leaf = static_cast<const btDbvtProxy*>(proxy)->leaf;
        const btVector3 bounds[2] = {leaf->volume.Mins(), leaf->volume.Maxs()};
        btScalar tmin = 1;
        if (!btRayAabb2(from, ray.m_rayDirectionInverse, ray.m_signs, bounds, tmin, 0, ray.m_lambda_max)) {
            return true;
        }
        return AddRigidActor(proxy, ray.out);
    }
    // Both references point at the caller's locals, so this object must not outlive the cast. The
    // ray's out is itself a reference, so candidates can be added through a const ray.
    const btVector3& from;
    const RayCandidates& ray;
};

// Serials rise with each actor created and are not reused within a scene, so this order depends
// neither on addresses nor on the hash set's iteration.
bool Older(const Actor* a, const Actor* b) {
    return a->Serial() < b->Serial();
}

bool Excluded(const Actor* actor, const Actor* const* excluded, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (excluded[i] == actor) {
            return true;
        }
    }
    return false;
}

// Flat bounds pass, as min may equal max on an axis.
bool ValidBounds(const Bounds& b) {
    return IsFinite(b.min) && IsFinite(b.max) && b.min.x <= b.max.x && b.min.y <= b.max.y &&
           b.min.z <= b.max.z;
}

}  // namespace

// Reads each object's user index as its collision group. Bullet asks this when a pair is about to
// be formed, not on each step, so a changed table does not reach existing pairs until
// RefreshDirtyPairs remakes them.
bool GroupPairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
    auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
    if (!oa || !ob) {
        return false;
    }
    if (oa->isStaticOrKinematicObject() && ob->isStaticOrKinematicObject()) {
        return false;
    }
    return table.Collide(uint32_t(oa->getUserIndex()), uint32_t(ob->getUserIndex()));
}

SceneWorld::SceneWorld(const GroupPairTable& table)
    : dispatcher(&configuration),
      world(&dispatcher, &broadphase, &solver, &configuration, &clothSolver),
      filter(table) {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Bullet picks a contact algorithm by the ordered pair of shape types, so each shape is
    // registered both ways round. A new shape type has to join this list to meet cloth through the
    // same algorithms.
    for (int shape : {SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE}) {
        dispatcher.registerCollisionCreateFunc(SOFTBODY_SHAPE_PROXYTYPE, shape, &clothFirst);
        dispatcher.registerCollisionCreateFunc(shape, SOFTBODY_SHAPE_PROXYTYPE, &clothSecond);
    }
    // Resting bodies keep their bounds; moving ones are re-bounded by the step.
    world.setForceUpdateAllAabbs(false);
}

SceneWorld::~SceneWorld() = default;

// The pair table is handed to the world here, which is sound because pairs_ is declared before
// world_: it is built earlier and destroyed later. Keep that order of members.
Scene::Scene(Sdk& sdk, const SceneDesc& desc)
    : sdk_(sdk),
      desc_(desc),
      material_{0.0f, 0.5f, 0.5f},
      dirtyGroups_(0),
      world_(new SceneWorld(pairs_)),
      rayBusy_(false),
      nextSerial_(1),
      accumulator_(0.0),
      subStepsRun_(0),
      poseEpoch_(1) {
    btVector3 g = ToBt(desc.gravity);
    world_->world.setGravity(g);
    // Soft bodies read gravity from the world info, so setting it on the world alone would not
    // reach the cloths.
    world_->world.getWorldInfo().m_gravity = g;
    // Cloth meets capsules of a few centimetres: the default field cells are far coarser.
    world_->world.getWorldInfo().m_sparsesdf.setDefaultVoxelsz(kClothVoxelSize);
    // Empties the field's cached cells, so none made at another cell size remain.
    world_->world.getWorldInfo().m_sparsesdf.Reset();
    // Pins and wind go in after the step has read the kinematic bodies' new poses.
    world_->world.setInternalTickCallback(&Scene::BeforeTick, this, true);
}

void Scene::BeforeTick(btDynamicsWorld* world, float step) {
    // The user info is the scene pointer given to setInternalTickCallback in the constructor;
    // replacing it on this world would break the cast.
    auto* scene = static_cast<Scene*>(world->getWorldUserInfo());
    for (Cloth* cloth : scene->cloths_) {
        cloth->BeforeSubStep(step);
    }
}

Cloth* Scene::CreateCloth(const ClothDesc& desc) {
    Cloth* cloth = new Cloth(*this, desc);
    // The cloth enters the world and the list only after a successful build, so a failed one needs
    // nothing undone but its deletion.
    if (!cloth->Build(world_->world.getWorldInfo())) {
        delete cloth;
        Report(kCodeInvalidParameter, "cloth description is invalid", __FILE__, __LINE__);
        return nullptr;
    }
    world_->world.addSoftBody(cloth->body_.get());
    cloths_.push_back(cloth);
    return cloth;
}

uint32_t Scene::SoftBodyCount() {
    return uint32_t(world_->world.getSoftBodyArray().size());
}

void Scene::ReleaseCloth(Cloth& cloth) {
    // Compared by address only, so a cloth of another scene is turned away before any of its
    // members is read.
    auto it = std::find(cloths_.begin(), cloths_.end(), &cloth);
    if (it == cloths_.end()) {
        Report(kCodeInvalidOperation, "released cloth does not belong to this scene", __FILE__, __LINE__);
        return;
    }
    cloths_.erase(it);
    // The world holds a plain pointer to the soft body, so it must let go before the cloth that
    // owns the body is deleted.
    world_->world.removeSoftBody(cloth.body_.get());
    // Clears the caller's pointer through the handle from the description. That variable must
    // still exist at release, also when the scene's destructor does the releasing.
    if (cloth.desc_.handle) {
        *cloth.desc_.handle = nullptr;
    }
    delete &cloth;
}

Scene::~Scene() {
    if (!actors_.empty()) {
        Report(kCodeDebugWarning, "scene released with actors still in it", __FILE__, __LINE__);
    }
    // ReleaseCloth erases its cloth from cloths_, which is what ends this loop. Cloths go before
    // actors, so no pins are left to drop when the actors follow.
    while (!cloths_.empty()) {
        ReleaseCloth(*cloths_.back());
    }
    // Works on a copy because ReleaseActor erases from actors_, and sorts it so that actors go
    // oldest first. Listeners still registered are told of each one, so they must outlive the
    // scene or be removed earlier.
    std::vector<Actor*> left(actors_.begin(), actors_.end());
    std::sort(left.begin(), left.end(), Older);
    for (Actor* actor : left) {
        ReleaseActor(*actor);
    }
}

btSoftRigidDynamicsWorld& Scene::World() {
    return world_->world;
}

void Scene::Report(int32_t code, const char* message, const char* file, int line) const {
    sdk_.Report(code, message, file, line);
}

Actor* Scene::CreateActor(const ActorDesc& desc) {
    Actor* actor = new Actor(*this, desc, nextSerial_);
    if (!actor->Build()) {
        delete actor;
        return nullptr;
    }
    // Advances only after a successful build: with actors 1 and 2 made, a rejected description
    // leaves serial 3 for the next one.
    ++nextSerial_;
    actors_.insert(actor);
    return actor;
}

void Scene::ReleaseActor(Actor& actor) {
    if (actors_.find(&actor) == actors_.end()) {
        Report(kCodeInvalidOperation, "released actor does not belong to this scene", __FILE__, __LINE__);
        return;
    }
    // Cloths and listeners are told while the actor is still whole and listed. Only then is it
    // taken off the scene's lists and deleted, as later steps would otherwise follow a dead
    // pointer.
    for (Cloth* cloth : cloths_) {
        cloth->DropPinsOn(actor);
    }
    for (SubStepListener* listener : listeners_) {
        listener->OnActorReleased(actor);
    }
    ForgetMove(actor);
    actors_.erase(&actor);
    delete &actor;
}

void Scene::SetGroupCollisionFlag(uint32_t group1, uint32_t group2, bool collide) {
    if (group1 >= kGroupCount || group2 >= kGroupCount) {
        Report(kCodeInvalidParameter, "collision group out of range", __FILE__, __LINE__);
        return;
    }
    // An unchanged flag marks nothing dirty, so repeated calls with the same value cost no
    // broadphase refresh.
    if (pairs_.Collide(group1, group2) == collide) {
        return;
    }
    pairs_.Set(group1, group2, collide);
    // One group is enough: each affected pair has a member in group1, and renewing that member's
    // proxy remakes all its pairs. Group 3 sets the value 8; the range check above keeps the shift
    // below 32.
    dirtyGroups_ |= 1u << group1;
}

bool Scene::GetGroupCollisionFlag(uint32_t group1, uint32_t group2) const {
    return pairs_.Collide(group1, group2);
}

void Scene::SetDefaultMaterial(const Material& material) {
    if (!IsFinite(material.restitution) || !IsFinite(material.staticFriction) ||
        !IsFinite(material.dynamicFriction)) {
        Report(kCodeInvalidParameter, "material values are not finite", __FILE__, __LINE__);
        return;
    }
    material_ = material;
    // Bodies already in the scene change too. They get dynamicFriction as Bullet's friction;
    // staticFriction is kept in material_ but not passed on here.
    for (Actor* actor : actors_) {
        btRigidBody& body = *actor->Internals().body;
        body.setFriction(material.dynamicFriction);
        body.setRestitution(material.restitution);
    }
}

void Scene::SetTiming(float maxTimestep, uint32_t maxIter, TimeStepMethod method) {
    // SubStepsFor divides by maxTimestep and by a count capped at maxIter, so neither may be zero.
    if (!IsFinite(maxTimestep) || maxTimestep <= 0.0f || maxIter == 0) {
        Report(kCodeInvalidParameter, "timing values are invalid", __FILE__, __LINE__);
        return;
    }
    desc_.maxTimestep = maxTimestep;
    desc_.maxIter = maxIter;
    desc_.timeStepMethod = method;
    // Time left over from the old step length is discarded, so it cannot trigger a sub-step under
    // the new timing.
    accumulator_ = 0.0;
}

int Scene::SubStepsFor(float elapsed, float& step) {
    if (desc_.timeStepMethod == TimeStepMethod::kFixed) {
        step = desc_.maxTimestep;
        accumulator_ += elapsed;
        // With a step of 0.25, an elapsed 0.625 gives 2 sub-steps and keeps 0.125; another 0.625
        // makes 0.75 and gives 3. If maxIter is 2, the third is dropped, since all whole steps
        // leave the accumulator below. The tolerance can round up slightly, hence the clamp at
        // zero.
        double whole = std::floor(accumulator_ / step + kStepTolerance);
        accumulator_ = std::max(0.0, accumulator_ - whole * step);
        return int(std::min<double>(whole, desc_.maxIter));
    }
    if (elapsed <= 0.0f) {
        return 0;
    }
    // An elapsed 0.625 with maxTimestep 0.25 gives 2.5 parts, so 3 sub-steps of about 0.208. If
    // maxIter is 2, no time is dropped: the steps grow to 0.3125, beyond maxTimestep. The lower
    // limit of 1 covers times so short that the tolerance brings the parts to zero.
    double parts = std::ceil(elapsed / desc_.maxTimestep - kStepTolerance);
    int count = int(std::min<double>(std::max(parts, 1.0), desc_.maxIter));
    step = elapsed / float(count);
    return count;
}

void Scene::Simulate(float elapsed) {
    if (!IsFinite(elapsed) || elapsed < 0.0f) {
        Report(kCodeInvalidParameter, "elapsed time is invalid", __FILE__, __LINE__);
        return;
    }
    // Done before the sub-steps so that they see the new flags, and done even when the elapsed
    // time is too short for one.
    RefreshDirtyPairs();
    float step = 0.0f;
    int count = SubStepsFor(elapsed, step);
    if (count > 0) {
        RunSubSteps(count, step);
    }
}

// A kinematic body that was not moved since the last step rests: Bullet neither re-reads its
// pose nor re-bounds it, which on a map of fixed bodies is most of a step. It keeps the state a
// step would leave it in (no velocity, the pose it has), so contacts and queries see the same.
static void RestKinematic(btRigidBody& body) {
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    body.setInterpolationWorldTransform(body.getWorldTransform());
    // Forced, because the plain setter leaves a body in DISABLE_DEACTIVATION, the state WakeMovers
    // gave it, unchanged.
    body.forceActivationState(ISLAND_SLEEPING);
}

// Puts a kinematic body to rest without waiting for a step. WakeMovers rests only bodies listed in
// awake_, so it would pass over one that has never moved.
void Scene::RestNewKinematic(Actor& actor) {
    RestKinematic(*actor.Internals().body);
}

void Scene::WakeMovers() {
    for (Actor* actor : awake_) {
        // The flag tells who moves again, so RunSubSteps must not clear it before this call. If A
        // and B moved last time and B and C move now, A is put to rest, B stays awake and C is
        // woken.
        if (!actor->listedAsMover_) {
            RestKinematic(*actor->Internals().body);
        }
    }
    awake_ = movers_;
    for (Actor* actor : movers_) {
        // Keeps Bullet from putting the body to sleep, so its motion state is read in each
        // sub-step.
        actor->Internals().body->forceActivationState(DISABLE_DEACTIVATION);
    }
}

void Scene::RunSubSteps(int count, float step) {
    std::vector<ActorMove>& moves = moves_;
    moves.clear();
    for (Actor* actor : movers_) {
        // The move starts from the body's present pose, so a part that is not pending, such as the
        // orientation when only a position was set, stays as it is.
        btTransform from = actor->Internals().body->getWorldTransform();
        btTransform to = from;
        if (actor->pendingPosition_) {
            to.setOrigin(ToBt(actor->targetPosition_));
        }
        if (actor->pendingOrientation_) {
            to.setRotation(ToBt(actor->targetOrientation_));
        }
        actor->pendingPosition_ = actor->pendingOrientation_ = false;
        moves.push_back(ActorMove{actor, from, to});
    }
    WakeMovers();
    for (Actor* actor : movers_) {
        actor->listedAsMover_ = false;
    }
    // Emptied before the sub-steps run, so a move noted by a listener during them waits for the
    // next call that runs sub-steps.
    movers_.clear();
    for (int i = 0; i < count; ++i) {
        // The fraction reaches exactly 1 in the last sub-step: with a count of 4 it is 0.25, 0.5,
        // 0.75, 1.
        btScalar f = btScalar(i + 1) / btScalar(count);
        for (const ActorMove& m : moves) {
            btTransform t;
            t.setOrigin(m.from.getOrigin().lerp(m.to.getOrigin(), f));
            // The last sub-step takes the target rotation itself, so rounding in slerp cannot
            // leave the body slightly off.
            t.setRotation(i + 1 == count ? m.to.getRotation()
                                         : m.from.getRotation().slerp(m.to.getRotation(), f));
            // The pose goes into the motion state, not the body: Bullet reads it at the start of
            // the step and derives the kinematic velocity from the change, which contacts need.
            m.actor->Internals().motion->setWorldTransform(t);
        }
        // Raised before and after the step, so poses cached earlier, and those read by callbacks
        // inside the step, both count as old afterwards.
        ++poseEpoch_;
        // With zero as the sub-step limit, Bullet takes one step of the given length and keeps no
        // time account of its own; SubStepsFor has already done that.
        world_->world.stepSimulation(step, 0, step);
        ++poseEpoch_;
        ++subStepsRun_;
        for (Cloth* cloth : cloths_) {
            // The argument is true only in the last sub-step of this call.
            cloth->AfterSubStep(i + 1 == count);
        }
        // Listeners run after the cloths, so they see the cloths' finished state. They must not
        // add or remove listeners from here, since the loop walks the list itself.
        for (SubStepListener* listener : listeners_) {
            listener->OnSubStep(*this, step);
        }
    }
}

void Scene::RefreshDirtyPairs() {
    if (dirtyGroups_ == 0) {
        return;
    }
    btCollisionObjectArray& objects = world_->world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* object = objects[i];
        uint32_t group = uint32_t(object->getUserIndex());
        // The range test also guards the shift: an object without a group has user index -1, which
        // becomes 4294967295 as unsigned and is skipped.
        if (group < kGroupCount && ((dirtyGroups_ >> group) & 1u)) {
            world_->world.refreshBroadphaseProxy(object);
        }
    }
    dirtyGroups_ = 0;
}

// A flag on the actor, not a search of the list: every agent part moves every frame, and
// a search made the frame's moves quadratic in the number of parts.
void Scene::NoteMove(Actor& actor) {
    if (!actor.listedAsMover_) {
        actor.listedAsMover_ = true;
        movers_.push_back(&actor);
    }
}

void Scene::ForgetMove(Actor& actor) {
    actor.listedAsMover_ = false;
    movers_.erase(std::remove(movers_.begin(), movers_.end(), &actor), movers_.end());
    // Needed as well as the movers, because WakeMovers reads through each pointer in awake_ at the
    // next step.
    awake_.erase(std::remove(awake_.begin(), awake_.end(), &actor), awake_.end());
}

// Appends without clearing. The broadphase compares boxes only, so the result may hold actors
// whose shapes miss the volume; callers need an exact test.
void Scene::CollectCandidates(const Bounds& bounds, std::vector<Actor*>& out) {
    AabbCandidates callback(out);
    world_->broadphase.aabbTest(ToBt(bounds.min), ToBt(bounds.max), callback);
}

uint32_t Scene::RaycastAllShapes(const Ray& ray, UserRaycastReport& report) {
    if (!IsFinite(ray.origin) || !IsFinite(ray.dir)) {
        Report(kCodeInvalidParameter, "ray is not finite", __FILE__, __LINE__);
        return 0;
    }
    float len = Length(ray.dir);
    if (!(len > 0.0f) || actors_.empty()) {
        return 0;
    }
    Vec3 dir = Scale(ray.dir, 1.0f / len);
    // The ray has no end; cut it just past the farthest corner of the world's bounds.
    btVector3 wmin, wmax;
    world_->broadphase.getBroadphaseAabb(wmin, wmax);
    float reach = 0.0f;
    for (int i = 0; i < 8; ++i) {
        Vec3 corner{float((i & 1) ? wmax.x() : wmin.x()), float((i & 2) ? wmax.y() : wmin.y()),
                    float((i & 4) ? wmax.z() : wmin.z())};
        // Projects the eight corners on the direction and keeps the farthest; the bits of i pick
        // the corner, so 5 means max x, min y, max z. From x = 0 along +x in a world reaching x =
        // 30, reach is 30 and the ray ends at 31. A world wholly behind the origin leaves reach at
        // 0.
        reach = std::max(reach, Dot(Sub(corner, ray.origin), dir));
    }
    if (!(reach > 0.0f)) {
        reach = 0.0f;
    }
    Vec3 end = Add(ray.origin, Scale(dir, reach + kRayBeyondWorld));
    btVector3 from = ToBt(ray.origin);
    btVector3 to = ToBt(end);
    // The buffers are reused across casts; a report that casts again gets buffers of its own.
    std::vector<Actor*> ownCandidates;
    std::vector<RayHitFound> ownFound;
    const bool reuse = !rayBusy_;
    std::vector<Actor*>& candidates = reuse ? rayCandidates_ : ownCandidates;
    std::vector<RayHitFound>& found = reuse ? rayFound_ : ownFound;
    candidates.clear();
    found.clear();
    RayCandidates callback(from, to, candidates);
    if (AlongAnAxis(dir)) {
        // Such a ray (every ground test) meets only boxes that its segment's own box overlaps,
        // and the box walk of the tree costs less than the ray walk.
        const Vec3& o = ray.origin;
        RayOnBoxCandidates onBox(from, callback);
        world_->broadphase.aabbTest(
            btVector3(std::min(o.x, end.x), std::min(o.y, end.y), std::min(o.z, end.z)),
            btVector3(std::max(o.x, end.x), std::max(o.y, end.y), std::max(o.z, end.z)), onBox);
    } else {
        world_->broadphase.rayTest(from, to, callback);
    }
    for (Actor* actor : candidates) {
        float distance;
        Vec3 normal;
        // The candidates met only a box, so the shape itself is tested now. The direction is a
        // unit vector, so distance is in world units.
        if (RaycastVolume(actor->GetShape().Volume(), ray.origin, dir, INFINITY, distance, normal)) {
            RaycastHit hit{&actor->GetShape(), Add(ray.origin, Scale(dir, distance)), normal, distance};
            found.push_back(RayHitFound{hit, actor->Serial()});
        }
    }
    std::sort(found.begin(), found.end(), [](const RayHitFound& a, const RayHitFound& b) {
        return a.hit.distance != b.hit.distance ? a.hit.distance < b.hit.distance : a.serial < b.serial;
    });
    uint32_t delivered = 0;
    // The flag covers only the delivery loop, where the report's code may cast again and would
    // otherwise clear the list being walked. A nested cast has reuse false and leaves the flag
    // alone, so it stays set until the outer cast ends.
    if (reuse) {
        rayBusy_ = true;
    }
    for (const RayHitFound& f : found) {
        // Counted before the call, so the hit at which the report stops is included: false on the
        // second of three hits returns 2.
        ++delivered;
        if (!report.onHit(f.hit)) {
            break;
        }
    }
    if (reuse) {
        rayBusy_ = false;
    }
    return delivered;
}

// Shared body of the overlap queries: broadphase candidates by bounds, then groups and exclusions,
// then the caller's exact test. The bounds must enclose the tested volume, or shapes are missed.
template <typename Test>
uint32_t Scene::Overlap(const Bounds& bounds, uint32_t activeGroups, uint32_t maxShapes, Shape** shapes,
                        Test test, const Actor* const* excluded, uint32_t excludedCount) {
    if (!shapes || maxShapes == 0) {
        return 0;
    }
    std::vector<Actor*>& candidates = queryCandidates_;
    candidates.clear();
    CollectCandidates(bounds, candidates);
    std::vector<Actor*>& hits = queryHits_;
    hits.clear();
    for (Actor* actor : candidates) {
        const Shape& shape = actor->GetShape();
        if (((activeGroups >> shape.Group()) & 1u) && !Excluded(actor, excluded, excludedCount) &&
            test(shape.Volume())) {
            hits.push_back(actor);
        }
    }
    // Sorted before the cut, so a full array holds the oldest hits and not the first ones found:
    // serials 7, 2 and 5 with room for two give 2 and 5.
    std::sort(hits.begin(), hits.end(), Older);
    uint32_t n = std::min<uint32_t>(maxShapes, uint32_t(hits.size()));
    for (uint32_t i = 0; i < n; ++i) {
        shapes[i] = &hits[i]->GetShape();
    }
    return n;
}

uint32_t Scene::OverlapSphereShapes(const Sphere& sphere, uint32_t activeGroups, uint32_t maxShapes,
                                    Shape** shapes) {
    // A zero radius is accepted and asks about a single point.
    if (!IsFinite(sphere.center) || !IsFinite(sphere.radius) || sphere.radius < 0.0f) {
        Report(kCodeInvalidParameter, "query sphere is invalid", __FILE__, __LINE__);
        return 0;
    }
    Vec3 r{sphere.radius, sphere.radius, sphere.radius};
    Bounds bounds{Sub(sphere.center, r), Add(sphere.center, r)};
    return Overlap(bounds, activeGroups, maxShapes, shapes,
                   [&sphere](const ShapeVolume& v) { return SphereOverlaps(sphere, v); });
}

uint32_t Scene::OverlapAABBShapes(const Bounds& bounds, uint32_t activeGroups, uint32_t maxShapes,
                                  Shape** shapes, const Actor* const* excluded, uint32_t excludedCount) {
    if (!ValidBounds(bounds)) {
        Report(kCodeInvalidParameter, "query bounds are invalid", __FILE__, __LINE__);
        return 0;
    }
    // Restates the bounds as an unrotated box so that the OBB query's exact test serves both. Min
    // (1, 0, 0) and max (3, 4, 6) give centre (2, 2, 3) and half sizes (1, 2, 3).
    Box box{Scale(Add(bounds.min, bounds.max), 0.5f), Scale(Sub(bounds.max, bounds.min), 0.5f),
            IdentityQuat()};
    return Overlap(
        bounds, activeGroups, maxShapes, shapes, [&box](const ShapeVolume& v) { return BoxOverlaps(box, v); },
        excluded, excludedCount);
}

uint32_t Scene::OverlapOBBShapes(const Box& box, uint32_t activeGroups, uint32_t maxShapes, Shape** shapes) {
    // A copy, so that the rotation can be normalised without touching the caller's box. BoxBounds
    // and the exact test both use this unit version.
    Box unit = box;
    if (!IsFinite(box.center) || !IsFinite(box.extents) || box.extents.x < 0.0f || box.extents.y < 0.0f ||
        box.extents.z < 0.0f || !Normalize(box.rotation, unit.rotation)) {
        Report(kCodeInvalidParameter, "query box is invalid", __FILE__, __LINE__);
        return 0;
    }
    return Overlap(BoxBounds(unit), activeGroups, maxShapes, shapes,
                   [&unit](const ShapeVolume& v) { return BoxOverlaps(unit, v); });
}

void Scene::AddSubStepListener(SubStepListener* listener) {
    // Null and repeated listeners are ignored, so each one is called once per sub-step, in the
    // order added. The scene does not own them.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void Scene::RemoveSubStepListener(SubStepListener* listener) {
    // Removing a listener that was not added does nothing.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

}  // namespace phys
