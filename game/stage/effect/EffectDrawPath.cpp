// Effect drawing path. Vertices and indices go through one growing stream buffer of each kind.
#include "stage/effect/EffectDrawPath.h"

#include <cstring>

#include "engine/App.h"
#include "engine/Config.h"
#include "engine/graphics/BaseShader.h"
#include "engine/graphics/Graphics.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/FixedFunction.h"
#include "platform/gpu/GpuBuffer.h"
#include "platform/gpu/Texture.h"
#include "stage/effect/EffectData.h"

namespace {

// Draws effect shapes on the shared device. DrawEffectGeometry is the way in: it builds the
// indices of a quad list, lets FinalWorld add the mirror step and the target translation, shows
// the call to the capture function and then sets the render states. Submit copies the vertices
// into the stream buffers, which the next draw overwrites, and draws with the unlit shader or the
// fixed pipeline. ViewRotation, CameraRotation and MirrorPass read the same graphics object for
// code that places shapes.
std::function<void(const EffectDrawCall&)>& Capture() {
    static std::function<void(const EffectDrawCall&)> capture;
    return capture;
}

// A buffer of the kind that holds at least bytes, replaced by a larger one (on the drawing
// thread) when it is short.
gpu::GpuBuffer& Stream(gpu::GpuBuffer*& buffer, gpu::GpuBuffer::Kind kind, size_t bytes) {
    // Sizes double from 4096, so a request for 10000 bytes gives 16384. The old contents are
    // dropped, which is fine because Submit refills the buffer before each draw.
    if (!buffer || buffer->Size() < bytes) {
        size_t size = buffer ? buffer->Size() : 4096;
        while (size < bytes) size *= 2;
        delete buffer;
        buffer = new gpu::GpuBuffer(kind, size);
    }
    return *buffer;
}

// Left to the end of the program like the other shared stream buffers: their GL names must not
// be deleted after the context has gone.
gpu::GpuBuffer* gVertexStream = nullptr;
gpu::GpuBuffer* gIndexStream = nullptr;

Graphics* TheGraphics() {
    return gApp ? gApp->graphics : nullptr;
}

gpu::Matrix FinalWorld(const gpu::Matrix& world) {
    Graphics* g = TheGraphics();
    if (!g)
        return world;
    gpu::Matrix m = world;
    // With row vectors the factors apply from left to right, so y becomes 2h - y: at h = 10 a
    // point at 13 goes to -3, then 3, then 7. The target translation must come after the flip or
    // it would be mirrored too.
    if (g->mirrorTransform) {
        float h = g->mirrorHeight;
        m = m * gpu::Matrix::Translation(0, -h, 0) * gpu::Matrix::Scaling(1, -1, 1) *
            gpu::Matrix::Translation(0, h, 0);
    }
    return m * g->targetTranslation;
}

void ApplyBlend(Graphics& g, int32_t mode) {
    // The mode is recorded even when it is out of range, but then SetBlendMode is not called.
    g.blendMode = mode;
    if (mode >= 0 && mode < kBlendModes)
        g.SetBlendMode(mode);
}

void Submit(Graphics& g, gpu::Texture* texture, const gpu::Matrix& world,
            const std::vector<EffectVertex>& vertices, const std::vector<uint32_t>& indices, bool fan) {
    gpu::Device* device = g.device;
    size_t vertexBytes = vertices.size() * sizeof(EffectVertex);
    gpu::GpuBuffer& vb = Stream(gVertexStream, gpu::GpuBuffer::kVertices, vertexBytes);
    std::memcpy(vb.Lock(), vertices.data(), vertexBytes);
    vb.Unlock();
    device->SetStreamSource(&vb);
    if (!fan) {
        // Indices are 32 bits wide because a sphere of 256 by 256 bands has 262144 vertices, more
        // than 16 bits can number.
        size_t indexBytes = indices.size() * sizeof(uint32_t);
        gpu::GpuBuffer& ib = Stream(gIndexStream, gpu::GpuBuffer::kIndices32, indexBytes);
        std::memcpy(ib.Lock(), indices.data(), indexBytes);
        ib.Unlock();
        device->SetIndices(&ib);
    }
    device->SetVertexDeclaration(EffectVertexDecl);
    device->SetTexture(0, texture);
    gpu::SamplerStates& sampler = device->Sampler(0);
    sampler.minFilter = sampler.magFilter = sampler.mipFilter = gpu::TextureFilter::Linear;
    // A fan is taken as four vertices and two triangles whatever the vector's size; a list of 24
    // indices gives 8 triangles.
    int primitives = fan ? 2 : static_cast<int>(indices.size() / 3);
    auto draw = [&]() {
        if (fan)
            device->DrawPrimitive(gpu::PrimitiveType::TriangleFan, 0, primitives);
        else
            device->DrawIndexedPrimitive(gpu::PrimitiveType::TriangleList, 0, 0, primitives);
    };
    Config* config = gApp ? gApp->config : nullptr;
    BaseShader* shader = g.noLightShader;
    if (config && config->Shader != 0 && shader && shader->effect) {
        shader->SetWorld(world);
        unsigned passes = 0;
        // The pass number is built from two switches: mirror adds 2 and HDR adds 1, so a mirrored
        // HDR draw uses pass 3. If the effect has no such pass, nothing is drawn.
        unsigned pass = (g.mirrorTransform ? 2u : 0u) + (config->HDR ? 1u : 0u);
        if (shader->Begin(&passes) == kShaderOk) {
            if (pass < passes && shader->BeginPass(pass) == kShaderOk) {
                draw();
                shader->EndPass();
            }
            shader->End();
        }
        // Once the shader is chosen, a failed Begin or BeginPass skips the draw and does not fall
        // back to the fixed pipeline.
        return;
    }
    gpu::FixedFunction& ff = gpu::FixedFunction::Shared();
    ff.projection = g.projection;
    ff.view = g.view;
    ff.world = world;
    if (ff.Prepare(device, EffectVertexDecl)) {
        draw();
        ff.Finish(device);
    }
    // The object is shared, so the effect's world matrix is not left in it.
    ff.world = gpu::Matrix::Identity();
}

}  // namespace

