// A small stage for the shader and mesh tests: the graphics object on the test context's
// device with its targets, the demo effect files (or replacements) in a mounted pack, box
// and plane models, and the set-up steps of the stage's frame (culling box, cascades, the
// shadow pass into the atlas quadrants, the scene parameters).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../gpu/GpuTestContext.h"
#include "TempFolder.h"
#include "engine/App.h"
#include "engine/Config.h"
#include "engine/Log.h"
#include "engine/PackFile.h"
#include "engine/PackWriter.h"
#include "engine/graphics/BaseShader.h"
#include "engine/graphics/Graphics.h"
#include "engine/model/C3DModel.h"
#include "engine/model/MeshBuffer.h"
#include "engine/model/ModelContext.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Sprite.h"
#include "platform/gpu/Surface.h"
#include "platform/gpu/Texture.h"
#include "platform/os/FileSystem.h"

namespace harness {

const int kSize = 64;
// Start walks this list and looks each name up in its effects map, so a map key that is not listed
// here is ignored without a message.
const char* const kEffectNames[] = {"Lambert", "Toon", "NoLight", "NoLightEx",
                                    "Shadow",  "Blur", "HDRMix",  "SoftShadow"};

// Reads from the source tree, not from a pack. If the text comes back empty, Start treats it like
// an empty replacement and leaves the file out of the pack.
inline std::string DemoEffect(const char* name) {
    std::string text;
    os::ReadWholeFile(std::string(QM_SOURCE_DIR) + "/content/QM_Pack/System/" + name + ".fx", text);
    return text;
}

// normal picks a side of the box and u, v span it. All three are unit axes, since AddQuad scales
// them by the half size. Swapping u and v does no harm to the winding, which AddQuad settles for
// each triangle.
struct Face {
    gpu::Vector3 normal, u, v;
};

// Appends a quad of the box (centre c, half size h) facing n, wound clockwise from outside.
inline void AddQuad(std::vector<SkinVertex>& vs, std::vector<uint16_t>& is, gpu::Vector3 c, gpu::Vector3 h,
                    const Face& f) {
    // Scaling by component pushes the centre out to the side and turns u, v into half edges. With
    // h {1, 2, 3}, the top face lies 2 above c, du is {1, 0, 0} and dv is {0, 0, 3}.
    gpu::Vector3 centre = {c.x + f.normal.x * h.x, c.y + f.normal.y * h.y, c.z + f.normal.z * h.z};
    gpu::Vector3 du = {f.u.x * h.x, f.u.y * h.y, f.u.z * h.z}, dv = {f.v.x * h.x, f.v.y * h.y, f.v.z * h.z};
    // Indices count from the start of the whole list, so the third quad of a box begins at 8.
    uint16_t base = static_cast<uint16_t>(vs.size());
    // The signs walk round the quad, so the triangles 0 1 2 and 0 2 3 share a diagonal and cover
    // it without overlap.
    const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        SkinVertex s{};
        gpu::Vector3 p = centre + du * su[i] + dv * sv[i];
        s.position[0] = p.x, s.position[1] = p.y, s.position[2] = p.z;
        s.normal[0] = f.normal.x, s.normal[1] = f.normal.y, s.normal[2] = f.normal.z;
        s.uv[0] = (su[i] + 1) / 2, s.uv[1] = (sv[i] + 1) / 2;
        vs.push_back(s);
    }
    uint16_t tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (auto& t : tri) {
        auto P = [&](int k) {
            const float* q = vs[base + k].position;
            return gpu::Vector3{q[0], q[1], q[2]};
        };
        // For the top face with half size 1 the edges are {2, 0, 0} and {2, 0, 2}; their cross
        // product {0, -4, 0} points against the normal, so 0 1 2 becomes 0 2 1. The bottom face
        // has the same edges and the opposite normal, and keeps its order.
        gpu::Vector3 n = gpu::Cross(P(t[1]) - P(t[0]), P(t[2]) - P(t[0]));
        // The game's front faces are clockwise: the left-handed cross product faces the viewer.
        if (gpu::Dot(n, f.normal) < 0)
            std::swap(t[1], t[2]);
        for (uint16_t k : t) is.push_back(static_cast<uint16_t>(base + k));
    }
}

