// Effect geometry.
#include "stage/effect/EffectGeometry.h"

#include <cmath>

namespace {

// Turns shape sizes into plain vertex lists, with no device involved. Rings, ribbons and spheres
// come out as separate quads of four vertices, in the corner order that QuadListIndices expects; a
// billboard runs round its edge instead and must be drawn as a fan. BuildFrustum and
// BuildFrustumEx share RingQuad for their textured rings. Counts that are zero, negative or above
// the caps give an empty list, which DrawEffectGeometry ignores.
const float kFullTurn = 6.28318f;
const float kHalfTurn = 3.14159f;
const float kQuarterTurnBack = 1.570795f;

EffectVertex Vertex(float x, float y, float z, uint32_t color, float u, float v) {
    return EffectVertex{x, y, z, color, u, v};
}

// Quad corners in order P0, P1, P2, P3.
void PushQuad(std::vector<EffectVertex>& out, const EffectVertex (&p)[4]) {
    out.insert(out.end(), p, p + 4);
}

// One quad of a ring between angles a0 and a1, with the ring's texture mapping.
void RingQuad(std::vector<EffectVertex>& out, float rTop, float rBottom, float height, float a0, float a1,
              int32_t mode, const TexelRect& rect, float s0, float s1, uint32_t color) {
    // The ring stands on the y axis and is centred on the origin: a height of 4 puts its edges at
    // y = 2 and y = -2.
    float h = height / 2;
    // Top and bottom at a0 come first, then top and bottom at a1. QuadListIndices and the edge
    // fading in BuildFrustumEx both rely on this order.
    EffectVertex p[4] = {
        Vertex(rTop * std::cos(a0), h, rTop * std::sin(a0), color, 0, 0),
        Vertex(rBottom * std::cos(a0), -h, rBottom * std::sin(a0), color, 0, 0),
        Vertex(rTop * std::cos(a1), h, rTop * std::sin(a1), color, 0, 0),
        Vertex(rBottom * std::cos(a1), -h, rBottom * std::sin(a1), color, 0, 0),
    };
    // Mode 0 lays the whole rectangle on every segment, with u running from top to bottom and v
    // along the ring.
    if (mode == 0) {
        p[0].u = rect.U(0), p[0].v = rect.V(1);
        p[1].u = rect.U(1), p[1].v = rect.V(1);
        p[2].u = rect.U(0), p[2].v = rect.V(0);
        p[3].u = rect.U(1), p[3].v = rect.V(0);
    } else if (mode == 1) {
        // Mode 1 gives each segment only its own share in both directions: for the second of four
        // segments u and v both cover 0.25 to 0.5.
        p[0].u = rect.U(s0), p[0].v = rect.V(s1);
        p[1].u = rect.U(s1), p[1].v = rect.V(s1);
        p[2].u = rect.U(s0), p[2].v = rect.V(s0);
        p[3].u = rect.U(s1), p[3].v = rect.V(s0);
    } else {
        // All four corners fall on the origin and show nothing, but the count stays at four per
        // segment, so indexing into the list still holds.
        for (EffectVertex& v : p) v = EffectVertex{};
    }
    PushQuad(out, p);
}

}  // namespace

std::vector<uint32_t> QuadListIndices(size_t vertexCount) {
    std::vector<uint32_t> indices;
    indices.reserve(vertexCount / 4 * 6);
    // Vertices beyond the last full four are ignored: 10 vertices give quads at 0 and 4, hence 12
    // indices. Adding 3 on the left avoids an unsigned underflow when the count is below 3.
    for (uint32_t b = 0; b + 3 < vertexCount; b += 4) {
        uint32_t quad[6] = {b, b + 2, b + 1, b + 2, b + 3, b + 1};
        indices.insert(indices.end(), quad, quad + 6);
    }
    return indices;
}

