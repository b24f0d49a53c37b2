// Mesh drawing in the scene, shadow, glow, effect and mirror passes: skip rules, the
// camera-relative world matrix, mirror and billboard, level-of-detail culling, the vertex
// stream, and per subset the fixed-function or effect path steered by material-name tags; a
// model's drawing of its meshes and, in the debug view, of its hit shapes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/App.h"
#include "engine/Config.h"
#include "engine/graphics/BaseShader.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ShadowShader.h"
#include "engine/model/C3DModel.h"
#include "engine/model/MeshBuffer.h"
#include "engine/model/MeshTags.h"
#include "engine/model/ModelContext.h"
#include "engine/physics/C3DPhyobj.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/FixedFunction.h"
#include "platform/gpu/GpuBuffer.h"
#include "platform/gpu/VertexDeclaration.h"

namespace {

const float kLowShadowScale = 2.0f / 3.0f;
const float kBoxScaleY = 0.6f;
const float kBoxScaleZ = 1.1f;
const float kFarDepth = 0.95f, kBehindDepth = -0.5f, kScreenX = 2.5f, kScreenY = 5.0f;
const float kLodFarDepth = 0.85f, kLodBehindDepth = -0.2f;
const int kMirrorPass = 4, kSecondShadowedPass = 6, kSecondPass = 8, kShadowedPass = 2, kPlainPass = 0;
const int kShadowAlphaPass = 1, kShadowOpaquePass = 0;
const float kAlphaScale = 255.0f;

// The device copy of a mesh buffer and, for vertices, the box around their positions (the
// first three floats of every record) as the copy was last refreshed.
struct DeviceCopy {
    DeviceCopy(gpu::GpuBuffer::Kind kind, size_t bytes) : gpu(kind, bytes), bounded(false), lo{}, hi{} {}
    virtual ~DeviceCopy() {}

