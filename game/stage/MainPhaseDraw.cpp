// One drawn frame of the stage: the screens that replace it (loading, result, pause, cut-in)
// and the 3D frame, on the fixed path or the shader path (shadow cascades, mirror image, scene
// with the shadow term, agents with afterimages, soft shadows, effect pass, HDR glow), then the
// zoom afterimage, the composite onto the main target and the overlays.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/App.h"
#include "engine/Clock.h"
#include "engine/Config.h"
#include "engine/graphics/BaseShader.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/HDRMixShader.h"
#include "engine/graphics/LambertShader.h"
#include "engine/graphics/ToonShader.h"
#include "engine/model/C3DModel.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/FixedFunction.h"
#include "platform/gpu/GpuBuffer.h"
#include "platform/gpu/Surface.h"
#include "platform/gpu/Texture.h"
#include "stage/MainPhase.h"
#include "stage/StageDrawState.h"
#include "stage/agent/BaseAgent.h"
#include "stage/effect/EffectData.h"
#include "stage/effect/EffectDrawPath.h"
#include "stage/effect/EffectGeometry.h"

namespace {

// Uploaded through SetSceneFog in place of g->fogParam around effect drawing. The programs keep
// the vector until it is set again, so g->fogParam has to go back before fogged geometry is drawn.
const float kNoFog[4] = {0, -100, 0, 0};
const uint32_t kWhite = 0xffffffffu;
const uint32_t kBlack = 0xff000000u;
const uint32_t kGlowBackground = 0xff404040u;
const uint32_t kReflectionColor = 0x40ffffffu;
const float kGlowDepth = 0.999f;
// The alpha is 16 per level, so the strongest zoom afterimage is 16 * 8 = 128, about half opaque.
const int32_t kMaxAfterimageLevel = 8;
const float kOrbHalfSide = 0.15f;
const float kOrbCellFirst = 32.0f, kOrbCellLast = 64.0f;  // the 32 x 32 texel cell at (32, 32)
const int kOrbQuadVertices = 4;

gpu::Vector4 Vec(const float* v) {
    return {v[0], v[1], v[2], v[3]};
}

void ClearIfReady(Graphics* g, uint32_t flags, uint32_t color) {
    if (g->ready)
        g->device->Clear(flags, color, 1.0f, 0);
}

void SetViewport(Graphics* g, int32_t w, int32_t h) {
    g->device->SetViewport({0, 0, w, h, 0, 1});
}

// A texture's top-left sw x sh drawn over (x, y) at dw x dh.
void Blit(Graphics* g, gpu::Texture* texture, int32_t sw, int32_t sh, float x, float y, float dw, float dh,
          uint32_t color, int32_t blend) {
    g->DrawSprite(texture, dw, dh, x, y, color, 0, 0, sw, sh, blend);
}

// Fills the caller's array and returns it. Entries may be null, so callers test the shader, its
// effect and the parameter handle before they set anything.
BaseShader* const* SceneShaders(Graphics* g, BaseShader* out[4]) {
    out[0] = g->lambertShader;
    out[1] = g->toonShader;
    out[2] = g->noLightShader;
    out[3] = g->noLightExShader;
    return out;
}

void SetSceneFog(Graphics* g, const float fog[4]) {
    BaseShader* shaders[4];
    // A braced list is evaluated from left to right, so the call in its first element has filled
    // the array before shaders[1] to shaders[3] are read.
    for (BaseShader* s : {SceneShaders(g, shaders)[0], shaders[1], shaders[2], shaders[3]}) {
        if (s && s->effect && s->vFogParam)
            s->effect->SetVector(s->vFogParam, Vec(fog));
    }
}

// Repeats the last column and row of the top-left w x h of a target a few pixels outwards: the
// blurs of that region and its filtered enlargement then meet its own edge instead of the black
// beyond, which would grey an unshadowed rim along the picture's right and bottom edges.
void ExtendEdges(gpu::Device* d, gpu::Surface* s, int32_t w, int32_t h) {
    const int32_t kEdgeCopies = 4;  // the two blur taps and the enlargement's filter tap
    if (w <= 0 || h <= 0)
        return;
    // The copies stop at the surface's own size: a 640 wide picture on a 642 wide surface gets two
    // extra columns, and on a 640 wide one none.
    int32_t right = std::min(w + kEdgeCopies, s->Width()), bottom = std::min(h + kEdgeCopies, s->Height());
    const gpu::Rect column = {w - 1, 0, w, h}, besideColumn = {w, 0, right, h};
    if (right > w)
        d->StretchRect(s, &column, s, &besideColumn, false);
    // The row reaches to right, not to w, so it picks up the columns just copied and fills the
    // corner too. The column copy must therefore come first.
    const gpu::Rect row = {0, h - 1, right, h}, belowRow = {0, h, right, bottom};
    if (bottom > h)
        d->StretchRect(s, &row, s, &belowRow, false);
}

// The shadow term is written to a second render target beside the scene colours, so a device with
// a single target goes without soft shadows whatever the setting says.
bool SoftShadowsApply(const Graphics* g, const Config* c) {
    return c->SoftShadow && g->simultaneousTargets > 1;
}

bool WantsAfterimage(const BaseAgent* a, const Config* c) {
    return a->blurMode != 0 && c->MotionBlur && a->model && a->model->motionBlur;
}

// The trail quads of every orb share one buffer, filled once per pass and grown (in whole
// orbs) when more orbs fly than it holds. Left to the end of the program like the other shared
// stream buffers, whose GL names must not be deleted after the context has gone.
gpu::GpuBuffer& OrbStream(int quads) {
    static gpu::GpuBuffer* buffer = nullptr;
    // The vertex declaration is fed straight from EffectVertex, four to a quad. The caller passes
    // whole trails, that is flying orbs times kEtherOrbTrail.
    size_t bytes = sizeof(EffectVertex) * kOrbQuadVertices * static_cast<size_t>(quads);
    if (!buffer || buffer->Size() < bytes) {
        // Starts with room for eight orbs' trails and doubles until the request fits: with 20 orbs
        // flying, 8 becomes 16, then 32.
        size_t size = buffer ? buffer->Size() : sizeof(EffectVertex) * kOrbQuadVertices * kEtherOrbTrail * 8;
        while (size < bytes) size *= 2;
        // Growing drops the old contents, so a pass must ask for its full size before it writes. A
        // reference from an earlier call dangles after a growth.
        delete buffer;
        buffer = new gpu::GpuBuffer(gpu::GpuBuffer::kVertices, size);
    }
    return *buffer;
}

// Draws four vertices from first on as a fan of two triangles. On the shader path the caller has
// already called Begin and calls End afterwards; with a null shader it must have set the
// fixed-function view and projection, as only the world matrix is set here.
void DrawOrbQuad(Graphics* g, BaseShader* shader, unsigned pass, const gpu::Matrix& world, int first) {
    gpu::Device* d = g->device;
    if (shader) {
        shader->SetWorld(world);
        if (shader->BeginPass(pass) == kShaderOk) {
            d->DrawPrimitive(gpu::PrimitiveType::TriangleFan, first, 2);
            shader->EndPass();
        }
        return;
    }
    gpu::FixedFunction& ff = gpu::FixedFunction::Shared();
    ff.world = world;
    if (ff.Prepare(d, EffectVertexDecl)) {
        d->DrawPrimitive(gpu::PrimitiveType::TriangleFan, first, 2);
        ff.Finish(d);
    }
}

// Colour of trail point j (0 the orb itself) of an orb that has flown for age frames.
uint32_t EtherOrbColor(int32_t age, int32_t point) {
    // Point j has the colour the orb itself had j frames ago, so the colours run back along the
    // trail. One cycle takes about 63 frames (2 pi / 0.1).
    float q = static_cast<float>(age - point) * 0.1f;
    // Point 0 is opaque at 255 and point 7 is down to 31. Point 8 would go below zero and wrap, so
    // 7 is the last point this formula can serve.
    uint32_t a = static_cast<uint32_t>(255 - 32 * point);
    // The swings are chosen to stay inside a byte, since the channels are shifted together without
    // a mask: red 97 to 223, green 161 to 223, blue 193 to 255.
    uint32_t r = static_cast<uint32_t>(160 + static_cast<int32_t>(63 * std::cos(q)));
    uint32_t gr = static_cast<uint32_t>(192 + static_cast<int32_t>(31 * std::sin(q + 4.2f)));
    uint32_t b = static_cast<uint32_t>(224 + static_cast<int32_t>(31 * std::cos(q + 0.7f)));
    return a << 24 | r << 16 | gr << 8 | b;
}

}  // namespace

