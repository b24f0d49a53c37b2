// The camera, light and cascaded-shadow-map block of Graphics: the camera-relative view,
// the cascade splits, the frustum slices and the light matrices into the atlas quadrants.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/Config.h"
#include "engine/graphics/Graphics.h"

namespace {

// Computes the matrices for the camera and for the shadow maps of its light. SetCamera comes
// first, once fov, aspect, nearZ and farZ are set, and yields the view, the projection and
// shadowDistance. ComputeCascadeSplits divides the depth up to shadowDistance, ComputeFrustumSlice
// turns one depth range into eight corners, and ComputeShadowMatrices fits the light to them. The
// last two write to a single set of fields, so each cascade's light matrices must be used or
// copied before the next slice. ComputeAtlasLayout depends only on the map size.
const float kShadowDistanceMargin = 2.0f;
// As a cosine, this is about 2.6 degrees between the light and the view direction.
const float kParallelLimit = 0.999f;
const float kLightFarMargin = 1.25f;
const float kNearOffset = 0.05f;
// The light's perspective depth becomes the atlas's vertical axis and the direction to the
// light becomes depth.
const gpu::Matrix kLightAxes = {{{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, -0.5f, 1.5f, 1}}};
const gpu::Matrix kLightFinal = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.5f, 0}, {0, -0.5f, 0.5f, 1}}};
const float kMinW = 1e-6f;

gpu::Matrix Rows(const gpu::Vector4& a, const gpu::Vector4& b, const gpu::Vector4& c, const gpu::Vector4& d) {
    return {{{a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}, {c.x, c.y, c.z, c.w}, {d.x, d.y, d.z, d.w}}};
}

}  // namespace

// Leaves nearZ, farZ, fov and aspect at zero, so they need real values before SetCamera builds a
// projection.
void Graphics::ResetCamera() {
    gpu::Vector3 zero = {0, 0, 0};
    std::fill(sceneBounds, sceneBounds + kBoundsCorners, zero);
    view = projection = lightView = lightProjection = halfTexel = targetTranslation = gpu::Matrix::Identity();
    eyeOffset = lookAt = up = frustumHalfSize = frustumCentre = zero;
    nearZ = shadowDistance = farZ = fov = aspect = 0.0f;
    lightPosition = lightOffset = lightTarget = lightFocus = lightUp = zero;
    for (int i = 0; i < 4; ++i)
        lightDirection[i] = lightColor[i] = fogColor[i] = fogParam[i] = fogColor2[i] = 0.0f;
    lightNear = lightFar = lightFarLimit = lightFov = 0.0f;
    std::fill(sliceCorners, sliceCorners + kBoundsCorners, zero);
    sliceCentre = zero;
    shadowTexel = 0.0f;
    for (int i = 0; i < kMaxCascades; ++i) {
        lightTexMatrices[i] = atlasTexMatrices[i] = gpu::Matrix::Identity();
        atlasViewports[i] = {0, 0, 0, 0, 0.0f, 1.0f};
    }
    cascadeCount = 0;
    std::fill(splits, splits + kMaxCascades + 1, 0.0f);
}

// The target becomes the origin: eyeOffset and view are relative to it, and targetTranslation
// moves world positions into that space. The eye must differ from the target.
void Graphics::SetCamera(gpu::Vector3 eye, gpu::Vector3 target, gpu::Vector3 upVector) {
    eyeOffset = eye - target;
    lookAt = {0, 0, 0};
    up = upVector;
    targetTranslation = gpu::Matrix::Translation(-target.x, -target.y, -target.z);
    projection = gpu::Matrix::PerspectiveFovLH(fov, aspect, nearZ, farZ);
    view = gpu::Matrix::LookAtLH(eyeOffset, lookAt, up);
    gpu::Matrix viewProjection = view * projection;
    float maxZ = 0.0f;
    // The bounds are taken as stored, without the camera-relative translation.
    for (const gpu::Vector3& corner : sceneBounds)
        maxZ = std::max(maxZ, gpu::Transform(corner, viewProjection).z);
    // With a deepest corner z of 30 this gives 32, unless farZ is nearer. If no corner has a
    // positive z, the margin alone remains.
    shadowDistance = std::min(maxZ + kShadowDistanceMargin, farZ);
}