    gpu::GpuBuffer gpu;
    bool bounded;  // false while unknown, empty or not finite: never culled then
    float lo[3], hi[3];
};

void ReleaseDeviceCopy(void* copy) {
    delete static_cast<DeviceCopy*>(copy);
}

const uint32_t kExponentBits = 0x7f800000u;

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// The box around the positions; false when a coordinate is not finite (an exponent of all ones).
bool BoundsByRecord(const uint8_t* bytes, size_t count, size_t stride, float lo[3], float hi[3]) {
    memcpy(lo, bytes, 3 * sizeof(float));
    memcpy(hi, bytes, 3 * sizeof(float));
    uint32_t nonFinite = 0;
    for (size_t i = 0; i < count; ++i) {
        float p[3];
        uint32_t bits[3];
        memcpy(p, bytes + i * stride, sizeof p);
        memcpy(bits, p, sizeof bits);
        for (int k = 0; k < 3; ++k) {
            nonFinite |= (bits[k] & kExponentBits) == kExponentBits;
            lo[k] = p[k] < lo[k] ? p[k] : lo[k];
            hi[k] = p[k] > hi[k] ? p[k] : hi[k];
        }
    }
    return nonFinite == 0;
}

// The same for records of 16 bytes or more, a position in four lanes at once (the fourth read
// and ignored): the same comparisons, so the same box, in a fraction of the time. Skinned meshes
// are bounded afresh every frame.
bool BoundsByLanes(const uint8_t* bytes, size_t count, size_t stride, float lo[3], float hi[3]) {
    Float4 low, high;
    memcpy(&low, bytes, sizeof low);
    high = low;
    const int32_t e = static_cast<int32_t>(kExponentBits);
    const Int4 exponent = {e, e, e, e};
    Int4 nonFinite = {0, 0, 0, 0};
    for (size_t i = 0; i < count; ++i) {
        Float4 p;
        Int4 bits;
        memcpy(&p, bytes + i * stride, sizeof p);
        memcpy(&bits, &p, sizeof bits);
        nonFinite |= (bits & exponent) == exponent;
        low = p < low ? p : low;
        high = p > high ? p : high;
    }
    for (int k = 0; k < 3; ++k) {
        lo[k] = low[k];
        hi[k] = high[k];
    }
    return (nonFinite[0] | nonFinite[1] | nonFinite[2]) == 0;
}

void ComputeBounds(DeviceCopy& copy, const uint8_t* bytes, size_t size, size_t stride) {
    size_t count = stride >= 3 * sizeof(float) ? size / stride : 0;
    copy.bounded =
        count > 0 && (stride >= sizeof(Float4) ? BoundsByLanes(bytes, count, stride, copy.lo, copy.hi)
                                               : BoundsByRecord(bytes, count, stride, copy.lo, copy.hi));
}

// The device copy of a mesh buffer, refreshed (with the bounds of vertex records of stride
// bytes) when the bytes changed.
DeviceCopy* DeviceBuffer(MeshBuffer* buffer, size_t stride = 0) {
    if (!buffer || buffer->Size() == 0)
        return nullptr;
    DeviceCopy* copy = static_cast<DeviceCopy*>(buffer->deviceCopy);
    if (!copy) {
        gpu::GpuBuffer::Kind kind = buffer->BufferKind() == MeshBuffer::kVertices ? gpu::GpuBuffer::kVertices
                                    : buffer->BufferKind() == MeshBuffer::kIndices32
                                        ? gpu::GpuBuffer::kIndices32
                                        : gpu::GpuBuffer::kIndices16;
        copy = new DeviceCopy(kind, buffer->Size());
        buffer->deviceCopy = copy;
        buffer->releaseDeviceCopy = ReleaseDeviceCopy;
        buffer->deviceVersion = 0;
    }
    uint32_t version = buffer->Version();
    if (buffer->deviceVersion != version) {
        memcpy(copy->gpu.Lock(), buffer->LockRead(), buffer->Size());
        copy->gpu.Unlock();
        ComputeBounds(*copy, static_cast<const uint8_t*>(buffer->LockRead()), buffer->Size(), stride);
        buffer->deviceVersion = version;
    }
    return copy;
}

// A clip-space margin, in parts of w, beyond the device's own sub-pixel shift of positions.
const float kClipMargin = 1.0f / 64.0f;

// True when the box lo..hi, placed by world then clip, lies wholly beyond one side of the clip box in x
// or y: every triangle inside it is then clipped away. Depth is not tested, so casters
// between the light and a cascade still draw.
bool OutsideClip(const float lo[3], const float hi[3], const gpu::Matrix& world, const gpu::Matrix& clip) {
    const int kLeft = 1, kRight = 2, kBelow = 4, kAbove = 8;
    // The clip coordinates tested, x, y and w, side by side in three lanes; depth is not. The
    // arithmetic is lane by lane what it was one coordinate at a time.
    Float4 column[4];
    for (int j = 0; j < 4; ++j) column[j] = Float4{clip.m[j][0], clip.m[j][1], clip.m[j][3], 0.0f};
    // The rows of world x clip that give them.
    Float4 m[4];
    for (int r = 0; r < 4; ++r) {
        m[r] = world.m[r][0] * column[0] + world.m[r][1] * column[1] + world.m[r][2] * column[2] +
               world.m[r][3] * column[3];
    }
    // The lowest corner in clip space, then each edge of the box as a step from it.
    Float4 base = lo[0] * m[0] + lo[1] * m[1] + lo[2] * m[2] + m[3];
    Float4 step[3];
    for (int k = 0; k < 3; ++k) step[k] = (hi[k] - lo[k]) * m[k];
    int outside = kLeft | kRight | kBelow | kAbove;
    for (int corner = 0; corner < 8 && outside; ++corner) {
        Float4 p = base;
        for (int k = 0; k < 3; ++k) {
            if (corner & (1 << k))
                p += step[k];
        }
        float x = p[0], y = p[1], w = p[2];
        float edge = w + kClipMargin * std::fabs(w);
        outside &= (x < -edge ? kLeft : 0) | (x > edge ? kRight : 0) | (y < -edge ? kBelow : 0) |
                   (y > edge ? kAbove : 0);
    }
    return outside != 0;
}

const gpu::VertexDeclaration& SkinLayout() {
    static const gpu::VertexDeclaration layout(
        {{0, gpu::ElementType::Float3, gpu::ElementUsage::Position, 0},
         {12, gpu::ElementType::Float4, gpu::ElementUsage::BlendWeight, 0},
         {28, gpu::ElementType::UByte4, gpu::ElementUsage::BlendIndices, 0},
         {32, gpu::ElementType::Float3, gpu::ElementUsage::Normal, 0},
         {44, gpu::ElementType::Float2, gpu::ElementUsage::TexCoord, 0}},
        kSkinVertexSize);
    return layout;
}

const gpu::VertexDeclaration& DrawLayout() {
    static const gpu::VertexDeclaration layout(
        {{0, gpu::ElementType::Float3, gpu::ElementUsage::Position, 0},
         {12, gpu::ElementType::Float3, gpu::ElementUsage::Normal, 0},
         {24, gpu::ElementType::Float2, gpu::ElementUsage::TexCoord, 0}},
        kDrawVertexSize);
    return layout;
}

gpu::Matrix Reflection(float h) {
    return gpu::Matrix::Translation(0, -h, 0) * gpu::Matrix::Scaling(1, -1, 1) *
           gpu::Matrix::Translation(0, h, 0);
}

void SetBlend(Graphics* g, int32_t mode) {
    g->blendMode = mode;
    g->SetBlendMode(mode);
}

void RestoreBlend(Graphics* g, int32_t mode) {
    g->blendMode = mode;
    if (mode >= 0 && mode < kBlendModes)
        g->SetBlendMode(mode);
}

// The drawing tags of a material name, found once per name rather than searched for on every
// draw of every pass.
enum TagBit : uint32_t {
    kTagGlow = 1u << 0,
    kTagMirror = 1u << 1,
    kTagLambert = 1u << 2,
    kTagNoDrop = 1u << 3,
    kTagEffect = 1u << 4,
    kTagNoShadow = 1u << 5,
    kTagAlpha = 1u << 6,
    kTagEffectAdd = 1u << 7,
    kTagEffectSub = 1u << 8,
    kTagEffectMultiply = 1u << 9,
    kTagEffectHighlight = 1u << 10,
};

const struct {
    const char* tag;
    uint32_t bit;
    int32_t mode;  // the blend of an "[effect]" sub-tag
} kTags[] = {{"[glow]", kTagGlow, -1},
             {"[mirror]", kTagMirror, -1},
             {"[lambert]", kTagLambert, -1},
             {"[nodrop]", kTagNoDrop, -1},
             {"[effect]", kTagEffect, -1},
             {"[noshadow]", kTagNoShadow, -1},
             {"[alpha]", kTagAlpha, -1},
             {"[effect]add", kTagEffectAdd, kBlendAdd},
             {"[effect]sub", kTagEffectSub, kBlendSubtract},
             {"[effect]multiply", kTagEffectMultiply, kBlendMultiply},
             {"[effect]highlight", kTagEffectHighlight, kBlendHighlight}};

struct MaterialTags {
    char name[kM3dNameSize];  // the name the tags were read from
    uint32_t bits;
    uint32_t alphaRef;
};

// Keyed by the material, checked against its name: a name changed in place, or another
// material at a freed one's address, reads its tags afresh. Drawing runs on one thread.
const MaterialTags& TagsOf(const C3DMaterial& m) {
    static std::unordered_map<const C3DMaterial*, MaterialTags> cache;
    const size_t kMostMaterials = 4096;
    auto it = cache.find(&m);
    if (it != cache.end() && memcmp(it->second.name, m.name, sizeof(m.name)) == 0)
        return it->second;
    if (it == cache.end() && cache.size() >= kMostMaterials)
        cache.clear();
    MaterialTags& t = cache[&m];
    memcpy(t.name, m.name, sizeof(m.name));
    t.bits = 0;
    for (const auto& k : kTags) {
        if (HasMeshTag(m.name, k.tag))
            t.bits |= k.bit;
    }
    t.alphaRef = MeshTagAlphaRef(m.name);
    return t;
}

// The glow and mirror rules: a tagged material draws only while its pass flag is set, an
// untagged one only while it is clear.
bool PassRule(const MaterialTags& tags, uint32_t bit, int32_t flag) {
    return ((tags.bits & bit) != 0) == (flag != 0);
}

// The "[effect]" rule inside the effect pass with its blend sub-tags; false to skip.
bool EffectRule(Graphics* g, const MaterialTags& tags) {
    if (!(tags.bits & kTagEffect))
        return false;
    for (const auto& k : kTags) {
        if (k.mode >= 0 && (tags.bits & k.bit))
            SetBlend(g, k.mode);
    }
    return true;
}

// The effect pass a mesh's subsets draw in, left open while the next subset draws in the same
// one: beginning and ending it for every subset costs more than most draws. A pass that sets
// states of its own is ended after each draw, as its states must not outlive it.
class OpenPass {
public:
    explicit OpenPass(gpu::Device* device) : device_(device), shader_(nullptr), pass_(0) {}
    virtual ~OpenPass() { Close(); }

