// Vector helpers.
#include "platform/gpu/Vector.h"

#include <cmath>

namespace gpu {

// Small pure functions on vectors, with Length and Normalize built on Dot.
float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(const Vector3& v) {
    return std::sqrt(Dot(v, v));
}

Vector3 Normalize(const Vector3& v) {
    float len = Length(v);
    // Keeps the division below from producing infinities or NaNs.
    if (len == 0.0f) {
        return {0, 0, 0};
    }
    return v * (1.0f / len);
}

// s is not clamped: 0 gives a, 0.5 the midpoint, and values outside 0 to 1 extrapolate.
Vector3 Lerp(const Vector3& a, const Vector3& b, float s) {
    return a + (b - a) * s;
}

float Dot(const Vector4& a, const Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

}  // namespace gpu
