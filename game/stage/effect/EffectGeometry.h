// The vertices of the effect scripts' shapes, built in the shape's own space. Sizes that a
// script passes are capped here so that no call makes a huge array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct EffectVertex {
    float x, y, z;
    uint32_t color;  // ARGB
    float u, v;
};

// Texel rectangle (u, v, uw, vh) of a W x H texture, sampled at texel centres.
struct TexelRect {
    float u, v, uw, vh, width, height;
    float U(float s) const { return (u + uw * s + 0.5f) / width; }
    float V(float s) const { return (v + vh * s + 0.5f) / height; }
};

const int32_t kMaxRingSegments = 4096;
const int32_t kMaxSphereBands = 256;

// Only the alpha of an ARGB colour.
inline uint32_t AlphaOnly(uint32_t color) {
    return color & 0xFF000000u;
}

// Two triangles (b, b+2, b+1), (b+2, b+3, b+1) per four vertices.
std::vector<uint32_t> QuadListIndices(size_t vertexCount);

// A cone ring (modes 0 and 1), or mode 2's four fading rings; undefined modes give zero-filled
// vertices. n <= 0 gives none.
std::vector<EffectVertex> BuildFrustum(float rTop, float rBottom, float height, int32_t n, int32_t mode,
                                       const TexelRect& rect, uint32_t color);
// A partial ring from angle start to end with faded end edges.
std::vector<EffectVertex> BuildFrustumEx(float rTop, float rBottom, float height, int32_t n, int32_t mode,
                                         const TexelRect& rect, uint32_t color, float start, float end);
// The four corners of a billboard in fan order.
std::vector<EffectVertex> BuildBillboard(float width, float height, const TexelRect& rect, uint32_t color);
// A ribbon through count camera-space points (x, y, z, colour each) with welded joints.
struct RibbonPoint {
    float x, y, z;
    uint32_t color;
};
std::vector<EffectVertex> BuildRibbon(const std::vector<RibbonPoint>& points, float width, int32_t mode,
                                      const TexelRect& rect);
std::vector<EffectVertex> BuildSphere(float radius, int32_t slices, int32_t stacks, const TexelRect& rect,
                                      uint32_t color);
