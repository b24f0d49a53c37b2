// Writes the system textures and the fog texture as DDS: each at the size its users draw
// from, with the regions they read filled in flat colours framed by a lighter border, so a
// picture shows which region went where. Deterministic (fixed tables, fixed noise seed).
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gpu/DdsFormat.h"
#include "platform/gpu/DdsWriter.h"

namespace {

struct Region {
    int x, y, w, h;
    uint32_t color;
};

struct SystemTexture {
    const char* file;
    int width, height;
    uint32_t background;
    gpu::DdsEncoding encoding;
    std::vector<Region> regions;
};

const uint32_t kClear = 0x00000000;

std::vector<SystemTexture> Textures() {
    using E = gpu::DdsEncoding;
    std::vector<SystemTexture> t;
    t.push_back(
        {"StatusArea.dds",
         512,
         512,
         kClear,
         E::Dxt5,
         {{0, 0, 384, 192, 0xc0203040}, {0, 192, 448, 192, 0xc0302040}, {0, 384, 64, 64, 0xff505050}}});
    t.push_back({"StatusFace.dds",
                 512,
                 512,
                 kClear,
                 E::Dxt5,
                 {{0, 0, 384, 192, 0xffd0a080}, {0, 192, 384, 192, 0xff80a0d0}}});
    t.push_back({"White.dds", 16, 16, 0xffffffff, E::A8R8G8B8, {}});
    // Black is the colour key of this texture: unexplored cells stay transparent.
    std::vector<Region> tiles;
    for (int e = 0; e < 256; ++e) {
        uint32_t c = e < 128 ? 0xff000000u | (0x30 + (e % 16) * 8) << 16 | (0x60 + (e / 16) * 16) << 8 | 0xa0
                             : 0xffe0e040u;
        tiles.push_back({(e % 16) * 16 + 1, (e / 16) * 16 + 1, 14, 14, c});
    }
    t.push_back({"MapInfo.dds", 256, 256, 0xff000000, E::A8R8G8B8, tiles});
    t.push_back(
        {"Target.dds",
         512,
         512,
         kClear,
         E::Dxt5,
         {{0, 0, 256, 256, 0xa0ff4040}, {0, 256, 512, 128, 0xffffd040}, {0, 384, 512, 128, 0xffff8040}}});
    std::vector<Region> icons;
    for (int k = 0; k < 12; ++k)
        icons.push_back({(k % 4) * 128, (k / 4) * 128, 128, 128, 0xff4060a0u + k * 0x0c0800u});
    for (int k = 0; k < 16; ++k)
        icons.push_back({(k % 8) * 64, (k / 8 + 6) * 64, 64, 64, 0xff60a040u + k * 0x080008u});
    t.push_back({"ItemIcon.dds", 512, 512, kClear, E::Dxt5, icons});
    t.push_back({"StageClear.dds",
                 512,
                 256,
                 kClear,
                 E::Dxt5,
                 {{0, 0, 512, 128, 0xfff0d060}, {0, 128, 256, 64, 0xffffffff}}});
    t.push_back({"BG_Menu.dds", 1280, 720, 0xff182838, E::Dxt1, {{0, 600, 1280, 120, 0xff203448}}});
    // A runner in 12 poses: body, head and a stride that swings from pose to pose; then the
    // caption with its three dots ending at x 345, 378 and 400.
    std::vector<Region> runs;
    for (int k = 0; k < 12; ++k) {
        int x = (k % 4) * 256, y = (k / 4) * 256, stride = (k % 6) * 12, bob = (k % 3) * 6;
        runs.push_back({x + 96, y + 40 + bob, 48, 48, 0xfff0c0a0u});
        runs.push_back({x + 88, y + 92 + bob, 64, 88, 0xffe0a0a0u});
        runs.push_back({x + 60 + stride, y + 184, 28, 56, 0xffc08080u});
        runs.push_back({x + 152 - stride, y + 184, 28, 56, 0xffc08080u});
    }
    runs.push_back({0, 768, 300, 64, 0xffffffff});
    runs.push_back({325, 800, 20, 20, 0xffffffff});
    runs.push_back({358, 800, 20, 20, 0xffffffff});
    runs.push_back({380, 800, 20, 20, 0xffffffff});
    t.push_back({"Loading.dds", 1024, 1024, kClear, E::Dxt5, runs});
    for (Region& r : runs) r.color = r.color == 0xffffffffu ? r.color : 0xffa0a0e0u;
    t.push_back({"Loading2.dds", 1024, 1024, kClear, E::Dxt5, runs});
    t.push_back(
        {"StageLogo.dds",
         1024,
         1024,
         kClear,
         E::Dxt5,
         {{64, 32, 896, 288, 0xffd0e0f0}, {64, 352, 896, 288, 0xffd0f0e0}, {64, 672, 896, 288, 0xfff0e0d0}}});
    t.push_back(
        {"StageLogo2.dds",
         1024,
         1024,
         kClear,
         E::Dxt5,
         {{64, 32, 896, 288, 0xfff0d0e0}, {64, 352, 896, 288, 0xffe0d0f0}, {64, 672, 896, 288, 0xffe0f0d0}}});
    return t;
}

uint32_t Lighter(uint32_t c) {
    uint32_t out = c & 0xff000000u;
    for (int s = 0; s < 24; s += 8) {
        uint32_t v = (c >> s) & 0xff;
        v = v + (255 - v) / 2;
        out |= v << s;
    }
    return out;
}

gpu::DdsImage Draw(const SystemTexture& t) {
    gpu::DdsImage img;
    img.width = t.width;
    img.height = t.height;
    img.pixels.assign(static_cast<size_t>(t.width) * t.height, t.background);
    for (const Region& r : t.regions) {
        for (int y = r.y; y < r.y + r.h && y < t.height; ++y) {
            for (int x = r.x; x < r.x + r.w && x < t.width; ++x) {
                bool border = x - r.x < 2 || y - r.y < 2 || r.x + r.w - 1 - x < 2 || r.y + r.h - 1 - y < 2;
                img.pixels[static_cast<size_t>(y) * t.width + x] = border ? Lighter(r.color) : r.color;
            }
        }
    }
    return img;
}

// Smooth value noise that wraps at the edges, for a fog that scrolls without seams.
gpu::DdsImage Fog() {
    const int size = 256, grid = 8;
    uint32_t state = 12345;
    std::vector<int> lattice(grid * grid);
    for (int& v : lattice) {
        state = state * 1103515245u + 12345u;
        v = static_cast<int>((state >> 16) & 0xff);
    }
    gpu::DdsImage img;
    img.width = img.height = size;
    img.pixels.resize(size * size);
    const int cell = size / grid;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int gx = x / cell, gy = y / cell;
            float fx = static_cast<float>(x % cell) / cell, fy = static_cast<float>(y % cell) / cell;
            fx = fx * fx * (3 - 2 * fx);
            fy = fy * fy * (3 - 2 * fy);
            auto at = [&](int i, int j) {
                return static_cast<float>(lattice[(j % grid) * grid + (i % grid)]);
            };
            float top = at(gx, gy) + (at(gx + 1, gy) - at(gx, gy)) * fx;
            float bottom = at(gx, gy + 1) + (at(gx + 1, gy + 1) - at(gx, gy + 1)) * fx;
            uint32_t v = static_cast<uint32_t>(top + (bottom - top) * fy);
            img.pixels[static_cast<size_t>(y) * size + x] = v << 24 | 0xffffff;
        }
    }
    return img;
}