    // True when shader is in pass, beginning it (and ending another) as needed.
    bool Use(BaseShader* shader, unsigned pass) {
        if (shader_ == shader && pass_ == pass) {
            // What the subset changed (its alpha reference) reaches the pass's uniforms.
            shader->effect->CommitChanges();
            return true;
        }
        Close();
        if (shader->Begin(nullptr) != kShaderOk)
            return false;
        if (shader->BeginPass(pass) != kShaderOk) {
            shader->End();
            return false;
        }
        shader_ = shader;
        pass_ = pass;
        return true;
    }
    void Drawn() {
        if (shader_ && shader_->effect->PassSetsStates(pass_))
            Close();
    }
    // Ends the pass. The states the subsets set (blend, alpha reference) stay, as they did when
    // each subset began and ended its own pass.
    void Close() {
        if (!shader_)
            return;
        bool own = shader_->effect->PassSetsStates(pass_);
        gpu::RenderStates states = device_->States();
        gpu::SamplerStates samplers[gpu::kTextureStages];
        for (int i = 0; i < gpu::kTextureStages; ++i) samplers[i] = device_->Sampler(i);
        shader_->EndPass();
        shader_->End();
        if (!own) {
            device_->States() = states;
            for (int i = 0; i < gpu::kTextureStages; ++i) device_->Sampler(i) = samplers[i];
        }
        shader_ = nullptr;
    }

private:
    gpu::Device* device_;
    BaseShader* shader_;
    unsigned pass_;
};

struct Stream {
    DeviceCopy* vertices;
    DeviceCopy* indices;
    const gpu::VertexDeclaration* layout;
};

bool Culled(Graphics* g, const C3DMesh& mesh, const gpu::Matrix& W, bool lowShadow) {
    gpu::Vector3 c = {mesh.centroid[0], mesh.centroid[1], mesh.centroid[2]};
    gpu::Matrix toView = W * g->view;
    gpu::Vector4 p = gpu::Transform(c, toView * g->projection);
    float depth = p.z / (g->shadowDistance - g->nearZ);
    float px = p.x / p.w, py = p.y / p.w;
    gpu::Vector4 v = gpu::Transform(c, toView);
    gpu::Vector3 q = {v.x - g->frustumCentre.x, v.y - g->frustumCentre.y, v.z - g->frustumCentre.z};
    if (lowShadow) {
        q = q * kLowShadowScale;
    } else {
        q.y *= kBoxScaleY;
        q.z *= kBoxScaleZ;
        if (depth >= kFarDepth || depth < kBehindDepth || px >= kScreenX || px < -kScreenX ||
            py >= kScreenY || py < -kScreenY)
            return true;
    }
    const gpu::Vector3& h = g->frustumHalfSize;
    if (!(-h.x < q.x && q.x < h.x && -h.y < q.y && q.y < h.y && -h.z < q.z && q.z < h.z))
        return true;
    bool far = depth >= kLodFarDepth || depth < kLodBehindDepth;
    if (far)
        return mesh.lodClass == 1;
    return lowShadow ? mesh.lodClass == 1 : mesh.lodClass == 2;
}

// A drawn mesh leaves the device blending by alpha when no valid mode was remembered; a mesh
// skipped whole does the same.
void SettleSkippedBlend(Graphics* g) {
    if (g->blendMode < 0 || g->blendMode >= kBlendModes)
        g->SetBlendMode(kBlendAlpha);
}

// The clip test of a mesh for the program about to draw it, while the frame asks for one.
// Meshes whose drawing leaves a blend mode behind (a shadowless mesh in the shadow pass, any
// mesh while the caller keeps its blend mode) are drawn as ever.
bool ClippedWhole(Graphics* g, const C3DMesh& mesh, const BaseShader* shader, bool shadowKind,
                  const DeviceCopy& vertices, const gpu::Matrix& W) {
    if (!g->clipCulling || !vertices.bounded || !shader || g->keepBlendMode)
        return false;
    bool clipped = false;
    if (shadowKind)
        clipped = !mesh.noShadow && OutsideClip(vertices.lo, vertices.hi, W, g->shadowClip);
    else if (strcmp(shader->kind, "Scene") == 0)
        clipped = OutsideClip(vertices.lo, vertices.hi, W, g->sceneClip);
    if (clipped)
        SettleSkippedBlend(g);
    return clipped;
}

const C3DMaterial* SubsetMaterial(const C3DMesh& mesh, const MeshSubset& subset) {
    if (!mesh.model->materials || mesh.model->numMaterials <= 0)
        return nullptr;
    int index = subset.material < mesh.model->numMaterials ? subset.material : 0;
    return &mesh.model->materials[index];
}

void DrawSubset(Graphics* g, const MeshSubset& subset) {
    g->device->DrawIndexedPrimitive(gpu::PrimitiveType::TriangleList, 0, subset.firstTriangle * 3,
                                    subset.triangleCount);
}

void DrawFixed(Graphics* g, const Config* config, const C3DMesh& mesh, const gpu::Matrix& W, float alpha,
               const gpu::VertexDeclaration& layout) {
    gpu::Device* device = g->device;
    gpu::FixedFunction& ff = gpu::FixedFunction::Shared();
    ff.world = W;
    int32_t remembered = g->blendMode;
    if (!g->keepBlendMode)
        SetBlend(g, kBlendAlpha);
    bool textureSet = false;
    gpu::Texture* lastTexture = nullptr;
    for (MeshSubset* subset : mesh.subsets) {
        const C3DMaterial* m = subset ? SubsetMaterial(mesh, *subset) : nullptr;
        if (!m)
            continue;
        const MaterialTags& tags = TagsOf(*m);
        if (config->HDR && !PassRule(tags, kTagGlow, g->glowPass))
            continue;
        if (g->effectPass) {
            if (!EffectRule(g, tags))
                continue;
        } else {
            if (tags.bits & kTagEffect)
                continue;
            device->States().alphaRef = tags.alphaRef;
        }
        if (!textureSet || m->texture != lastTexture) {
            device->SetTexture(0, m->texture);
            lastTexture = m->texture;
            textureSet = true;
        }
        const float* c = m->color;
        ff.material.diffuse = {c[0] * m->diffuse, c[1] * m->diffuse, c[2] * m->diffuse, c[3] * alpha};
        ff.material.ambient = {c[0] * m->ambient, c[1] * m->ambient, c[2] * m->ambient, c[3] * m->ambient};
        ff.material.specular = {c[0] * m->specular, c[1] * m->specular, c[2] * m->specular,
                                c[3] * m->specular};
        ff.material.emissive = {c[0] * m->emissive, c[1] * m->emissive, c[2] * m->emissive,
                                c[3] * m->emissive};
        ff.material.power = m->power;
        if (ff.Prepare(device, &layout)) {
            DrawSubset(g, *subset);
            ff.Finish(device);
        }
    }
    if (!g->keepBlendMode)
        RestoreBlend(g, remembered);
}

void BindStream(gpu::Device* device, const Stream& stream) {
    device->SetIndices(&stream.indices->gpu);
    device->SetStreamSource(&stream.vertices->gpu);
    device->SetVertexDeclaration(stream.layout);
}

// The mesh's streams, world and blend are set when its first subset to draw in this pass is
// reached: in the glow and mirror-surface passes most meshes have none.
void DrawScene(Graphics* g, const Config* config, const C3DMesh& mesh, const Stream& stream,
               const gpu::Matrix& W, int slot, float alpha) {
    gpu::Device* device = g->device;
    BaseShader* current = g->currentShader;
    int32_t remembered = g->blendMode;
    gpu::Texture* white = g->whiteTexture;
    gpu::Texture* lastTexture = white;
    bool prepared = false;
    bool history = slot >= 0 && slot < kHistorySlots;
    OpenPass open(device);
    for (MeshSubset* subset : mesh.subsets) {
        const C3DMaterial* m = subset ? SubsetMaterial(mesh, *subset) : nullptr;
        if (!m)
            continue;
        const MaterialTags& tags = TagsOf(*m);
        bool shadowed = config->Cascade != 0;
        if (config->HDR && !PassRule(tags, kTagGlow, g->glowPass))
            continue;
        if (!PassRule(tags, kTagMirror, g->mirrorPass))
            continue;
        if (((tags.bits & kTagEffect) != 0) != (g->effectPass != 0))
            continue;
        if (!prepared) {
            BindStream(device, stream);
            current->SetWorld(W);
            if (!g->keepBlendMode)
                SetBlend(g, kBlendAlpha);
            device->SetTexture(0, white);
            prepared = true;
        }
        BaseShader* use = current;
        if ((tags.bits & kTagLambert) && g->lambertShader) {
            use = g->lambertShader;
            use->SetWorld(W);
        }
        if (mesh.noShadow || history || (tags.bits & kTagNoDrop))
            shadowed = false;
        if (g->effectPass) {
            EffectRule(g, tags);
            shadowed = false;
        } else {
            device->States().alphaRef = tags.alphaRef;
        }
        gpu::Texture* texture = m->texture ? m->texture : white;
        if (texture != lastTexture) {
            device->SetTexture(0, texture);
            lastTexture = texture;
        }
        if (use->effect) {
            const float* c = g->overrideColor ? g->overrideColorValue : m->color;
            if (use->vColor)
                use->effect->SetVector(use->vColor, {c[0], c[1], c[2], c[3] * alpha});
            if (use->vMaterial)
                use->effect->SetVector(use->vMaterial, {m->diffuse, m->emissive, m->specular, m->ambient});
        }
        int pass = g->mirrorTransform ? kMirrorPass
                   : g->secondTarget  ? (shadowed ? kSecondShadowedPass : kSecondPass)
                                      : (shadowed ? kShadowedPass : kPlainPass);
        if (config->HDR)
            ++pass;
        if (use->effect && open.Use(use, static_cast<unsigned>(pass))) {
            DrawSubset(g, *subset);
            open.Drawn();
        }
    }
    open.Close();
    if (g->keepBlendMode)
        return;
    if (prepared)
        RestoreBlend(g, remembered);
    else
        SettleSkippedBlend(g);
}

void DrawShadow(Graphics* g, const C3DMesh& mesh, const gpu::Matrix& W) {
    gpu::Device* device = g->device;
    BaseShader* current = g->currentShader;
    current->SetWorld(W);
    int32_t remembered = g->blendMode;
    SetBlend(g, kBlendAlpha);
    if (mesh.noShadow)
        return;
    ShadowShader* shadow = static_cast<ShadowShader*>(g->shadowShader);
    bool textureSet = false;
    gpu::Texture* lastTexture = nullptr;
    OpenPass open(device);
    for (MeshSubset* subset : mesh.subsets) {
        const C3DMaterial* m = subset ? SubsetMaterial(mesh, *subset) : nullptr;
        if (!m)
            continue;
        const MaterialTags& tags = TagsOf(*m);
        if (tags.bits & (kTagNoShadow | kTagEffect))
            continue;
        bool alphaTagged = (tags.bits & kTagAlpha) != 0;
        if (alphaTagged) {
            uint32_t ref = tags.alphaRef;
            device->States().alphaRef = ref;
            if (shadow && shadow->effect && shadow->fAlphaThreshold)
                shadow->effect->SetFloat(shadow->fAlphaThreshold, ref / kAlphaScale);
            if (!textureSet || m->texture != lastTexture) {
                device->SetTexture(0, m->texture);
                lastTexture = m->texture;
                textureSet = true;
            }
        } else {
            device->States().alphaRef = 0;
        }
        int pass = alphaTagged && m->texture ? kShadowAlphaPass : kShadowOpaquePass;
        if (current->effect && open.Use(current, static_cast<unsigned>(pass))) {
            DrawSubset(g, *subset);
            open.Drawn();
        }
    }
    open.Close();
    RestoreBlend(g, remembered);
}

}  // namespace

