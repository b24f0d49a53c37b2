// The 2D sprite.
#include "platform/gpu/Sprite.h"

#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"

namespace gpu {

// Draws textured rectangles as four pre-transformed vertices passed to the device. Begin switches
// culling and depth off and End puts both back; other states, such as blending, stay as the caller
// set them. Draw uses the transform set last, so SetTransform must come before the draws it is
// meant for.
Sprite::Sprite(Device* device)
    : device_(device),
      transform_(Matrix::Identity()),
      begun_(false),
      savedCull_(CullMode::None),
      savedZ_(false) {}

void Sprite::Begin() {
    if (!device_ || begun_)
        return;
    // A second Begin before End is ignored; it would otherwise save the changed states over the
    // caller's.
    begun_ = true;
    // Sprites draw without depth and culling, and give the states back at End.
    savedCull_ = device_->States().cull;
    savedZ_ = device_->States().zEnable;
    device_->States().cull = CullMode::None;
    device_->States().zEnable = false;
}

void Sprite::Draw(Texture* texture, const Rect* src, const Vector3& position, uint32_t color) {
    if (!device_ || !texture || texture->Width() <= 0 || texture->Height() <= 0)
        return;
    Rect r = src ? *src : Rect{0, 0, texture->Width(), texture->Height()};
    float tw = static_cast<float>(texture->Width());
    float th = static_cast<float>(texture->Height());
    float w = static_cast<float>(r.right - r.left);
    float h = static_cast<float>(r.bottom - r.top);
    // Clockwise from the top left, the order the fan needs to cover the rectangle with two
    // triangles. The z of position is not used.
    const Vector3 corners[4] = {{position.x, position.y, 0},
                                {position.x + w, position.y, 0},
                                {position.x + w, position.y + h, 0},
                                {position.x, position.y + h, 0}};
    // Texels become fractions of the texture: columns 16 to 32 of a 64-wide one give 0.25 to 0.5.
    const float us[4] = {r.left / tw, r.right / tw, r.right / tw, r.left / tw};
    const float vs[4] = {r.top / th, r.top / th, r.bottom / th, r.bottom / th};
    TransformedVertex v[4];
    for (int i = 0; i < 4; ++i) {
        Vector3 p = TransformCoord(corners[i], transform_);
        // Pixel corners: half a pixel up and left of the centres the device works in.
        v[i] = {p.x - 0.5f, p.y - 0.5f, 0.0f, 1.0f, color, us[i], vs[i]};
    }
    device_->SetTexture(0, texture);
    device_->DrawTransformed(PrimitiveType::TriangleFan, v, 4);
}

void Sprite::End() {
    if (!device_ || !begun_)
        return;
    begun_ = false;
    device_->States().cull = savedCull_;
    device_->States().zEnable = savedZ_;
}

}  // namespace gpu
