// DDS files into textures.
#include "platform/gpu/TextureLoader.h"


#include "platform/gpu/DdsReader.h"
#include "platform/gpu/Texture.h"

namespace gpu {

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
                                   TextureFormat::A8R8G8B8, false);
    // Decoded straight into the texture's rows; the padding keeps the zeros it was made with.
    uint32_t* pixels = reinterpret_cast<uint32_t*>(texture->Pixels());
    const size_t rowPixels = static_cast<size_t>(texture->Pitch()) / 4;
    DecodeDds(layout, pixels, rowPixels);
    if (colorKey != 0) {
        for (int y = 0; y < layout.height; ++y) {
            uint32_t* row = pixels + static_cast<size_t>(y) * rowPixels;
            for (int x = 0; x < layout.width; ++x) {
                if (row[x] == colorKey)
                    row[x] = 0;
            }
        }
    }
    texture->Changed();
    return texture;
}

}  // namespace gpu
