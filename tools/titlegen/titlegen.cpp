// Draws the front end's demo textures (title background, logo, maker logo, portraits, caution
// page, the menu and bar atlases, the settings background) and the stage's lettered screens
// (stage clear, stage logos) and writes them as DDS.
// Deterministic: fixed shapes, fixed font, no time stamps.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// A right-pointing arrow whose tip is at (tipX, cy): the menus' cursor. It keeps left of
// x = tipX, so a row label drawn further right is never covered.
void FillPointer(Image& img, int tipX, int cy, int length, int halfHeight, uint32_t colour) {
    for (int x = tipX - length; x <= tipX; ++x) {
        int h = halfHeight * (tipX - x) / length;
        for (int y = cy - h; y <= cy + h; ++y) Blend(img, x, y, colour, 255);
    }
}

// A ring with a letter: the button marks of the legends.
void ButtonMark(Image& img, Font& font, int x, int y, const std::string& letter, uint32_t colour) {
    FillEllipse(img, x + 16, y + 16, 14, 14, Argb(255, 255, 255, 255));
    FillEllipse(img, x + 16, y + 16, 11, 11, colour);
    font.Centred(img, letter, x + 16, y + 3, 24, Argb(255, 255, 255, 255));
}

// The shared menu atlas: help strip, list band, section titles, row plates, bottom bar, button
// legends, check mark and the six-frame cursor strip, each at the place the screens read it.
Image BaseUI(Font& font) {
    Image img(1280, 1024, kClear);
    // The help strip (64, 0, 640, 32) and its cap (0, 64, 192, 48).
    for (int x = 0; x < 640; ++x) {
        int a = x < 560 ? 220 : 220 * (640 - x) / 80;
        for (int y = 0; y < 32; ++y) Blend(img, 64 + x, y, Argb(a, 16, 32, 64), 255);
    }
    FillRect(img, 64, 30, 560, 2, Argb(255, 120, 170, 230));
    FillRect(img, 0, 64, 176, 48, Argb(235, 20, 44, 84));
    FillRect(img, 176, 64, 16, 48, Argb(255, 120, 170, 230));
    font.Draw(img, "HELP", 64, 72, 30, Argb(255, 220, 236, 255));
    // The list band (576, 0, 448, 32).
    FillRect(img, 576, 0, 448, 32, Argb(160, 16, 32, 64));
    FillRect(img, 576, 0, 448, 2, Argb(255, 120, 170, 230));
    // Six section titles of 320 x 48 at y 128 and 192.
    static const char* const kSections[6] = {"メインメニュー", "シナリオ選択", "難易度選択",
                                             "実績",           "コンフィグ",   "デバッグ"};
    for (int k = 0; k < 6; ++k) {
        int x = (k % 3) * 320, y = 128 + (k / 3) * 64;
        FillRect(img, x, y, 300, 48, Argb(230, 20, 44, 84));
        FillRect(img, x + 300, y, 20, 48, Argb(255, 120, 170, 230));
        font.Draw(img, kSections[k], x + 48, y + 8, 32, Argb(255, 255, 255, 255));
    }
    // The row plates: one light band (304..1024, 512, 64) that every plate is a right part of, so
    // the black row text reads on it; the left end fades in under the cursor.
    for (int x = 304; x < 1024; ++x) {
        int a = x < 400 ? 255 * (x - 304) / 96 : 255;
        for (int y = 520; y < 568; ++y) Blend(img, x, y, Argb(a, 226, 234, 244), 255);
        Blend(img, x, 520, Argb(a, 140, 180, 230), 255);
        Blend(img, x, 567, Argb(a, 90, 120, 170), 255);
    }
    // The bottom bar (0, 576, 1280, 64).
    FillRect(img, 0, 576, 1280, 64, Argb(200, 10, 16, 32));
    FillRect(img, 0, 576, 1280, 2, Argb(255, 120, 170, 230));
    // Legends: button marks at y 640 and their captions at y 672.
    ButtonMark(img, font, 0, 640, "A", Argb(255, 40, 150, 70));
    font.Draw(img, "決定", 8, 674, 26, Argb(255, 255, 255, 255));
    ButtonMark(img, font, 192, 640, "", Argb(255, 70, 80, 110));
    FillPointer(img, 218, 656, 10, 8, Argb(255, 255, 255, 255));
    FillRect(img, 200, 654, 8, 4, Argb(255, 255, 255, 255));
    font.Draw(img, "選択", 196, 674, 26, Argb(255, 255, 255, 255));
    ButtonMark(img, font, 224, 640, "B", Argb(255, 190, 50, 50));
    font.Draw(img, "戻る", 264, 674, 26, Argb(255, 255, 255, 255));
    // The event-skip mark (256, 640, 32, 32): a fast-forward arrow.
    ButtonMark(img, font, 256, 640, "", Argb(255, 70, 80, 110));
    FillPointer(img, 280, 656, 10, 8, Argb(255, 255, 255, 255));
    // The results' "next" caption (704, 704, 64, 32), and the bonus pages' left-right mark
    // (32, 640) with its caption (512, 672, 192, 32).
    font.Draw(img, "次へ", 708, 706, 26, Argb(255, 255, 255, 255));
    ButtonMark(img, font, 32, 640, "", Argb(255, 70, 80, 110));
    FillPointer(img, 58, 656, 8, 6, Argb(255, 255, 255, 255));
    for (int x = 38; x <= 46; ++x) {
        for (int y = 656 - 6 * (x - 38) / 8; y <= 656 + 6 * (x - 38) / 8; ++y)
            Blend(img, x, y, kOpaqueWhite, 255);
    }
    font.Draw(img, "ページ切替", 516, 674, 26, Argb(255, 255, 255, 255));
    FillRect(img, 768, 736, 128, 32, Argb(255, 192, 200, 208));
    FillRect(img, 0, 768, 64, 64, Argb(192, 0, 0, 0));
    // The check mark (136, 774, 48, 48): white, tinted where it is drawn. It ends 12 pixels
    // short of the cell's right edge: the label's first letter starts there on the settings page.
    for (int t = 0; t < 31; ++t) {
        int x = 142 + t;
        int y = t < 10 ? 800 + t : 810 - (t - 10) * 26 / 20;
        for (int d = -4; d <= 4; ++d) Blend(img, x, y + d, kOpaqueWhite, 255);
    }
    // The cursor strip: six frames of 128 x 96 at y 896, the arrow swinging towards the row.
    static const int kSwing[6] = {0, 4, 8, 10, 8, 4};
    for (int f = 0; f < 6; ++f) {
        int tip = f * 128 + 92 + kSwing[f];
        FillPointer(img, tip + 3, 899 + 34, 56, 22, Argb(160, 0, 0, 0));
        FillPointer(img, tip, 896 + 34, 56, 22, Argb(255, 255, 208, 64));
        FillPointer(img, tip - 12, 896 + 34, 32, 10, Argb(255, 255, 246, 200));
    }
    return img;
}

