// 4x4 matrices for row vectors (v' = v * M), left-handed, depth 0..1: the transform
// helpers of the original Direct3D math library, with its formulas.
#pragma once

#include "platform/gpu/Vector.h"

namespace gpu {

struct Quaternion;

struct Matrix {
    float m[4][4];

    static Matrix Identity();
    static Matrix Translation(float x, float y, float z);
    static Matrix Scaling(float x, float y, float z);
    static Matrix RotationX(float angle);
    static Matrix RotationY(float angle);
    static Matrix RotationZ(float angle);
    // Roll about z, then pitch about x, then yaw about y.
    static Matrix RotationYawPitchRoll(float yaw, float pitch, float roll);
    static Matrix RotationAxis(const Vector3& axis, float angle);
    static Matrix RotationQuaternion(const Quaternion& q);
    static Matrix LookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
    static Matrix PerspectiveFovLH(float fovY, float aspect, float zn, float zf);
    static Matrix PerspectiveLH(float width, float height, float zn, float zf);
    static Matrix OrthoLH(float width, float height, float zn, float zf);

    // a then b: (v * a) * b.
    friend Matrix operator*(const Matrix& a, const Matrix& b);
    Matrix Transposed() const;
    float Determinant() const;
};

// False (out unchanged) for a singular matrix.
bool Inverse(const Matrix& in, Matrix& out);

// (v, 1) * M.
Vector4 Transform(const Vector3& v, const Matrix& m);
Vector4 Transform(const Vector4& v, const Matrix& m);
// (v, 1) * M divided by the resulting w.
Vector3 TransformCoord(const Vector3& v, const Matrix& m);
// (v, 0) * M.
Vector3 TransformNormal(const Vector3& v, const Matrix& m);

}  // namespace gpu
