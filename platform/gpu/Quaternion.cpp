// Quaternion helpers.
#include "platform/gpu/Quaternion.h"

#include <cmath>

#include "platform/gpu/Matrix.h"

namespace gpu {

// Converts angles, an axis or a matrix to rotation quaternions and interpolates between two of
// them. The builders work with half angles, and Slerp blends by weights taken from the angle
// between its inputs, which should be of unit length. Normalize returns the zero quaternion for a
// zero input.
const float kSlerpLinearThreshold = 0.001f;

Quaternion Quaternion::RotationYawPitchRoll(float yaw, float pitch, float roll) {
    float sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
    float sp = std::sin(pitch * 0.5f), cp = std::cos(pitch * 0.5f);
    float sr = std::sin(roll * 0.5f), cr = std::cos(roll * 0.5f);
    return {cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
            cy * cp * cr + sy * sp * sr};
}

Quaternion Quaternion::RotationAxis(const Vector3& axis, float angle) {
    Vector3 v = Normalize(axis);
    float s = std::sin(angle * 0.5f);
    return {v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f)};
}

Quaternion Quaternion::RotationMatrix(const Matrix& m) {
    const auto& a = m.m;
    float trace = a[0][0] + a[1][1] + a[2][2] + 1.0f;
    Quaternion q;
    // With the added 1, trace is 4w² for a rotation matrix, so s is 4w. The identity gives trace
    // 4, s = 4 and w = 1.
    if (trace > 1.0f) {
        float s = 2.0f * std::sqrt(trace);
        q = {(a[1][2] - a[2][1]) / s, (a[2][0] - a[0][2]) / s, (a[0][1] - a[1][0]) / s, 0.25f * s};
        return q;
    }
    // When w is small, the largest diagonal element picks the largest of x, y and z to divide by,
    // which keeps s well away from 0. A half turn about x has the diagonal 1, -1, -1, so s = 4 and
    // q is (1, 0, 0, 0).
    int k = 0;
    if (a[1][1] > a[0][0])
        k = 1;
    if (a[2][2] > a[k][k])
        k = 2;
    if (k == 0) {
        float s = 2.0f * std::sqrt(1.0f + a[0][0] - a[1][1] - a[2][2]);
        q = {0.25f * s, (a[0][1] + a[1][0]) / s, (a[0][2] + a[2][0]) / s, (a[1][2] - a[2][1]) / s};
    } else if (k == 1) {
        float s = 2.0f * std::sqrt(1.0f + a[1][1] - a[0][0] - a[2][2]);
        q = {(a[0][1] + a[1][0]) / s, 0.25f * s, (a[1][2] + a[2][1]) / s, (a[2][0] - a[0][2]) / s};
    } else {
        float s = 2.0f * std::sqrt(1.0f + a[2][2] - a[0][0] - a[1][1]);
        q = {(a[0][2] + a[2][0]) / s, (a[1][2] + a[2][1]) / s, 0.25f * s, (a[0][1] - a[1][0]) / s};
    }
    return q;
}

float Length(const Quaternion& q) {
    return std::sqrt(Dot(q, q));
}

Quaternion Normalize(const Quaternion& q) {
    float len = Length(q);
    if (len == 0.0f) {
        return {0, 0, 0, 0};
    }
    float k = 1.0f / len;
    return {q.x * k, q.y * k, q.z * k, q.w * k};
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    float wa = 1.0f - t;
    float wb = t;
    float d = Dot(a, b);
    // q and -q are the same rotation, so a negative dot product is turned round by negating b's
    // weight.
    if (d < 0.0f) {
        wb = -wb;
        d = -d;
    }
    // Near d = 1 the sine below approaches 0 and the division loses accuracy, so the linear
    // weights stay. This also keeps a d rounded above 1 out of acos.
    if (1.0f - d > kSlerpLinearThreshold) {
        float theta = std::acos(d);
        float s = std::sin(theta);
        wa = std::sin(theta * wa) / s;
        wb = std::sin(theta * wb) / s;  // sin is odd: the sign of the short arc stays
    }
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

}  // namespace gpu