// The bar atlas: the boss gauge's frame and caps, the value bar's frame pieces, its track and
// its fill.
Image Bar() {
    Image img(512, 512, kClear);
    // The boss gauge's frame (0, 0, 512, 8) is drawn 1072 x 8 round its 4-row fill (rows 2 to 5):
    // a dark channel between light rims, so the thin fill reads as a gauge; its caps (0, 8) and
    // (16, 8) close the channel at both ends.
    FillRect(img, 0, 0, 512, 8, Argb(200, 16, 20, 36));
    FillRect(img, 0, 0, 512, 1, Argb(255, 230, 230, 240));
    FillRect(img, 0, 7, 512, 1, Argb(255, 230, 230, 240));
    for (int k = 0; k < 2; ++k) {
        int x0 = 16 * k;
        FillRect(img, x0, 8, 16, 8, Argb(200, 16, 20, 36));
        FillRect(img, x0, 8, 16, 1, Argb(255, 230, 230, 240));
        FillRect(img, x0, 15, 16, 1, Argb(255, 230, 230, 240));
        FillRect(img, k == 0 ? x0 : x0 + 14, 8, 2, 8, Argb(255, 230, 230, 240));
    }
    // Frame: middle (0, 192, 512, 24), left end (0, 224, 32, 24), right end (32, 224, 32, 24).
    // Each is drawn 24 high with its track 6 rows down (8 rows); the frame keeps to rows 4 to
    // 17 round it, clear above and below, so it never reaches a name written just under it
    // (the weapon panel's second name starts 14 rows below its charge frame).
    FillRect(img, 0, 196, 512, 14, Argb(200, 255, 255, 255));
    FillRect(img, 0, 196, 512, 2, Argb(255, 255, 255, 255));
    FillRect(img, 0, 208, 512, 2, Argb(255, 255, 255, 255));
    FillEllipse(img, 12, 234, 10, 6, Argb(200, 255, 255, 255));
    FillRect(img, 12, 228, 20, 14, Argb(200, 255, 255, 255));
    FillRect(img, 32, 228, 20, 14, Argb(200, 255, 255, 255));
    FillEllipse(img, 51, 234, 10, 6, Argb(200, 255, 255, 255));
    // Fill (0, 264, 512, 8): bright, so it stands out on the grey track (0, 328, 512, 8).
    for (int x = 0; x < 512; ++x) {
        for (int y = 264; y < 272; ++y)
            img.At(x, y) = Argb(255, 120 + x * 100 / 511, 230, 255 - x * 60 / 511);
    }
    FillRect(img, 0, 328, 512, 8, Argb(255, 255, 255, 255));
    return img;
}

