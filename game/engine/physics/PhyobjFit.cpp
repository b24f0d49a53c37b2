// Box fitting for physics objects.
#include "engine/physics/PhyobjFit.h"

#include <cfloat>

#include "engine/physics/Diagonalize3x3.h"
#include "platform/gpu/Matrix.h"

namespace {

// Fits a box around a mesh's points and turns its axes into a rotation. FitPhyobjBox takes either
// the model axes or the directions PrincipalAxes finds from the spread of the points, then
// measures the points along them. PhyobjOrientation needs a box filled that way, since it reads
// the axis rows as a rotation matrix.
const float kCapsuleTurn = 1.570795f;

const float* Point(const float* positions, size_t stride, int32_t i) {
    return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(positions) + stride * size_t(i));
}

void PrincipalAxes(const float* positions, size_t stride, int32_t count, float axes[3][3]) {
    // Summed in double, so that adding many vertices loses little precision before the mean is
    // rounded to float.
    double mean[3] = {0, 0, 0};
    for (int32_t i = 0; i < count; ++i) {
        const float* p = Point(positions, stride, i);
        for (int k = 0; k < 3; ++k) {
            mean[k] += p[k];
        }
    }
    float m[3];
    for (int k = 0; k < 3; ++k) {
        m[k] = float(mean[k] / count);
    }
    // Covariance of the points about their mean: its eigenvectors are the directions of greatest
    // to least spread, its eigenvalues the variance along them.
    float cov[3][3] = {};
    for (int32_t i = 0; i < count; ++i) {
        const float* p = Point(positions, stride, i);
        float d[3] = {p[0] - m[0], p[1] - m[1], p[2] - m[2]};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                cov[r][c] += d[r] * d[c];
            }
        }
    }
    for (auto& row : cov) {
        for (float& v : row) {
            v /= float(count);
        }
    }
    float values[3];
    float vectors[3][3];
    Diagonalize3x3(cov, values, vectors);
    int order[3] = {0, 1, 2};
    // Largest first; a pair moves only past a strictly smaller value.
    for (int i = 1; i < 3; ++i) {
        for (int j = i; j > 0 && values[order[j - 1]] < values[order[j]]; --j) {
            int t = order[j];
            order[j] = order[j - 1];
            order[j - 1] = t;
        }
    }
    for (int a = 0; a < 2; ++a) {
        for (int k = 0; k < 3; ++k) {
            // The eigenvectors are columns while axes holds one per row, hence the swapped
            // indices.
            axes[a][k] = vectors[k][order[a]];
        }
    }
    gpu::Vector3 x{axes[0][0], axes[0][1], axes[0][2]};
    gpu::Vector3 y{axes[1][0], axes[1][1], axes[1][2]};
    // The sign of an eigenvector is arbitrary, so three taken as they come could form a mirrored
    // set. The cross product completes a right-handed one, which a quaternion can represent.
    gpu::Vector3 z = gpu::Cross(x, y);
    axes[2][0] = z.x;
    axes[2][1] = z.y;
    axes[2][2] = z.z;
}

}  // namespace

bool FitPhyobjBox(const float* positions, size_t stride, int32_t count, bool modelAxes, PhyobjBox& out) {
    if (!positions || count <= 0) {
        return false;
    }
    float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (!modelAxes) {
        PrincipalAxes(positions, stride, count, axes);
    }
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int32_t i = 0; i < count; ++i) {
        const float* p = Point(positions, stride, i);
        for (int a = 0; a < 3; ++a) {
            float d = p[0] * axes[a][0] + p[1] * axes[a][1] + p[2] * axes[a][2];
            lo[a] = d < lo[a] ? d : lo[a];
            hi[a] = d > hi[a] ? d : hi[a];
        }
    }
    for (int k = 0; k < 3; ++k) {
        out.center[k] = 0.0f;
    }
    for (int a = 0; a < 3; ++a) {
        // The midpoint is a distance along the axis, so the model-space centre is the sum of each
        // axis times its midpoint: lo 1 and hi 3 on axis 0 add 2 * axes[0] and give extent 2.
        float mid = (lo[a] + hi[a]) / 2;
        for (int k = 0; k < 3; ++k) {
            out.center[k] += axes[a][k] * mid;
            out.axes[a][k] = axes[a][k];
        }
        out.extents[a] = hi[a] - lo[a];
    }
    return true;
}

gpu::Quaternion PhyobjOrientation(const PhyobjBox& box, bool capsule) {
    gpu::Matrix m = gpu::Matrix::Identity();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m.m[r][c] = box.axes[r][c];
        }
    }
    if (capsule) {
        // Multiplied on the left, the turn acts before the box axes do, so it is about local z,
        // which is box axis 2.
        m = gpu::Matrix::RotationZ(kCapsuleTurn) * m;
    }
    return gpu::Normalize(gpu::Quaternion::RotationMatrix(m));
}
