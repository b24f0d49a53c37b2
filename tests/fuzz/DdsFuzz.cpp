// libFuzzer target: a DDS texture from a replaced pack either decodes to an image whose
// pixel count matches its size, or is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/gpu/DdsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gpu::DdsImage image;
    if (gpu::ReadDds(data, size, image)) {
        if (image.width <= 0 || image.height <= 0 ||
            image.pixels.size() != size_t(image.width) * size_t(image.height))
            std::abort();
    }
    return 0;
}
