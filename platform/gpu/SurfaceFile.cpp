// PNG and JPEG files of surfaces, through stb_image_write.
#include "platform/gpu/SurfaceFile.h"

#include <cstdint>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "platform/gpu/Device.h"
#include "platform/gpu/Surface.h"

namespace gpu {

// Reads a surface back through the device, clips the requested rectangle to what came back,
// repacks the pixels as tight RGB and writes them as JPEG or PNG.
const int kJpegQuality = 90;

bool SaveSurfaceToFile(Device* device, Surface* surface, int width, int height, const std::string& path,
                       bool jpeg) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!device || !device->ReadPixels(surface, pixels, w, h)) {
        return false;
    }
    // The size is only clipped downwards: asking for 800 of a 640 wide surface saves 640. Zero or
    // negative sizes end in false below.
    if (width > w)
        width = w;
    if (height > h)
        height = h;
    if (width <= 0 || height <= 0) {
        return false;
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Source rows are w pixels apart even when a narrower rectangle is saved; rows of rgb
            // are width pixels apart.
            uint32_t c = pixels[static_cast<size_t>(y) * w + x];
            uint8_t* d = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // Alpha is dropped: 0xFF102030 is stored as 0x10, 0x20, 0x30.
            d[0] = static_cast<uint8_t>(c >> 16);
            d[1] = static_cast<uint8_t>(c >> 8);
            d[2] = static_cast<uint8_t>(c);
        }
    }
    int ok = jpeg ? stbi_write_jpg(path.c_str(), width, height, 3, rgb.data(), kJpegQuality)
                  : stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3);
    return ok != 0;
}

}  // namespace gpu
