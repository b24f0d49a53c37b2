// Small vector and rotation helpers over the layer's value types (column-vector convention,
// Hamilton products: Multiply(a, b) rotates by b first, then by a).
#pragma once

#include <cmath>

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
// The helpers every query and ray calls per shape are inline: out of line their calls cost
// more than their arithmetic.
inline float Length(Vec3 a) {
    return std::sqrt(Dot(a, a));
}

inline bool IsFinite(float v) {
    return std::isfinite(v);
}
inline bool IsFinite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool IsFinite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
bool IsFinite(const Mat33& m);

inline Quat Multiply(Quat a, Quat b) {
    return Quat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Quat Conjugate(Quat q) {
    return Quat{-q.x, -q.y, -q.z, q.w};
}
// Unit quaternion; a zero or non-finite one gives false and leaves out untouched.
bool Normalize(Quat q, Quat& out);
inline Vec3 Rotate(Quat q, Vec3 v) {
    Vec3 u{q.x, q.y, q.z};
    Vec3 t = Scale(Cross(u, v), 2.0f);
    return Add(Add(v, Scale(t, q.w)), Cross(u, t));
}
inline Vec3 InverseRotate(Quat q, Vec3 v) {
    return Rotate(Conjugate(q), v);
}
Mat33 Mat33FromQuat(Quat q);
Quat QuatFromMat33(const Mat33& m);

}  // namespace phys
