// A cloth in a scene: a Bullet soft body made from a cooked ClothMesh. Pinned vertices follow
// their shapes exactly (placed before every sub-step), free ones feel gravity and the wind, and
// after every sub-step the positions and normals of every original vertex go to the receive
// buffers. Made and released by its Scene; releasing the scene releases its cloths.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

class btSoftBody;
struct btSoftBodyWorldInfo;

namespace phys {

class Actor;
class ClothContacts;
class ClothMesh;
class Scene;
class Shape;

// Where the simulation writes: positions and normals of three floats, stride bytes apart, for
// every original vertex of the mesh (at most maxVertices); the count goes to *numVertices and
// *dirtyFlags gets kClothDirtyPositions | kClothDirtyNormals.
struct ClothReceiveBuffers {
    void* positions;
    void* normals;
    uint32_t stride;
    uint32_t maxVertices;
    int32_t* numVertices;
    int32_t* dirtyFlags;
};

const int32_t kClothDirtyPositions = 0x1;
const int32_t kClothDirtyNormals = 0x2;

struct ClothDesc {
    const ClothMesh* mesh;
    Pose globalPose;
    float thickness;
    float bendingStiffness;     // 0..1
    float stretchingStiffness;  // 0..1
    float friction;
    uint32_t group;
    // The nodes keep at least the thickness apart (ClothSelfCollision), but for nodes that are
    // nearer than that in the cooked mesh.
    bool selfCollision;
    ClothReceiveBuffers receive;
    void** handle;  // cleared when the scene releases the cloth (may be null)
};

// The defaults: identity pose, thickness 0.01, stiffness 1, friction 0.5, group 0.
ClothDesc DefaultClothDesc();

class Cloth {
public:
    virtual ~Cloth();

    Scene& GetScene() const { return scene_; }
    uint32_t Group() const { return group_; }
    // Moves the cloth to another group; its existing contacts follow at once.
    void SetGroup(uint32_t group);
    // Acceleration added to every free vertex each sub-step.
    void SetWindAcceleration(Vec3 acceleration);
    Vec3 WindAcceleration() const { return wind_; }
    // Pins an original vertex to a shape at a point in the shape's frame. Every call adds an
    // entry; entries apply in order, so a vertex pinned twice follows the later one.
    bool AttachVertexToShape(uint32_t vertex, Shape& shape, Vec3 localPosition);
    uint32_t PinCount() const { return uint32_t(pins_.size()); }
    uint32_t NodeCount() const;
    Vec3 VertexPosition(uint32_t vertex) const;

private:
    friend class Scene;
    struct Pin {
        uint32_t node;
        Shape* shape;
        Vec3 local;
    };
    Cloth(Scene& scene, const ClothDesc& desc);
    bool Build(btSoftBodyWorldInfo& info);
    void DropPinsOn(Actor& actor);
    void BeforeSubStep(float step);
    void AfterSubStep(bool last);
    void PlanPins();
    void PlacePinTargets(const std::vector<uint32_t>& entries);
    void CarryWhole(const std::vector<Vec3>& targets);
    void WriteBack();

    Scene& scene_;
    ClothDesc desc_;
    uint32_t group_;
    Vec3 wind_;
    std::unique_ptr<ClothContacts> contacts_;  // before the body: the body points at them
    std::unique_ptr<btSoftBody> body_;
    std::vector<uint32_t> nodeOf_;
    std::vector<uint32_t> faceNodes_;  // three nodes a face, as the faces were appended
    std::vector<Vec3> normals_;        // the write-back's face sums, kept for their room
    std::vector<Pin> pins_;
    std::vector<Vec3> pinTargets_;       // reused by every sub-step
    std::vector<uint32_t> pinDistinct_;  // entries no later entry repeats
    std::vector<uint32_t> pinFinal_;     // each pinned node's last entry
    bool pinPlanReady_;
    std::vector<Vec3> lastGood_;
    float extent_;  // the cooked mesh's size: pin jumps beyond it carry the cloth whole
};

}  // namespace phys
