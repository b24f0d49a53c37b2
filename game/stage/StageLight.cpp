// Stage camera, light and fog settings.
#include "stage/StageLight.h"

#include <cmath>
#include <cstring>

#include "engine/App.h"
#include "engine/graphics/Graphics.h"

// Holds a stage's camera, light and fog settings and copies them into the graphics object that the
// drawing reads. A reset zeroes the record, takes light colour and fog back from the graphics,
// writes the camera and light defaults and derives the light direction. Changes to the record
// reach the graphics only through ApplyStageLight, and a changed focus or offset needs
// UpdateLightDirection before that call.
StageLight gStageLight;

namespace {
const float kPi = 3.14159265358979f;

gpu::Vector3 V3(const float* v) {
    return {v[0], v[1], v[2]};
}

void Set3(float* d, float x, float y, float z) {
    d[0] = x;
    d[1] = y;
    d[2] = z;
}

void Copy4(float* d, const float* s) {
    std::memcpy(d, s, 4 * sizeof(float));
}

// The light colour and the fog stay as the graphics hold them until a map description sets them
// (the previous stage's, or what a script set since); without graphics, as the settings held them.
void KeepLightAndFog(StageLight& light, const StageLight& held) {
    const Graphics* g = gApp ? gApp->graphics : nullptr;
    Copy4(light.lightColor, g ? g->lightColor : held.lightColor);
    Copy4(light.fogParam, g ? g->fogParam : held.fogParam);
    Copy4(light.fogColor, g ? g->fogColor : held.fogColor);
    Copy4(light.fogColor2, g ? g->fogColor2 : held.fogColor2);
}
}  // namespace

void ResetStageLight(StageLight& light) {
    // Copied out before the memset wipes the record: these colours are the fallback when there is
    // no graphics object to read them from.
    const StageLight held = light;
    std::memset(&light, 0, sizeof light);
    KeepLightAndFog(light, held);
    Set3(light.up, 0, 1, 0);
    light.nearZ = 0.05f;
    light.shadowDistance = 100;
    light.farZ = 100;
    light.fov = kPi / 8;
    light.aspect = 16.0f / 9.0f;
    Set3(light.lightUp, 0, 1, 0);
    light.lightNear = 10;
    light.lightFar = 100;
    light.lightFarLimit = 400;
    light.lightFov = kPi / 4;
    Set3(light.lightOffset, -50, 50, -50);
    Set3(light.lightFocus, 0, 0, 0);
    // Has to follow the offset and focus above: from (-50, 50, -50) to the origin the direction
    // comes out near (0.577, -0.577, 0.577).
    UpdateLightDirection(light);
}

void UpdateLightDirection(StageLight& light) {
    float d[3];
    for (int i = 0; i < 3; ++i) d[i] = light.lightFocus[i] - light.lightOffset[i];
    float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A focus equal to the offset has no direction; it yields a zero vector instead of a division
    // by zero.
    for (int i = 0; i < 3; ++i) light.lightDirection[i] = len > 0 ? d[i] / len : 0.0f;
    light.lightDirection[3] = 0;
}

void ApplyStageLight(const StageLight& light) {
    Graphics* g = gApp ? gApp->graphics : nullptr;
    if (!g)
        return;
    g->up = V3(light.up);
    g->nearZ = light.nearZ;
    g->shadowDistance = light.shadowDistance;
    g->farZ = light.farZ;
    g->fov = light.fov;
    g->aspect = light.aspect;
    g->lightUp = V3(light.lightUp);
    g->lightNear = light.lightNear;
    g->lightFar = light.lightFar;
    g->lightFarLimit = light.lightFarLimit;
    g->lightFov = light.lightFov;
    g->lightOffset = V3(light.lightOffset);
    g->lightFocus = V3(light.lightFocus);
    // The byte counts come from the destination arrays, so the record's arrays must be at least as
    // large.
    std::memcpy(g->lightDirection, light.lightDirection, sizeof g->lightDirection);
    std::memcpy(g->lightColor, light.lightColor, sizeof g->lightColor);
    std::memcpy(g->fogParam, light.fogParam, sizeof g->fogParam);
    std::memcpy(g->fogColor, light.fogColor, sizeof g->fogColor);
    std::memcpy(g->fogColor2, light.fogColor2, sizeof g->fogColor2);
    for (int i = 0; i < kBoundsCorners; ++i) g->sceneBounds[i] = V3(light.sceneBounds[i]);
}
