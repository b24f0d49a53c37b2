// One 2D drawing call of Graphics as a recorder keeps it: what was asked for, before the
// device turns it into pixels. Tests compare these against the layouts they expect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace gpu {
class Texture;
}

enum class DrawKind { Sprite, Ascii, Text, Fill, Vertices };

struct DrawRecord {
    DrawKind kind = DrawKind::Sprite;
    gpu::Texture* texture = nullptr;
    // Destination: sprites and fills use all four; ASCII and Shift-JIS text the pen start, the
    // ASCII size in w.
    float x = 0, y = 0, w = 0, h = 0;
    int32_t sx = 0, sy = 0, sw = 0, sh = 0;  // sprite source
    uint32_t color = 0;
    int32_t blend = 0;
    int32_t backdrop = 0;
    std::string text;
    std::vector<gpu::TransformedVertex> vertices;
};
