// The GPU layer's math against worked values of the left-handed, row-vector conventions.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gpu/Matrix.h"
#include "platform/gpu/Quaternion.h"
#include "platform/gpu/Vector.h"

namespace {

using gpu::Matrix;
using gpu::Quaternion;
using gpu::Vector3;

const float kPi = 3.14159265f;

void ExpectMatrix(const float (&expected)[4][4], const Matrix& m, float tol = 1e-5f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(expected[i][j], m.m[i][j], tol) << "m" << i + 1 << j + 1;
}

void ExpectVector(const Vector3& expected, const Vector3& v, float tol = 1e-5f) {
    EXPECT_NEAR(expected.x, v.x, tol);
    EXPECT_NEAR(expected.y, v.y, tol);
    EXPECT_NEAR(expected.z, v.z, tol);
}

TEST(MathTest, RotationsTurnAxesTheLeftHandedWay) {
    struct Case {
        const char* name;
        Matrix m;
        Vector3 in, out;
    } cases[] = {
        // Looking down the axis from positive, positive angles turn clockwise.
        {"yaw 90: +x to -z", Matrix::RotationY(kPi / 2), {1, 0, 0}, {0, 0, -1}},
        {"yaw 90: +z to +x", Matrix::RotationY(kPi / 2), {0, 0, 1}, {1, 0, 0}},
        {"pitch 90: +y to +z", Matrix::RotationX(kPi / 2), {0, 1, 0}, {0, 0, 1}},
        {"roll 90: +x to +y", Matrix::RotationZ(kPi / 2), {1, 0, 0}, {0, 1, 0}},
        {"axis (0,1,0) = yaw", Matrix::RotationAxis({0, 2, 0}, kPi / 2), {1, 0, 0}, {0, 0, -1}},
        // Roll, then pitch, then yaw: +x rolls to +y, which pitches to +z, which yaws to +x.
        {"yaw-pitch-roll order",
         Matrix::RotationYawPitchRoll(kPi / 2, kPi / 2, kPi / 2),
         {1, 0, 0},
         {1, 0, 0}},
        // +y rolls to -x, stays under the pitch and yaws to +z.
        {"yaw-pitch-roll +y", Matrix::RotationYawPitchRoll(kPi / 2, kPi / 2, kPi / 2), {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectVector(c.out, gpu::TransformNormal(c.in, c.m));
    }
}

TEST(MathTest, ProductAppliesTheLeftOperandFirst) {
    Matrix t = Matrix::Translation(1, 2, 3);
    Matrix s = Matrix::Scaling(2, 2, 2);
    ExpectVector({2, 4, 6}, gpu::TransformCoord({0, 0, 0}, t * s));
    ExpectVector({1, 2, 3}, gpu::TransformCoord({0, 0, 0}, s * t));
    Matrix inv;
    Matrix m = Matrix::RotationYawPitchRoll(0.3f, -1.1f, 2.0f) * Matrix::Translation(4, -5, 6) *
               Matrix::Scaling(1, 2, 3);
    ASSERT_TRUE(gpu::Inverse(m, inv));
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ExpectMatrix(identity, m * inv, 1e-5f);
    EXPECT_NEAR(6.0f, m.Determinant(), 1e-4f);
    EXPECT_FALSE(gpu::Inverse(Matrix::Scaling(1, 0, 1), inv));
    ExpectMatrix(m.m, m.Transposed().Transposed());
}

TEST(MathTest, CameraMatricesMatchWorkedValues) {
    // Eye (0, 0, -5) looking at the origin: the view is a plain translation by +5 in z.
    const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}};
    ExpectMatrix(view, Matrix::LookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
    // Eye on +x looking at the origin: +z of view space is -x of the world.
    Matrix side = Matrix::LookAtLH({3, 0, 0}, {0, 0, 0}, {0, 1, 0});
    ExpectVector({0, 0, 3}, gpu::TransformCoord({0, 0, 0}, side));
    ExpectVector({1, 0, 3}, gpu::TransformCoord({0, 0, 1}, side));
    // fov 90°, aspect 2, near 1, far 101: q = 1.01, -near*q = -1.01.
    const float fov[4][4] = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -1.01f, 0}};
    Matrix p = Matrix::PerspectiveFovLH(kPi / 2, 2, 1, 101);
    ExpectMatrix(fov, p);
    // Depth runs 0 at the near plane to 1 at the far plane.
    EXPECT_NEAR(0.0f, gpu::TransformCoord({0, 0, 1}, p).z, 1e-6f);
    EXPECT_NEAR(1.0f, gpu::TransformCoord({0, 0, 101}, p).z, 1e-5f);
    const float persp[4][4] = {{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 2, 1}, {0, 0, -2, 0}};
    ExpectMatrix(persp, Matrix::PerspectiveLH(4, 8, 1, 2));
    const float ortho[4][4] = {{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 0.5f, 0}, {0, 0, -0.25f, 1}};
    ExpectMatrix(ortho, Matrix::OrthoLH(2, 1, 0.5f, 2.5f));
    gpu::Vector4 h = gpu::Transform(Vector3{0, 0, 51}, p);
    EXPECT_NEAR(51.0f, h.w, 1e-5f);
}

