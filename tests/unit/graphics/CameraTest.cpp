// The camera block of Graphics: the cascade splits, the shadow distance, the frustum slices
// and the light matrices, against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "AppFixture.h"
#include "engine/App.h"
#include "engine/Config.h"
#include "engine/graphics/Graphics.h"

namespace {

const float kPi = 3.14159265f;

class CameraTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        MakeConfig();
        g_ = MakeGraphics();
    }
    void TearDown() override {
        DropGraphics();
        AppFixture::TearDown();
    }
    // Looking along +z from 10 units before the target, a square frustum of 90 degrees.
    void SquareCamera(float nearZ, float farZ) {
        g_->fov = kPi / 2;
        g_->aspect = 1;
        g_->nearZ = nearZ;
        g_->farZ = farZ;
        g_->SetCamera({3, 4, -5}, {3, 4, 5}, {0, 1, 0});
    }
    Graphics* g_;
};

void ExpectNear(const gpu::Vector3& a, const gpu::Vector3& b, float eps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(CameraTest, CascadeSplitsMixUniformAndLogarithmic) {
    struct Case {
        int cascade;
        int count;
        std::vector<float> splits;
    } cases[] = {
        {4, 4, {0.05f, 12.686f, 26.131f, 44.983f, 100.0f}},
        {6, 4, {0.05f, 12.686f, 26.131f, 44.983f, 100.0f}},
        {1, 1, {0.05f, 100.0f}},
        {0, 0, {100.0f}},
        {-1, 0, {100.0f}},
    };
    g_->nearZ = 0.05f;
    g_->shadowDistance = 100.0f;
    for (const Case& c : cases) {
        app_->config->Cascade = c.cascade;
        g_->ComputeCascadeSplits();
        EXPECT_EQ(g_->cascadeCount, c.count) << c.cascade;
        for (size_t i = 0; i < c.splits.size(); ++i)
            EXPECT_NEAR(g_->splits[i], c.splits[i], 0.001f) << c.cascade;
    }
}

TEST_F(CameraTest, ShadowDistanceFromSceneBoundsClampedToFar) {
    // Bounds behind the eye give only negative depths: the distance is the margin alone.
    for (int i = 0; i < 8; ++i) g_->sceneBounds[i] = {float(i % 2), float(i / 4), -20.0f - i};
    SquareCamera(0.05f, 100);
    EXPECT_FLOAT_EQ(g_->shadowDistance, 2.0f);
    EXPECT_FLOAT_EQ(g_->targetTranslation.m[3][0], -3.0f);
    ExpectNear(g_->eyeOffset, {0, 0, -10}, 1e-6f);
    // Bounds as stored (the camera-relative view puts the eye at z = -10).
    for (int i = 0; i < 8; ++i) g_->sceneBounds[i] = {0, 0, 500.0f};
    SquareCamera(0.05f, 100);
    EXPECT_FLOAT_EQ(g_->shadowDistance, 100.0f);
    for (int i = 0; i < 8; ++i) g_->sceneBounds[i] = {0, 0, float(i)};
    SquareCamera(1, 100);
    // Clip z of view depth 17 with near 1 and far 100: 17 * 100 / 99 - 100 / 99.
    EXPECT_NEAR(g_->shadowDistance, 16 * 100.0f / 99 + 2, 1e-3f);
}

TEST_F(CameraTest, FrustumSliceCornersAndWidening) {
    SquareCamera(0.5f, 100);
    g_->aspect = 2;
    g_->SetCamera({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    g_->ComputeFrustumSlice(1, 3, 1.0f);
    // Un-project the corners of the clip volume at those depths.
    gpu::Matrix inverse;
    ASSERT_TRUE(gpu::Inverse(g_->view * g_->projection, inverse));
    const float sx[4] = {-1, -1, 1, 1}, sy[4] = {-1, 1, 1, -1};
    for (int k = 0; k < 2; ++k) {
        float z = k == 0 ? 1.0f : 3.0f;
        float ndcZ = 100 / 99.5f * (1 - 0.5f / z);
        for (int i = 0; i < 4; ++i) {
            gpu::Vector3 expected = gpu::TransformCoord({sx[i], sy[i], ndcZ}, inverse);
            ExpectNear(g_->sliceCorners[4 * k + i], expected, 1e-3f);
        }
    }
    ExpectNear(g_->sliceCentre, {0, 0, -8}, 1e-5f);
    gpu::Vector3 plain[8];
    for (int i = 0; i < 8; ++i) plain[i] = g_->sliceCorners[i];
    g_->ComputeFrustumSlice(1, 3, 1.1f);
    for (int i = 0; i < 8; ++i) {
        gpu::Vector3 d = plain[i] - g_->sliceCentre;
        ExpectNear(g_->sliceCorners[i], g_->sliceCentre + d * 1.1f, 1e-4f);
    }
}

TEST_F(CameraTest, LightAlongTheViewUsesAFittedPerspectiveFrustum) {
    SquareCamera(1, 100);
    g_->SetCamera({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    g_->ComputeFrustumSlice(1, 2, 1.0f);
    g_->lightDirection[2] = 1;  // exactly along the view: |g| = 1
    g_->lightPosition = {0, 0, -50};
    g_->lightTarget = {0, 0, 0};
    g_->lightUp = {0, 1, 0};
    g_->lightNear = 10;
    g_->lightFarLimit = 400;
    g_->lightFov = kPi / 2;
    g_->ComputeShadowMatrices();
    // Far corners sit 42 units before the light at 2 units off axis: x / w = 2 / 42. The
    // deepest clip z is 42 * 400 / 390 - 4000 / 390.
    EXPECT_NEAR(g_->lightFar, 10 + (42 * 400 - 4000) / 390.0f + 1.25f, 1e-3f);
    gpu::Matrix toClip = g_->lightView * g_->lightProjection;
    EXPECT_NEAR(g_->lightProjection.m[0][0], 0.5f / (4 / 42.0f), 1e-3f);
    for (int i = 4; i < 8; ++i) {
        gpu::Vector3 p = gpu::TransformCoord(g_->sliceCorners[i], toClip);
        EXPECT_NEAR(std::fabs(p.x), 0.25f, 1e-4f);
        EXPECT_NEAR(std::fabs(p.y), 0.25f, 1e-4f);
        EXPECT_FALSE(std::isnan(p.z));
    }
}

TEST_F(CameraTest, LightAcrossTheViewUsesTheWarpedFit) {
    SquareCamera(1, 100);
    g_->SetCamera({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    g_->shadowDistance = 4;
    g_->ComputeFrustumSlice(1, 2, 1.0f);
    g_->lightDirection[1] = -1;  // straight down, across the view (g = 0)
    g_->ComputeShadowMatrices();
    // Light space: x = -view x, y = view y, z = view z; nOpt = 1 + sqrt(4) + 0.05 = 3.05,
    // centred at z 1 - 3.05. A far corner lands at x = +-1, y = 0.5, z = 0.5, a near corner
    // at y = -1.5 (the atlas depth axis), z = 0.5 + 0.5 * (1 - y / 2 ...).
    gpu::Matrix toClip = g_->lightView * g_->lightProjection;
    for (int i = 4; i < 8; ++i) {
        gpu::Vector3 p = gpu::TransformCoord(g_->sliceCorners[i], toClip);
        EXPECT_NEAR(std::fabs(p.x), 1.0f, 1e-3f) << i;
        EXPECT_NEAR(p.y, 0.5f, 1e-3f) << i;
    }
    gpu::Vector3 farUp = gpu::TransformCoord(g_->sliceCorners[5], toClip);
    gpu::Vector3 farDown = gpu::TransformCoord(g_->sliceCorners[4], toClip);
    EXPECT_NEAR(farUp.z, 0.5f, 1e-3f);  // the corner nearest the light: depth 0.5
    EXPECT_GT(farDown.z, farUp.z);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(gpu::TransformCoord(g_->sliceCorners[i], toClip).y, -1.5f, 1e-3f);
}

TEST_F(CameraTest, AtlasQuadrantsUseIntegerHalves) {
    for (int size : {2048, 1001}) {
        g_->ComputeAtlasLayout(size);
        int half = size / 2;
        for (int i = 0; i < 4; ++i) {
            const gpu::Viewport& v = g_->atlasViewports[i];
            EXPECT_EQ(v.x, (i % 2) * half);
            EXPECT_EQ(v.y, (i / 2) * half);
            EXPECT_EQ(v.width, half);
            EXPECT_EQ(v.height, half);
            // Clip (-1, 1) is the quadrant's top-left, (1, -1) its bottom-right.
            gpu::Vector3 tl = gpu::TransformCoord({-1, 1, 0}, g_->atlasTexMatrices[i]);
            gpu::Vector3 br = gpu::TransformCoord({1, -1, 0}, g_->atlasTexMatrices[i]);
            EXPECT_NEAR(tl.x, 0.5f * (i % 2) + 0.5f / size, 1e-6f);
            EXPECT_NEAR(tl.y, 0.5f * (i / 2) + 0.5f / size, 1e-6f);
            EXPECT_NEAR(br.x, 0.5f * (i % 2) + 0.5f + 0.5f / size, 1e-6f);
            EXPECT_NEAR(br.y, 0.5f * (i / 2) + 0.5f + 0.5f / size, 1e-6f);
        }
        EXPECT_FLOAT_EQ(g_->shadowTexel, 1.0f / size);
        EXPECT_FLOAT_EQ(g_->halfTexel.m[3][0], 0.5f / size);
    }
}

}  // namespace
