// Draws the title screen's own demo textures (background, logo, maker logo, portraits, caution
// page) and writes them as DDS. Deterministic: fixed shapes, fixed font, no time stamps.
#include <ft2build.h>
#include FT_FREETYPE_H


#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gpu/DdsFormat.h"
#include "platform/gpu/DdsWriter.h"
#include "platform/os/FileSystem.h"

namespace {

struct Image {
    gpu::DdsImage dds;
    Image(int w, int h, uint32_t fill) {
        dds.width = w;
        dds.height = h;
        dds.pixels.assign(static_cast<size_t>(w) * h, fill);
    }
    uint32_t& At(int x, int y) { return dds.pixels[static_cast<size_t>(y) * dds.width + x]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < dds.width && y < dds.height; }
};

uint32_t Argb(int a, int r, int g, int b) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
           (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// Source-over blend of colour with coverage 0..255.
void Blend(Image& img, int x, int y, uint32_t colour, int coverage) {
    if (!img.Inside(x, y) || coverage <= 0) {
        return;
    }
    uint32_t& d = img.At(x, y);
    int sa = static_cast<int>(colour >> 24) * coverage / 255;
    int da = static_cast<int>(d >> 24);
    int oa = sa + da * (255 - sa) / 255;
    if (oa == 0) {
        d = 0;
        return;
    }
    auto channel = [&](int shift) {
        int s = static_cast<int>((colour >> shift) & 0xff);
        int t = static_cast<int>((d >> shift) & 0xff);
        return (s * sa + t * da * (255 - sa) / 255) / oa;
    };
    d = Argb(oa, channel(16), channel(8), channel(0));
}

void FillRect(Image& img, int x0, int y0, int w, int h, uint32_t colour) {
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            Blend(img, x, y, colour, 255);
        }
    }
}

void FillEllipse(Image& img, int cx, int cy, int rx, int ry, uint32_t colour) {
    for (int y = cy - ry; y <= cy + ry; ++y) {
        for (int x = cx - rx; x <= cx + rx; ++x) {
            double dx = (x - cx) / static_cast<double>(rx);
            double dy = (y - cy) / static_cast<double>(ry);
            if (dx * dx + dy * dy <= 1.0) {
                Blend(img, x, y, colour, 255);
            }
        }
    }
}

void VerticalGradient(Image& img, uint32_t top, uint32_t bottom) {
    int h = img.dds.height;
    for (int y = 0; y < h; ++y) {
        auto mix = [&](int shift) {
            int a = static_cast<int>((top >> shift) & 0xff);
            int b = static_cast<int>((bottom >> shift) & 0xff);
            return a + (b - a) * y / (h > 1 ? h - 1 : 1);
        };
        uint32_t c = Argb(mix(24), mix(16), mix(8), mix(0));
        for (int x = 0; x < img.dds.width; ++x) {
            img.At(x, y) = c;
        }
    }
}

class Font {
public:
    bool Open(const char* path) {
        return FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, path, 0, &face_) == 0;
    }
    ~Font() {
        if (face_)
            FT_Done_Face(face_);
        if (library_)
            FT_Done_FreeType(library_);
    }
    // UTF-8 text with its top-left corner near (x, y), pixel size px.
    void Draw(Image& img, const std::string& text, int x, int y, int px, uint32_t colour) {
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(px));
        int pen = x;
        int baseline = y + px * 7 / 8;
        for (size_t i = 0; i < text.size();) {
            uint32_t cp = Decode(text, i);
            if (FT_Load_Char(face_, cp, FT_LOAD_RENDER) != 0) {
                continue;
            }
            FT_GlyphSlot g = face_->glyph;
            for (unsigned r = 0; r < g->bitmap.rows; ++r) {
                for (unsigned c = 0; c < g->bitmap.width; ++c) {
                    int cov = g->bitmap.buffer[r * g->bitmap.pitch + c];
                    Blend(img, pen + g->bitmap_left + static_cast<int>(c),
                          baseline - g->bitmap_top + static_cast<int>(r), colour, cov);
                }
            }
            pen += static_cast<int>(g->advance.x >> 6);
        }
    }
    int Width(const std::string& text, int px) {
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(px));
        int w = 0;
        for (size_t i = 0; i < text.size();) {
            if (FT_Load_Char(face_, Decode(text, i), FT_LOAD_DEFAULT) == 0) {
                w += static_cast<int>(face_->glyph->advance.x >> 6);
            }
        }
        return w;
    }
    void Centred(Image& img, const std::string& text, int cx, int y, int px, uint32_t colour) {
        Draw(img, text, cx - Width(text, px) / 2, y, px, colour);
    }

private:
    static uint32_t Decode(const std::string& s, size_t& i) {
        unsigned char c = static_cast<unsigned char>(s[i++]);
        int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
        uint32_t cp = extra == 0 ? c : (c & (0x3f >> extra));
        for (int k = 0; k < extra && i < s.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3f);
        }
        return cp;
    }
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};


