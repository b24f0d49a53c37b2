// Physics objects from tagged meshes: fitting, pose data and the kinematic actor.
#include "engine/physics/C3DPhyobj.h"

#include <cstring>

#include "engine/graphics/Graphics.h"
#include "engine/model/C3DBone.h"
#include "engine/model/C3DMesh.h"
#include "engine/model/C3DModel.h"
#include "engine/model/MeshBuffers.h"
#include "engine/model/PoseMath.h"
#include "engine/physics/PhyobjDebug.h"
#include "engine/physics/PhyobjFit.h"
#include "engine/physics/Physics.h"
#include "platform/gpu/Device.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Scene.h"

namespace {

const float kAngularDamping = 0.9f;
const float kMaxAngularVelocity = 3.0f;

// strncpy writes no terminator when the text fills the space, so the last byte is set by hand and
// longer text is cut.
void CopyText(char (&out)[kPhyobjNameSize], const char* text) {
    strncpy(out, text, sizeof out - 1);
    out[sizeof out - 1] = '\0';
}

}  // namespace

C3DPhyobj::C3DPhyobj()
    : boneIndex(-1),
      name{},
      baseText{},
      group(kPhyobjNoGroup),
      boxCenter{0, 0, 0},
      boxAxes{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      boxExtents{0, 0, 0},
      localOffset{0, 0, 0},
      localRotation(gpu::Quaternion::Identity()),
      posePosition{0, 0, 0},
      poseRotation(gpu::Quaternion::Identity()),
      poseTurn{0, 0, 0},
      isBase(0),
      isFlow(0),
      actor(nullptr),
      bone(nullptr),
      turns_{} {}

// Without a current scene the actor pointer is only dropped, not released.
C3DPhyobj::~C3DPhyobj() {
    phys::Scene* scene = CurrentPhysicsScene();
    if (scene && actor) {
        scene->ReleaseActor(*actor);
    }
    actor = nullptr;
}

// The order of steps matters: the local offset needs both the bone link and the fitted box, and
// the actor needs the box and the group.
void C3DPhyobj::Build(C3DModel& model, C3DMesh& mesh, const PhyobjTag& tag) {
    mesh.hasPhyobj = 1;
    CopyText(name, tag.name);
    CopyText(baseText, tag.baseText);
    // An object with an empty name is never linked, not even to a bone with an empty name. If
    // several bones share the name, the first one is taken.
    if (name[0]) {
        for (int32_t i = 0; i < model.numBones; ++i) {
            if (strcmp(model.bones[i].name, name) == 0) {
                boneIndex = i;
                bone = &model.bones[i];
                break;
            }
        }
    }
    isBase = IsBaseText(baseText) ? 1 : 0;
    PhyobjShape shape = PhyobjShapeFromText(tag.shape);
    bool fitted = FitBox(mesh, shape);
    // With a bone, the pose position is the bone's and the offset leads from it to the box centre.
    // A bone bound at 10 and a box centred at 12 give an offset of 2, so a bone later placed at 20
    // without rotation puts the box at 22. Otherwise the pose position is the box centre itself
    // and the offset is zero.
    if (bone && !isBase) {
        for (int k = 0; k < 3; ++k) {
            localOffset[k] = boxCenter[k] - bone->bindPosition[k];
            posePosition[k] = bone->bindPosition[k];
        }
    } else {
        for (int k = 0; k < 3; ++k) {
            localOffset[k] = 0.0f;
            posePosition[k] = boxCenter[k];
        }
    }
    poseRotation = gpu::Quaternion::Identity();
    group = ResolvePhyobjGroup(tag, model.isEnemy != 0);
    isFlow = tag.kind == kPhyobjRigidFlow ? 1 : 0;
    // A mesh without vertices has no box to give a shape: the object stays without actor.
    if (shape != PhyobjShape::kNone && fitted) {
        CreateActor(model, tag, shape);
    }
}

// When the buffer cannot be locked or the fit fails, the box members keep their earlier values,
// which after construction are unit axes and zero extents. Build then makes no actor.
bool C3DPhyobj::FitBox(C3DMesh& mesh, PhyobjShape shape) {
    const auto* vertices = static_cast<const SkinVertex*>(meshbuf::Lock(mesh.sourceVB));
    if (!vertices) {
        return false;
    }
    int32_t count = mesh.numVertices;
    size_t stored = meshbuf::Size(mesh.sourceVB) / sizeof(SkinVertex);
    // The mesh's count is held to what the buffer really stores, so that the fit does not read
    // past the locked memory.
    if (count < 0 || size_t(count) > stored) {
        count = int32_t(stored);
    }
    PhyobjBox box;
    bool fitted =
        FitPhyobjBox(vertices[0].position, sizeof(SkinVertex), count, PhyobjShapeUsesModelAxes(shape), box);
    // Unlocked whether or not the fit succeeded; the early return above has no lock to give back.
    meshbuf::Unlock(mesh.sourceVB);
    if (fitted) {
        memcpy(boxCenter, box.center, sizeof boxCenter);
        memcpy(boxAxes, box.axes, sizeof boxAxes);
        memcpy(boxExtents, box.extents, sizeof boxExtents);
    }
    return fitted;
}

void C3DPhyobj::CreateActor(C3DModel& model, const PhyobjTag& tag, PhyobjShape shape) {
    PhyobjBox box;
    memcpy(box.axes, boxAxes, sizeof box.axes);
    gpu::Quaternion q = PhyobjOrientation(box, shape == PhyobjShape::kCapsule);
    // Stored before the scene is tested, so that WorldPose includes the box's own orientation even
    // when no actor is made.
    localRotation = q;
    phys::Scene* scene = CurrentPhysicsScene();
    if (!scene) {
        return;  // no physics this run or this stage
    }
    PhyobjShapeSize size = PhyobjSizeFor(shape, boxExtents);
    uint32_t shapeGroup = uint32_t(group);
    phys::ShapeDesc shapeDesc;
    switch (shape) {
        case PhyobjShape::kSphere:
            shapeDesc = phys::SphereShape(size.radius, shapeGroup);
            break;
        case PhyobjShape::kCapsule:
        case PhyobjShape::kAABBCapsule:
            shapeDesc = phys::CapsuleShape(size.radius, size.height, shapeGroup);
            break;
        // The shapes not named above become boxes. kNone does not get this far, since Build calls
        // this only for a real shape.
        default:
            shapeDesc = phys::BoxShape(phys::Vec3{size.halfSizes[0], size.halfSizes[1], size.halfSizes[2]},
                                       shapeGroup);
            break;
    }
    // The box centre is in model space; the model's position and the offset inherited from its
    // parents bring it into the world. For a sub-model, CreatePhyobjs has to set that offset
    // before it builds the objects.
    phys::Vec3 at{model.position[0] + model.parentOffset[0] + boxCenter[0],
                  model.position[1] + model.parentOffset[1] + boxCenter[1],
                  model.position[2] + model.parentOffset[2] + boxCenter[2]};
    phys::BodyDesc body{true, kAngularDamping, kMaxAngularVelocity};
    phys::ActorDesc desc =
        phys::MakeActorDesc(shapeDesc, body, phys::Pose{phys::Quat{q.x, q.y, q.z, q.w}, at});
    desc.density = tag.density;
    actor = scene->CreateActor(desc);
    if (actor) {
        // Event and wind objects carry their own name on the actor; the other kinds carry the
        // model's shape name.
        bool ownName = tag.kind == kPhyobjEvent || tag.kind == kPhyobjWind;
        actor->SetName(ownName ? name : model.shapeName);
    }
}

// Returns the cached turns while the pose rotation is unchanged. Only the rotation is compared, so
// localOffset, localRotation, boxAxes and boxExtents must stay fixed once this has been called;
// changing one of them under the same rotation would leave old results in use. The pose position
// is not part of the cache, which is why it may change freely. A component going from 0 to -0
// counts as a change and merely costs a new calculation.
const C3DPhyobj::PoseTurns& C3DPhyobj::Turns() const {
    // Compared bit for bit: the same bits turn everything the same way.
    if (turns_.made && std::memcmp(&turns_.rotation, &poseRotation, sizeof poseRotation) == 0) {
        return turns_;
    }
    gpu::Vector3 offset =
        PoseRotate(gpu::Vector3{localOffset[0], localOffset[1], localOffset[2]}, poseRotation);
    turns_.offset[0] = offset.x;
    turns_.offset[1] = offset.y;
    turns_.offset[2] = offset.z;
    // The box's orientation within the model applies first, then the pose rotation.
    turns_.world = gpu::Normalize(gpu::Multiply(localRotation, poseRotation));
    for (int a = 0; a < 3; ++a) {
        // Extents are full lengths, hence the half: an extent of 4 along (1, 0, 0) gives the half
        // axis (2, 0, 0).
        gpu::Vector3 local{boxAxes[a][0] * boxExtents[a] * 0.5f, boxAxes[a][1] * boxExtents[a] * 0.5f,
                           boxAxes[a][2] * boxExtents[a] * 0.5f};
        gpu::Vector3 turned = PoseRotate(local, poseRotation);
        turns_.halfAxes[a][0] = turned.x;
        turns_.halfAxes[a][1] = turned.y;
        turns_.halfAxes[a][2] = turned.z;
    }
    turns_.rotation = poseRotation;
    turns_.made = true;
    return turns_;
}

// The position is added here, outside the cached turns, so an object that only moves costs three
// additions.
void C3DPhyobj::WorldPose(float position[3], gpu::Quaternion& rotation) const {
    const PoseTurns& turns = Turns();
    position[0] = posePosition[0] + turns.offset[0];
    position[1] = posePosition[1] + turns.offset[1];
    position[2] = posePosition[2] + turns.offset[2];
    rotation = turns.world;
}

// The reference points into the object's cache: it lasts as long as the object, but its values
// change with the first call after a new pose rotation.
const float (&C3DPhyobj::WorldHalfAxes() const)[3][3] {
    return Turns().halfAxes;
}

// Draws the pose of the actor's shape, not the object's pose data, so it shows where the physics
// has the object. Objects without an actor draw nothing.
void C3DPhyobj::DrawDebug(Graphics* graphics, int32_t debugView,
                          C3DModel* const (&primitives)[kPhyobjPrimitives]) {
    if (!graphics || !graphics->device || !actor) {
        return;
    }
    PhyobjDebugStyle style = PhyobjDebugStyleFor(debugView, group);
    if (!style.draw) {
        return;
    }
    const phys::Shape& shape = actor->GetShape();
    phys::Pose pose = shape.GlobalPose();
    gpu::Quaternion q{pose.orientation.x, pose.orientation.y, pose.orientation.z, pose.orientation.w};
    gpu::Matrix world = gpu::Matrix::RotationQuaternion(q) *
                        gpu::Matrix::Translation(pose.position.x, pose.position.y, pose.position.z);
    PhyobjDebugPart parts[kPhyobjDebugMaxParts];
    int count =
        PhyobjDebugParts(shape.Type(), shape.BoxDimensions(), shape.Radius(), shape.Height(), world, parts);
    // The override colour, depth test and fill mode are shared by whatever draws next, so they are
    // set back after the loop. They return to fixed values (no override, depth test on, solid
    // fill), not to those found on entry.
    gpu::RenderStates& states = graphics->device->States();
    graphics->overrideColor = 1;
    memcpy(graphics->overrideColorValue, style.color, sizeof style.color);
    states.zEnable = style.depthTest;
    if (style.wireframe) {
        states.fill = gpu::FillMode::Wireframe;
    }
    for (int i = 0; i < count; ++i) {
        // A primitive model that is null is skipped, and the other parts are still drawn.
        C3DModel* model = primitives[int(parts[i].model)];
        if (model) {
            model->Draw(parts[i].world, -1, 1.0f);
        }
    }
    graphics->overrideColor = 0;
    states.zEnable = true;
    states.fill = gpu::FillMode::Solid;
}
