// Writes the game's fonts from a Japanese font: the ASCII font "System\SystemFont.dds"
// (78 glyphs in cell order), the Shift-JIS font pages "System\Font\Font%02d.dds" and the
// glyph list "System\Font\Fontlist.txt" (codes rising, 21 to a line) from glyph text files.
// Deterministic: the codes are sorted, the font and sizes are fixed.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gpu/DdsFormat.h"
#include "platform/gpu/DdsWriter.h"

namespace {

// The index of a character is its cell, so reordering the string moves glyphs in the texture. "a"
// has index 49: column 49 % 16 = 1, row 49 / 16 = 3, so its cell starts at x 32, y 96.
const char kAsciiChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ+-*/=:!?#%& .abcdefghijklmnopqrstuvwxyz\\()";
const int kAsciiCell = 32;
const int kAsciiPerRow = 16;
const int kAsciiAdvance = 16;  // the pen moves by half the size
const int kAsciiPixels = 28;
// The pause menu draws its worn mark "E" 48 pixels high 12 pixels left of the row's name, so
// the letter keeps to the left quarter of its cell (7 texels, clear of the filter's reach).
const char kLeftQuarterChars[] = "E";
const int kLeftQuarterWidth = 7;
const int kGlyphCell = 48;
// 21 cells of 48 texels take 1008 of the page's 1024; the remaining 16 at the right and bottom
// stay empty.
const int kGlyphsPerRow = 21;
// 441 glyphs to a page, so the 16 pages hold 7056 at most; main refuses more.
const int kGlyphsPerPage = kGlyphsPerRow * kGlyphsPerRow;
// Glyphs are centred in the first 38 of the cell's 48 columns, not in the whole cell.
const int kGlyphAdvance = 38;
const int kGlyphPixels = 36;
const int kPageSize = 1024;
const int kPages = 16;
const int kEmptyPageSize = 4;

gpu::DdsImage Blank(int w, int h) {
    gpu::DdsImage img;
    img.width = w;
    img.height = h;
    // Zero is fully transparent. Widening before the multiplication keeps the product out of int
    // range limits.
    img.pixels.assign(static_cast<size_t>(w) * h, 0);
    return img;
}

// Draws one character white with its coverage as alpha, centred in a box of advance x cell.
bool DrawGlyph(FT_Face face, uint32_t codepoint, int pixels, gpu::DdsImage& img, int cellX, int cellY,
               int cell, int advance) {
    FT_Set_Pixel_Sizes(face, 0, pixels);
    if (FT_Load_Char(face, codepoint, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
        return false;
    FT_GlyphSlot g = face->glyph;
    // FreeType gives these metrics in 1/64 pixel, so the shift yields whole pixels. The descender
    // is negative below the baseline, hence the sign change.
    int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    int descender = static_cast<int>(-(face->size->metrics.descender >> 6));
    // Centres the height of the font, not of the single glyph, so all glyphs of one size share a
    // baseline. With cell 48, ascender 32 and descender 9 it lies (48 - 41) / 2 + 32 = 35 rows
    // below the cell's top.
    int baseline = cellY + (cell - (ascender + descender)) / 2 + ascender;
    // Centres the glyph's advance, not its bitmap, which keeps the side bearings the font gives
    // it.
    int penX = cellX + (advance - static_cast<int>(g->advance.x >> 6)) / 2;
    for (unsigned row = 0; row < g->bitmap.rows; ++row) {
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
            int x = penX + g->bitmap_left + static_cast<int>(col);
            int y = baseline - g->bitmap_top + static_cast<int>(row);
            // Drops what sticks out of the cell, as it would show up at the edge of the
            // neighbouring glyph. The limit is the cell and not the advance, so a wide glyph may
            // pass its box.
            if (x < cellX || y < cellY || x >= cellX + cell || y >= cellY + cell)
                continue;
            // Rows of the bitmap are pitch bytes apart, which can be more than its width.
            uint32_t a = g->bitmap.buffer[row * g->bitmap.pitch + col];
            img.pixels[static_cast<size_t>(y) * img.width + x] = a << 24 | 0xffffff;
        }
    }
    return true;
}

// Draws one character as DrawGlyph does, but narrowed where needed to width pixels and centred
// in the cell's first width columns.
bool DrawNarrowGlyph(FT_Face face, uint32_t codepoint, int pixels, gpu::DdsImage& img, int cellX, int cellY,
                     int cell, int width) {
    // The first load only measures the natural width; a glyph that fits is then drawn from it
    // unchanged.
    FT_Set_Pixel_Sizes(face, 0, pixels);
    if (FT_Load_Char(face, codepoint, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
        return false;
    int natural = static_cast<int>(face->glyph->bitmap.width);
    if (natural > width) {
        // The matrix is in 16.16 fixed point, where 0x10000 is 1. A glyph 14 pixels wide squeezed
        // to 7 gets 0x8000, a half, across and keeps its full height.
        FT_Matrix narrow = {static_cast<FT_Fixed>(0x10000L * width / natural), 0, 0, 0x10000L};
        FT_Set_Transform(face, &narrow, nullptr);
        bool loaded = FT_Load_Char(face, codepoint, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0;
        // The transform stays with the face, so it is cleared before the failure check; otherwise
        // every later glyph would be narrowed too.
        FT_Set_Transform(face, nullptr, nullptr);
        if (!loaded)
            return false;
    }
    FT_GlyphSlot g = face->glyph;
    int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    int descender = static_cast<int>(-(face->size->metrics.descender >> 6));
    int baseline = cellY + (cell - (ascender + descender)) / 2 + ascender;
    // Centres the bitmap itself and ignores the side bearing, which could push it out of the few
    // columns allowed. A 5 pixel bitmap in 7 columns starts 1 column in.
    int left = cellX + (width - static_cast<int>(g->bitmap.width)) / 2;
    for (unsigned row = 0; row < g->bitmap.rows; ++row) {
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
            int x = left + static_cast<int>(col);
            int y = baseline - g->bitmap_top + static_cast<int>(row);
            // The limit is width, not the cell: rounding can leave the narrowed bitmap a column
            // too wide, and that column is dropped.
            if (x < cellX || y < cellY || x >= cellX + width || y >= cellY + cell)
                continue;
            uint32_t a = g->bitmap.buffer[row * g->bitmap.pitch + col];
            img.pixels[static_cast<size_t>(y) * img.width + x] = a << 24 | 0xffffff;
        }
    }
    return true;
}

// UTF-8 text → code points.
std::vector<uint32_t> Decode(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        uint8_t c = static_cast<uint8_t>(s[i]);
        int n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        // Masks the length bits off the lead byte. For E3 81 82, n is 3 and the mask 0x0f leaves
        // 3; adding six bits from each following byte gives 0x3042.
        uint32_t cp = n == 1 ? c : c & (0x3f >> (n - 1));
        // The size check stops a sequence cut off by the end of the text from reading past it.
        for (int k = 1; k < n && i + k < s.size(); ++k)
            cp = cp << 6 | (static_cast<uint8_t>(s[i + k]) & 0x3f);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// The reverse of Decode for code points below 0x10000, which take at most three bytes.
std::string Encode(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xc0 | cp >> 6);
        s += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        s += static_cast<char>(0xe0 | cp >> 12);
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    }
    return s;
}

struct Glyph {
    uint16_t code;  // Shift-JIS (CP932), lead byte high
    uint32_t codepoint;
    // Compares the code alone, so a set of glyphs holds each Shift-JIS code once and runs in
    // rising order.
    bool operator<(const Glyph& o) const { return code < o.code; }
};

// Every two-byte CP932 character of the files (lines starting with '#' are comments).
bool CollectGlyphs(const std::vector<std::string>& files, std::vector<Glyph>& glyphs) {
    // iconv_open takes the target encoding first and the source second.
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::set<Glyph> found;
    for (const std::string& path : files) {
        std::ifstream in(path);
        if (!in) {
            fprintf(stderr, "qm_fontgen: cannot read %s\n", path.c_str());
            iconv_close(cd);
            return false;
        }
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '#')
                continue;
            for (uint32_t cp : Decode(line)) {
                // ASCII characters are left to SystemFont.dds.
                if (cp < 0x80)
                    continue;
                std::string utf8 = Encode(cp);
                // iconv moves the pointers and lowers the counts, so they are set up anew for each
                // character and the result starts at out[0].
                char out[8];
                char* src = &utf8[0];
                size_t srcLeft = utf8.size(), outLeft = sizeof out;
                char* dst = out;
                // Characters that CP932 lacks are passed over without ending the run.
                if (iconv(cd, &src, &srcLeft, &dst, &outLeft) == static_cast<size_t>(-1))
                    continue;
                if (sizeof out - outLeft != 2)
                    continue;  // half-width kana would misalign the text
                // The casts to uint8_t keep bytes from 0x80 up from turning negative where char is
                // signed. U+3042 converts to 82 A0 and is stored as 0x82A0.
                found.insert(
                    {static_cast<uint16_t>(static_cast<uint8_t>(out[0]) << 8 | static_cast<uint8_t>(out[1])),
                     cp});
            }
        }
    }
    iconv_close(cd);
    glyphs.assign(found.begin(), found.end());
    return true;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // because buffered bytes may fail to reach the disk only then.
    return fclose(f) == 0 && ok;
}

bool WriteImage(const std::string& path, const gpu::DdsImage& img, gpu::DdsEncoding encoding) {
    std::vector<uint8_t> bytes;
    return gpu::WriteDds(img, encoding, bytes) && WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

bool WriteAsciiFont(FT_Face face, const std::string& folder) {
    // 16 x 5 cells of 32 x 32, padded to the next power of two.
    gpu::DdsImage img = Blank(kAsciiCell * kAsciiPerRow, 256);
    for (int i = 0; kAsciiChars[i]; ++i) {
        uint8_t c = static_cast<uint8_t>(kAsciiChars[i]);
        int x = i % kAsciiPerRow * kAsciiCell, y = i / kAsciiPerRow * kAsciiCell;
        // strchr would also find a terminating zero, but the loop ends before c can be 0.
        if (std::strchr(kLeftQuarterChars, c)) {
            DrawNarrowGlyph(face, c, kAsciiPixels, img, x, y, kAsciiCell, kLeftQuarterWidth);
        } else {
            DrawGlyph(face, c, kAsciiPixels, img, x, y, kAsciiCell, kAsciiAdvance);
        }
    }
    return WriteImage(folder + "/SystemFont.dds", img, gpu::DdsEncoding::A8R8G8B8);
}

bool WriteFontPages(FT_Face face, const std::vector<Glyph>& glyphs, const std::string& folder) {
    bool ok = true;
    for (int page = 0; page < kPages; ++page) {
        // Page 1 starts at glyph 441, page 2 at 882.
        size_t first = static_cast<size_t>(page) * kGlyphsPerPage;
        char name[32];
        snprintf(name, sizeof name, "/Font%02d.dds", page);
        if (first >= glyphs.size()) {
            // A page without glyphs is never drawn from; it exists so that every page loads.
            ok = WriteImage(folder + name, Blank(kEmptyPageSize, kEmptyPageSize),
                            gpu::DdsEncoding::A8R8G8B8) &&
                 ok;
            continue;
        }
        gpu::DdsImage img = Blank(kPageSize, kPageSize);
        for (size_t g = first; g < glyphs.size() && g < first + kGlyphsPerPage; ++g) {
            int cell = static_cast<int>(g - first);
            // Cell 22 lies in column 1 of row 1, so its corner is at x 48, y 48.
            DrawGlyph(face, glyphs[g].codepoint, kGlyphPixels, img, cell % kGlyphsPerRow * kGlyphCell,
                      cell / kGlyphsPerRow * kGlyphCell, kGlyphCell, kGlyphAdvance);
        }
        // The write stands left of && so that the remaining pages are still written after one has
        // failed, while ok keeps the failure.
        ok = WriteImage(folder + name, img, gpu::DdsEncoding::Dxt5) && ok;
    }
    return ok;
}

// The place of a code in this list is the place of its glyph on the pages, so both must be written
// from the same sorted vector.
bool WriteGlyphList(const std::vector<Glyph>& glyphs, const std::string& folder) {
    std::string text = "# Font page glyphs: 21 Shift-JIS codes per page row, rising\r\n";
    for (size_t g = 0; g < glyphs.size(); ++g) {
        text += static_cast<char>(glyphs[g].code >> 8);
        text += static_cast<char>(glyphs[g].code & 0xff);
        // Ends a line after 21 codes or after the last one. When both hold, as at the last of 42
        // glyphs, one line end is written and no empty line follows.
        if (g % kGlyphsPerRow == kGlyphsPerRow - 1 || g + 1 == glyphs.size())
            text += "\r\n";
    }
    return WriteFile(folder + "/Fontlist.txt", text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: qm_fontgen <QM_Pack stage folder> <font file> <glyph text>...\n");
        return 2;
    }
    std::string system = std::string(argv[1]) + "/System";
    std::string fonts = system + "/Font";
    // Parents come before children. The results are not checked, since a folder that already
    // exists is fine; a folder that could not be made shows up when the files are written.
    mkdir(argv[1], 0755);
    mkdir(system.c_str(), 0755);
    mkdir(fonts.c_str(), 0755);
    std::vector<Glyph> glyphs;
    if (!CollectGlyphs(std::vector<std::string>(argv + 3, argv + argc), glyphs))
        return 1;
    // Checked before the font is opened, so an oversized glyph set ends the run with no font file
    // written.
    if (glyphs.size() > static_cast<size_t>(kPages) * kGlyphsPerPage) {
        fprintf(stderr, "qm_fontgen: %zu glyphs do not fit %d pages\n", glyphs.size(), kPages);
        return 1;
    }
    FT_Library library;
    FT_Face face;
    // The || opens the face only once the library has started. Index 0 takes the first face of a
    // font file that holds several.
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[2], 0, &face) != 0) {
        fprintf(stderr, "qm_fontgen: cannot open the font %s\n", argv[2]);
        return 1;
    }
    bool ok =
        WriteAsciiFont(face, system) && WriteFontPages(face, glyphs, fonts) && WriteGlyphList(glyphs, fonts);
    // The face belongs to the library, so it is released first.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok) {
        fprintf(stderr, "qm_fontgen: writing into %s failed\n", system.c_str());
        return 1;
    }
    return 0;
}