// Each split is the mean of an even and a logarithmic division. With four cascades, nearZ 1 and
// shadowDistance 100, split 2 is half of 50.5 plus half of 10, or 30.25. nearZ must be above zero
// because it is a divisor.
void Graphics::ComputeCascadeSplits() {
    int n = config ? config->Cascade : 0;
    n = std::max(0, std::min(n, kMaxCascades));
    cascadeCount = n;
    float nearPlane = nearZ, sd = shadowDistance;
    for (int i = 0; i < n; ++i) {
        float f = static_cast<float>(i) / n;
        splits[i] =
            0.5f * (nearPlane + (sd - nearPlane) * f) + 0.5f * nearPlane * std::pow(sd / nearPlane, f);
    }
    // The ends are written exactly, free of rounding. With no cascades both lines write splits[0],
    // which ends up as shadowDistance.
    splits[0] = nearPlane;
    splits[n] = sd;
}

// Corners 0 to 3 lie at z0 and 4 to 7 at z1, in the target-relative space of view. At a fov of 90
// degrees and an aspect of 1.5, depth 10 gives a half height of 10 and a half width of 15. up must
// not be parallel to the view direction.
void Graphics::ComputeFrustumSlice(float z0, float z1, float widening) {
    gpu::Vector3 d = gpu::Normalize(lookAt - eyeOffset);
    gpu::Vector3 r = gpu::Normalize(gpu::Cross(up, d));
    gpu::Vector3 u = gpu::Cross(d, r);
    float t = std::tan(fov / 2.0f);
    float depths[2] = {z0, z1};
    for (int k = 0; k < 2; ++k) {
        float h = t * depths[k], w = h * aspect;
        gpu::Vector3 c = eyeOffset + d * depths[k];
        gpu::Vector3* p = sliceCorners + 4 * k;
        p[0] = c - r * w - u * h;
        p[1] = c - r * w + u * h;
        p[2] = c + r * w + u * h;
        p[3] = c + r * w - u * h;
    }
    gpu::Vector3 sum = {0, 0, 0};
    for (const gpu::Vector3& p : sliceCorners) sum = sum + p;
    sliceCentre = sum * (1.0f / kBoundsCorners);
    // A widening of 1 changes nothing; 1.1 moves each corner 10 percent farther from the centre.
    for (gpu::Vector3& p : sliceCorners) p = p + (p - sliceCentre) * (widening - 1.0f);
}

