// The 2D drawing helpers of Graphics: sprites, the ASCII font, the Shift-JIS font pages,
// filled rectangles, texture loading and the glyph list.
#include <cstring>
#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/PackFile.h"
#include "engine/PackLineReader.h"
#include "engine/graphics/Graphics.h"
#include "platform/gpu/DdsFormat.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Sprite.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/TextureLoader.h"

namespace {

// Draws sprites, text, rectangles and vertex fans in screen space, and loads the textures and the
// glyph list that they use. While recording is on, a draw call appends a DrawRecord and then goes
// on to draw as usual. DrawAscii and DrawText go through DrawSprite for each visible character,
// with recordNesting raised so that only the outer call is recorded. DrawText depends on
// LoadFontList: the position of a code in the glyph list also selects its font page and cell.
const char* kFontListPath = "System\\Font\\Fontlist.txt";

gpu::Texture* LoadTextureNow(const char* path, uint32_t colorKey) {
    PackFile* file = OpenPackFile(path);
    if (!file)
        return nullptr;
    // The pack file stays open across this call because the decoder reads straight from
    // file->data.
    gpu::Texture* texture = gpu::CreateTextureFromDds(file->data, file->size, colorKey);
    ClosePackFile(file);
    return texture;
}

// Only the header is read now; the whole file when the texture is decoded.
gpu::Texture* LoadDeferredTexture(const char* path, uint32_t colorKey) {
    uint8_t head[gpu::kDdsFileHeaderBytes];
    size_t headBytes = 0;
    uint32_t size = 0;
    if (!ReadPackFileHead(path, head, sizeof head, headBytes, size))
        return nullptr;
    // The lambda may run long after this call, when the caller's path buffer is gone
    // (LoadTextureFile passes a local array), so it captures its own copy of the name.
    std::string name = path;
    return gpu::CreateDeferredTextureFromDds(head, headBytes, size, colorKey, [name]() {
        PackFile* file = OpenPackFile(name.c_str());
        if (!file)
            return std::shared_ptr<const uint8_t>();
        // The pointer refers to the pack file's own bytes, and its deleter closes the file, so the
        // file stays open until the last holder lets go.
        return std::shared_ptr<const uint8_t>(file->data, [file](const uint8_t*) { ClosePackFile(file); });
    });
}

bool SkippedGlyphLine(const std::string& line) {
    return line.empty() || line[0] == '#' || line[0] == '\r' || line[0] == '\n';
}

// Holds the recorder off while a call draws its parts.
class NestedDraw {
public:
    // A counter kept by scope, so the early returns in DrawAscii and DrawText also lower it again.
    explicit NestedDraw(int32_t& nesting) : nesting_(nesting) { ++nesting_; }
    ~NestedDraw() { --nesting_; }

private:
    int32_t& nesting_;
};

}  // namespace

