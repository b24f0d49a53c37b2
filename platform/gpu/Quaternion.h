// Rotation quaternions with the original Direct3D math library's conventions:
// Multiply(a, b) is the rotation a followed by the rotation b.
#pragma once

#include "platform/gpu/Vector.h"

namespace gpu {

struct Matrix;

struct Quaternion {
    float x, y, z, w;

    static Quaternion Identity() { return {0, 0, 0, 1}; }
    // Roll about z, then pitch about x, then yaw about y (as Matrix::RotationYawPitchRoll).
    static Quaternion RotationYawPitchRoll(float yaw, float pitch, float roll);
    static Quaternion RotationAxis(const Vector3& axis, float angle);
    // The rotation part of a matrix (trace method).
    static Quaternion RotationMatrix(const Matrix& m);
};

// Inline: the poses call these for every bone of every agent each frame.
inline Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
    // The Hamilton product b * a: a is applied first.
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

inline float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float Length(const Quaternion& q);
Quaternion Normalize(const Quaternion& q);
inline Quaternion Conjugate(const Quaternion& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// Conjugate over squared length; the zero quaternion stays zero.
inline Quaternion Inverse(const Quaternion& q) {
    float n = Dot(q, q);
    if (n == 0.0f) {
        return {0, 0, 0, 0};
    }
    float k = 1.0f / n;
    return {-q.x * k, -q.y * k, -q.z * k, q.w * k};
}

// Takes the shorter arc; falls back to linear weights for nearly equal rotations.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);

}  // namespace gpu