void C3DMesh::Draw(int slot, const gpu::Matrix& world, float alpha) {
    const ModelContext& context = CurrentModelContext();
    Graphics* g = context.graphics;
    const Config* config = context.config;
    gpu::Device* device = g ? g->device : nullptr;
    if (!device || !config || !model)
        return;
    if (drawAfter != g->afterPass || hasPhyobj || !visible || morphBase)
        return;
    bool history = slot >= 0 && slot < kHistorySlots;
    const float* t = history ? historyOffset[slot] : offset;
    gpu::Matrix T = gpu::Matrix::Translation(t[0], t[1], t[2]);
    gpu::Matrix W = g->mirrorTransform ? world * Reflection(g->mirrorHeight) * g->targetTranslation * T
                                       : T * world * g->targetTranslation;
    if (billboard) {
        gpu::Matrix r = gpu::Matrix::Identity();
        gpu::Inverse(g->view, r);
        r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
        W = gpu::Matrix::Translation(-centroid[0], -centroid[1], -centroid[2]) * r *
            gpu::Matrix::Translation(W.m[3][0] + centroid[0], W.m[3][1] + centroid[1],
                                     W.m[3][2] + centroid[2]);
    }
    BaseShader* shader = g->currentShader;
    bool shaderPath = config->Shader != 0;
    bool shadowKind = shaderPath && shader && strcmp(shader->kind, "Shadow") == 0;
    if (lodClass != 0 && Culled(g, *this, W, config->ShadowLowModel != 0 && shadowKind))
        return;
    if (subModel) {
        subModel->Draw(gpu::Matrix::Translation(centroid[0], centroid[1], centroid[2]) * world, -1, 1.0f);
        return;
    }

    Stream stream = {nullptr, nullptr, &DrawLayout()};
    gpu::RenderStates& states = device->States();
    if (isCloth) {
        if (!cloth)
            return;
        W = g->mirrorTransform ? Reflection(g->mirrorHeight) * g->targetTranslation : g->targetTranslation;
        int buffer = history ? 1 + slot : 0;
        stream.vertices = DeviceBuffer(cloth->drawVB[buffer], kDrawVertexSize);
        stream.indices = DeviceBuffer(cloth->drawIB[buffer]);
    } else {
        stream.indices = DeviceBuffer(indexBuffer);
        if (model->numBones == 0) {
            stream.vertices = DeviceBuffer(sourceVB, kSkinVertexSize);
            stream.layout = &SkinLayout();
        } else {
            stream.vertices = DeviceBuffer(history ? historyVB[slot] : drawVB, kDrawVertexSize);
        }
    }
    // A missing buffer ends the call before any state changes (the cull mode included), and so,
    // nearly, does a mesh the clipper would remove whole.
    if (!stream.vertices || !stream.indices)
        return;
    if (ClippedWhole(g, *this, shader, shadowKind, *stream.vertices, W)) {
        // The states as a drawn mesh leaves them.
        if (isCloth || g->mirrorTransform)
            states.cull = gpu::CullMode::CCW;
        states.alphaRef = 0;
        return;
    }
    if (isCloth)
        states.cull = gpu::CullMode::None;
    else if (g->mirrorTransform)
        states.cull = gpu::CullMode::CW;
    bool sceneKind = shaderPath && !shadowKind && shader && strcmp(shader->kind, "Scene") == 0;
    if (!sceneKind)
        BindStream(device, stream);
    if (!shaderPath) {
        DrawFixed(g, config, *this, W, alpha, *stream.layout);
    } else if (sceneKind) {
        DrawScene(g, config, *this, stream, W, slot, alpha);
    } else if (shadowKind) {
        DrawShadow(g, *this, W);
    }
    if (isCloth || g->mirrorTransform)
        states.cull = gpu::CullMode::CCW;
    states.alphaRef = 0;
}

