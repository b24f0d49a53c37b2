// A physics object made from a tagged mesh: one kinematic actor with a sphere, box or capsule
// fitted to the mesh, optionally following a bone of its model.
#pragma once

#include <cstdint>

#include "engine/model/M3dFormat.h"
#include "engine/physics/PhyobjTag.h"
#include "platform/gpu/Quaternion.h"

namespace phys {
class Actor;
}
class C3DBone;
class C3DMesh;
class C3DModel;
class Graphics;

const int kPhyobjNameSize = 48;
const int kPhyobjPrimitives = 4;

class C3DPhyobj {
public:
    C3DPhyobj();
    // Releases the actor through the current scene when both exist.
    virtual ~C3DPhyobj();

    // Steps 5 to 11 of making an object from mesh meshIndex of model: fields, bone link, box fit,
    // pose data, group and (for a shape of the table, a fitted box and a scene) the actor.
    void Build(C3DModel& model, C3DMesh& mesh, const PhyobjTag& tag);
    // The object's shape in the debug view (debugView 1: bodies and map shapes in wireframe,
    // 2: attack boxes), drawn with the primitive models (box, sphere, cylinder, half sphere).
    void DrawDebug(Graphics* graphics, int32_t debugView, C3DModel* const (&primitives)[kPhyobjPrimitives]);
    // The object's pose in the world (pose data turned and moved by its local offset).
    void WorldPose(float position[3], gpu::Quaternion& rotation) const;
    // The box's half axes in the world: axis a scaled by half its extent, turned by the pose.
    const float (&WorldHalfAxes() const)[3][3];

    int32_t boneIndex;
    char name[kPhyobjNameSize];
    char baseText[kPhyobjNameSize];
    int32_t group;
    float boxCenter[3];
    float boxAxes[3][3];
    float boxExtents[3];
    float localOffset[3];
    gpu::Quaternion localRotation;
    float posePosition[3];
    gpu::Quaternion poseRotation;
    // The bone's place turned by the model's rotation, as the last placing added it to the
    // model's position.
    float poseTurn[3];
    int32_t isBase;
    int32_t isFlow;
    phys::Actor* actor;
    C3DBone* bone;

private:
    // What the pose rotation turns of the object's fixed data, worked out for one rotation
    // and kept until it changes: a model placed again at another spot without turning, its
    // bounds and its actors' moves all read the same turns.
    struct PoseTurns {
        gpu::Quaternion rotation;
        float offset[3];
        gpu::Quaternion world;
        float halfAxes[3][3];
        bool made;
    };

    bool FitBox(C3DMesh& mesh, PhyobjShape shape);
    void CreateActor(C3DModel& model, const PhyobjTag& tag, PhyobjShape shape);
    const PoseTurns& Turns() const;

    mutable PoseTurns turns_;
};
