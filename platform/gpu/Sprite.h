// The 2D sprite: draws rectangles of textures through a 2D transform in render-target
// pixels, texel-exact at scale 1 (the game's sprites sit on pixel corners).
#pragma once

#include <cstdint>

#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Matrix.h"

namespace gpu {

class Device;
class Texture;

class Sprite {
public:
    explicit Sprite(Device* device);
    virtual ~Sprite() {}

    void Begin();
    void SetTransform(const Matrix& transform) { transform_ = transform; }
    // Draws source rectangle src of texture (the whole texture when null) with its top-left
    // corner at position (before the transform), tinted by colour 0xAARRGGBB.
    void Draw(Texture* texture, const Rect* src, const Vector3& position, uint32_t color);
    void End();

    // Lost-device hooks of the game's sprite: nothing to do on GL.
    bool OnLostDevice() { return true; }
    bool OnResetDevice() { return true; }

private:
    Device* device_;
    Matrix transform_;
    bool begun_;
    CullMode savedCull_;
    bool savedZ_;
};

}  // namespace gpu