std::vector<EffectVertex> BuildFrustum(float rTop, float rBottom, float height, int32_t n, int32_t mode,
                                       const TexelRect& rect, uint32_t color) {
    std::vector<EffectVertex> out;
    if (n <= 0 || n > kMaxRingSegments)
        return out;
    if (mode != 2) {
        out.reserve(static_cast<size_t>(n) * 4);
        for (int32_t i = 0; i < n; ++i) {
            // Angles are computed from i rather than summed, so a segment's end is the very value
            // its neighbour starts with and no gap opens between them.
            float a0 = kFullTurn * i / n, a1 = kFullTurn * (i + 1) / n;
            RingQuad(out, rTop, rBottom, height, a0, a1, mode, rect, float(i) / n, float(i + 1) / n, color);
        }
        return out;
    }
    out.reserve(static_cast<size_t>(n) * 16);
    for (int32_t k = 0; k < 4; ++k) {
        // Mode 2 cuts the side into four bands of equal height. With radii 1 and 5 and height 8,
        // band 0 goes from radius 1 to 2 and from y = 4 to 2, and band 3 ends at radius 5 and y =
        // -4.
        float r0 = rTop + k * (rBottom - rTop) / 4, r1 = rTop + (k + 1) * (rBottom - rTop) / 4;
        float y0 = height / 2 - k * height / 4, y1 = height / 2 - (k + 1) * height / 4;
        // Only the outermost edges lose their colour: 0x80FF4020 becomes 0x80000000, black with
        // the same alpha, which fades to nothing under an additive blend. Inner edges keep the
        // full colour so that the bands join smoothly.
        uint32_t top = k == 0 ? AlphaOnly(color) : color;
        uint32_t bottom = k == 3 ? AlphaOnly(color) : color;
        for (int32_t i = 0; i < n; ++i) {
            float a0 = kFullTurn * i / n, a1 = kFullTurn * (i + 1) / n;
            EffectVertex p[4] = {
                Vertex(r0 * std::cos(a0), y0, r0 * std::sin(a0), top, rect.U(k / 4.0f), rect.V(1)),
                Vertex(r1 * std::cos(a0), y1, r1 * std::sin(a0), bottom, rect.U((k + 1) / 4.0f), rect.V(1)),
                Vertex(r0 * std::cos(a1), y0, r0 * std::sin(a1), top, rect.U(k / 4.0f), rect.V(0)),
                Vertex(r1 * std::cos(a1), y1, r1 * std::sin(a1), bottom, rect.U((k + 1) / 4.0f), rect.V(0)),
            };
            PushQuad(out, p);
        }
    }
    return out;
}

std::vector<EffectVertex> BuildFrustumEx(float rTop, float rBottom, float height, int32_t n, int32_t mode,
                                         const TexelRect& rect, uint32_t color, float start, float end) {
    std::vector<EffectVertex> out;
    if (n <= 0 || n > kMaxRingSegments)
        return out;
    out.reserve(static_cast<size_t>(n) * 4);
    for (int32_t i = 0; i < n; ++i) {
        // An end below start is allowed and runs the ring the other way round. Mode 2 has no bands
        // here and falls to RingQuad's zero-filled vertices.
        float a0 = start + i * (end - start) / n, a1 = start + (i + 1) * (end - start) / n;
        RingQuad(out, rTop, rBottom, height, a0, a1, mode, rect, float(i) / n, float(i + 1) / n, color);
    }
    // The n check above ensures that the first quad exists. Its first two vertices are the edge at
    // angle start.
    out[0].color = out[1].color = AlphaOnly(out[0].color);
    if (n > 1) {
        // Three segments make 12 vertices, so last is 8 and the edge at angle end is vertices 10
        // and 11. A single segment has only its start edge faded.
        size_t last = out.size() - 4;
        out[last + 2].color = out[last + 3].color = AlphaOnly(out[last + 2].color);
    }
    return out;
}

std::vector<EffectVertex> BuildBillboard(float width, float height, const TexelRect& rect, uint32_t color) {
    // The corners go top left, top right, bottom right, bottom left; QuadListIndices would join
    // them wrongly.
    float w = width / 2, h = height / 2;
    return {Vertex(-w, h, 0, color, rect.U(0), rect.V(0)), Vertex(w, h, 0, color, rect.U(1), rect.V(0)),
            Vertex(w, -h, 0, color, rect.U(1), rect.V(1)), Vertex(-w, -h, 0, color, rect.U(0), rect.V(1))};
}