Image ConfigBackground(Font& font) {
    Image img(1280, 720, 0);
    VerticalGradient(img, Argb(255, 20, 36, 60), Argb(255, 60, 96, 130));
    for (int i = 0; i < 20; ++i) {
        for (int y = 0; y < 720; ++y) {
            int x0 = i * 96 + y / 3 - 200;
            for (int x = x0; x < x0 + 8; ++x) Blend(img, x, y, Argb(24, 255, 255, 255), 255);
        }
    }
    font.Draw(img, "CONFIG", 880, 600, 96, Argb(48, 255, 255, 255));
    return img;
}

}  // namespace

Image EndingBackground() {
    Image img(1280, 720, 0);
    VerticalGradient(img, Argb(255, 8, 8, 32), Argb(255, 40, 24, 72));
    return img;
}

// One piece of the ending roll: lines of text in the piece's own colour, one every 96 pixels.
Image RollPiece(Font& font, int height, const std::vector<std::string>& lines, uint32_t colour) {
    Image img(1024, height, kClear);
    int y = 64;
    for (const std::string& line : lines) {
        if (y + 64 > height) {
            break;
        }
        font.Centred(img, line, 512, y, 40, colour);
        y += 96;
    }
    return img;
}

// The last piece ends with the card that stays on screen: rows 640 to 831.
Image RollEnd(Font& font) {
    Image img = RollPiece(font, 832, {"テスト", "品質管理", "進行管理"}, Argb(255, 160, 255, 160));
    FillRect(img, 0, 640, 1024, 192, Argb(255, 24, 24, 48));
    font.Centred(img, "ＴＨＥ　ＥＮＤ", 512, 680, 96, Argb(255, 255, 220, 120));
    return img;
}

namespace {

// Makes a rectangle fully transparent again, so newer art replaces a stand-in there.
void ClearRect(Image& img, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            if (img.Inside(x, y))
                img.At(x, y) = kClear;
        }
    }
}

// Text with a dark rim one pixel round it, so it reads on light and dark ground alike.
void RimmedText(Image& img, Font& font, const std::string& text, int x, int y, int px, uint32_t colour) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx || dy)
                font.Draw(img, text, x + dx, y + dy, px, Argb(230, 8, 12, 24));
        }
    }
    font.Draw(img, text, x, y, px, colour);
}

