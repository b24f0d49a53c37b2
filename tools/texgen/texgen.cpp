// Writes the system textures and the fog texture as DDS: each at the size its users draw
// from, with the regions they read filled in flat colours framed by a lighter border, so a
// picture shows which region went where; the HUD's marker, warnings, door letters, weapon
// numbers and portraits are drawn over theirs. Deterministic (fixed tables, fixed noise seed).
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

// The ether orbs' sheet: a soft disc in the 32 x 32 cell at (32, 32), transparent around it
// (the orbs sample half a texel past the cell's far edges).
gpu::DdsImage ParticleSheet() {
    const int size = 128, cell = 32, at = 32;
    gpu::DdsImage disc = Glow(cell, 1.0f, 0);
    gpu::DdsImage img;
    img.width = img.height = size;
    img.pixels.assign(static_cast<size_t>(size) * size, kClear);
    for (int y = 0; y < cell; ++y) {
        for (int x = 0; x < cell; ++x)
            img.pixels[static_cast<size_t>(at + y) * size + at + x] =
                disc.pixels[static_cast<size_t>(y) * cell + x];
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

// ---- Letters and marks over the regions ----
// A 5 x 7 pixel font (rows top down, bit 4 the left column) for the labels the HUD textures
// carry: door letters, weapon numbers, warning words and the heroines' names.
struct PixelGlyph {
    char c;
    uint8_t rows[7];
};

const PixelGlyph kPixelFont[] = {
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},
    {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},
    {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {28, 18, 17, 17, 17, 18, 28}},
    {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
    {'I', {14, 4, 4, 4, 4, 4, 14}},      {'J', {7, 2, 2, 2, 2, 18, 12}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}},
    {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
    {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 17, 10, 4, 4, 4}},    {'Z', {31, 1, 2, 4, 8, 16, 31}},
    {'!', {4, 4, 4, 4, 4, 0, 4}},        {'?', {14, 17, 1, 2, 4, 0, 4}},
    {'-', {0, 0, 0, 31, 0, 0, 0}},
};

const PixelGlyph* FindPixelGlyph(char c) {
    for (const PixelGlyph& g : kPixelFont) {
        if (g.c == c)
            return &g;
    }
    return nullptr;
}

void Put(gpu::DdsImage& img, int x, int y, uint32_t colour) {
    if (x >= 0 && y >= 0 && x < img.width && y < img.height)
        img.pixels[static_cast<size_t>(y) * img.width + x] = colour;
}

void Fill(gpu::DdsImage& img, int x0, int y0, int w, int h, uint32_t colour) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) Put(img, x, y, colour);
}

// Text at scale s (each font pixel s x s) with a rim of s / 2 + 1 pixels in rim colour, so it
// stays legible whatever it is drawn over. 6 s pixels per character.
void Letters(gpu::DdsImage& img, const std::string& text, int x, int y, int s, uint32_t ink, uint32_t rim) {
    int r = s / 2 + 1;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < text.size(); ++i) {
            const PixelGlyph* g = FindPixelGlyph(text[i]);
            if (!g)
                continue;
            int gx = x + static_cast<int>(i) * 6 * s;
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (!(g->rows[row] >> (4 - col) & 1))
                        continue;
                    if (pass == 0)
                        Fill(img, gx + col * s - r, y + row * s - r, s + 2 * r, s + 2 * r, rim);
                    else
                        Fill(img, gx + col * s, y + row * s, s, s, ink);
                }
            }
        }
    }
}

int LettersWidth(const std::string& text, int s) {
    return static_cast<int>(text.size()) * 6 * s - s;
}

void CentredLetters(gpu::DdsImage& img, const std::string& text, int cx, int y, int s, uint32_t ink,
                    uint32_t rim) {
    Letters(img, text, cx - LettersWidth(text, s) / 2, y, s, ink, rim);
}

// The lock-on marker: a white ring with four ticks on transparent, so the HUD's tint (red,
// green or grey) is the colour seen.
void TargetMarker(gpu::DdsImage& img) {
    Fill(img, 0, 0, 256, 256, kClear);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float dx = x + 0.5f - 128, dy = y + 0.5f - 128;
            float d = std::sqrt(dx * dx + dy * dy);
            bool ring = d > 92 && d < 108;
            bool tick = (std::fabs(dx) < 6 && std::fabs(dy) > 60 && std::fabs(dy) < 124) ||
                        (std::fabs(dy) < 6 && std::fabs(dx) > 60 && std::fabs(dx) < 124);
            if (ring || tick)
                Put(img, x, y, 0xffffffffu);
        }
    }
}

// A warning banner: white words on transparent between two bars, tinted by the HUD's pulse.
void Banner(gpu::DdsImage& img, int y0, const std::string& word) {
    Fill(img, 0, y0, 512, 128, kClear);
    Fill(img, 16, y0 + 6, 480, 6, 0xffffffffu);
    Fill(img, 16, y0 + 116, 480, 6, 0xffffffffu);
    CentredLetters(img, "WARNING", 256, y0 + 18, 6, 0xffffffffu, 0xc0000000u);
    CentredLetters(img, word, 256, y0 + 70, 5, 0xffffffffu, 0xc0000000u);
}

