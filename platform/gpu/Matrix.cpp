// Matrix helpers (row vectors, left-handed).
#include "platform/gpu/Matrix.h"

#include <cmath>

#include "platform/gpu/Quaternion.h"

namespace gpu {

// Builds and combines 4x4 transforms for row vectors, so translation sits in the last row and the
// left factor of a product acts first. The builders return new matrices, which operator* chains
// and the Transform functions apply to vectors. Determinant and Inverse share one set of 2x2
// minors, worked out in double precision. Angles are in radians.
Matrix Matrix::Identity() {
    return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

Matrix Matrix::Translation(float x, float y, float z) {
    Matrix r = Identity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix Matrix::Scaling(float x, float y, float z) {
    Matrix r = Identity();
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

// A positive angle turns y towards z: at 90 degrees (0, 1, 0) becomes row 1, which is (0, 0, 1).
// In the same way RotationY turns z towards x and RotationZ turns x towards y.
Matrix Matrix::RotationX(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
}

Matrix Matrix::RotationY(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}

Matrix Matrix::RotationZ(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

Matrix Matrix::RotationYawPitchRoll(float yaw, float pitch, float roll) {
    return RotationZ(roll) * RotationX(pitch) * RotationY(yaw);
}

Matrix Matrix::RotationAxis(const Vector3& axis, float angle) {
    Vector3 v = Normalize(axis);
    // The axis-angle formula, with t weighting the part along the axis. For the axis (0, 0, 1) it
    // reduces to RotationZ: m[0][1] is s and m[1][0] is -s.
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    Matrix r = Identity();
    r.m[0][0] = t * v.x * v.x + c;
    r.m[1][0] = t * v.x * v.y - s * v.z;
    r.m[2][0] = t * v.x * v.z + s * v.y;
    r.m[0][1] = t * v.x * v.y + s * v.z;
    r.m[1][1] = t * v.y * v.y + c;
    r.m[2][1] = t * v.y * v.z - s * v.x;
    r.m[0][2] = t * v.x * v.z - s * v.y;
    r.m[1][2] = t * v.y * v.z + s * v.x;
    r.m[2][2] = t * v.z * v.z + c;
    return r;
}

// Expects a unit quaternion, as nothing is normalised here; another length would add scaling or
// skew. With z = w = 0.7071, m[0][0] is 0 and m[0][1] is 1, a quarter turn about z.
Matrix Matrix::RotationQuaternion(const Quaternion& q) {
    Matrix r = Identity();
    r.m[0][0] = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    r.m[0][1] = 2.0f * (q.x * q.y + q.z * q.w);
    r.m[0][2] = 2.0f * (q.x * q.z - q.y * q.w);
    r.m[1][0] = 2.0f * (q.x * q.y - q.z * q.w);
    r.m[1][1] = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    r.m[1][2] = 2.0f * (q.y * q.z + q.x * q.w);
    r.m[2][0] = 2.0f * (q.x * q.z + q.y * q.w);
    r.m[2][1] = 2.0f * (q.y * q.z - q.x * q.w);
    r.m[2][2] = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    return r;
}

Matrix Matrix::LookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
    // The camera's axes become the columns, so a row vector is dotted with each of them, and the
    // last row brings eye to the origin. The vector up must not be parallel to the view direction,
    // or the cross product has no direction. y needs no normalising, being the product of two
    // perpendicular unit vectors.
    Vector3 z = Normalize(at - eye);
    Vector3 x = Normalize(Cross(up, z));
    Vector3 y = Cross(z, x);
    return {{{x.x, y.x, z.x, 0},
             {x.y, y.y, z.y, 0},
             {x.z, y.z, z.z, 0},
             {-Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1}}};
}

Matrix Matrix::PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
    float yScale = 1.0f / std::tan(fovY / 2.0f);
    float xScale = yScale / aspect;
    // The third column and the division by w = z map zn to 0 and zf to 1. With zn = 1 and zf = 5,
    // q is 1.25: z = 1 gives 0, and z = 5 gives (6.25 - 1.25) / 5 = 1.
    float q = zf / (zf - zn);
    return {{{xScale, 0, 0, 0}, {0, yScale, 0, 0}, {0, 0, q, 1}, {0, 0, -zn * q, 0}}};
}

// Here width and height are the size of the view volume at the near plane: x = width / 2 at z = zn
// gives zn, which is 1 after the division by w.
Matrix Matrix::PerspectiveLH(float width, float height, float zn, float zf) {
    float q = zf / (zf - zn);
    return {{{2.0f * zn / width, 0, 0, 0}, {0, 2.0f * zn / height, 0, 0}, {0, 0, q, 1}, {0, 0, -zn * q, 0}}};
}

Matrix Matrix::OrthoLH(float width, float height, float zn, float zf) {
    // Depth is (z - zn) / (zf - zn) and w stays 1, so size does not change with distance.
    return {{{2.0f / width, 0, 0, 0},
             {0, 2.0f / height, 0, 0},
             {0, 0, 1.0f / (zf - zn), 0},
             {0, 0, zn / (zn - zf), 1}}};
}

Matrix operator*(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

Matrix Matrix::Transposed() const {
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = m[j][i];
        }
    }
    return r;
}

namespace {

// Cofactor expansion over 2x2 minors of the upper and lower row pairs.
struct Minors {
    // s holds the minors of rows 0 and 1, c those of rows 2 and 3. Index 0 to 5 stands for the
    // column pairs 01, 02, 03, 12, 13, 23 in both, so the pair complementary to index i has index
    // 5 - i.
    double s[6], c[6];
};

Minors ComputeMinors(const float (&a)[4][4]) {
    Minors n;
    // A product of two floats is exact in a double, so only the subtraction can round.
    n.s[0] = double(a[0][0]) * a[1][1] - double(a[1][0]) * a[0][1];
    n.s[1] = double(a[0][0]) * a[1][2] - double(a[1][0]) * a[0][2];
    n.s[2] = double(a[0][0]) * a[1][3] - double(a[1][0]) * a[0][3];
    n.s[3] = double(a[0][1]) * a[1][2] - double(a[1][1]) * a[0][2];
    n.s[4] = double(a[0][1]) * a[1][3] - double(a[1][1]) * a[0][3];
    n.s[5] = double(a[0][2]) * a[1][3] - double(a[1][2]) * a[0][3];
    n.c[5] = double(a[2][2]) * a[3][3] - double(a[3][2]) * a[2][3];
    n.c[4] = double(a[2][1]) * a[3][3] - double(a[3][1]) * a[2][3];
    n.c[3] = double(a[2][1]) * a[3][2] - double(a[3][1]) * a[2][2];
    n.c[2] = double(a[2][0]) * a[3][3] - double(a[3][0]) * a[2][3];
    n.c[1] = double(a[2][0]) * a[3][2] - double(a[3][0]) * a[2][2];
    n.c[0] = double(a[2][0]) * a[3][1] - double(a[3][0]) * a[2][1];
    return n;
}

double DeterminantOf(const Minors& n) {
    // Each upper minor meets the lower minor of the other two columns; the signs come from the
    // order of the columns.
    return n.s[0] * n.c[5] - n.s[1] * n.c[4] + n.s[2] * n.c[3] + n.s[3] * n.c[2] - n.s[4] * n.c[1] +
           n.s[5] * n.c[0];
}

}  // namespace

float Matrix::Determinant() const {
    return static_cast<float>(DeterminantOf(ComputeMinors(m)));
}

bool Inverse(const Matrix& in, Matrix& out) {
    const auto& a = in.m;
    Minors n = ComputeMinors(a);
    double det = DeterminantOf(n);
    // Only an exact zero counts as singular; a tiny determinant still yields an inverse, with
    // large entries.
    if (det == 0.0) {
        return false;
    }
    double k = 1.0 / det;
    const double* s = n.s;
    const double* c = n.c;
    // The result is completed here before out is written, so in and out may be the same matrix.
    double r[4][4];
    // The transposed cofactors over the determinant. For a scaling by (2, 4, 5), c[5] is 5 and the
    // determinant 40, so r[0][0] is 4 * 5 / 40 = 0.5.
    r[0][0] = (a[1][1] * c[5] - a[1][2] * c[4] + a[1][3] * c[3]) * k;
    r[0][1] = (-a[0][1] * c[5] + a[0][2] * c[4] - a[0][3] * c[3]) * k;
    r[0][2] = (a[3][1] * s[5] - a[3][2] * s[4] + a[3][3] * s[3]) * k;
    r[0][3] = (-a[2][1] * s[5] + a[2][2] * s[4] - a[2][3] * s[3]) * k;
    r[1][0] = (-a[1][0] * c[5] + a[1][2] * c[2] - a[1][3] * c[1]) * k;
    r[1][1] = (a[0][0] * c[5] - a[0][2] * c[2] + a[0][3] * c[1]) * k;
    r[1][2] = (-a[3][0] * s[5] + a[3][2] * s[2] - a[3][3] * s[1]) * k;
    r[1][3] = (a[2][0] * s[5] - a[2][2] * s[2] + a[2][3] * s[1]) * k;
    r[2][0] = (a[1][0] * c[4] - a[1][1] * c[2] + a[1][3] * c[0]) * k;
    r[2][1] = (-a[0][0] * c[4] + a[0][1] * c[2] - a[0][3] * c[0]) * k;
    r[2][2] = (a[3][0] * s[4] - a[3][1] * s[2] + a[3][3] * s[0]) * k;
    r[2][3] = (-a[2][0] * s[4] + a[2][1] * s[2] - a[2][3] * s[0]) * k;
    r[3][0] = (-a[1][0] * c[3] + a[1][1] * c[1] - a[1][2] * c[0]) * k;
    r[3][1] = (a[0][0] * c[3] - a[0][1] * c[1] + a[0][2] * c[0]) * k;
    r[3][2] = (-a[3][0] * s[3] + a[3][1] * s[1] - a[3][2] * s[0]) * k;
    r[3][3] = (a[2][0] * s[3] - a[2][1] * s[1] + a[2][2] * s[0]) * k;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out.m[i][j] = static_cast<float>(r[i][j]);
        }
    }
    return true;
}

Vector4 Transform(const Vector4& v, const Matrix& m) {
    Vector4 r;
    r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
    r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
    r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
    r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
    return r;
}

Vector4 Transform(const Vector3& v, const Matrix& m) {
    return Transform(Vector4{v.x, v.y, v.z, 1.0f}, m);
}

Vector3 TransformCoord(const Vector3& v, const Matrix& m) {
    Vector4 r = Transform(v, m);
    // A point that lands on w = 0 has no finite image; it comes back as (0, 0, 0) instead of
    // infinities.
    float inv = r.w != 0.0f ? 1.0f / r.w : 0.0f;
    return {r.x * inv, r.y * inv, r.z * inv};
}

Vector3 TransformNormal(const Vector3& v, const Matrix& m) {
    // With w = 0 the translation row drops out. The result is not normalised: a scaling by 2
    // doubles its length.
    Vector4 r = Transform(Vector4{v.x, v.y, v.z, 0.0f}, m);
    return {r.x, r.y, r.z};
}

}  // namespace gpu