void Graphics::ComputeShadowMatrices() {
    gpu::Vector3 L = gpu::Normalize({lightDirection[0], lightDirection[1], lightDirection[2]});
    gpu::Vector3 f = {view.m[0][2], view.m[1][2], view.m[2][2]};
    float g = gpu::Dot(L, f);
    // When the light runs along the view direction, lv has almost no x or y, so the axis a below
    // could not be normalised and the division by sqrt(1 - g*g) would blow up. A plain perspective
    // light view is used instead.
    if (std::fabs(g) >= kParallelLimit) {
        lightView = gpu::Matrix::LookAtLH(lightPosition, lightTarget, lightUp);
        // A provisional projection out to lightFarLimit, used only to measure the corners; the
        // final one below uses the measured lightFar.
        gpu::Matrix toClip =
            lightView * gpu::Matrix::PerspectiveFovLH(lightFov, 1.0f, lightNear, lightFarLimit);
        float minX = FLT_MAX, maxX = -FLT_MAX, minY = FLT_MAX, maxY = -FLT_MAX, zMax = -FLT_MAX;
        for (const gpu::Vector3& corner : sliceCorners) {
            gpu::Vector4 p = gpu::Transform(corner, toClip);
            // A corner behind the light's eye would mirror the bounds; it counts as on its plane.
            float w = std::max(p.w, kMinW);
            minX = std::min(minX, p.x / w);
            maxX = std::max(maxX, p.x / w);
            minY = std::min(minY, p.y / w);
            maxY = std::max(maxY, p.y / w);
            zMax = std::max(zMax, p.z);
        }
        lightFar = lightNear + zMax + kLightFarMargin;
        float sx = 0.5f / (maxX - minX), sy = 0.5f / (maxY - minY);
        // The offsets sit in the last row, so they are multiplied by w and still hold after the
        // perspective divide.
        gpu::Matrix fit = Rows({sx, 0, 0, 0}, {0, sy, 0, 0}, {0, 0, 1, 0},
                               {-0.5f * (maxX + minX) * sx, -0.5f * (maxY + minY) * sy, 0, 1});
        lightProjection = gpu::Matrix::PerspectiveFovLH(lightFov, 1.0f, lightNear, lightFar) * fit;
        return;
    }
    gpu::Vector3 lv = gpu::TransformNormal(-L, view);
    gpu::Vector3 a = gpu::Normalize({-lv.y, lv.x, 0.0f});
    gpu::Vector3 b = gpu::Normalize(gpu::Cross(lv, a));
    // The axes form the columns, so a transformed point holds its distances along a, lv and b. The
    // light's line becomes y, and z runs along b, at right angles to the light.
    gpu::Matrix basis = Rows({a.x, lv.x, b.x, 0}, {a.y, lv.y, b.y, 0}, {a.z, lv.z, b.z, 0}, {0, 0, 0, 1});
    gpu::Matrix toLight = view * basis;
    gpu::Vector3 lo = {FLT_MAX, FLT_MAX, FLT_MAX}, hi = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    gpu::Vector3 points[kBoundsCorners];
    for (int i = 0; i < kBoundsCorners; ++i) {
        gpu::Vector3 p = gpu::TransformCoord(sliceCorners[i], toLight);
        points[i] = p;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    gpu::Vector3 c = (lo + hi) * 0.5f;
    float nearPlane = nearZ, sd = shadowDistance;
    // The divisor is the sine of the angle between light and view. With nearZ 1, shadowDistance
    // 100 and g = 0 this gives 1 + 10 + 0.05 = 11.05; a larger value weakens the perspective warp.
    float nOpt = (nearPlane + std::sqrt(nearPlane * sd)) / std::sqrt(1.0f - g * g) + kNearOffset;
    // Placing the eye nOpt in front of the nearest point keeps d.z at nOpt or more, so the
    // divisions below never meet zero.
    gpu::Vector3 pc = {c.x, c.y, lo.z - nOpt};
    float ax = 0.0f, ay = 0.0f, dz = 0.0f;
    for (const gpu::Vector3& p : points) {
        gpu::Vector3 d = p - pc;
        ax = std::max(ax, std::fabs(d.x / d.z));
        ay = std::max(ay, std::fabs(d.y / d.z));
        dz = std::max(dz, d.z);
    }
    lightView = toLight * gpu::Matrix::Translation(-pc.x, -pc.y, -pc.z);
    // ax and ay are the largest slopes seen from pc, so these sizes at the near plane just enclose
    // all eight points.
    gpu::Matrix warp = gpu::Matrix::PerspectiveLH(2.0f * nOpt * ax, 2.0f * nOpt * ay, nOpt, dz);
    // After the divide, kLightAxes turns depth 0 to 1 into y from -0.5 to 0.5, and y from 1 to -1
    // into depth 0.5 to 2.5. That is exactly the box given to OrthoLH, so the two must change
    // together.
    lightProjection = warp * kLightAxes * gpu::Matrix::OrthoLH(2.0f, 1.0f, 0.5f, 2.5f) * kLightFinal;
}

// Cascades fill a 2 x 2 grid row by row. For a 2048 map, cascade 3 gets column 1 and row 1: a 1024
// square starting at (1024, 1024).
void Graphics::ComputeAtlasLayout(int32_t size) {
    float s = static_cast<float>(size);
    int half = size / 2;
    for (int i = 0; i < kMaxCascades; ++i) {
        int c = i % 2, r = i / 2;
        atlasViewports[i] = {c * half, r * half, half, half, 0.0f, 1.0f};
        // Maps clip x from -1..1 to 0..0.5 or 0.5..1 by column, and y likewise by row but flipped,
        // because texture rows run downwards. Half a texel is added to both, and depth passes
        // through unchanged.
        atlasTexMatrices[i] = Rows({0.25f, 0, 0, 0}, {0, -0.25f, 0, 0}, {0, 0, 1, 0},
                                   {0.25f + 0.5f * c + 0.5f / s, 0.25f + 0.5f * r + 0.5f / s, 0, 1});
    }
    halfTexel = gpu::Matrix::Translation(0.5f / s, 0.5f / s, 0.0f);
    shadowTexel = 1.0f / s;
}
