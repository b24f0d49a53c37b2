// The 3D helpers of Graphics: a textured quad in world space through the fixed-function
// pipeline, and a full-target pass of the current post effect.
#include <cstring>

#include "engine/Config.h"
#include "engine/graphics/BaseShader.h"
#include "engine/graphics/Graphics.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/FixedFunction.h"
#include "platform/gpu/GpuBuffer.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/VertexDeclaration.h"

namespace {

// Draws a textured quad placed in the world, and runs the current effect over a quad covering the
// target. DrawWorldQuad copies its corners into one shared vertex buffer and lets the shared
// FixedFunction transform them with the view and projection held by Graphics. DrawScreenPass hands
// over corners already in screen space and draws only inside a pass of currentShader. Both leave
// their blend mode and texture set on the device.
const float kQuadTexels = 256.0f;
const int kQuadVertices = 4;

// The layout must match the offsets in ColorDeclaration: position at 0, colour at 12, texture
// coordinates at 16.
struct ColorVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

const gpu::VertexDeclaration& ColorDeclaration() {
    static const gpu::VertexDeclaration declaration(
        {{0, gpu::ElementType::Float3, gpu::ElementUsage::Position, 0},
         {12, gpu::ElementType::Color, gpu::ElementUsage::Color, 0},
         {16, gpu::ElementType::Float2, gpu::ElementUsage::TexCoord, 0}},
        sizeof(ColorVertex));
    return declaration;
}

// Made at first use and never deleted; each quad overwrites the same four vertices.
gpu::GpuBuffer& QuadBuffer() {
    static gpu::GpuBuffer* buffer =
        new gpu::GpuBuffer(gpu::GpuBuffer::kVertices, sizeof(ColorVertex) * kQuadVertices);
    return *buffer;
}

}  // namespace

void Graphics::DrawWorldQuad(const float* centre, const float* size, const gpu::Matrix& world,
                             gpu::Texture* texture, uint32_t color) {
    if (!device || !centre || !size)
        return;
    float umax = 0.0f, vmax = 0.0f;
    if (texture && texture->Width() > 0 && texture->Height() > 0) {
        // The quad shows a span of 256 texels whatever the texture's size: a width of 512 gives
        // 0.5, a width of 128 gives 2.
        umax = kQuadTexels / texture->Width();
        vmax = kQuadTexels / texture->Height();
    }
    blendMode = kBlendAlpha;
    SetBlendMode(kBlendAlpha);
    device->SetTexture(0, texture);
    gpu::FixedFunction& ff = gpu::FixedFunction::Shared();
    ff.projection = projection;
    ff.view = view;
    ff.world = world;
    float cx = centre[0], cy = centre[1], cz = centre[2], hw = size[0] / 2, hh = size[1] / 2;
    ColorVertex v[kQuadVertices] = {{cx - hw, cy + hh, cz, color, 0, 0},
                                    {cx + hw, cy + hh, cz, color, umax, 0},
                                    {cx + hw, cy - hh, cz, color, umax, vmax},
                                    {cx - hw, cy - hh, cz, color, 0, vmax}};
    gpu::GpuBuffer& buffer = QuadBuffer();
    memcpy(buffer.Lock(), v, sizeof(v));
    buffer.Unlock();
    device->SetStreamSource(&buffer);
    device->SetVertexDeclaration(&ColorDeclaration());
    // Finish is called only after a successful Prepare; if Prepare fails the quad is left out.
    if (ff.Prepare(device, &ColorDeclaration())) {
        device->DrawPrimitive(gpu::PrimitiveType::TriangleFan, 0, 2);
        ff.Finish(device);
    }
    // FixedFunction is shared, so the world matrix is reset to keep this quad's placement out of
    // later draws. View and projection stay as set.
    ff.world = gpu::Matrix::Identity();
}

void Graphics::DrawScreenPass(int32_t width, int32_t height, gpu::Texture* texture) {
    if (!device || !config || config->Shader == 0 || !texture || texture->Width() <= 0 ||
        texture->Height() <= 0)
        return;
    // Half a texel, added to each coordinate to sample texel centres. Since w * 2 * hu equals w /
    // texture width, target pixels map one to one onto texels: a 640 wide target over a 1280 wide
    // texture ends at 0.5 plus the half texel.
    float hu = 0.5f / texture->Width(), hv = 0.5f / texture->Height();
    float w = static_cast<float>(width), h = static_cast<float>(height);
    gpu::TransformedVertex v[kQuadVertices] = {{0, 0, 0, 1, 0xffffffffu, hu, hv},
                                               {w, 0, 0, 1, 0xffffffffu, w * 2 * hu + hu, hv},
                                               {w, h, 0, 1, 0xffffffffu, w * 2 * hu + hu, h * 2 * hv + hv},
                                               {0, h, 0, 1, 0xffffffffu, hu, h * 2 * hv + hv}};
    BaseShader* shader = currentShader;
    if (shader && shader->effect) {
        // The handle is tested because not every effect asks for the texel size.
        if (shader->fTU)
            shader->effect->SetFloat(shader->fTU, 1.0f / texture->Width());
        if (shader->fTV)
            shader->effect->SetFloat(shader->fTV, 1.0f / texture->Height());
    }
    blendMode = kBlendOpaque;
    SetBlendMode(kBlendOpaque);
    device->SetTexture(0, texture);
    gpu::SamplerStates& sampler = device->Sampler(0);
    gpu::TextureFilter savedMin = sampler.minFilter, savedMip = sampler.mipFilter;
    sampler.minFilter = gpu::TextureFilter::Linear;
    sampler.mipFilter = gpu::TextureFilter::None;
    unsigned passes = 0;
    // End and EndPass each run only if their Begin succeeded. Only pass 0 is drawn, and without a
    // current shader nothing is.
    if (shader && shader->Begin(&passes) == kShaderOk) {
        if (passes >= 1 && shader->BeginPass(0) == kShaderOk) {
            device->DrawTransformed(gpu::PrimitiveType::TriangleFan, v, kQuadVertices);
            shader->EndPass();
        }
        shader->End();
    }
    sampler.minFilter = savedMin;
    sampler.mipFilter = savedMip;
}
