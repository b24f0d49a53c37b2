// Small vector and rotation helpers over the layer's value types (column-vector convention,
// Hamilton products: Multiply(a, b) rotates by b first, then by a).
#pragma once

#include "platform/physics/PhysicsTypes.h"

namespace phys {

inline Vec3 Add(Vec3 a, Vec3 b) {
    return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 Sub(Vec3 a, Vec3 b) {
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 Scale(Vec3 a, float s) {
    return Vec3{a.x * s, a.y * s, a.z * s};
}
inline float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(Vec3 a);

bool IsFinite(float v);
bool IsFinite(Vec3 v);
bool IsFinite(Quat q);
bool IsFinite(const Mat33& m);

Quat Multiply(Quat a, Quat b);
Quat Conjugate(Quat q);
// Unit quaternion; a zero or non-finite one gives false and leaves out untouched.
bool Normalize(Quat q, Quat& out);
Vec3 Rotate(Quat q, Vec3 v);
Vec3 InverseRotate(Quat q, Vec3 v);
Mat33 Mat33FromQuat(Quat q);
Quat QuatFromMat33(const Mat33& m);

}  // namespace phys