void SetEffectDrawCapture(std::function<void(const EffectDrawCall&)> capture) {
    Capture() = std::move(capture);
}

void DrawEffectGeometry(gpu::Texture* texture, const gpu::Matrix& world, int32_t blend,
                        const std::vector<EffectVertex>& vertices, bool fan, int32_t depthTest) {
    if (!texture || texture->Width() <= 0 || texture->Height() <= 0 || vertices.empty())
        return;
    std::vector<uint32_t> indices;
    if (!fan)
        indices = QuadListIndices(vertices.size());
    gpu::Matrix final = FinalWorld(world);
    // This runs before the device check, so draws can be captured without graphics. The call holds
    // pointers to the caller's vertices and a local index vector, valid only until the capture
    // function returns.
    if (Capture())
        Capture()(EffectDrawCall{&vertices, &indices, final, blend, depthTest});
    Graphics* g = TheGraphics();
    if (!g || !g->device || !EffectVertexDecl)
        return;
    gpu::RenderStates& states = g->device->States();
    int32_t savedBlend = g->blendMode;
    // Shapes are seen from both sides, and the mirror step reverses their winding, so culling
    // would drop faces.
    states.cull = gpu::CullMode::None;
    states.alphaRef = 0;
    if (depthTest != kDepthUnchanged)
        states.zEnable = depthTest != 0;
    ApplyBlend(*g, blend);
    Submit(*g, texture, final, vertices, indices, fan);
    ApplyBlend(*g, savedBlend);
    // Culling and the depth test go back to fixed values, CCW and on, while the blend mode goes
    // back to the one saved above.
    states.cull = gpu::CullMode::CCW;
    if (depthTest != kDepthUnchanged)
        states.zEnable = true;
}

gpu::Matrix ViewRotation() {
    Graphics* g = TheGraphics();
    gpu::Matrix v = g ? g->view : gpu::Matrix::Identity();
    // Row 3 holds the translation; without graphics the result is the identity.
    v.m[3][0] = v.m[3][1] = v.m[3][2] = 0;
    return v;
}

gpu::Matrix CameraRotation() {
    gpu::Matrix inverse = gpu::Matrix::Identity();
    Graphics* g = TheGraphics();
    // A view that cannot be inverted gives the identity, so callers get a usable matrix in either
    // case.
    if (g && gpu::Inverse(g->view, inverse))
        inverse.m[3][0] = inverse.m[3][1] = inverse.m[3][2] = 0;
    else
        inverse = gpu::Matrix::Identity();
    return inverse;
}

bool MirrorPass() {
    Graphics* g = TheGraphics();
    return g && g->mirrorTransform;
}