bool Write(const std::string& folder, const char* name, const Image& img, gpu::DdsEncoding encoding) {
    std::vector<uint8_t> bytes;
    if (!gpu::WriteDds(img.dds, encoding, bytes)) {
        fprintf(stderr, "titlegen: cannot encode %s\n", name);
        return false;
    }
    std::string path = folder + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "titlegen: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

const uint32_t kClear = 0x00000000;
const uint32_t kOpaqueWhite = 0xffffffff;

Image TitleBackground() {
    Image img(1280, 720, 0);
    VerticalGradient(img, Argb(255, 24, 40, 96), Argb(255, 150, 190, 230));
    for (int i = 0; i < 12; ++i) {
        // Pale diagonal bands.
        for (int y = 0; y < 720; ++y) {
            int x0 = i * 128 - y / 2;
            for (int x = x0; x < x0 + 24; ++x) Blend(img, x, y, Argb(40, 255, 255, 255), 255);
        }
    }
    FillEllipse(img, 980, 180, 90, 90, Argb(200, 255, 250, 220));
    return img;
}

Image TitleAtlas(Font& font) {
    Image img(768, 640, kClear);
    // The logo (0, 0, 768, 448).
    FillRect(img, 64, 150, 640, 150, Argb(160, 10, 20, 60));
    FillRect(img, 64, 146, 640, 4, Argb(255, 240, 200, 90));
    FillRect(img, 64, 300, 640, 4, Argb(255, 240, 200, 90));
    font.Centred(img, "QUELLMOOR", 384 + 3, 168 + 3, 96, Argb(255, 0, 0, 0));
    font.Centred(img, "QUELLMOOR", 384, 168, 96, Argb(255, 250, 230, 160));
    font.Centred(img, "クエルムーア", 384, 320, 48, Argb(255, 255, 255, 255));
    // "Press a button" (0, 512, 448, 64).
    font.Centred(img, "PRESS ANY BUTTON", 224, 524, 36, Argb(255, 255, 255, 255));
    // The prompt band (0, 576, 768, 64).
    for (int x = 0; x < 768; ++x) {
        int edge = x < 128 ? x * 2 : (x > 640 ? (768 - x) * 2 : 255);
        for (int y = 576; y < 640; ++y) Blend(img, x, y, Argb(edge * 160 / 255, 0, 0, 32), 255);
    }
    font.Centred(img, "(C) TESSIVAR", 384, 592, 28, Argb(255, 220, 220, 240));
    return img;
}

Image IntroLogo(Font& font) {
    Image img(1024, 960, kClear);
    // The maker's logo (0, 0, 1024, 384) on white.
    FillRect(img, 0, 0, 1024, 384, kOpaqueWhite);
    FillEllipse(img, 200, 192, 110, 110, Argb(255, 200, 40, 60));
    FillEllipse(img, 200, 192, 70, 70, kOpaqueWhite);
    font.Draw(img, "TESSIVAR", 340, 130, 110, Argb(255, 40, 40, 60));
    // The wipe (256, 448, 768, 384): clear on the left, white on the right.
    for (int x = 0; x < 768; ++x) {
        int a = x * 255 / 767;
        for (int y = 448; y < 832; ++y) img.At(256 + x, y) = Argb(a, 255, 255, 255);
    }
    // Eight 64x64 tiles at (64i, 896).
    const char* letters[8] = {"P", "R", "E", "S", "E", "N", "T", "S"};
    for (int i = 0; i < 8; ++i) {
        FillRect(img, 64 * i + 4, 900, 56, 56, Argb(255, 200, 40, 60));
        font.Centred(img, letters[i], 64 * i + 32, 904, 44, kOpaqueWhite);
    }
    return img;
}

Image Portrait(Font& font, int s) {
    static const uint32_t kColours[4] = {Argb(255, 230, 110, 120), Argb(255, 110, 150, 230),
                                         Argb(255, 200, 80, 90), Argb(255, 80, 110, 200)};
    static const char* const kNames[4] = {"SERKA", "YSA", "SERKA", "YSA"};
    Image img(512, 720, kClear);
    uint32_t c = kColours[s];
    FillEllipse(img, 256, 170, 90, 100, c);                        // head
    FillEllipse(img, 256, 470, 170, 260, c);                       // body
    FillEllipse(img, 256, 180, 60, 70, Argb(255, 250, 225, 205));  // face
    font.Centred(img, kNames[s], 256, 600, 64, kOpaqueWhite);
    if (s >= 2) {
        font.Centred(img, "BOSS RUSH", 256, 670, 36, kOpaqueWhite);
    }
    return img;
}

Image Caution(Font& font) {
    Image img(1280, 720, Argb(255, 0, 0, 0));
    FillRect(img, 240, 200, 800, 4, Argb(255, 240, 200, 90));
    FillRect(img, 240, 500, 800, 4, Argb(255, 240, 200, 90));
    font.Centred(img, "注意", 640, 236, 64, Argb(255, 240, 200, 90));
    font.Centred(img, "このゲームはゲームコントローラーでの", 640, 340, 40, kOpaqueWhite);
    font.Centred(img, "プレイをおすすめします", 640, 400, 40, kOpaqueWhite);
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: titlegen <QM_Pack stage folder> <font file>\n");
        return 2;
    }
    std::string folder = std::string(argv[1]) + "/System";
    Font font;
    if (!os::CreateFolders(folder) || !font.Open(argv[2])) {
        fprintf(stderr, "titlegen: cannot prepare %s or open %s\n", folder.c_str(), argv[2]);
        return 1;
    }
    using gpu::DdsEncoding;
    bool ok = Write(folder, "BG_Title.dds", TitleBackground(), DdsEncoding::Dxt1);
    ok = Write(folder, "Title.dds", TitleAtlas(font), DdsEncoding::Dxt5) && ok;
    ok = Write(folder, "Intro_Logo.dds", IntroLogo(font), DdsEncoding::Dxt5) && ok;
    for (int s = 0; s < 4; ++s) {
        std::string name = "Chara" + std::to_string(s) + ".dds";
        ok = Write(folder, name.c_str(), Portrait(font, s), DdsEncoding::Dxt5) && ok;
    }
    ok = Write(folder, "caution.dds", Caution(font), DdsEncoding::Dxt1) && ok;
    return ok ? 0 : 1;
}
