// The one drawing path of the effect scripts' shapes: world matrix with the mirror step and the
// target translation, blend mode, the fixed pipeline or the unlit shader, states restored.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gpu/Matrix.h"
#include "stage/effect/EffectGeometry.h"

namespace gpu {
class Texture;
}

// Depth-test request of a draw: leave the device's state, or set it off or on.
const int32_t kDepthUnchanged = -1;

struct EffectDrawCall {
    const std::vector<EffectVertex>* vertices;
    const std::vector<uint32_t>* indices;  // empty for a fan of two triangles
    gpu::Matrix world;                     // after the mirror step and the target translation
    int32_t blend;
    int32_t depthTest;
};

// Sees every draw before it reaches the device (tests); an empty function turns it off.
void SetEffectDrawCapture(std::function<void(const EffectDrawCall&)> capture);

// Draws the vertices with texture (nothing without one): a fan when fan is set, else an
// indexed list of quads.
void DrawEffectGeometry(gpu::Texture* texture, const gpu::Matrix& world, int32_t blend,
                        const std::vector<EffectVertex>& vertices, bool fan, int32_t depthTest);

// The view's rotation, inverted: turns camera-space offsets into world space.
gpu::Matrix CameraRotation();
// The view with its translation set to 0.
gpu::Matrix ViewRotation();
// True while the reflection pass draws.
bool MirrorPass();
