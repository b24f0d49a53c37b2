// libFuzzer target: a DDS texture from a replaced pack either decodes to an image whose
// pixel count matches its size, or is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gpu/DdsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gpu::DdsImage image;
    if (gpu::ReadDds(data, size, image)) {
        if (image.width <= 0 || image.height <= 0 ||
            image.pixels.size() != size_t(image.width) * size_t(image.height))
            std::abort();
    }
    // Every level the layout counts decodes inside a buffer of that level's size.
    gpu::DdsLayout layout;
    if (gpu::ReadDdsLayout(data, size, layout)) {
        if (layout.levels < 1 || layout.levels > gpu::kMaxDdsLevels)
            std::abort();
        for (int level = 1; level < layout.levels; ++level) {
            int w = gpu::DdsLevelSide(layout.width, level), h = gpu::DdsLevelSide(layout.height, level);
            std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
            gpu::DecodeDdsLevel(layout, level, pixels.data(), static_cast<size_t>(w));
        }
    }
    return 0;
}