std::vector<EffectVertex> BuildRibbon(const std::vector<RibbonPoint>& points, float width, int32_t mode,
                                      const TexelRect& rect) {
    std::vector<EffectVertex> out;
    size_t count = points.size();
    if (count < 2)
        return out;
    out.reserve((count - 1) * 4);
    for (size_t i = 0; i + 1 < count; ++i) {
        const RibbonPoint& a = points[i];
        const RibbonPoint& b = points[i + 1];
        float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Two equal points would divide by zero. Skipping the division leaves dx and dy at 0 and
        // the segment without width.
        if (length > 0)
            dx /= length, dy /= length;
        // The offset is the direction turned a quarter in the xy plane, so the ribbon faces the
        // camera. Direction (1, 0, 0) with width 2 gives the offset (0, -1); a segment running
        // straight along z gets no width.
        float ox = dy * width / 2, oy = -dx * width / 2;
        EffectVertex p[4] = {
            Vertex(a.x + ox, a.y + oy, a.z, a.color, 0, 0), Vertex(a.x - ox, a.y - oy, a.z, a.color, 0, 0),
            Vertex(b.x + ox, b.y + oy, b.z, b.color, 0, 0), Vertex(b.x - ox, b.y - oy, b.z, b.color, 0, 0)};
        float s0 = float(i) / count, s1 = float(i + 1) / count;
        if (mode == 0) {
            p[0].u = rect.U(0), p[0].v = rect.V(1);
            p[1].u = rect.U(1), p[1].v = rect.V(1);
            p[2].u = rect.U(0), p[2].v = rect.V(0);
            p[3].u = rect.U(1), p[3].v = rect.V(0);
        } else if (mode == 1) {
            p[0].u = rect.U(s0), p[0].v = rect.V(s1);
            p[1].u = rect.U(s1), p[1].v = rect.V(s1);
            p[2].u = rect.U(s0), p[2].v = rect.V(s0);
            p[3].u = rect.U(s1), p[3].v = rect.V(s0);
        } else {
            for (EffectVertex& v : p) v = EffectVertex{};
        }
        PushQuad(out, p);
    }
    // Weld each segment's end edge to the next one's start edge.
    for (size_t i = 0; i + 2 < count; ++i) {
        // Vertices 2 and 3 of a segment meet vertices 0 and 1 of the next; three points have one
        // joint, pairing 2 with 4 and 3 with 5.
        EffectVertex* s = &out[i * 4];
        EffectVertex* t = &out[(i + 1) * 4];
        for (int e = 0; e < 2; ++e) {
            EffectVertex& end = s[2 + e];
            EffectVertex& begin = t[e];
            // Both sides move to the midpoint: at a turn from right to up with width 2, offsets
            // (0, -1) and (1, 0) become (0.5, -0.5). Colours and texture coordinates are left
            // alone.
            float x = (end.x + begin.x) / 2, y = (end.y + begin.y) / 2, z = (end.z + begin.z) / 2;
            end.x = begin.x = x;
            end.y = begin.y = y;
            end.z = begin.z = z;
        }
    }
    return out;
}

std::vector<EffectVertex> BuildSphere(float radius, int32_t slices, int32_t stacks, const TexelRect& rect,
                                      uint32_t color) {
    std::vector<EffectVertex> out;
    if (slices <= 0 || stacks <= 0 || slices > kMaxSphereBands || stacks > kMaxSphereBands)
        return out;
    out.reserve(static_cast<size_t>(slices) * stacks * 4);
    auto at = [&](int32_t k, int32_t j) {
        // The angle climbs from the bottom pole to the top: two stacks give -1.57, 0 and 1.57, so
        // v grows upwards.
        float phi = k * kHalfTurn / stacks - kQuarterTurnBack;
        float theta = kFullTurn * j / slices;
        return Vertex(radius * std::cos(phi) * std::cos(theta), radius * std::sin(phi),
                      radius * std::cos(phi) * std::sin(theta), color, rect.U(float(j) / slices),
                      rect.V(float(k) / stacks));
    };
    for (int32_t k = 0; k < stacks; ++k) {
        for (int32_t j = 0; j < slices; ++j) {
            // Corners are computed anew for each quad, not shared. Beside a pole two of them
            // coincide and the quad shrinks to a triangle.
            EffectVertex p[4] = {at(k, j), at(k, j + 1), at(k + 1, j), at(k + 1, j + 1)};
            PushQuad(out, p);
        }
    }
    return out;
}
