// Vector and rotation helpers of the physics layer.
#include "platform/physics/PhysMath.h"

#include <cmath>

namespace phys {

// Rejects matrices and quaternions that cannot be used as rotations, and converts between the two
// forms. The conversions neither check nor normalise: Mat33FromQuat needs a unit quaternion, such
// as Normalize gives, and QuatFromMat33 needs a pure rotation matrix without scale.
bool IsFinite(const Mat33& m) {
    for (const auto& row : m.m) {
        for (float v : row) {
            if (!std::isfinite(v)) {
                return false;
            }
        }
    }
    return true;
}

bool Normalize(Quat q, Quat& out) {
    if (!IsFinite(q)) {
        return false;
    }
    // Squared in double, as large finite floats would overflow: 1e30 squared is 1e60, far beyond a
    // float.
    double len = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    if (!(len > 1e-12)) {
        return false;
    }
    out = Quat{float(q.x / len), float(q.y / len), float(q.z / len), float(q.w / len)};
    return true;
}

Mat33 Mat33FromQuat(Quat q) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    Mat33 r;
    r.m[0][0] = 1 - 2 * (y * y + z * z);
    r.m[0][1] = 2 * (x * y - z * w);
    r.m[0][2] = 2 * (x * z + y * w);
    r.m[1][0] = 2 * (x * y + z * w);
    r.m[1][1] = 1 - 2 * (x * x + z * z);
    r.m[1][2] = 2 * (y * z - x * w);
    r.m[2][0] = 2 * (x * z - y * w);
    r.m[2][1] = 2 * (y * z + x * w);
    r.m[2][2] = 1 - 2 * (x * x + y * y);
    return r;
}

Quat QuatFromMat33(const Mat33& a) {
    const auto& m = a.m;
    float trace = m[0][0] + m[1][1] + m[2][2];
    Quat q;
    // Each branch divides by four times the component it takes from the diagonal, chosen so that
    // the divisor stays well away from zero. Half a turn about x has the diagonal 1, -1, -1: the
    // trace is -1, the second branch gets s = 4, and q is (1, 0, 0, 0).
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = Quat{(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25f * s};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        q = Quat{0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    } else if (m[1][1] > m[2][2]) {
        float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        q = Quat{(m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    } else {
        float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        q = Quat{(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[1][0] - m[0][1]) / s};
    }
    return q;
}

}  // namespace phys