// ---- Dispatch ----

void MainPhase::Draw() {
    Graphics* g = gApp ? gApp->graphics : nullptr;
    Config* c = gApp ? gApp->config : nullptr;
    if (!g || !g->device || !c)
        return;
    // The order of these tests is the priority of the screens: loading, the held loading picture,
    // the result, the pause menu, the cut-in, and the 3D frame only when none of them applies.
    if (state == kStageLoading || gStageLoading == 1) {
        DrawLoadingScreen();
        return;
    }
    // The frame that ends the loading is drawn before the stage's first frame has run.
    if (firstFramePending && state != kStageClear) {
        DrawLoadingFrame(loadingFrame);
        return;
    }
    if (state == kStageClear) {
        DrawResultScreen();
        return;
    }
    // The pause menu is the one replacement screen whose scene is opened here. DrawPauseMenu must
    // not begin its own, and nothing is drawn when BeginScene fails.
    if (pauseState >= 1) {
        g->device->SetViewport({0, 0, c->RenderWidth, c->RenderHeight, 0, 1});
        // The menu draws its backdrop chain and rows inside one scene.
        if (g->BeginScene()) {
            DrawPauseMenu();
            g->EndScene();
        }
        return;
    }
    if (cutin == 1) {
        DrawCutinScreen();
        return;
    }
    DrawStage();
}

// ---- The 3D frame ----

void MainPhase::DrawStage() {
    Graphics* g = gApp->graphics;
    Config* c = gApp->config;
    StageDrawState& s = StageDrawState::Shared();
    s.times = StageDrawTimes{};
    StageDrawState::SceneSizeFor(c, s.sceneWidth, s.sceneHeight);
    gpu::RenderStates& rs = g->device->States();
    // DrawFrameTail leaves depth testing and lighting off for its sprites, so both are switched on
    // again before the next frame's geometry.
    rs.zEnable = rs.zWrite = true;
    gpu::FixedFunction::Shared().lighting = true;
    // Needs to run before either path, since both read g->view and g->projection and the culling
    // box is derived from them.
    SetUpCamera();
    double start = GetTimeMs();
    for (int32_t slot = kAgentSlots - 1; slot >= 0; --slot) {
        BaseAgent* a = agents[slot];
        // An agent that wants afterimages gets 1 on one frame in three, when blurFrame is 0, and 0
        // otherwise. Skinning is done once here, ahead of the several passes that draw the agent.
        if (a)
            a->Skin(s.blurFrame == 0 && WantsAfterimage(a, c) ? 1 : 0);
    }
    // Advances after the loop so that all slots see the same value within a frame: 0, 1, 2, 0.
    s.blurFrame = (s.blurFrame + 1) % 3;
    s.times.skinning = GetTimeMs() - start;
    if (c->Shader == 0)
        DrawFixedScene(s.sceneWidth, s.sceneHeight);
    else
        DrawShaderScene(s.sceneWidth, s.sceneHeight);
    // Both paths leave their finished picture in subSurfaces[0], and the tail takes it from there.
    DrawFrameTail(s.sceneWidth, s.sceneHeight);
}

