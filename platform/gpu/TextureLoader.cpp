// DDS files into textures.
#include "platform/gpu/TextureLoader.h"

#include "platform/gpu/DdsReader.h"
#include "platform/gpu/Texture.h"

namespace gpu {

namespace {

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

int NextPowerOfTwo(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

Texture* CreateTextureFromDds(const uint8_t* data, size_t size, uint32_t colorKey) {
    DdsLayout layout;
    if (!ReadDdsLayout(data, size, layout)) {
        return nullptr;
    }
    Texture* texture = new Texture(NextPowerOfTwo(layout.width), NextPowerOfTwo(layout.height),
                                   TextureFormat::A8R8G8B8, false, layout.levels);
    for (int level = 0; level < texture->Levels(); ++level) {
        // Decoded straight into the level's rows; the padding keeps the zeros it was made with.
        uint32_t* pixels = reinterpret_cast<uint32_t*>(texture->LevelPixels(level));
        const size_t rowPixels = static_cast<size_t>(texture->LevelWidth(level));
        DecodeDdsLevel(layout, level, pixels, rowPixels);
        if (colorKey != 0)
            ClearColorKey(pixels, rowPixels, DdsLevelSide(layout.width, level),
                          DdsLevelSide(layout.height, level), colorKey);
    }
    texture->Changed();
    return texture;
}

}  // namespace gpu
