// The physics objects of a model: making them from the tagged meshes, placing them on the
// pose, moving their actors, their bounds, and the event script's moves.
#include <cfloat>
#include <cstring>

#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/physics/PhyobjTag.h"
#include "platform/physics/Actor.h"

namespace {

// Objects of groups 10, 11 and 13 do not widen the bounds that GetPhyobjBounds returns.
bool InBounds(int32_t group) {
    return group != 10 && group != 11 && group != 13;
}

}  // namespace

void C3DModel::CreatePhyobjs() {
    for (int32_t i = 0; i < numMeshes; ++i) {
        C3DMesh& mesh = meshes[i];
        if (mesh.subModel) {
            // The offset must be in place before the recursive call, because building an actor
            // adds the model's parentOffset to its position. Offsets add up with depth: a parent
            // offset of 10, a position of 5 and an origin of 2 give the sub-model 17. Its objects
            // go into its own list, not this one.
            for (int k = 0; k < 3; ++k) {
                mesh.subModel->parentOffset[k] = parentOffset[k] + position[k] + mesh.subModelOrigin[k];
            }
            mesh.subModel->CreatePhyobjs();
            continue;
        }
        PhyobjTag tag;
        if (!ParsePhyobjTag(mesh.name, tag)) {
            continue;
        }
        // With physics off a tagged mesh is hidden and gets no object.
        if (physicsOff) {
            mesh.visible = 0;
            continue;
        }
        // Cloth tags make no C3DPhyobj here, and the mesh stays as it was.
        if (tag.kind == kPhyobjCloth || tag.kind == kPhyobjClothEx) {
            continue;
        }
        C3DPhyobj* object = new C3DPhyobj;
        object->Build(*this, mesh, tag);
        phyobjs.push_back(object);
    }
}

// Works in two steps: each bone's position is turned by q and kept in poseTurn, then MovePhyobjsTo
// adds p. A model that moves without turning can therefore call MovePhyobjsTo alone. Objects
// without a bone keep the pose that Build gave them.
bool C3DModel::PlacePhyobjs(const float* p, const gpu::Quaternion& q) {
    for (C3DPhyobj* object : phyobjs) {
        if (!object->bone) {
            continue;
        }
        const C3DBone& bone = *object->bone;
        gpu::Vector3 turned =
            PoseRotate(gpu::Vector3{bone.position[0], bone.position[1], bone.position[2]}, q);
        object->poseTurn[0] = turned.x;
        object->poseTurn[1] = turned.y;
        object->poseTurn[2] = turned.z;
        // The order matters: the bone's own rotation applies first, then the model's.
        object->poseRotation = gpu::Normalize(gpu::Multiply(bone.rotation, q));
    }
    MovePhyobjsTo(p);
    return true;
}

void C3DModel::MovePhyobjsTo(const float* p) {
    for (C3DPhyobj* object : phyobjs) {
        if (!object->bone) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            object->posePosition[k] = p[k] + object->poseTurn[k];
        }
    }
}

// Passes on the pose data as it stands, so the objects have to be placed first.
void C3DModel::MovePhyobjActors() {
    for (C3DPhyobj* object : phyobjs) {
        if (!object->bone || !object->actor) {
            continue;
        }
        float at[3];
        gpu::Quaternion rotation;
        object->WorldPose(at, rotation);
        object->actor->MoveGlobalOrientationQuat(phys::Quat{rotation.x, rotation.y, rotation.z, rotation.w});
        object->actor->MoveGlobalPosition(phys::Vec3{at[0], at[1], at[2]});
    }
}

// Each box contributes the six ends of its half axes around its world position. Along one
// coordinate, ends from -1 to 3 give a centre of 1 and a half size of 2. With no object counted
// the centre is 0 and the half size -FLT_MAX, a negative value that tells an empty result from a
// real one.
void C3DModel::GetPhyobjBounds(float* centre, float* halfSize) {
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool any = false;
    for (const C3DPhyobj* object : phyobjs) {
        if (!object->bone || !InBounds(object->group)) {
            continue;
        }
        float at[3];
        gpu::Quaternion rotation;
        object->WorldPose(at, rotation);
        // The box's own axes are in model space: only the pose turns them. The two ends of an
        // axis are each other's negatives, and so are they turned (the rotation only multiplies
        // and adds them), so one turn gives both.
        const float(&axes)[3][3] = object->WorldHalfAxes();
        for (int a = 0; a < 3; ++a) {
            const float* p = axes[a];
            for (float sign : {-1.0f, 1.0f}) {
                float point[3] = {at[0] + sign * p[0], at[1] + sign * p[1], at[2] + sign * p[2]};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = point[k] < lo[k] ? point[k] : lo[k];
                    hi[k] = point[k] > hi[k] ? point[k] : hi[k];
                }
                any = true;
            }
        }
    }
    for (int k = 0; k < 3; ++k) {
        centre[k] = any ? (lo[k] + hi[k]) / 2 : 0.0f;
        halfSize[k] = any ? (hi[k] - lo[k]) / 2 : -FLT_MAX;
    }
}

// Moves every actor whose object has this name, relative to where the actor is now, and returns
// true even when none matches. The pose data is not touched, so an object with a bone goes back to
// its pose at the next MovePhyobjActors.
bool C3DModel::MovePhyobj(const char* name, float dx, float dy, float dz) {
    for (C3DPhyobj* object : phyobjs) {
        if (!object->actor || strcmp(object->name, name) != 0) {
            continue;
        }
        phys::Vec3 p = object->actor->GlobalPosition();
        object->actor->MoveGlobalPosition(phys::Vec3{p.x + dx, p.y + dy, p.z + dz});
    }
    return true;
}