void MainPhase::SetUpCamera() {
    Graphics* g = gApp->graphics;
    g->SetCamera({cameraEye[0], cameraEye[1], cameraEye[2]},
                 {cameraTarget[0], cameraTarget[1], cameraTarget[2]}, {0, 1, 0});
    // The culling box: the frustum up to the shadow distance, boxed in view space.
    g->ComputeFrustumSlice(g->nearZ, g->shadowDistance, 1.0f);
    // The bounds start inverted, so the first corner replaces both of them.
    gpu::Vector3 lo = {1e30f, 1e30f, 1e30f}, hi = {-1e30f, -1e30f, -1e30f};
    for (const gpu::Vector3& corner : g->sliceCorners) {
        // sliceCorners is scratch that the next ComputeFrustumSlice overwrites, as the shadow
        // cascades do, so the box is taken from it now.
        gpu::Vector3 p = gpu::TransformCoord(corner, g->view);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    g->frustumCentre = (lo + hi) * 0.5f;
    g->frustumHalfSize = (hi - lo) * 0.5f;
}

// The call on the agent is the same in all passes. What differs is the state set on Graphics
// beforehand, such as currentShader, effectPass, glowPass and mirrorTransform, so set that first.
void MainPhase::DrawAgents(bool mirroredOnly) {
    for (int32_t slot = kAgentSlots - 1; slot >= 0; --slot) {
        BaseAgent* a = agents[slot];
        if (a && (!mirroredOnly || a->mirror))
            a->Draw(-1);
    }
}

void MainPhase::DrawBrightness(int32_t w, int32_t h, int32_t scale) {
    // Out-of-range brightness saturates rather than wrapping the alpha.
    float v = std::min(std::max(brightness, -1.0f), 1.0f);
    // The sign picks the colour and the size the alpha: with scale 255, 0.5 lays white at alpha
    // 127 over the picture and -0.5 black at alpha 127. Zero draws nothing.
    if (v > 0)
        gApp->graphics->FillRect(0, 0, w, h, (static_cast<uint32_t>(scale * v) << 24) | 0xffffffu);
    else if (v < 0)
        gApp->graphics->FillRect(0, 0, w, h, static_cast<uint32_t>(-scale * v) << 24);
}

void MainPhase::DrawFixedScene(int32_t w, int32_t h) {
    Graphics* g = gApp->graphics;
    StageDrawState& s = StageDrawState::Shared();
    gpu::FixedFunction& ff = gpu::FixedFunction::Shared();
    gpu::RenderStates& rs = g->device->States();
    ff.light.direction = {g->lightDirection[0], g->lightDirection[1], g->lightDirection[2]};
    ff.light.diffuse = Vec(g->lightColor);
    ff.light.ambient = {0.6f, 0.6f, 0.6f, 1.0f};
    ff.light.enabled = true;
    ff.lighting = true;
    ff.view = g->view;
    ff.projection = g->projection;
    // Drawn at scene size into the first sub target, not the main one; DrawFrameTail scales it to
    // the render size.
    g->device->SetRenderTarget(0, g->subSurfaces[0]);
    g->device->SetDepthSurface(g->mainDepth);
    SetViewport(g, w, h);
    ClearIfReady(g, gpu::kClearTarget | gpu::kClearZBuffer, kBlack);
    if (!g->BeginScene())
        return;
    g->effectPass = g->glowPass = 0;
    // The background leaves no depths behind, so the blocks drawn next cover it wherever they
    // fall.
    rs.zWrite = false;
    ff.fog.enabled = true;
    // Packs the float colour into bytes under an opaque alpha: a channel of 1.0 becomes 254, and
    // fractions are cut off.
    ff.fog.color = kBlack | (static_cast<uint32_t>(g->fogColor[0] * 254) << 16) |
                   (static_cast<uint32_t>(g->fogColor[1] * 254) << 8) |
                   static_cast<uint32_t>(g->fogColor[2] * 254);
    ff.fog.start = g->fogParam[0];
    ff.fog.end = g->fogParam[1];
    double sceneStart = GetTimeMs();
    if (map)
        map->DrawBackground(cameraTarget);
    rs.zWrite = true;
    if (map)
        map->DrawBlocks(cameraTarget);
    // The brightness rectangle must cover the whole image, so fog and the depth test are off for
    // it. It comes before the agents, which keep their own brightness.
    ff.fog.enabled = false;
    rs.zEnable = false;
    DrawBrightness(w, h, 255);
    rs.zEnable = true;
    ff.fog.enabled = true;
    double agentStart = GetTimeMs();
    DrawAgents(false);
    s.times.agents = GetTimeMs() - agentStart;
    // The map is drawn three times in this scene with the same call; afterPass and effectPass tell
    // the passes apart, so both must be back at 0 before the next frame's first pass.
    g->afterPass = 1;
    if (map)
        map->DrawBlocks(cameraTarget);
    g->afterPass = 0;
    // Effects are tested against the scene's depths but write none, so they do not cut holes into
    // one another.
    rs.zWrite = false;
    ff.fog.enabled = false;
    ff.lighting = false;
    g->effectPass = 1;
    DrawEffects();
    DrawEtherOrbs();
    if (map)
        map->DrawBlocks(cameraTarget);
    s.times.scene = GetTimeMs() - sceneStart;
    // The map's time is what remains after the agents, so it also holds the background, the
    // brightness rectangle, the effects and the orbs.
    s.times.map = s.times.scene - s.times.agents;
    g->EndScene();
}

void MainPhase::DrawShadowCascades() {
    Graphics* g = gApp->graphics;
    StageDrawState& s = StageDrawState::Shared();
    g->lightTarget = g->lightFocus;
    g->lightPosition = g->lightTarget + g->lightOffset;
    BaseShader* shadow = g->shadowShader;
    if (shadow && shadow->effect && shadow->vLight)
        shadow->effect->SetVector(shadow->vLight, Vec(g->lightDirection));
    // Cascade i covers the view depths from splits[i] to splits[i + 1], so n cascades use n + 1
    // split values.
    g->ComputeCascadeSplits();
    // The count never passes the atlas's four quadrants, whatever the setting says.
    int32_t n = std::min(std::max(g->cascadeCount, 0), kMaxCascades);
    // The first loop only collects the matrices with which the scene looks up the atlas. The
    // second recomputes the same light matrices to draw the casters, because lightView and
    // lightProjection hold one cascade at a time.
    for (int32_t i = 0; i < n; ++i) {
        g->ComputeFrustumSlice(g->splits[i], g->splits[i + 1], 1.1f);
        g->ComputeShadowMatrices();
        g->lightTexMatrices[i] = g->lightView * g->lightProjection * g->atlasTexMatrices[i];
    }
    g->effectPass = 0;
    double start = GetTimeMs();
    g->device->SetRenderTarget(0, g->shadowSurface);
    g->device->SetDepthSurface(g->shadowDepth);
    // Cleared once for all cascades, to white, so texels that no caster covers hold the largest
    // value.
    ClearIfReady(g, gpu::kClearTarget | gpu::kClearZBuffer, kWhite);
    g->currentShader = shadow;
    for (int32_t i = 0; i < n; ++i) {
        // The arguments must match those of the first loop; otherwise the scene would look up
        // shadows with a different projection than the one they were drawn with.
        g->ComputeFrustumSlice(g->splits[i], g->splits[i + 1], 1.1f);
        g->ComputeShadowMatrices();
        g->shadowClip = g->lightView * g->lightProjection * g->halfTexel;
        if (shadow && shadow->effect && shadow->matVP)
            shadow->effect->SetMatrix(shadow->matVP, g->shadowClip);
        // Each cascade draws into its own part of the shared atlas, the part that
        // atlasTexMatrices[i] addresses in the lookup.
        g->device->SetViewport(g->atlasViewports[i]);
        if (map)
            map->DrawBlocks(cameraTarget);
        DrawAgents(false);
    }
    s.times.cascades = GetTimeMs() - start;
    BaseShader* shaders[4];
    SceneShaders(g, shaders);
    gpu::Matrix inverseView = gpu::Matrix::Identity();
    // eyeOffset is given in view space, and the inverse view matrix carries it to the world
    // position the programs receive.
    gpu::Inverse(g->view, inverseView);
    gpu::Vector4 eye =
        gpu::Transform(gpu::Vector4{g->eyeOffset.x, g->eyeOffset.y, g->eyeOffset.z, 1}, inverseView);
    // Set only after the cascades are drawn: from here the programs project with the camera, no
    // longer with shadowClip.
    g->sceneClip = g->view * g->projection;
    for (BaseShader* sh : shaders) {
        if (!sh || !sh->effect)
            continue;
        gpu::Effect* e = sh->effect;
        if (sh->matVP)
            e->SetMatrix(sh->matVP, g->sceneClip);
        if (sh->vEyePos)
            e->SetVector(sh->vEyePos, eye);
        if (sh->vLight)
            e->SetVector(sh->vLight, Vec(g->lightDirection));
        if (sh->vLightColor)
            e->SetVector(sh->vLightColor, Vec(g->lightColor));
        if (sh->vFogColor)
            e->SetVector(sh->vFogColor, Vec(g->fogColor));
        // The full array goes up although only the first n matrices were refreshed; nSplit tells
        // the program how many count.
        if (sh->matLPB)
            e->SetMatrixArray(sh->matLPB, g->lightTexMatrices, kMaxCascades);
        // The vector holds the far ends of the cascades, which is why splits[0], the near end of
        // the first, is left out.
        if (sh->vSplitDist)
            e->SetVector(sh->vSplitDist, {g->splits[1], g->splits[2], g->splits[3], g->splits[4]});
        if (sh->nSplit)
            e->SetInt(sh->nSplit, n);
        if (sh->fShadowTexel)
            e->SetFloat(sh->fShadowTexel, g->shadowTexel);
    }
}

void MainPhase::SetSceneParameters() {
    Graphics* g = gApp->graphics;
    StageDrawState& s = StageDrawState::Shared();
    SetSceneFog(g, g->fogParam);
    // Moves on by one step per drawn shader frame, so the offset grows by 1.0 in 2000 frames.
    float f = static_cast<float>(s.fogScroll++) * 0.0005f;
    // Two texture offsets that drift apart: at step 200, f is 0.1 and the pairs are (0.1, 0.1) and
    // (0.6, -0.6).
    gpu::Vector4 fogTexel = {f, f, f + 0.5f, -(f + 0.5f)};
    // The cast is unchecked: the slot must hold a LambertShader or null, and likewise a ToonShader
    // for the toon slot below.
    if (LambertShader* l = static_cast<LambertShader*>(g->lambertShader); l && l->effect) {
        if (l->vFogTexel)
            l->effect->SetVector(l->vFogTexel, fogTexel);
        if (l->vFogColor2)
            l->effect->SetVector(l->vFogColor2, Vec(g->fogColor2));
        if (l->fShadowPower)
            l->effect->SetFloat(l->fShadowPower, map ? map->lambertShadow : 1.0f);
    }
    if (ToonShader* t = static_cast<ToonShader*>(g->toonShader); t && t->effect) {
        if (t->vFogTexel)
            t->effect->SetVector(t->vFogTexel, fogTexel);
        if (t->vFogColor2)
            t->effect->SetVector(t->vFogColor2, Vec(g->fogColor2));
        if (t->vCameraPos)
            t->effect->SetVector(t->vCameraPos, {0, 0, -1, 1});
        if (t->fShadowPower)
            t->effect->SetFloat(t->fShadowPower, map ? map->toonShadow : 1.0f);
    }
}

// The mirror plane follows the heroine's layer; below layer 0 it stays where it was.
float MainPhase::MirrorHeight(float previous) const {
    if (!agents[0])
        return 0;
    // Layers are 20 units apart with their borders halfway, hence the 10. A height of 9 gives 19 /
    // 20 = 0, a height of 10 gives layer 1, and 47 gives 57 / 20 = 2, a plane at 40.
    int32_t k = static_cast<int32_t>(static_cast<int32_t>(agents[0]->pos[1] + 10) / 20);
    // Integer division cuts towards zero, so heights just above -30 still count as layer 0. From
    // -30 down the previous plane is kept.
    if (agents[0]->pos[1] + 10 <= -20 || k < 0)
        return previous;
    int32_t layers = map ? map->height : 0;
    // The plane never rises above the map's height in layers; without a map it lies at 0.
    return 20.0f * static_cast<float>(std::min(k, layers));
}

// Runs inside the caller's open scene and draws the reflected world into subSurfaces[1], which
// DrawMirrorSurfaces later lays over the picture.
void MainPhase::DrawMirrorImage(int32_t w, int32_t h) {
    Graphics* g = gApp->graphics;
    gpu::RenderStates& rs = g->device->States();
    g->device->SetRenderTarget(0, g->subSurfaces[1]);
    ClearIfReady(g, gpu::kClearTarget | gpu::kClearZBuffer, kBlack);
    rs.zWrite = rs.zEnable = true;
    g->mirrorTransform = 1;
    // The old height goes in as the fallback, so the field must keep its value between frames.
    g->mirrorHeight = MirrorHeight(g->mirrorHeight);
    SetViewport(g, w, h);
    g->currentShader = g->toonShader;
    DrawAgents(true);
    g->afterPass = 1;
    if (map)
        map->DrawBlocks(cameraTarget);
    DrawAgents(false);
    g->afterPass = 0;
    rs.zWrite = false;
    g->effectPass = 1;
    // Effects and orbs are drawn without the shadow map and the fog texture in their slots, and
    // with the fog vector replaced.
    g->device->SetTexture(1, nullptr);
    g->device->SetTexture(2, nullptr);
    SetSceneFog(g, kNoFog);
    DrawEffects();
    DrawEtherOrbs();
    g->device->SetRenderTarget(0, g->subSurfaces[0]);
    // The mirror image shares the depth surface with the scene. Its depths have to be wiped here,
    // or reflected geometry would hide the real one.
    ClearIfReady(g, gpu::kClearTarget | gpu::kClearZBuffer, kBlack);
    g->currentShader = g->lambertShader;
    g->mirrorTransform = 0;
    g->effectPass = 0;
    // The shadow map and the fog vector go back for the scene that the caller goes on to draw.
    g->device->SetTexture(1, g->shadowTexture);
    SetSceneFog(g, g->fogParam);
}

// Draws the map and the agents with mirrorPass set, then adds the reflection over the whole
// picture. The caller draws the ordinary blocks and agents afterwards, on top of it.
void MainPhase::DrawMirrorSurfaces(int32_t w, int32_t h, int32_t secondTarget) {
    Graphics* g = gApp->graphics;
    Config* c = gApp->config;
    gpu::RenderStates& rs = g->device->States();
    g->mirrorPass = 1;
    SetViewport(g, w, h);
    if (map)
        map->DrawBlocks(cameraTarget);
    DrawAgents(false);
    rs.zEnable = false;
    g->mirrorPass = 0;
    g->secondTarget = 0;
    // The reflection is laid over the scene image only: with the shadow term still bound the
    // scratch clear and the sprites would write into it too.
    g->device->SetRenderTarget(1, nullptr);
    if (c->HDR) {
        g->device->SetRenderTarget(0, g->subSurfaces[3]);
        ClearIfReady(g, gpu::kClearTarget, kBlack);
        // Shrinking to a quarter and enlarging again softens the reflection: a 640 wide image
        // passes through 160 texels.
        Blit(g, g->subTextures[1], w, h, 0, 0, w / 4, h / 4, kWhite, kBlendOpaque);
        g->device->SetRenderTarget(0, g->subSurfaces[0]);
        // The alpha of 0x40 lets about a quarter of the reflection (64 / 255) be added to the
        // scene.
        Blit(g, g->subTextures[3], w / 4, h / 4, 0, 0, w, h, kReflectionColor, kBlendAdd);
    } else {
        Blit(g, g->subTextures[1], w, h, 0, 0, w, h, kReflectionColor, kBlendAdd);
    }
    g->device->SetRenderTarget(1, g->subSurfaces[4]);
    rs.zEnable = true;
    // Puts back the caller's value, since the sprites above needed the second output switched off.
    g->secondTarget = secondTarget;
}

// Must be called with a scene open: it ends that scene to switch targets and opens a new one
// before it returns. The caller then draws the agent itself over its trail.
void MainPhase::DrawAfterimages(BaseAgent& agent, int32_t w, int32_t h) {
    Graphics* g = gApp->graphics;
    Config* c = gApp->config;
    gpu::Device* d = g->device;
    bool soft = SoftShadowsApply(g, c);
    g->EndScene();
    if (soft) {
        d->SetRenderTarget(1, nullptr);
        g->secondTarget = 0;
    }
    // Pairs of the copy number for Draw and the transparency. Copy 2 is laid down first at alpha
    // 255 - 170 = 85, then copy 1 over it at 255 - 85 = 170.
    const int32_t copies[2][2] = {{2, 170}, {1, 85}};
    for (const auto& copy : copies) {
        // On the second round subDepth is still bound from the first, so it is detached before it
        // becomes the destination of the copy.
        d->SetDepthSurface(nullptr);
        d->SetRenderTarget(0, g->subSurfaces[5]);
        // The copy is drawn against the scene's depths so walls hide it.
        if (!d->StretchRect(g->mainDepth, nullptr, g->subDepth, nullptr, false))
            d->StretchRect(g->mainDepth, nullptr, g->subDepth, nullptr, true);
        d->SetDepthSurface(g->subDepth);
        // Only the colour is cleared: clearing depth would throw away the scene depths just
        // copied. Transparent black keeps the area around the agent out of the blend.
        ClearIfReady(g, gpu::kClearTarget, 0);
        SetViewport(g, w, h);
        if (g->BeginScene()) {
            agent.Draw(copy[0]);
            g->EndScene();
        }
        d->SetRenderTarget(0, g->subSurfaces[6]);
        ClearIfReady(g, gpu::kClearTarget, 0);
        if (g->BeginScene()) {
            // The detour through half size softens the copy's outline when it is enlarged again.
            Blit(g, g->subTextures[5], w, h, 0, 0, w / 2, h / 2, kWhite, kBlendOpaque);
            g->EndScene();
        }
        d->SetRenderTarget(0, g->subSurfaces[0]);
        SetViewport(g, w, h);
        if (g->BeginScene()) {
            // The agent supplies only the tint; whatever alpha blurColor carries is masked out in
            // favour of the copy's own.
            uint32_t color = (static_cast<uint32_t>(255 - copy[1]) << 24) | (agent.blurColor & 0xffffffu);
            Blit(g, g->subTextures[6], w / 2, h / 2, 0, 0, w, h, color, kBlendAlpha);
            g->EndScene();
        }
    }
    // The scene's own depth surface and second target go back, so the agents that follow are
    // tested and shadowed like those before.
    d->SetDepthSurface(g->mainDepth);
    if (soft) {
        d->SetRenderTarget(1, g->subSurfaces[4]);
        g->secondTarget = 1;
    }
    SetViewport(g, w, h);
    g->BeginScene();
}

// Runs between two scenes, once the second target is detached. The shadow term in subSurfaces[4]
// is halved, blurred twice and enlarged back into the same surface, then combined with the scene
// colours.
void MainPhase::DrawSoftShadows(int32_t w, int32_t h) {
    Graphics* g = gApp->graphics;
    gpu::Device* d = g->device;
    d->SetRenderTarget(0, g->subSurfaces[5]);
    ClearIfReady(g, gpu::kClearTarget, 0);
    Blit(g, g->subTextures[4], w, h, 0, 0, w / 2, h / 2, kWhite, kBlendOpaque);
    // Has to come before the blurs, which sample past the half-size picture.
    ExtendEdges(d, g->subSurfaces[5], w / 2, h / 2);
    d->SetRenderTarget(0, g->subSurfaces[4]);
    // The two blurs swap source and destination, as a texture cannot be read while it is the
    // render target.
    g->currentShader = g->blurShader;
    g->DrawScreenPass(w, h, g->subTextures[5]);
    d->SetRenderTarget(0, g->subSurfaces[5]);
    g->DrawScreenPass(w, h, g->subTextures[4]);
    d->SetRenderTarget(0, g->subSurfaces[4]);
    Blit(g, g->subTextures[5], w / 2, h / 2, 0, 0, w, h, kWhite, kBlendOpaque);
    g->currentShader = g->softShadowShader;
    // The combined picture goes to a spare surface because the pass reads the scene from
    // subTextures[0]; the last blit brings it back.
    d->SetRenderTarget(0, g->subSurfaces[3]);
    d->SetTexture(1, g->subTextures[4]);
    g->DrawScreenPass(w, h, g->subTextures[0]);
    d->SetTexture(1, nullptr);
    g->currentShader = g->lambertShader;
    d->SetRenderTarget(0, g->subSurfaces[0]);
    Blit(g, g->subTextures[3], w, h, 0, 0, w, h, kWhite, kBlendOpaque);
}

void MainPhase::DrawHdrGlow(int32_t w, int32_t h) {
    Graphics* g = gApp->graphics;
    gpu::Device* d = g->device;
    StageDrawState& s = StageDrawState::Shared();
    double start = GetTimeMs();
    // The surface that held the mirror image is free again by now, as the reflection is already
    // part of the scene.
    d->SetRenderTarget(0, g->subSurfaces[1]);
    g->glowPass = 1;
    // Only the colour is cleared. The scene's depths stay, so surfaces hidden behind nearer ones
    // add no glow.
    ClearIfReady(g, gpu::kClearTarget, kBlack);
    if (g->BeginScene()) {
        if (map && map->hdrGlow) {
            // Depth-tested against the scene: only where nothing nearer was drawn.
            g->SetBlendMode(kBlendOpaque);
            g->blendMode = kBlendOpaque;
            float fw = static_cast<float>(w), fh = static_cast<float>(h);
            gpu::TransformedVertex v[4] = {{0, 0, kGlowDepth, 1, kGlowBackground, 0, 0},
                                           {fw, 0, kGlowDepth, 1, kGlowBackground, 0, 0},
                                           {fw, fh, kGlowDepth, 1, kGlowBackground, 0, 0},
                                           {0, fh, kGlowDepth, 1, kGlowBackground, 0, 0}};
            d->SetTexture(0, nullptr);
            d->DrawTransformed(gpu::PrimitiveType::TriangleFan, v, 4);
        }
        SetSceneFog(g, g->fogParam);
        g->currentShader = g->noLightExShader;
        SetViewport(g, w, h);
        DrawAgents(false);
        if (map)
            map->DrawBlocks(cameraTarget);
        g->EndScene();
    }
    SetSceneFog(g, kNoFog);
    g->currentShader = g->lambertShader;
    g->glowPass = 0;
    d->States().zEnable = false;
    const gpu::Rect scene = {0, 0, w, h}, reduced = {0, 0, kReductionSize, kReductionSize};
    // The glow is blurred at the fixed reduction size, which keeps the cost independent of the
    // scene size and spreads the blur once it is enlarged.
    d->StretchRect(g->subSurfaces[1], &scene, g->reductionSurfaces[0], &reduced, true);
    g->currentShader = g->blurShader;
    d->SetRenderTarget(0, g->reductionSurfaces[1]);
    SetViewport(g, kReductionSize, kReductionSize);
    // The two reduction surfaces take turns as source and target, and the result ends in surface
    // 0, which is the one enlarged below.
    g->DrawScreenPass(kReductionSize, kReductionSize, g->reductionTextures[0]);
    d->SetRenderTarget(0, g->reductionSurfaces[0]);
    g->DrawScreenPass(kReductionSize, kReductionSize, g->reductionTextures[1]);
    d->StretchRect(g->reductionSurfaces[0], &reduced, g->subSurfaces[1], &scene, true);
    HDRMixShader* mix = static_cast<HDRMixShader*>(g->hdrMixShader);
    g->currentShader = mix;
    // Without a map the program keeps the luminance and saturation values it was last given.
    if (mix && mix->effect && map) {
        if (mix->fMaxLuminance)
            mix->effect->SetFloat(mix->fMaxLuminance, map->maxLuminance);
        if (mix->fMinLuminance)
            mix->effect->SetFloat(mix->fMinLuminance, map->minLuminance);
        if (mix->fSaturation)
            mix->effect->SetFloat(mix->fSaturation, map->saturation);
    }
    d->SetRenderTarget(0, g->subSurfaces[3]);
    SetViewport(g, w, h);
    ClearIfReady(g, gpu::kClearTarget | gpu::kClearZBuffer, kBlack);
    // The mixing program reads the scene from slot 0 and the blurred glow from slot 1. The slot is
    // emptied afterwards because subSurfaces[1] is a render target again next frame.
    d->SetTexture(1, g->subTextures[1]);
    g->DrawScreenPass(w, h, g->subTextures[0]);
    d->SetTexture(1, nullptr);
    g->currentShader = g->lambertShader;
    d->SetRenderTarget(0, g->subSurfaces[0]);
    // The mix could not be written to the picture it reads, so it is copied back to where
    // DrawFrameTail expects it.
    Blit(g, g->subTextures[3], w, h, 0, 0, w, h, kWhite, kBlendOpaque);
    s.times.hdr = GetTimeMs() - start;
}

void MainPhase::DrawShaderScene(int32_t w, int32_t h) {
    Graphics* g = gApp->graphics;
    Config* c = gApp->config;
    gpu::Device* d = g->device;
    gpu::RenderStates& rs = d->States();
    StageDrawState& s = StageDrawState::Shared();
    // Meshes the clipper would remove whole are skipped while the programs project with the
    // matrices this frame gives them.
    g->clipCulling = true;
    // Comes first because it uploads the camera matrix, light and cascade data that the scene
    // programs use below.
    DrawShadowCascades();
    double sceneStart = GetTimeMs();
    d->SetRenderTarget(0, g->subSurfaces[0]);
    d->SetDepthSurface(g->mainDepth);
    SetViewport(g, w, h);
    ClearIfReady(g, gpu::kClearTarget | gpu::kClearZBuffer, kBlack);
    g->currentShader = g->lambertShader;
    if (g->BeginScene()) {
        g->effectPass = 0;
        d->SetTexture(1, g->shadowTexture);
        d->SetTexture(2, g->fogTexture);
        SetSceneParameters();
        // Drawn before the second target is bound, since the reflected world must not leave marks
        // in the shadow term.
        if (map && map->mirror)
            DrawMirrorImage(w, h);
        d->SetRenderTarget(1, g->subSurfaces[4]);
        // White stands for unshadowed, so places that no geometry covers are not darkened later.
        ClearIfReady(g, gpu::kClearTarget, kWhite);
        bool soft = SoftShadowsApply(g, c);
        g->secondTarget = soft ? 1 : 0;
        rs.zWrite = false;
        if (map)
            map->DrawBackground(cameraTarget);
        rs.zWrite = true;
        if (map && map->mirror)
            DrawMirrorSurfaces(w, h, g->secondTarget);
        SetViewport(g, w, h);
        if (map)
            map->DrawBlocks(cameraTarget);
        rs.zEnable = false;
        // With HDR the overlay has half the strength: a brightness of 1.0 gives alpha 127, not
        // 255.
        DrawBrightness(w, h, c->HDR ? 127 : 255);
        rs.zEnable = true;
        double agentStart = GetTimeMs();
        g->currentShader = g->toonShader;
        for (int32_t slot = kAgentSlots - 1; slot >= 0; --slot) {
            BaseAgent* a = agents[slot];
            if (!a)
                continue;
            // The trail goes down first so that the agent's current pose covers it.
            if (WantsAfterimage(a, c))
                DrawAfterimages(*a, w, h);
            a->Draw(-1);
        }
        s.times.agents = GetTimeMs() - agentStart;
        g->currentShader = g->lambertShader;
        rs.zWrite = false;
        d->SetTexture(1, nullptr);
        d->SetTexture(2, nullptr);
        g->currentShader = g->noLightExShader;
        // The shadow term must be detached before DrawSoftShadows can read it as a texture.
        d->SetRenderTarget(1, nullptr);
        g->secondTarget = 0;
        g->EndScene();
        // Done before the after pass and the effects, so those are drawn at full brightness over
        // the shadowed scene.
        if (SoftShadowsApply(g, c))
            DrawSoftShadows(w, h);
        SetViewport(g, w, h);
        if (g->BeginScene()) {
            g->afterPass = 1;
            if (map)
                map->DrawBlocks(cameraTarget);
            g->afterPass = 0;
            g->effectPass = 1;
            DrawEffects();
            DrawEtherOrbs();
            SetSceneFog(g, kNoFog);
            g->currentShader = g->lambertShader;
            g->EndScene();
        }
        s.times.scene = GetTimeMs() - sceneStart;
        s.times.map = s.times.scene - s.times.agents;
    }
    if (c->HDR)
        DrawHdrGlow(w, h);
    // Later drawing uses other projections, for which the clip test against this frame's matrices
    // would not hold.
    g->clipCulling = false;
    rs.zWrite = true;
    g->effectPass = 0;
}

void MainPhase::DrawFrameTail(int32_t w, int32_t h) {
    Graphics* g = gApp->graphics;
    Config* c = gApp->config;
    gpu::Device* d = g->device;
    StageDrawState& s = StageDrawState::Shared();
    d->States().zEnable = false;
    gpu::FixedFunction::Shared().lighting = false;
    if (s.afterimageLevel > 0) {
        // The kept picture is drawn one percent larger and centred: 640 becomes 646 and starts at
        // x = -3, so repeated frames streak outwards.
        int32_t zw = w * 101 / 100, zh = h * 101 / 100;
        d->SetRenderTarget(0, g->subSurfaces[0]);
        SetViewport(g, w, h);
        if (g->BeginScene()) {
            uint32_t color = (static_cast<uint32_t>(16 * s.afterimageLevel) << 24) | 0xffffffu;
            Blit(g, g->subTextures[2], w, h, static_cast<float>((w - zw) / 2),
                 static_cast<float>((h - zh) / 2), static_cast<float>(zw), static_cast<float>(zh), color,
                 kBlendAlpha);
            g->EndScene();
        }
    }
    // The level moves by one per frame between 0 and 8, so the afterimage fades in and out. It
    // uses the switch stored at the end of the previous frame.
    s.afterimageLevel = s.afterimageSwitch ? std::min(s.afterimageLevel + 1, kMaxAfterimageLevel)
                                           : std::max(s.afterimageLevel - 1, 0);
    d->SetRenderTarget(0, g->mainSurface);
    d->SetViewport({0, 0, c->RenderWidth, c->RenderHeight, 0, 1});
    if (g->BeginScene()) {
        // Enlarges or reduces the scene to the render size; the overlays are then drawn at full
        // resolution on top.
        Blit(g, g->subTextures[0], w, h, 0, 0, static_cast<float>(c->RenderWidth),
             static_cast<float>(c->RenderHeight), kWhite, kBlendOpaque);
        g->EndScene();
    }
    DrawOverlays();
    // Stored for the next frame. That frame raises the level to 1 and keeps its picture below, and
    // only the one after blends it, so the first blend already has a picture to show.
    s.afterimageSwitch = blur & 1;
    if (s.afterimageLevel > 0) {
        d->SetRenderTarget(0, g->subSurfaces[2]);
        SetViewport(g, w, h);
        if (g->BeginScene()) {
            // Taken from the main target after the overlays, so the kept picture is the whole
            // frame as shown.
            Blit(g, g->mainTexture, c->RenderWidth, c->RenderHeight, 0, 0, static_cast<float>(w),
                 static_cast<float>(h), kWhite, kBlendOpaque);
            g->EndScene();
        }
        d->SetRenderTarget(0, g->mainSurface);
        d->SetViewport({0, 0, c->RenderWidth, c->RenderHeight, 0, 1});
    }
}

// ---- Ether orb trails ----

void MainPhase::DrawEtherOrbs() {
    Graphics* g = gApp ? gApp->graphics : nullptr;
    Config* c = gApp ? gApp->config : nullptr;
    if (!g || !g->device || !c || !particleTexture || !EffectVertexDecl || particleTexture->Width() <= 0 ||
        particleTexture->Height() <= 0)
        return;
    gpu::Device* d = g->device;
    float w = static_cast<float>(particleTexture->Width()), h = static_cast<float>(particleTexture->Height());
    // Cell edges moved by half a texel: on a 256 wide texture u runs from 32.5 / 256 to 64.5 /
    // 256.
    float u0 = (kOrbCellFirst + 0.5f) / w, v0 = (kOrbCellFirst + 0.5f) / h;
    float u1 = (kOrbCellLast + 0.5f) / w, v1 = (kOrbCellLast + 0.5f) / h;
    // Counted first because the stream has to be sized before it is locked. With no orb in flight
    // the function returns before any state is touched.
    int flying = 0;
    for (const EtherOrb& orb : etherOrbs) flying += orb.state > kOrbWaiting ? 1 : 0;
    if (flying == 0)
        return;
    // Every visible trail point's quad, newest last, so older points lie under newer ones.
    gpu::GpuBuffer& stream = OrbStream(flying * kEtherOrbTrail);
    EffectVertex* out = static_cast<EffectVertex*>(stream.Lock());
    struct Quad {
        // Points into the orb's own trail, so the orbs must not be changed until the quads are
        // drawn.
        const float* at;
        int first;
    };
    std::vector<Quad> quads;
    quads.reserve(static_cast<size_t>(flying) * kEtherOrbTrail);
    for (const EtherOrb& orb : etherOrbs) {
        if (orb.state <= kOrbWaiting)
            continue;
        for (int j = kEtherOrbTrail - 1; j >= 0; --j) {
            uint32_t color = EtherOrbColor(orb.age, j);
            int first = static_cast<int>(quads.size()) * kOrbQuadVertices;
            // Corners lie around the origin in the quad's own plane; the world matrix turns and
            // places them. The two loops over the orbs must use the same state test, or the stream
            // would be too small.
            out[first + 0] = {-kOrbHalfSide, kOrbHalfSide, 0, color, u0, v0};
            out[first + 1] = {kOrbHalfSide, kOrbHalfSide, 0, color, u1, v0};
            out[first + 2] = {kOrbHalfSide, -kOrbHalfSide, 0, color, u1, v1};
            out[first + 3] = {-kOrbHalfSide, -kOrbHalfSide, 0, color, u0, v1};
            quads.push_back({orb.trail[j], first});
        }
    }
    stream.Unlock();
    gpu::RenderStates& rs = d->States();
    // The blend mode is the only state remembered here; culling and the depth test are set to
    // fixed values at the end.
    int32_t savedBlend = g->blendMode;
    rs.cull = gpu::CullMode::None;
    rs.alphaRef = 0;
    rs.zEnable = true;
    g->blendMode = kBlendAdd;
    g->SetBlendMode(kBlendAdd);
    d->SetStreamSource(&stream);
    d->SetVertexDeclaration(EffectVertexDecl);
    d->SetTexture(0, particleTexture);
    gpu::SamplerStates& sampler = d->Sampler(0);
    sampler.minFilter = sampler.magFilter = sampler.mipFilter = gpu::TextureFilter::Linear;
    // Camera-facing: the view's rotation undone, then the point's place around the look-at point.
    gpu::Matrix facing = CameraRotation();
    gpu::Matrix toTarget = gpu::Matrix::Translation(-cameraTarget[0], -cameraTarget[1], -cameraTarget[2]);
    BaseShader* shader = nullptr;
    // HDR uses the second pass of the program, and without HDR the first.
    unsigned passes = 0, pass = c->HDR ? 1u : 0u;
    bool drawn = true;
    if (c->Shader != 0) {
        shader = g->noLightShader;
        drawn = shader && shader->effect && shader->Begin(&passes) == kShaderOk;
        // A program with too few passes draws nothing, but its Begin has succeeded and must still
        // be matched by End.
        if (drawn && pass >= passes) {
            shader->End();
            drawn = false;
        }
    } else {
        // Unlit, whoever drew before: the vertex colour is the orb's own.
        gpu::FixedFunction& ff = gpu::FixedFunction::Shared();
        ff.lighting = false;
        ff.view = g->view;
        ff.projection = g->projection;
    }
    if (drawn) {
        for (const Quad& q : quads) {
            // Reads from left to right: turn to the camera, move to the point, then make it
            // relative to the look-at point. A point at (12, 3, 5) with the target at (10, 0, 5)
            // ends at (2, 3, 0).
            gpu::Matrix world = facing * gpu::Matrix::Translation(q.at[0], q.at[1], q.at[2]) * toTarget;
            DrawOrbQuad(g, shader, pass, world, q.first);
        }
        if (shader)
            shader->End();
    }
    // The fixed-function state is shared, so the last orb's matrix must not move whatever is drawn
    // next.
    gpu::FixedFunction::Shared().world = gpu::Matrix::Identity();
    g->blendMode = savedBlend;
    // A remembered mode outside the table is put back in the field but not applied.
    if (savedBlend >= 0 && savedBlend < kBlendModes)
        g->SetBlendMode(savedBlend);
    rs.cull = gpu::CullMode::CCW;
    rs.zEnable = true;
}
