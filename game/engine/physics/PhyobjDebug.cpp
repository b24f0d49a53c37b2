// Debug-view styles and parts of physics objects.
#include "engine/physics/PhyobjDebug.h"

namespace {

// Decides how the debug view shows a physics object and builds what it draws. PhyobjDebugStyleFor
// maps the selected view and the collision group to a colour and render states; a pair without an
// entry comes back with draw false. PhyobjDebugParts does not depend on that choice: it turns a
// shape and its sizes into scaled primitive models placed at the pose.
const int32_t kViewShapes = 1;
const int32_t kViewAttackBoxes = 2;

}  // namespace

PhyobjDebugStyle PhyobjDebugStyleFor(int32_t debugView, int32_t group) {
    PhyobjDebugStyle none{false, {0, 0, 0, 0}, true, false};
    if (debugView == kViewShapes) {
        switch (group) {
            case 1:
                return PhyobjDebugStyle{true, {0, 1, 0, 1}, false, true};
            case 2:
                return PhyobjDebugStyle{true, {1, 0, 0, 1}, false, true};
            case 5:
            case 8:
                return PhyobjDebugStyle{true, {0, 0, 1, 1}, true, true};
            default:
                return none;
        }
    }
    if (debugView == kViewAttackBoxes) {
        switch (group) {
            case 10:
                return PhyobjDebugStyle{true, {1, 0, 0, 0.5f}, true, false};
            case 11:
                return PhyobjDebugStyle{true, {0, 0, 1, 0.5f}, true, false};
            default:
                return none;
        }
    }
    return none;
}

int PhyobjDebugParts(phys::ShapeType type, const phys::Vec3& half, float r, float height,
                     const gpu::Matrix& pose, PhyobjDebugPart out[kPhyobjDebugMaxParts]) {
    switch (type) {
        case phys::ShapeType::kBox:
            // With row vectors the leftmost matrix acts first, so the model is scaled along its
            // own axes before the pose turns and moves it.
            out[0] = {PhyobjDebugModel::kBox, gpu::Matrix::Scaling(half.x, half.y, half.z) * pose};
            return 1;
        case phys::ShapeType::kSphere:
            out[0] = {PhyobjDebugModel::kSphere, gpu::Matrix::Scaling(r, r, r) * pose};
            return 1;
        case phys::ShapeType::kCapsule: {
            // The height counts only the straight part between the cap centres: height 2 gives h =
            // 1 and caps at y = 1 and y = -1.
            float h = height / 2;
            out[0] = {PhyobjDebugModel::kCylinder, gpu::Matrix::Scaling(r, h, r) * pose};
            out[1] = {PhyobjDebugModel::kHalfSphere,
                      gpu::Matrix::Scaling(r, r, r) * gpu::Matrix::Translation(0, h, 0) * pose};
            // The negative y scale turns the half sphere over, so it closes the lower end.
            out[2] = {PhyobjDebugModel::kHalfSphere,
                      gpu::Matrix::Scaling(r, -r, r) * gpu::Matrix::Translation(0, -h, 0) * pose};
            return 3;
        }
    }
    return 0;
}