// A model of one mesh without bones: a box (or, with flat, only its top face as a plane),
// one material with the given name and colour.
inline C3DModel* Box(gpu::Vector3 centre, gpu::Vector3 half, const char* materialName, const float* color,
                     bool flat = false) {
    // The top face must stay first: with flat the loop stops after it, which puts the plane at
    // centre.y + half.y.
    static const Face faces[] = {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                 {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                 {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    std::vector<SkinVertex> vs;
    std::vector<uint16_t> is;
    for (int i = 0; i < (flat ? 1 : 6); ++i) AddQuad(vs, is, centre, half, faces[i]);
    // The caller owns the returned model and has to delete it.
    C3DModel* model = new C3DModel;
    model->numMaterials = 1;
    model->materials = new C3DMaterial[1];
    C3DMaterial& m = model->materials[0];
    snprintf(m.name, sizeof(m.name), "%s", materialName);
    for (int i = 0; i < 4; ++i) m.color[i] = color[i];
    m.diffuse = 1;
    m.ambient = 0.25f;
    m.emissive = 0;
    m.specular = 0;
    model->numMeshes = 1;
    model->meshes = new C3DMesh[1];
    C3DMesh& mesh = model->meshes[0];
    mesh.model = model;
    mesh.numVertices = static_cast<int32_t>(vs.size());
    mesh.numTriangles = static_cast<int32_t>(is.size() / 3);
    // The vertex buffer is sized in bytes, the index buffer in indices; each index is two bytes. A
    // box has 24 vertices and 36 indices, so 72 bytes of indices are copied.
    mesh.sourceVB = MeshBuffer::CreateVertices(vs.size() * sizeof(SkinVertex), 0);
    memcpy(mesh.sourceVB->Lock(), vs.data(), vs.size() * sizeof(SkinVertex));
    mesh.sourceVB->Unlock();
    mesh.indexBuffer = MeshBuffer::CreateIndices(is.size(), false);
    memcpy(mesh.indexBuffer->Lock(), is.data(), is.size() * 2);
    mesh.indexBuffer->Unlock();
    mesh.subsets.push_back(new MeshSubset{0, 0, mesh.numTriangles});
    // With flat this is still the centre of the whole box, half.y below the plane.
    mesh.centroid[0] = centre.x, mesh.centroid[1] = centre.y, mesh.centroid[2] = centre.z;
    model->loaded = 1;
    return model;
}

// Holds one running engine for a test. The usual order is UseSize, Start, SetLight, SetUpFrame,
// BeginScene, draw, Read; a further picture starts again at SetUpFrame. Start and Stop set and
// clear the global gApp, so two stages must not run at the same time.
class Stage {
public:
    Stage() : app_(nullptr), g_(nullptr), stream_(-1), width_(kSize), height_(kSize) {}
    ~Stage() { Stop(); }

    // The render size for the next Start (kSize square unless set).
    void UseSize(int width, int height) {
        width_ = width;
        height_ = height;
    }

    // Starts graphics on the test device; effects maps names ("Toon") to replacement texts,
    // an empty text leaves the file out. False without a display.
    bool Start(int shader, int cascade, int hdr, const std::map<std::string, std::string>& effects = {}) {
        gpu::Device* device = GpuTestContext::Instance().Device();
        // Leaves before a member is set, so g_ stays null and the destructor's Stop has nothing to
        // undo.
        if (!device)
            return false;
        device->MakeCurrent();
        // Code that follows XDG_DATA_HOME now writes its user files to the temporary folder. The 1
        // replaces a value that is already set, such as an earlier stage's.
        setenv("XDG_DATA_HOME", temp_.Path().c_str(), 1);
        gApp = app_ = new App;
        // Opened before the shaders are built, so that their error reports land in the file that
        // Log reads.
        OpenLog(temp_.File("log.txt"));
        app_->config = new Config(temp_.File("QM.ini"));
        Config* c = app_->config;
        c->RenderWidth = width_;
        c->RenderHeight = height_;
        c->ShadowMapSize = 256;
        c->Shader = shader;
        c->Cascade = cascade;
        c->HDR = hdr;
        c->ShadowLowModel = 0;
        g_ = new Graphics;
        app_->graphics = g_;
        g_->config = c;
        SetModelContext(c, g_);
        g_->device = device;
        // As graphics start-up finds it, so the soft-shadow passes run where the device can.
        g_->simultaneousTargets =
            static_cast<uint32_t>(std::min(device->MaxDrawBuffers(), gpu::kMaxRenderTargets));
        g_->sprite = new gpu::Sprite(device);
        EXPECT_TRUE(g_->CreateTargets());
        g_->SetDefaultStates();
        g_->ready = 1;
        white_.reset(new gpu::Texture(1, 1, gpu::TextureFormat::A8R8G8B8, false));
        *reinterpret_cast<uint32_t*>(white_->Pixels()) = 0xffffffffu;
        // The texel was written through a raw pointer, so the texture has to be told that its
        // pixels changed.
        white_->Changed();
        app_->texWhite = white_.get();
        g_->whiteTexture = white_.get();
        PackWriter pack;
        for (const char* name : kEffectNames) {
            auto it = effects.find(name);
            std::string text = it != effects.end() ? it->second : DemoEffect(name);
            // An absent key falls back to the demo file, while a key with an empty text adds no
            // entry. {"Toon", ""} therefore makes Toon.fx a missing file.
            if (!text.empty())
                pack.Add(std::string("System\\") + name + ".fx", text);
        }
        std::string path = temp_.File("pack.dat");
        std::string image = pack.Image();
        os::WriteFileAtomic(path, image.data(), image.size());
        // The pack has to be mounted before CreateShaders, which loads the System\*.fx entries.
        // The stream stays open until Stop.
        stream_ = OpenPackStream(path.c_str());
        EXPECT_TRUE(stream_ >= 0 && ReadPackDirectory(stream_, 1));
        if (shader)
            g_->CreateShaders();
        g_->currentShader = g_->lambertShader;
        // Runs last in Start, so a test can change any of these values through g() before it calls
        // SetUpFrame.
        DefaultCamera();
        return true;
    }

    // Shaders, targets and sprite go while g_->device is still set. The device belongs to
    // GpuTestContext and is merely let go. A second call returns at once because g_ is null, so a
    // test may stop early and leave the destructor to run it again.
    void Stop() {
        if (!g_)
            return;
        g_->DeleteShaders();
        g_->ReleaseTargets();
        delete g_->sprite;
        g_->sprite = nullptr;
        // The device is shared with later tests, so no program of the deleted effects may stay
        // bound.
        g_->device->SetProgram(0);
        g_->device = nullptr;
        // Detached first, so the App's destructor finds null instead of the Graphics deleted just
        // before it or the texture that white_ owns.
        app_->graphics = nullptr;
        app_->texWhite = nullptr;
        delete g_;
        delete app_;
        gApp = nullptr;
        g_ = nullptr;
        // The directory refers to the stream, so it is emptied before the stream closes. A stream
        // that failed to open is negative and is skipped.
        ClearPackDirectory();
        if (stream_ >= 0)
            ClosePackStream(stream_);
        stream_ = -1;
        CloseLog();
    }

    // Reads the file anew on each call, so reports from a later CreateShaders show up too.
    std::string Log() {
        std::string text;
        os::ReadWholeFile(temp_.File("log.txt"), text);
        return text;
    }

    // The stage's defaults with a square picture.
    void DefaultCamera() {
        g_->nearZ = 0.5f;
        g_->farZ = 100;
        g_->fov = 3.14159265f / 4;
        // Stays 1 whatever UseSize was given; a test with another shape sets the aspect itself.
        g_->aspect = 1;
        g_->lightNear = 10;
        g_->lightFarLimit = 400;
        g_->lightFov = 3.14159265f / 4;
        g_->lightOffset = {-50, 50, -50};
        g_->lightUp = {0, 1, 0};
        const float b = 20;
        // Bits 0, 1 and 2 of i choose the signs of x, y and z: i = 5 gives {20, -20, 20}.
        for (int i = 0; i < 8; ++i) g_->sceneBounds[i] = {i & 1 ? b : -b, i & 2 ? b : -b, i & 4 ? b : -b};
        float light[4] = {1, 1, 1, 1}, fog[4] = {0.5f, 0.5f, 0.5f, 1}, fogParam[4] = {0, 0, 0, 0};
        memcpy(g_->lightColor, light, sizeof(light));
        memcpy(g_->fogColor, fog, sizeof(fog));
        memcpy(g_->fogColor2, fog, sizeof(fog));
        memcpy(g_->fogParam, fogParam, sizeof(fogParam));
    }

    // Needs a direction of non-zero length, and has to come before SetUpFrame, which copies the
    // vector into the scene effects. DefaultCamera sets no direction. ShadowPass places its light
    // by lightOffset, not by this vector.
    void SetLight(gpu::Vector3 direction) {
        gpu::Vector3 n = gpu::Normalize(direction);
        g_->lightDirection[0] = n.x, g_->lightDirection[1] = n.y, g_->lightDirection[2] = n.z;
        g_->lightDirection[3] = 0;
    }

    // Steps 2 and 5 of the stage frame: camera, culling box, cascades, shadow pass, parameters.
    void SetUpFrame(gpu::Vector3 eye, gpu::Vector3 target, const std::vector<C3DModel*>& casters) {
        target_ = target;
        // CullingBox transforms by g_->view, so the camera has to be set first.
        g_->SetCamera(eye, target, {0, 1, 0});
        CullingBox();
        // With Shader 0, Start built no shaders, and the shadow pass draws through one.
        if (!app_->config->Shader)
            return;
        ShadowPass(target, casters);
    }

    // The view-space box around the frustum from near to the shadow distance.
    void CullingBox() {
        g_->ComputeFrustumSlice(g_->nearZ, g_->shadowDistance, 1.0f);
        // Starts inside out, so the first corner replaces both ends. Corners running from {-4, -3,
        // 1} to {4, 3, 9} give the centre {0, 0, 5} and the half size {4, 3, 4}.
        gpu::Vector3 lo = {1e9f, 1e9f, 1e9f}, hi = {-1e9f, -1e9f, -1e9f};
        for (const gpu::Vector3& c : g_->sliceCorners) {
            gpu::Vector3 p = gpu::TransformCoord(c, g_->view);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        g_->frustumCentre = (lo + hi) * 0.5f;
        g_->frustumHalfSize = (hi - lo) * 0.5f;
    }

    void ShadowPass(gpu::Vector3 target, const std::vector<C3DModel*>& casters) {
        g_->lightFocus = target;
        g_->lightTarget = g_->lightFocus;
        g_->lightPosition = g_->lightTarget + g_->lightOffset;
        // Has to run before the loop: it supplies cascadeCount and the splits, and cascade i lies
        // between splits[i] and splits[i + 1].
        g_->ComputeCascadeSplits();
        int n = g_->cascadeCount;
        gpu::Device* d = g_->device;
        d->SetRenderTarget(0, g_->shadowSurface);
        d->SetDepthSurface(g_->shadowDepth);
        // In OpenGL a depth clear obeys the write mask, so depth writes are switched on before
        // Clear. The quadrants share one surface, so it is cleared once, ahead of the loop; where
        // no caster draws, the atlas keeps the far value.
        d->States().zEnable = true;
        d->States().zWrite = true;
        d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xffffffffu, 1.0f, 0);
        // Models draw with g_->currentShader, so this is what sends the casters through the shadow
        // effect.
        g_->currentShader = g_->shadowShader;
        for (int i = 0; i < n; ++i) {
            g_->ComputeFrustumSlice(g_->splits[i], g_->splits[i + 1], 1.1f);
            g_->ComputeShadowMatrices();
            // Vectors are rows, so the leftmost matrix applies first: light view, projection, then
            // the quadrant of the atlas. It is stored here because the next turn overwrites the
            // light matrices.
            g_->lightTexMatrices[i] = g_->lightView * g_->lightProjection * g_->atlasTexMatrices[i];
            BaseShader* s = g_->shadowShader;
            if (s->effect && s->matVP)
                s->effect->SetMatrix(s->matVP, g_->lightView * g_->lightProjection * g_->halfTexel);
            d->SetViewport(g_->atlasViewports[i]);
            for (C3DModel* m : casters) m->Draw(gpu::Matrix::Identity(), -1, 1.0f);
        }
        BaseShader* scene[] = {g_->lambertShader, g_->toonShader, g_->noLightShader, g_->noLightExShader};
        for (BaseShader* s : scene) {
            // A shader whose file was missing or broken still exists, but with a null effect.
            // Handles are null where a class does not fetch them or the file does not declare
            // them, hence the test before each value.
            if (!s || !s->effect)
                continue;
            gpu::Effect* e = s->effect;
            if (s->matVP)
                e->SetMatrix(s->matVP, g_->view * g_->projection);
            const float* l = g_->lightDirection;
            if (s->vLight)
                e->SetVector(s->vLight, {l[0], l[1], l[2], l[3]});
            if (s->vLightColor)
                e->SetVector(s->vLightColor, Vec(g_->lightColor));
            if (s->vFogColor)
                e->SetVector(s->vFogColor, Vec(g_->fogColor));
            if (s->vFogParam)
                e->SetVector(s->vFogParam, Vec(g_->fogParam));
            // Four matrices go up whatever n is. Entries from n onwards keep what they held
            // before, and nSplit carries the number drawn.
            if (s->matLPB)
                e->SetMatrixArray(s->matLPB, g_->lightTexMatrices, 4);
            // The far ends of the cascades; splits[0], the near end of the first, is left out.
            if (s->vSplitDist)
                e->SetVector(s->vSplitDist, {g_->splits[1], g_->splits[2], g_->splits[3], g_->splits[4]});
            if (s->nSplit)
                e->SetInt(s->nSplit, n);
            if (s->fShadowTexel)
                e->SetFloat(s->fShadowTexel, g_->shadowTexel);
            if (s->fShadowPower)
                e->SetFloat(s->fShadowPower, 1.0f);
        }
    }

    // Step 6.1 and 6.2: the scene target with the atlas on stage 1.
    void BeginScene(gpu::Surface* target) {
        // Call it after SetUpFrame, which leaves the atlas as target with a quadrant's viewport.
        // The target changes before the atlas is bound as a texture, since OpenGL leaves sampling
        // from the current target undefined.
        gpu::Device* d = g_->device;
        d->SetRenderTarget(0, target);
        d->SetDepthSurface(g_->mainDepth);
        d->SetViewport({0, 0, width_, height_, 0, 1});
        d->States().zEnable = true;
        d->States().zWrite = true;
        d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xff000000u, 1.0f, 0);
        // Replaces the current shader, so a test that wants another one sets it after this call.
        g_->currentShader = g_->lambertShader;
        d->SetTexture(1, g_->shadowTexture);
        d->Sampler(1).addressU = d->Sampler(1).addressV = gpu::TextureAddress::Clamp;
    }

    // Drops the size it gets back. At assumes rows of width_ pixels, so the surface should have
    // the render size.
    std::vector<uint32_t> Read(gpu::Surface* s) {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(g_->device->ReadPixels(s, pixels, w, h));
        return pixels;
    }

    // Pixel of a world point in the scene picture.
    void Project(gpu::Vector3 p, int& x, int& y) {
        // Uses the target and matrices of the last SetUpFrame. The point is taken relative to the
        // camera target first.
        gpu::Vector3 c = gpu::TransformCoord(p - target_, g_->view * g_->projection);
        // Floor keeps a point just off the left edge at -1, where a plain cast would give 0 and
        // hide the miss from At. Clip y points up and rows run down: with height 64, y 0.5 falls
        // in row 16.
        x = static_cast<int>(std::floor((c.x + 1) / 2 * width_));
        y = static_cast<int>(std::floor((1 - c.y) / 2 * height_));
    }
    uint32_t At(const std::vector<uint32_t>& pixels, gpu::Vector3 p) {
        int x, y;
        Project(p, x, y);
        EXPECT_TRUE(x >= 0 && x < width_ && y >= 0 && y < height_) << x << "," << y;
        // The miss is already reported; clamping keeps the read inside the vector so the test can
        // go on.
        x = std::max(0, std::min(width_ - 1, x));
        y = std::max(0, std::min(height_ - 1, y));
        return pixels[static_cast<size_t>(y) * width_ + x];
    }

    Graphics* g() { return g_; }
    App* app() { return app_; }

    static gpu::Vector4 Vec(const float* v) { return {v[0], v[1], v[2], v[3]}; }

private:
    // Declared first and so destroyed last, after Stop has closed the log and the pack stream kept
    // in it.
    TempFolder temp_;
    App* app_;
    Graphics* g_;
    int stream_;
    int width_, height_;
    std::unique_ptr<gpu::Texture> white_;
    gpu::Vector3 target_;
};

// Pixels are laid out as 0xAARRGGBB: 0xff4080ff gives red 64, green 128 and blue 255.
inline int Red(uint32_t c) {
    return static_cast<int>((c >> 16) & 0xff);
}
inline int Green(uint32_t c) {
    return static_cast<int>((c >> 8) & 0xff);
}
inline int Blue(uint32_t c) {
    return static_cast<int>(c & 0xff);
}

}  // namespace harness

// A macro because GTEST_SKIP returns from the function it stands in, and the stage has to live in
// the test's own scope. The variadic part lets a braced effects map with commas pass through
// whole.
#define START_STAGE(stage, ...)                                \
    harness::Stage stage;                                      \
    if (!stage.Start(__VA_ARGS__)) {                           \
        GTEST_SKIP() << "no display or no OpenGL 3.3 context"; \
    }