// Door tiles (rows 8 to 10 of MapInfo): the door's letter, '1' to '9' then 'A' to 'Z' (tile 9
// has no letter of its own); dark grey rim, since black is the texture's colour key.
void DoorTiles(gpu::DdsImage& img) {
    const char* letters = "123456789?ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int v = 0; v < 36; ++v) {
        int x = (v % 16) * 16, y = (v / 16 + 8) * 16;
        Fill(img, x, y, 16, 16, 0xff000000u);
        Letters(img, std::string(1, letters[v]), x + 6, y + 1, 2, 0xfffff0a0u, 0xff303030u);
    }
}

// Weapon icons numbered by their index k (carried 128-px cells, owned 64-px cells).
void WeaponNumbers(gpu::DdsImage& img) {
    for (int k = 1; k <= 12; ++k)
        CentredLetters(img, std::to_string(k), ((k - 1) % 4) * 128 + 64, ((k - 1) / 4) * 128 + 36, 8,
                       0xffffffffu, 0xff101010u);
    for (int k = 1; k <= 16; ++k)
        CentredLetters(img, std::to_string(k), ((k - 1) % 8) * 64 + 32, ((k - 1) / 8 + 6) * 64 + 18, 4,
                       0xffffffffu, 0xff101010u);
}

// A heroine's portrait in the left 160 columns of its 384 x 192 cell: the panel draws it over
// its gauges and level, which lie right of that and must stay visible. Her name ends above
// row 174, where the event-skip hint is drawn over the panel's lower left.
void Portrait(gpu::DdsImage& img, int y0, uint32_t hair, const std::string& name) {
    Fill(img, 0, y0, 384, 192, kClear);
    auto disc = [&](int cx, int cy, int rx, int ry, uint32_t colour) {
        for (int y = cy - ry; y <= cy + ry; ++y) {
            for (int x = cx - rx; x <= cx + rx; ++x) {
                float dx = float(x - cx) / rx, dy = float(y - cy) / ry;
                if (dx * dx + dy * dy <= 1)
                    Put(img, x, y0 + y, colour);
            }
        }
    };
    disc(80, 96, 64, 70, hair);
    disc(80, 104, 44, 50, 0xfff8dcc8u);
    disc(64, 100, 5, 7, 0xff303040u);
    disc(96, 100, 5, 7, 0xff303040u);
    Letters(img, name, 80 - LettersWidth(name, 3) / 2, y0 + 150, 3, 0xffffffffu, 0xff202030u);
}

// The lettered parts of the HUD textures, over their framed regions.
void Letter(const std::string& file, gpu::DdsImage& img) {
    if (file == "Target.dds") {
        TargetMarker(img);
        Banner(img, 256, "LIFE");
        Banner(img, 384, "ETHER");
    } else if (file == "MapInfo.dds") {
        DoorTiles(img);
    } else if (file == "ItemIcon.dds") {
        WeaponNumbers(img);
    } else if (file == "StatusArea.dds") {
        // Names beside the left panel's gauges: LIFE and ETHER above theirs, LV before the
        // level, EXP before its gauge.
        Letters(img, "LIFE", 226, 38, 2, 0xffffe0a0u, 0xff101018u);
        Letters(img, "ETHER", 226, 82, 2, 0xffa0e0ffu, 0xff101018u);
        Letters(img, "LV", 266, 140, 2, 0xffffffffu, 0xff101018u);
        Letters(img, "EXP", 220, 170, 2, 0xffffffffu, 0xff101018u);
    } else if (file == "StatusFace.dds") {
        Portrait(img, 0, 0xffe07080u, "SERKA");
        Portrait(img, 192, 0xff6890e0u, "YSA");
    }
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
        gpu::DdsImage img = Draw(t);
        Letter(t.file, img);
        ok = Write(folder + "/" + t.file, img, t.encoding) && ok;
    }
    ok = Write(folder + "/Fog.dds", Fog(), gpu::DdsEncoding::A8R8G8B8) && ok;
    std::string effects = std::string(argv[1]) + "/Effect";
    mkdir(effects.c_str(), 0755);
    ok = Write(effects + "/Glow.dds", Glow(64, 1.5f, 0), gpu::DdsEncoding::A8R8G8B8) && ok;
    ok = Write(effects + "/Spark.dds", Glow(32, 4.0f, 0), gpu::DdsEncoding::A8R8G8B8) && ok;
    ok = Write(effects + "/Ring.dds", Glow(64, 1.0f, 0.3f), gpu::DdsEncoding::A8R8G8B8) && ok;
    ok = Write(effects + "/Particle.dds", ParticleSheet(), gpu::DdsEncoding::A8R8G8B8) && ok;
    if (!ok) {
        fprintf(stderr, "qm_texgen: writing into %s failed\n", folder.c_str());
        return 1;
    }
    return 0;
}
