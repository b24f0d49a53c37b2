// Values of the GPU layer: formats, render and sampler states with the meanings (and the
// defaults) of the Direct3D 9 device the game was written for, and the pre-transformed vertex.
#pragma once

#include <cstdint>

namespace gpu {

enum class TextureFormat { A8R8G8B8, X8R8G8B8, R32F };

enum class BlendOp { Add, Subtract, RevSubtract, Min, Max };
enum class BlendFactor {
    Zero,
    One,
    SrcColor,
    InvSrcColor,
    SrcAlpha,
    InvSrcAlpha,
    DestAlpha,
    InvDestAlpha,
    DestColor,
    InvDestColor,
};
enum class CompareFunc { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class CullMode { None, CW, CCW };  // CCW culls counter-clockwise faces (front faces are clockwise)
enum class FillMode { Point, Wireframe, Solid };
enum class TextureFilter { None, Point, Linear };
enum class TextureAddress { Wrap, Mirror, Clamp };

struct RenderStates {
    bool alphaBlend = false;
    BlendOp blendOp = BlendOp::Add;
    BlendFactor srcBlend = BlendFactor::One;
    BlendFactor destBlend = BlendFactor::Zero;
    bool alphaTest = false;
    CompareFunc alphaFunc = CompareFunc::Always;
    uint32_t alphaRef = 0;  // 0..255
    bool zEnable = true;
    bool zWrite = true;
    CompareFunc zFunc = CompareFunc::LessEqual;
    CullMode cull = CullMode::CCW;
    bool scissorTest = false;
    FillMode fill = FillMode::Solid;
};

struct SamplerStates {
    TextureAddress addressU = TextureAddress::Wrap;
    TextureAddress addressV = TextureAddress::Wrap;
    TextureFilter magFilter = TextureFilter::Point;
    TextureFilter minFilter = TextureFilter::Point;
    TextureFilter mipFilter = TextureFilter::None;
};

const int kTextureStages = 4;
const int kMaxRenderTargets = 4;

struct Viewport {
    int x, y, width, height;
    float minZ, maxZ;
};

struct Rect {
    int left, top, right, bottom;
};

// Clear flags.
const uint32_t kClearTarget = 1;
const uint32_t kClearZBuffer = 2;
const uint32_t kClearStencil = 4;

// A vertex in render-target pixels (x, y), depth z, reciprocal w, a colour 0xAARRGGBB and
// texture coordinates: 28 bytes, the layout of position-transformed | diffuse | tex1.
struct TransformedVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

enum class PrimitiveType { TriangleList, TriangleStrip, TriangleFan };

}  // namespace gpu