void Graphics::DrawSprite(gpu::Texture* texture, float dstWidth, float dstHeight, float x, float y,
                          uint32_t color, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t blend) {
    // Recorded ahead of the checks below, so the record is made even when nothing can be drawn.
    if (Recording()) {
        DrawRecord r;
        r.kind = DrawKind::Sprite;
        r.texture = texture;
        r.x = x, r.y = y, r.w = dstWidth, r.h = dstHeight;
        r.sx = sx, r.sy = sy, r.sw = sw, r.sh = sh;
        r.color = color;
        r.blend = blend;
        recorder->push_back(r);
    }
    if (!ready || !device || !sprite)
        return;
    // An empty source or destination has no scale (and would divide by zero).
    if (sw <= 0 || sh <= 0 || dstWidth == 0.0f || dstHeight == 0.0f)
        return;
    gpu::Rect src = {sx, sy, sx + sw, sy + sh};
    float scaleX = dstWidth / sw, scaleY = dstHeight / sh;
    gpu::Matrix transform = gpu::Matrix::Scaling(scaleX, scaleY, 1.0f);
    // The transform scales the position along with the image, so the position is divided by the
    // scale first. A 32 pixel source drawn 64 wide at x = 100 has scaleX 2 and position 50, which
    // the transform brings back to 100.
    gpu::Vector3 position = {x / scaleX, y / scaleY, 0.0f};
    blendMode = blend;
    // A value outside the table is remembered in blendMode but leaves the device's blend state as
    // it was.
    if (blend >= 0 && blend < kBlendModes)
        SetBlendMode(blend);
    // This is a reference to the device's own sampler state, so without the restore at the end
    // later draws would inherit the linear filter.
    gpu::SamplerStates& sampler = device->Sampler(0);
    gpu::TextureFilter savedMin = sampler.minFilter, savedMip = sampler.mipFilter;
    sampler.minFilter = gpu::TextureFilter::Linear;
    sampler.mipFilter = gpu::TextureFilter::None;
    sprite->Begin();
    sprite->SetTransform(transform);
    sprite->Draw(texture, &src, position, color);
    sprite->End();
    sampler.minFilter = savedMin;
    sampler.mipFilter = savedMip;
}

void Graphics::DrawAscii(int32_t x, int32_t y, int32_t size, uint32_t color, const char* text) {
    if (Recording() && text) {
        DrawRecord r;
        r.kind = DrawKind::Ascii;
        r.x = static_cast<float>(x), r.y = static_cast<float>(y), r.w = static_cast<float>(size);
        r.color = color;
        r.text = text;
        recorder->push_back(r);
    }
    // Raised only after this call's own record is written; any earlier and the text itself would
    // go unrecorded.
    NestedDraw nested(recordNesting);
    if (!ready || !asciiChars || !text)
        return;
    int32_t penX = x, penY = y;
    for (const char* p = text; *p; ++p) {
        // A line break is either a real newline or the two characters backslash and n. For the
        // second form the extra step passes the backslash and the loop's own step passes the n.
        // Reading p[1] is within the string because p[0] is not the terminator.
        if (*p == '\n' || (p[0] == '\\' && p[1] == 'n')) {
            if (*p == '\\')
                ++p;
            penX = x;
            penY += size;
            continue;
        }
        // A character missing from asciiChars is skipped without moving the pen, so it leaves no
        // gap.
        const char* found = strchr(asciiChars, *p);
        if (!found)
            continue;
        // The position in asciiChars is also the cell number in the font texture, counted row by
        // row: with 16 cells in a row, index 35 would be column 3 of row 2.
        int i = static_cast<int>(found - asciiChars);
        DrawSprite(asciiFont, static_cast<float>(size), static_cast<float>(size), static_cast<float>(penX),
                   static_cast<float>(penY), color, i % kAsciiCellsPerRow * kAsciiCell,
                   i / kAsciiCellsPerRow * kAsciiCell, kAsciiCell, kAsciiCell, kBlendAlpha);
        // The quad is size wide but the pen moves half of that, so size 16 advances by 8 and
        // neighbouring quads overlap.
        penX += size / 2;
    }
}

// Binary search that returns the glyph's index, or -1 when the code or the list is absent. It
// relies on the codes standing in ascending order, which LoadFontList keeps from the file and does
// not check.
int32_t Graphics::FindGlyph(uint16_t code) const {
    if (!glyphList)
        return -1;
    const uint8_t* list = reinterpret_cast<const uint8_t*>(glyphList);
    int32_t lo = 0, hi = glyphCount - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        // The lead byte goes into the high half, as in DrawText, so bytes 0x82 0xA0 give 0x82A0 on
        // both sides of the comparison.
        uint16_t c = static_cast<uint16_t>(list[mid * 2] << 8 | list[mid * 2 + 1]);
        if (c == code)
            return mid;
        if (c < code) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return -1;
}

