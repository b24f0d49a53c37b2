// Cloth over a Bullet soft body: links, bending constraints, hard pins, wind and write-back.
#include "platform/physics/Cloth.h"

#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/physics/Actor.h"
#include "platform/physics/ClothContacts.h"
#include "platform/physics/ClothMesh.h"
#include "platform/physics/PhysMath.h"
#include "platform/physics/Scene.h"
#include "platform/physics/SceneWorld.h"
#include "platform/physics/Shape.h"

namespace phys {

namespace {

// The thinnest skin a cloth is given: its nodes meet shapes through exact distances, which
// hold down to the thinnest cloth made (0.0001) with neither jitter nor fall-through; a thinner
// or zero thickness would make contacts only once a node is inside.
const float kMinMargin = 0.0001f;

bool Finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

}  // namespace

ClothDesc DefaultClothDesc() {
    ClothDesc d{};
    d.globalPose = Pose{IdentityQuat(), Vec3{0, 0, 0}};
    d.thickness = 0.01f;
    d.bendingStiffness = 1.0f;
    d.stretchingStiffness = 1.0f;
    d.friction = 0.5f;
    return d;
}

Cloth::Cloth(Scene& scene, const ClothDesc& desc)
    : scene_(scene), desc_(desc), group_(desc.group), wind_{0, 0, 0}, pinPlanReady_(false), extent_(0.0f) {}

Cloth::~Cloth() = default;

bool Cloth::Build(btSoftBodyWorldInfo& info) {
    const ClothMesh* mesh = desc_.mesh;
    if (!mesh || mesh->NodeCount() == 0 || group_ >= kGroupCount || !IsFinite(desc_.globalPose.position) ||
        !std::isfinite(desc_.thickness) || !std::isfinite(desc_.friction)) {
        return false;
    }
    const std::vector<Vec3>& nodes = mesh->Nodes();
    std::vector<btVector3> x(nodes.size());
    std::vector<btScalar> m(nodes.size(), 1);
    Vec3 lo = nodes[0], hi = nodes[0];
    for (size_t i = 0; i < nodes.size(); ++i) {
        Vec3 p = Add(desc_.globalPose.position, Rotate(desc_.globalPose.orientation, nodes[i]));
        x[i] = ToBt(p);
        lo = Vec3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = Vec3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    extent_ = std::max(1.0f, Length(Sub(hi, lo)));
    body_.reset(new btSoftBody(&info, int(x.size()), x.data(), m.data()));
    btSoftBody& sb = *body_;
    btSoftBody::Material* mat = sb.appendMaterial();
    mat->m_kLST = std::clamp(desc_.stretchingStiffness, 0.0f, 1.0f);
    const std::vector<uint32_t>& links = mesh->Links();
    for (size_t i = 0; i + 1 < links.size(); i += 2) {
        sb.appendLink(int(links[i]), int(links[i + 1]), mat);
    }
    const std::vector<uint32_t>& faces = mesh->Faces();
    for (size_t i = 0; i + 2 < faces.size(); i += 3) {
        sb.appendFace(int(faces[i]), int(faces[i + 1]), int(faces[i + 2]), mat);
    }
    faceNodes_.assign(faces.begin(), faces.begin() + ptrdiff_t(faces.size() / 3 * 3));
    btSoftBody::Material* bend = sb.appendMaterial();
    bend->m_kLST = std::clamp(desc_.bendingStiffness, 0.0f, 1.0f);
    sb.generateBendingConstraints(2, bend);
    sb.m_cfg.kDF = desc_.friction;
    sb.m_cfg.piterations = 2;
    sb.m_cfg.collisions = btSoftBody::fCollision::SDF_RS;
    const float margin = std::max(desc_.thickness, kMinMargin);
    sb.getCollisionShape()->setMargin(margin);
    sb.setUserIndex(int(group_));
    sb.setActivationState(DISABLE_DEACTIVATION);
    // The cloth's own contact records, with room for a contact per node from the start.
    contacts_.reset(new ClothContacts);
    contacts_->list.reserve(size_t(sb.m_nodes.size()));
    if (desc_.selfCollision) {
        contacts_->self.Init(x, margin);
    }
    sb.setUserPointer(contacts_.get());
    nodeOf_ = mesh->NodeOfVertex();
    lastGood_.resize(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        lastGood_[i] = FromBt(x[i]);
    }
    // The receive buffers keep what the owner put there until the first step.
    return true;
}

uint32_t Cloth::NodeCount() const {
    return body_ ? uint32_t(body_->m_nodes.size()) : 0;
}

Vec3 Cloth::VertexPosition(uint32_t vertex) const {
    if (vertex >= nodeOf_.size()) {
        return Vec3{0, 0, 0};
    }
    return FromBt(body_->m_nodes[int(nodeOf_[vertex])].m_x);
}

void Cloth::SetGroup(uint32_t group) {
    if (group >= kGroupCount) {
        scene_.Report(kCodeInvalidParameter, "cloth group out of range", __FILE__, __LINE__);
        return;
    }
    if (group == group_) {
        return;
    }
    group_ = group;
    body_->setUserIndex(int(group));
    // The pair filter judges pairs when they are made: rebuild the proxy so contacts follow.
    scene_.World().refreshBroadphaseProxy(body_.get());
}

void Cloth::SetWindAcceleration(Vec3 acceleration) {
    if (!IsFinite(acceleration)) {
        scene_.Report(kCodeInvalidParameter, "wind is not finite", __FILE__, __LINE__);
        return;
    }
    wind_ = acceleration;
}

bool Cloth::AttachVertexToShape(uint32_t vertex, Shape& shape, Vec3 localPosition) {
    if (vertex >= nodeOf_.size() || !IsFinite(localPosition) || &shape.GetActor().GetScene() != &scene_) {
        scene_.Report(kCodeInvalidParameter, "cloth attachment is invalid", __FILE__, __LINE__);
        return false;
    }
    pins_.push_back(Pin{nodeOf_[vertex], &shape, localPosition});
    pinPlanReady_ = false;
    return true;
}

void Cloth::DropPinsOn(Actor& actor) {
    std::vector<uint32_t> freed;
    for (const Pin& p : pins_) {
        if (&p.shape->GetActor() == &actor) {
            freed.push_back(p.node);
        }
    }
    if (freed.empty()) {
        return;
    }
    pinPlanReady_ = false;
    pins_.erase(std::remove_if(pins_.begin(), pins_.end(),
                               [&actor](const Pin& p) { return &p.shape->GetActor() == &actor; }),
                pins_.end());
    for (uint32_t node : freed) {
        bool stillPinned =
            std::any_of(pins_.begin(), pins_.end(), [node](const Pin& p) { return p.node == node; });
        if (!stillPinned) {
            body_->setMass(int(node), 1);
        }
    }
}

// Pins are often named more than once (by every triangle around a vertex). An entry named again
// later, on the same shape at the same point, lands where the later one does; and a node ends
// where its last entry puts it. So the targets of those later entries decide both how far the
// pins jump and where the nodes go.
void Cloth::PlanPins() {
    pinDistinct_.clear();
    pinFinal_.clear();
    for (size_t i = 0; i < pins_.size(); ++i) {
        const Pin& p = pins_[i];
        bool namedAgain = false;
        bool repeated = false;
        for (size_t j = i + 1; j < pins_.size() && !repeated; ++j) {
            const Pin& q = pins_[j];
            if (q.node == p.node) {
                namedAgain = true;
                repeated = q.shape == p.shape && std::memcmp(&q.local, &p.local, sizeof(Vec3)) == 0;
            }
        }
        if (!repeated) {
            pinDistinct_.push_back(uint32_t(i));
        }
        if (!namedAgain) {
            pinFinal_.push_back(uint32_t(i));
        }
    }
    pinPlanReady_ = true;
}

void Cloth::PlacePinTargets(const std::vector<uint32_t>& entries) {
    // Pins come in runs on one shape: its transform is read once per run.
    const Shape* posed = nullptr;
    const btTransform* pose = nullptr;
    for (uint32_t i : entries) {
        if (pins_[i].shape != posed) {
            posed = pins_[i].shape;
            pose = &posed->GetActor().Internals().body->getWorldTransform();
        }
        pinTargets_[i] = FromBt(*pose * ToBt(pins_[i].local));
    }
}

// A pin that jumps farther than the cloth is large (the first placement, a teleport) moves the
// cloth along whole, so it is not stretched across the map. Needs every entry's target.
void Cloth::CarryWhole(const std::vector<Vec3>& targets) {
    btVector3 shift(0, 0, 0);
    for (size_t i = 0; i < pins_.size(); ++i) {
        shift += ToBt(targets[i]) - body_->m_nodes[int(pins_[i].node)].m_x;
    }
    shift /= btScalar(pins_.size());
    for (int i = 0; i < body_->m_nodes.size(); ++i) {
        btSoftBody::Node& n = body_->m_nodes[i];
        n.m_x += shift;
        n.m_q += shift;
        n.m_v.setZero();
    }
}

void Cloth::BeforeSubStep(float step) {
    btSoftBody& sb = *body_;
    if (!pins_.empty()) {
        if (!pinPlanReady_) {
            PlanPins();
        }
        std::vector<Vec3>& targets = pinTargets_;
        targets.resize(pins_.size());
        PlacePinTargets(pinDistinct_);
        // The farthest jump, compared by its squared length: the root is taken once, of the largest.
        btScalar farthest2 = 0;
        for (uint32_t i : pinDistinct_) {
            farthest2 =
                std::max(farthest2, (ToBt(targets[i]) - sb.m_nodes[int(pins_[i].node)].m_x).length2());
        }
        if (float(std::sqrt(farthest2)) > extent_) {
            if (pinDistinct_.size() != pins_.size()) {
                std::vector<uint32_t> all(pins_.size());
                for (size_t i = 0; i < all.size(); ++i) all[i] = uint32_t(i);
                PlacePinTargets(all);
            }
            CarryWhole(targets);
        }
        for (uint32_t i : pinFinal_) {
            btSoftBody::Node& n = sb.m_nodes[int(pins_[i].node)];
            n.m_x = ToBt(targets[i]);
            n.m_q = n.m_x;
            n.m_v.setZero();
            if (n.m_im != 0) {
                sb.setMass(int(pins_[i].node), 0);  // a hard pin: the solver never moves it
            }
        }
    }
    const btVector3 dv = ToBt(wind_) * step;
    if (!dv.isZero()) {
        for (int i = 0; i < sb.m_nodes.size(); ++i) {
            if (sb.m_nodes[i].m_im > 0) {
                sb.m_nodes[i].m_v += dv;
            }
        }
    }
}

void Cloth::AfterSubStep(bool last) {
    btSoftBody& sb = *body_;
    bool finite = true;
    for (int i = 0; i < sb.m_nodes.size() && finite; ++i) {
        finite = Finite(sb.m_nodes[i].m_x) && Finite(sb.m_nodes[i].m_v);
    }
    // A step that broke down goes back to the last sound shape, at rest.
    for (int i = 0; i < sb.m_nodes.size(); ++i) {
        btSoftBody::Node& n = sb.m_nodes[i];
        if (finite) {
            lastGood_[size_t(i)] = FromBt(n.m_x);
        } else {
            n.m_x = n.m_q = ToBt(lastGood_[size_t(i)]);
            n.m_v.setZero();
            n.m_f.setZero();
        }
    }
    if (!finite) {
        scene_.Report(kCodeDebugWarning, "cloth step was not finite and was undone", __FILE__, __LINE__);
    }
    // The owner reads the buffers once the simulation call returns, never between its steps.
    if (last) {
        WriteBack();
    }
}

void Cloth::WriteBack() {
    const ClothReceiveBuffers& r = desc_.receive;
    btSoftBody& sb = *body_;
    // Area-weighted vertex normals from the faces.
    std::vector<Vec3>& normals = normals_;
    normals.assign(size_t(sb.m_nodes.size()), Vec3{0, 0, 0});
    for (size_t f = 0; f + 2 < faceNodes_.size(); f += 3) {
        const uint32_t* corner = &faceNodes_[f];
        const btVector3& x0 = sb.m_nodes[int(corner[0])].m_x;
        btVector3 n = (sb.m_nodes[int(corner[1])].m_x - x0).cross(sb.m_nodes[int(corner[2])].m_x - x0);
        for (int k = 0; k < 3; ++k) {
            Vec3& sum = normals[corner[k]];
            sum = Vec3{sum.x + n.x(), sum.y + n.y(), sum.z + n.z()};
        }
    }
    uint32_t count = std::min<uint32_t>(uint32_t(nodeOf_.size()), r.maxVertices);
    for (uint32_t v = 0; v < count; ++v) {
        uint32_t node = nodeOf_[v];
        Vec3 p = FromBt(sb.m_nodes[int(node)].m_x);
        btVector3 nb = ToBt(normals[node]);
        btScalar len = nb.length();
        Vec3 n = len > btScalar(1e-12) ? FromBt(nb / len) : Vec3{0, 1, 0};
        if (r.positions) {
            std::memcpy(static_cast<uint8_t*>(r.positions) + size_t(v) * r.stride, &p, sizeof(p));
        }
        if (r.normals) {
            std::memcpy(static_cast<uint8_t*>(r.normals) + size_t(v) * r.stride, &n, sizeof(n));
        }
    }
    if (r.numVertices) {
        *r.numVertices = int32_t(count);
    }
    if (r.dirtyFlags) {
        *r.dirtyFlags = kClothDirtyPositions | kClothDirtyNormals;
    }
}

}  // namespace phys