// The pause menu's six tabs (320 x 48 at y 256 and 320). Each tab lies under the one left of
// it and the strip below covers its lower 20 rows, so the name sits right-aligned in the top
// 28 rows, inside the last 100 columns that every tab keeps in view.
void PauseTabs(Image& img, Font& font) {
    static const char* const kNames[6] = {"アイテム", "ブーツ", "ウェポン", "キー", "特殊", "システム"};
    static const int kHue[6][3] = {{60, 120, 200}, {60, 150, 130}, {150, 90, 60},
                                   {140, 120, 40}, {120, 70, 150}, {80, 90, 110}};
    for (int k = 0; k < 6; ++k) {
        int x0 = (k % 3) * 320, y0 = 256 + (k / 3) * 64;
        const int* c = kHue[k];
        for (int y = 0; y < 48; ++y) {
            int right = 320 - y / 3;  // slanted right edge
            for (int x = 0; x < right; ++x) {
                int shade = 255 - y * 3;
                Blend(img, x0 + x, y0 + y,
                      Argb(240, c[0] * shade / 255, c[1] * shade / 255, c[2] * shade / 255), 255);
            }
            Blend(img, x0 + right - 1, y0 + y, Argb(255, 220, 235, 255), 255);
        }
        FillRect(img, x0, y0, 320, 2, Argb(255, 220, 235, 255));
        std::string name = kNames[k];
        RimmedText(img, font, name, x0 + 308 - font.Width(name, 24), y0 + 2, 24, Argb(255, 255, 255, 255));
    }
}

// The row plates' two ends, where the pause menu writes its white marks over them: the band
// turns mid blue toward its right end, columns 820 to 1000 (the count "x%d" starts at plate
// column 882; the last columns stay light, the plate's end), and at its left end up to column
// 404 (the worn mark "E" of the boots and weapon pages, columns 374 to 398), so the marks read
// there while the black row names that reach those parts still read. Smooth ramps, not boxes:
// no edge runs through a label.
void TintPlate(Image& img, int x, int k) {
    for (int y = 522; y < 566; ++y) {
        uint32_t& d = img.At(x, y);
        auto mix = [&](int shift, int to) {
            int v = static_cast<int>((d >> shift) & 0xff);
            return v + (to - v) * k / 255;
        };
        d = Argb(static_cast<int>(d >> 24), mix(16, 110), mix(8, 140), mix(0, 190));
    }
}

void RowPlateEnds(Image& img) {
    for (int x = 820; x < 1000; ++x)
        TintPlate(img, x, std::min(std::min(255, (x - 820) * 255 / 50), (1000 - x) * 255 / 6));
    for (int x = 304; x < 424; ++x) TintPlate(img, x, std::min(255, (424 - x) * 255 / 20));
}

// A shoulder-button mark: "LR" on an amber plate (32, 640, 32, 32).
void ShoulderMark(Image& img, Font& font) {
    ClearRect(img, 32, 640, 32, 32);
    FillEllipse(img, 48, 656, 15, 12, Argb(255, 255, 255, 255));
    FillEllipse(img, 48, 656, 12, 9, Argb(255, 200, 130, 30));
    font.Centred(img, "LR", 48, 648, 16, Argb(255, 255, 255, 255));
}

// Guide captions: white on the dark bottom bar they are drawn over.
void Caption(Image& img, Font& font, int x, int y, int w, const std::string& text) {
    ClearRect(img, x, y, w, 32);
    RimmedText(img, font, text, x + 6, y + 3, 24, Argb(255, 255, 255, 255));
}

// The pause menu's tabs, the plates' ends and guide captions, the result screen's prompt caption and
// the event-skip caption, over the shared menu atlas.
void StageMenuArt(Image& img, Font& font) {
    PauseTabs(img, font);
    RowPlateEnds(img);
    ShoulderMark(img, font);
    Caption(img, font, 512, 672, 192, "切り替え");
    Caption(img, font, 704, 672, 64, "装備");
    Caption(img, font, 768, 672, 64, "使用");
    Caption(img, font, 832, 672, 192, "閉じる");
    Caption(img, font, 704, 704, 64, "次へ");
    Caption(img, font, 768, 736, 128, "スキップ");
}