// A white disc whose alpha falls from the centre (power sets how soft), or a ring (band > 0)
// peaking at radius 0.7: the effect scripts tint them with their vertex colours.
gpu::DdsImage Glow(int size, float power, float band) {
    gpu::DdsImage img;
    img.width = img.height = size;
    img.pixels.resize(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy);
            float a = band > 0 ? 1 - std::fabs(r - 0.7f) / band : 1 - r;
            a = a <= 0 ? 0 : std::pow(a, power);
            uint32_t alpha = static_cast<uint32_t>(a * 255 + 0.5f);
            img.pixels[static_cast<size_t>(y) * size + x] = alpha << 24 | 0xffffff;
        }
    }
    return img;
}

bool Write(const std::string& path, const gpu::DdsImage& img, gpu::DdsEncoding encoding) {
    std::vector<uint8_t> bytes;
    if (!gpu::WriteDds(img, encoding, bytes))
        return false;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: qm_texgen <QM_Pack stage folder>\n");
        return 2;
    }
    std::string folder = std::string(argv[1]) + "/System";
    mkdir(argv[1], 0755);
    mkdir(folder.c_str(), 0755);
    bool ok = true;
    for (const SystemTexture& t : Textures()) {
        ok = Write(folder + "/" + t.file, Draw(t), t.encoding) && ok;
    }
    ok = Write(folder + "/Fog.dds", Fog(), gpu::DdsEncoding::A8R8G8B8) && ok;
    std::string effects = std::string(argv[1]) + "/Effect";
    mkdir(effects.c_str(), 0755);
    ok = Write(effects + "/Glow.dds", Glow(64, 1.5f, 0), gpu::DdsEncoding::A8R8G8B8) && ok;
    ok = Write(effects + "/Spark.dds", Glow(32, 4.0f, 0), gpu::DdsEncoding::A8R8G8B8) && ok;
    ok = Write(effects + "/Ring.dds", Glow(64, 1.0f, 0.3f), gpu::DdsEncoding::A8R8G8B8) && ok;
    // The stage's particle texture (its orb trails).
    ok = Write(effects + "/Particle.dds", Glow(32, 2.0f, 0), gpu::DdsEncoding::A8R8G8B8) && ok;
    if (!ok) {
        fprintf(stderr, "qm_texgen: writing into %s failed\n", folder.c_str());
        return 1;
    }
    return 0;
}
