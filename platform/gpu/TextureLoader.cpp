// DDS files into textures.
#include "platform/gpu/TextureLoader.h"

#include "platform/gpu/DdsReader.h"
#include "platform/gpu/Texture.h"

namespace gpu {

namespace {

// Turns DDS bytes into textures with power-of-two sides, either at once or through a fill the
// texture runs later. Both paths size the texture from a checked layout and decode level by level
// with DecodeLevel, which then clears texels equal to the colour key. The deferred path checks
// only the head up front and reads the whole file when level 0 is filled.
void ClearColorKey(uint32_t* pixels, size_t rowPixels, int width, int height, uint32_t colorKey) {
    for (int y = 0; y < height; ++y) {
        uint32_t* row = pixels + static_cast<size_t>(y) * rowPixels;
        for (int x = 0; x < width; ++x) {
            if (row[x] == colorKey)
                row[x] = 0;
        }
    }
}

}  // namespace

// Zero, negative numbers and 1 give 1; 100 gives 128 and 128 stays 128. The cap at 1 << 30 keeps
// the shift from overflowing int.
int NextPowerOfTwo(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

namespace {

Texture* NewTextureFor(const DdsLayout& layout) {
    return new Texture(NextPowerOfTwo(layout.width), NextPowerOfTwo(layout.height), TextureFormat::A8R8G8B8,
                       false, layout.levels);
}

// Decoded straight into the level's rows; the padding keeps the zeros it was made with.
void DecodeLevel(const DdsLayout& layout, uint32_t colorKey, int level, uint32_t* pixels, size_t rowPixels) {
    DecodeDdsLevel(layout, level, pixels, rowPixels);
    // Only the image's own part is scanned, since the padding is zero already. The match is on the
    // whole word, alpha included.
    if (colorKey != 0)
        ClearColorKey(pixels, rowPixels, DdsLevelSide(layout.width, level),
                      DdsLevelSide(layout.height, level), colorKey);
}

}  // namespace

Texture* CreateTextureFromDds(const uint8_t* data, size_t size, uint32_t colorKey) {
    DdsLayout layout;
    if (!ReadDdsLayout(data, size, layout)) {
        return nullptr;
    }
    Texture* texture = NewTextureFor(layout);
    for (int level = 0; level < texture->Levels(); ++level) {
        // The row length is the texture's, not the image's: a 100 wide image sits in a 128 wide
        // texture, so level 1 has rows of 64.
        DecodeLevel(layout, colorKey, level, reinterpret_cast<uint32_t*>(texture->LevelPixels(level)),
                    static_cast<size_t>(texture->LevelWidth(level)));
    }
    texture->Changed();
    return texture;
}

Texture* CreateDeferredTextureFromDds(const uint8_t* head, size_t headBytes, size_t fileSize,
                                      uint32_t colorKey, FileRead read) {
    DdsLayout checked;
    if (!read || !CheckDdsHead(head, headBytes, fileSize, checked)) {
        return nullptr;
    }
    Texture* texture = NewTextureFor(checked);
    // The file is read at the first level and let go with the fill, after the last.
    struct Source {
        FileRead read;
        size_t size;
        std::shared_ptr<const uint8_t> bytes;
        DdsLayout layout;
        bool readable;
    };
    // Shared, because std::function needs a copyable callable and every level must see the same
    // bytes and layout.
    auto source = std::make_shared<Source>(Source{std::move(read), fileSize, nullptr, checked, false});
    texture->DeferFill([source, colorKey](int level, uint32_t* pixels, size_t rowPixels) {
        // Texture::RunFill goes upwards from level 0, so the read done here serves the later
        // levels too.
        if (level == 0) {
            source->bytes = source->read();
            source->readable =
                source->bytes && ReadDdsLayout(source->bytes.get(), source->size, source->layout);
        }
        // A file that could not be read again leaves the texture transparent black.
        if (source->readable && level < source->layout.levels)
            DecodeLevel(source->layout, colorKey, level, pixels, rowPixels);
    });
    return texture;
}

}  // namespace gpu