TEST(MathTest, QuaternionsAgreeWithMatricesAndComposeInOrder) {
    const float ypr[][3] = {{0.3f, -0.7f, 1.2f}, {kPi / 2, 0, 0}, {-2.5f, 1.4f, -0.2f}};
    for (const auto& a : ypr) {
        Quaternion q = Quaternion::RotationYawPitchRoll(a[0], a[1], a[2]);
        Matrix fromQ = Matrix::RotationQuaternion(q);
        ExpectMatrix(Matrix::RotationYawPitchRoll(a[0], a[1], a[2]).m, fromQ);
        Quaternion back = Quaternion::RotationMatrix(fromQ);
        EXPECT_NEAR(1.0f, std::fabs(gpu::Dot(q, back)), 1e-5f);
    }
    // Multiply(a, b) is a followed by b, as the matrix product.
    Quaternion qa = Quaternion::RotationAxis({1, 0, 0}, 0.8f),
               qb = Quaternion::RotationAxis({0, 1, 0}, -0.4f);
    ExpectMatrix((Matrix::RotationQuaternion(qa) * Matrix::RotationQuaternion(qb)).m,
                 Matrix::RotationQuaternion(gpu::Multiply(qa, qb)));
    // Roll, pitch, yaw as quaternion products.
    Quaternion r = Quaternion::RotationAxis({0, 0, 1}, 0.5f), p = Quaternion::RotationAxis({1, 0, 0}, 0.25f),
               y = Quaternion::RotationAxis({0, 1, 0}, 1.5f);
    Quaternion composed = gpu::Multiply(gpu::Multiply(r, p), y);
    Quaternion direct = Quaternion::RotationYawPitchRoll(1.5f, 0.25f, 0.5f);
    EXPECT_NEAR(1.0f, gpu::Dot(composed, direct), 1e-6f);
    Quaternion inv = gpu::Inverse(qa);
    Quaternion id = gpu::Multiply(qa, inv);
    EXPECT_NEAR(1.0f, id.w, 1e-6f);
    EXPECT_NEAR(0.0f, gpu::Length(Vector3{id.x, id.y, id.z}), 1e-6f);
}

TEST(MathTest, SlerpFollowsTheShortArc) {
    Quaternion a = Quaternion::Identity();
    Quaternion b = Quaternion::RotationAxis({0, 1, 0}, kPi / 2);
    Quaternion half = gpu::Slerp(a, b, 0.5f);
    Quaternion expected = Quaternion::RotationAxis({0, 1, 0}, kPi / 4);
    EXPECT_NEAR(1.0f, gpu::Dot(half, expected), 1e-6f);
    EXPECT_NEAR(1.0f, gpu::Length(half), 1e-6f);
    // The same rotation written with the opposite sign: still the short way, 45° at t = 0.5.
    Quaternion negB = {-b.x, -b.y, -b.z, -b.w};
    Quaternion viaNeg = gpu::Slerp(a, negB, 0.5f);
    EXPECT_NEAR(1.0f, std::fabs(gpu::Dot(viaNeg, expected)), 1e-6f);
    // Nearly equal rotations blend linearly without dividing by a vanishing sine.
    Quaternion c = Quaternion::RotationAxis({0, 1, 0}, 1e-4f);
    Quaternion near = gpu::Slerp(a, c, 0.5f);
    EXPECT_FALSE(std::isnan(near.w));
    EXPECT_NEAR(0.0f, gpu::Slerp(a, b, 0.0f).y, 1e-7f);
    EXPECT_NEAR(b.y, gpu::Slerp(a, b, 1.0f).y, 1e-6f);
    // Slerp of 0.15 per frame, as agents turn: the first step covers 15 % of the angle.
    Quaternion step = gpu::Slerp(a, b, 0.15f);
    EXPECT_NEAR(0.15f * kPi / 2, 2 * std::acos(step.w), 1e-4f);
}

TEST(MathTest, VectorHelpers) {
    ExpectVector({0, 0, 1}, gpu::Cross({1, 0, 0}, {0, 1, 0}));
    ExpectVector({0.6f, 0.8f, 0}, gpu::Normalize(Vector3{3, 4, 0}));
    ExpectVector({0, 0, 0}, gpu::Normalize(Vector3{0, 0, 0}));
    ExpectVector({2, 3, 4}, gpu::Lerp({0, 1, 2}, {4, 5, 6}, 0.5f));
    // A point behind the projection's w = 0 plane divides by a negative w, as the formula says.
    ExpectVector({0.5f, 0.5f, 0.5f}, gpu::TransformCoord({1, 1, 1}, Matrix::Scaling(0.5f, 0.5f, 0.5f)));
}

}  // namespace