bool C3DModel::Draw(const gpu::Matrix& world, int slot, float alpha) {
    for (int32_t i = 0; i < numMeshes; ++i) {
        meshes[i].Draw(slot, world, alpha);
    }
    DrawPhyobjsDebug();
    return true;
}

void C3DModel::DrawPhyobjsDebug() {
    // The hit shapes show only in the debug view, over scene drawing with the effect shaders.
    int32_t view = gApp ? gApp->debugView.load() : 0;
    if (phyobjs.empty() || view <= 0) {
        return;
    }
    const ModelContext& context = CurrentModelContext();
    Graphics* graphics = context.graphics;
    if (!context.config || context.config->Shader == 0 || !graphics || !graphics->device) {
        return;
    }
    const BaseShader* shader = graphics->currentShader;
    if (!shader || strcmp(shader->kind, "Scene") != 0) {
        return;
    }
    C3DModel* const primitives[kPhyobjPrimitives] = {gApp->boxModel, gApp->sphereModel, gApp->cylinderModel,
                                                     gApp->halfSphereModel};
    gpu::RenderStates& states = graphics->device->States();
    states.zWrite = false;
    for (C3DPhyobj* object : phyobjs) {
        object->DrawDebug(graphics, view, primitives);
    }
    states.zWrite = true;
}
