// The few pose and skinning helpers the models need on top of the GPU layer's math (row
// vectors, p' = p x M; Multiply(a, b) = rotation a followed by rotation b).
#pragma once

#include <cmath>

#include "platform/gpu/Matrix.h"
#include "platform/gpu/Quaternion.h"
#include "platform/gpu/Vector.h"

// The file stores its matrix row after row; the bone keeps it transposed.
inline gpu::Matrix PoseMatrixFromFile(const float* rows) {
    gpu::Matrix r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            r.m[col][row] = rows[row * 4 + col];
        }
    }
    return r;
}

inline gpu::Matrix PoseZeroMatrix() {
    return gpu::Matrix{};
}

// v rotated by q: the sandwich Multiply(Multiply(inverse(q), v), q) with v = (x, y, z, 0).
inline gpu::Vector3 PoseRotate(const gpu::Vector3& v, const gpu::Quaternion& q) {
    gpu::Quaternion p = gpu::Multiply(gpu::Multiply(gpu::Inverse(q), gpu::Quaternion{v.x, v.y, v.z, 0}), q);
    return {p.x, p.y, p.z};
}

// translation(-bind) x rotation x translation(position): a point is moved by the bind pivot,
// rotated, then placed.
inline gpu::Matrix PoseSkinMatrix(const float bind[3], const gpu::Quaternion& rotation,
                                  const float position[3]) {
    return gpu::Matrix::Translation(-bind[0], -bind[1], -bind[2]) *
           gpu::Matrix::RotationQuaternion(rotation) *
           gpu::Matrix::Translation(position[0], position[1], position[2]);
}

// A zero vector stays zero (a vertex whose first two weights are 0 has no normal).
inline gpu::Vector4 PoseNormalize4(const gpu::Vector4& v) {
    float n = std::sqrt(gpu::Dot(v, v));
    if (n > 0) {
        return {v.x / n, v.y / n, v.z / n, v.w / n};
    }
    return v;
}