void Graphics::DrawText(const char* text, int32_t x, int32_t y, uint32_t color, int32_t blend,
                        int32_t backdrop) {
    if (Recording() && text) {
        DrawRecord r;
        r.kind = DrawKind::Text;
        r.x = static_cast<float>(x), r.y = static_cast<float>(y);
        r.color = color;
        r.blend = blend;
        r.backdrop = backdrop;
        r.text = text;
        recorder->push_back(r);
    }
    NestedDraw nested(recordNesting);
    if (!ready || !glyphList || !text)
        return;
    int32_t penX = x, penY = y;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    while (*p) {
        if (*p == '\n') {
            penX = x;
            penY += kGlyphLineHeight;
            ++p;
            continue;
        }
        // Single-byte characters are passed over without moving the pen; this font holds
        // double-byte codes only.
        if (*p < 0x80) {
            ++p;
            continue;
        }
        // A lead byte at the end of the string has no second byte: the text ends there.
        if (p[1] == 0)
            break;
        uint16_t code = static_cast<uint16_t>(p[0] << 8 | p[1]);
        p += 2;
        // In backdrop mode a fixed cell of uiAtlas is drawn for the character instead of its
        // glyph, and the glyph list is not searched.
        if (backdrop) {
            if (code == kFullWidthSpace)
                continue;
            DrawSprite(uiAtlas, kBackdropCell, kBackdropCell, static_cast<float>(penX - kBackdropOffset),
                       static_cast<float>(penY - kBackdropOffset), color & kBackdropColorMask, 0,
                       kBackdropCellY, kBackdropCell, kBackdropCell, blend);
            penX += kGlyphAdvance;
            continue;
        }
        int32_t g = FindGlyph(code);
        if (g < 0)
            continue;
        // The index splits into page and cell: with 100 glyphs on a page, index 250 would be cell
        // 50 of page 2. The cell then splits into column and row in the same way.
        int32_t page = g / kGlyphsPerPage, cell = g % kGlyphsPerPage;
        // Only pages with a texture show; the pen advances either way.
        gpu::Texture* texture = page < kFontPageSlots ? fontPages[page] : nullptr;
        if (texture) {
            DrawSprite(texture, kGlyphCell, kGlyphCell, static_cast<float>(penX), static_cast<float>(penY),
                       color, cell % kGlyphsPerRow * kGlyphCell, cell / kGlyphsPerRow * kGlyphCell,
                       kGlyphCell, kGlyphCell, blend);
        }
        penX += kGlyphAdvance;
    }
    // These hold how far the pen has moved from its start: the width belongs to the last line, and
    // text without a newline gives height 0. The early return above leaves the earlier values in
    // place.
    textWidth = penX - x;
    textHeight = penY - y;
}

void Graphics::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color) {
    if (Recording()) {
        DrawRecord r;
        r.kind = DrawKind::Fill;
        r.x = static_cast<float>(x), r.y = static_cast<float>(y);
        r.w = static_cast<float>(width), r.h = static_cast<float>(height);
        r.color = color;
        recorder->push_back(r);
    }
    if (!device)
        return;
    blendMode = kBlendAlpha;
    SetBlendMode(kBlendAlpha);
    float l = static_cast<float>(x), t = static_cast<float>(y);
    float r = static_cast<float>(x + width), b = static_cast<float>(y + height);
    // The corners go round the edge, as a triangle fan needs. With x = 10 and width = 20 the left
    // and right edges are 10 and 30.
    gpu::TransformedVertex v[4] = {{l, t, 0, 1, color, 0, 0},
                                   {r, t, 0, 1, color, 0, 0},
                                   {r, b, 0, 1, color, 0, 0},
                                   {l, b, 0, 1, color, 0, 0}};
    // Unbinds whatever an earlier draw left in slot 0, so that the fill shows its plain colour.
    device->SetTexture(0, nullptr);
    device->DrawTransformed(gpu::PrimitiveType::TriangleFan, v, 4);
}

