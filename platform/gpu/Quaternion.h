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

Quaternion Multiply(const Quaternion& a, const Quaternion& b);
float Dot(const Quaternion& a, const Quaternion& b);
float Length(const Quaternion& q);
Quaternion Normalize(const Quaternion& q);
Quaternion Conjugate(const Quaternion& q);
// Conjugate over squared length; the zero quaternion stays zero.
Quaternion Inverse(const Quaternion& q);
// Takes the shorter arc; falls back to linear weights for nearly equal rotations.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);

}  // namespace gpu