// The stage-clear title (0, 0, 512, 128), added onto the scene, so bright on transparent; the
// result caption (0, 128, 256, 64) on a plate of its own.
Image StageClear(Font& font) {
    Image img(512, 256, kClear);
    for (int y = 100; y < 108; ++y) {
        for (int x = 16; x < 496; ++x) {
            int a = 200 - std::abs(x - 256) * 200 / 256;
            Blend(img, x, y, Argb(a, 255, 220, 120), 255);
        }
    }
    font.Centred(img, "STAGE CLEAR", 256 + 2, 16 + 2, 80, Argb(255, 120, 80, 20));
    font.Centred(img, "STAGE CLEAR", 256, 16, 80, Argb(255, 255, 240, 170));
    FillRect(img, 0, 136, 248, 48, Argb(230, 20, 30, 70));
    FillRect(img, 0, 136, 248, 2, Argb(255, 240, 200, 90));
    FillRect(img, 0, 182, 248, 2, Argb(255, 240, 200, 90));
    RimmedText(img, font, "リザルト", 24, 142, 36, Argb(255, 255, 255, 255));
    return img;
}

// Stage logos, three to a texture at y 0, 320 and 640 (each read 352 rows high, drawn from
// y -32): a band with the chapter and its name, clear of the 32-row overlaps.
Image StageLogos(Font& font, int first) {
    static const char* const kNames[6] = {"遺跡の入口", "地下の回廊", "ゴーレムの間",
                                          "沈む街",     "風の塔",     "最後の門"};
    Image img(1024, 1024, kClear);
    for (int i = 0; i < 3; ++i) {
        int k = first + i, top = i * 320;
        for (int y = top + 96; y < top + 264; ++y) {
            for (int x = 0; x < 1024; ++x) {
                int a = x < 760 ? 190 : 190 * (1024 - x) / 264;
                Blend(img, x, y, Argb(a, 10, 16, 40), 255);
            }
        }
        FillRect(img, 0, top + 96, 900, 3, Argb(255, 240, 200, 90));
        FillRect(img, 0, top + 261, 900, 3, Argb(255, 240, 200, 90));
        std::string chapter = "CHAPTER " + std::to_string(k);
        RimmedText(img, font, chapter, 64, top + 104, 56, Argb(255, 250, 230, 160));
        RimmedText(img, font, kNames[k - 1], 96, top + 176, 72, Argb(255, 255, 255, 255));
    }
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
    Image ui = BaseUI(font);
    StageMenuArt(ui, font);
    ok = Write(folder, "BaseUI.dds", ui, DdsEncoding::Dxt5) && ok;
    ok = Write(folder, "Bar.dds", Bar(), DdsEncoding::Dxt5) && ok;
    ok = Write(folder, "BG_Config.dds", ConfigBackground(font), DdsEncoding::Dxt1) && ok;
    ok = Write(folder, "BG_ED.dds", EndingBackground(), DdsEncoding::Dxt1) && ok;
    ok = Write(folder, "ED_Roll1.dds",
               RollPiece(font, 1024, {"企画", "脚本", "キャラクター", "背景", "モデル"},
                         Argb(255, 255, 160, 160)),
               DdsEncoding::Dxt5) &&
         ok;
    ok = Write(folder, "ED_Roll2.dds",
               RollPiece(font, 1024, {"プログラム", "サウンド", "音楽", "効果音", "演出"},
                         Argb(255, 160, 200, 255)),
               DdsEncoding::Dxt5) &&
         ok;
    ok = Write(folder, "ED_Roll3.dds", RollEnd(font), DdsEncoding::Dxt5) && ok;
    ok = Write(folder, "StageClear.dds", StageClear(font), DdsEncoding::Dxt5) && ok;
    ok = Write(folder, "StageLogo.dds", StageLogos(font, 1), DdsEncoding::Dxt5) && ok;
    ok = Write(folder, "StageLogo2.dds", StageLogos(font, 4), DdsEncoding::Dxt5) && ok;
    return ok ? 0 : 1;
}
