// DDS files into textures.
#include "platform/gpu/TextureLoader.h"

#include <cstring>

#include "platform/gpu/DdsReader.h"
#include "platform/gpu/Texture.h"

namespace gpu {

int NextPowerOfTwo(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

Texture* CreateTextureFromDds(const uint8_t* data, size_t size, uint32_t colorKey) {
    DdsImage image;
    if (!ReadDds(data, size, image)) {
        return nullptr;
    }
    if (colorKey != 0) {
        for (uint32_t& p : image.pixels) {
            if (p == colorKey)
                p = 0;
        }
    }
    Texture* texture = new Texture(NextPowerOfTwo(image.width), NextPowerOfTwo(image.height),
                                   TextureFormat::A8R8G8B8, false);
    uint8_t* pixels = texture->Pixels();
    for (int y = 0; y < image.height; ++y) {
        memcpy(pixels + static_cast<size_t>(y) * texture->Pitch(),
               &image.pixels[static_cast<size_t>(y) * image.width], static_cast<size_t>(image.width) * 4);
    }
    texture->Changed();
    return texture;
}

}  // namespace gpu
