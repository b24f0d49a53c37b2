// The stage's camera, light and fog settings set by the stage reset and the map description,
// handed to the drawing with ApplyStageLight.
#pragma once

#include <cstdint>

struct StageLight {
    float up[3];
    float nearZ, shadowDistance, farZ, fov, aspect;
    float lightUp[3];
    float lightNear, lightFar, lightFarLimit, lightFov;
    float lightOffset[3];
    float lightFocus[3];
    float lightDirection[4];
    float lightColor[4];
    float fogParam[4];
    float fogColor[4], fogColor2[4];
    float sceneBounds[8][3];
};

extern StageLight gStageLight;

// The camera and light defaults of a stage reset; the light colour and the fog keep what the
// graphics hold (a map description without those keys leaves them so).
void ResetStageLight(StageLight& light);
// lightDirection = normalised (focus - offset, 0).
void UpdateLightDirection(StageLight& light);
// Copies the settings into the graphics object.
void ApplyStageLight(const StageLight& light);