void Graphics::DrawVertices(const gpu::TransformedVertex* vertices, int32_t count, gpu::Texture* texture,
                            int32_t blend) {
    // Fewer than three vertices make no triangle, and such a call is not recorded either.
    if (!vertices || count < 3)
        return;
    if (Recording()) {
        DrawRecord r;
        r.kind = DrawKind::Vertices;
        r.texture = texture;
        r.blend = blend;
        // The record takes a copy, so the caller's array need not outlive this call.
        r.vertices.assign(vertices, vertices + count);
        recorder->push_back(r);
    }
    if (!device)
        return;
    blendMode = blend;
    if (blend >= 0 && blend < kBlendModes)
        SetBlendMode(blend);
    device->SetTexture(0, texture);
    device->DrawTransformed(gpu::PrimitiveType::TriangleFan, vertices, count);
}

void Graphics::LoadTextureFile(const char* name, gpu::Texture** slot, uint32_t colorKey) {
    if (!slot)
        return;
    // The slot owns its texture, so it must hold null or a texture that may be deleted here. Every
    // later failure leaves it null, and a null name simply empties it.
    delete *slot;
    *slot = nullptr;
    if (!name)
        return;
    char path[kPackNameMax + 1];
    strncpy(path, name, kPackNameMax);
    // strncpy writes no terminator when the name fills the whole length, so it is set by hand.
    path[kPackNameMax] = 0;
    char* dot = strrchr(path, '.');
    if (!dot)
        return;
    // The dot and "dds" take four characters, which can be more than the old extension had. The
    // new name must still fit in kPackNameMax.
    if (static_cast<size_t>(dot - path) + 4 > kPackNameMax)
        return;
    strcpy(dot + 1, "dds");
    // In deferred mode a texture here means only that the header was read and accepted; the full
    // file is opened later, outside this error report.
    gpu::Texture* texture =
        deferTextureDecode ? LoadDeferredTexture(path, colorKey) : LoadTextureNow(path, colorKey);
    if (!texture) {
        LogPrintf("%sの読み込みに失敗．\n", path);
        return;
    }
    *slot = texture;
}

void Graphics::LoadFontList() {
    PackFile* file = OpenPackFile(kFontListPath);
    if (!file) {
        LogPrintf("%sの読み込みに失敗しました．\n", kFontListPath);
        return;
    }
    // The old list is dropped only once the new file is open, so a failed reload keeps the
    // previous glyphs.
    delete[] glyphList;
    glyphList = new char[file->size + 1];
    glyphCount = 0;
    PackLineReader reader(file, kGlyphListLineBytes);
    std::string line;
    while (glyphCount < kMaxGlyphs && reader.NextRaw(line)) {
        if (SkippedGlyphLine(line))
            continue;
        // Codes up to the first byte that cannot lead one (the line end): a short line adds
        // no stray bytes that would break the sorted order.
        int copied = 0;
        // Takes at most kGlyphsPerRow codes from a line, and i + 1 < size keeps an odd last byte
        // from being read as half a code.
        for (size_t i = 0; i + 1 < line.size() && copied < kGlyphsPerRow && glyphCount < kMaxGlyphs; i += 2) {
            // Where char is signed, 0x82 would read as -126 and end the line at once, hence the
            // cast.
            uint8_t lead = static_cast<uint8_t>(line[i]);
            if (lead < 0x80 || line[i + 1] == 0)
                break;
            glyphList[glyphCount * 2] = line[i];
            glyphList[glyphCount * 2 + 1] = line[i + 1];
            ++glyphCount;
            ++copied;
        }
    }
    glyphList[glyphCount * 2] = 0;
    ClosePackFile(file);
    glyphWidth = kGlyphCell;
    glyphHeight = kGlyphCell;
    glyphsPerRow = kGlyphsPerRow;
    rowsPerPage = kGlyphRowsPerPage;
}
