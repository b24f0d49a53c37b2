// Writes a DDS image (one level) in one of the encodings the reader takes; the content
// tools and the tests write their textures with it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/DdsFormat.h"

namespace gpu {

bool WriteDds(const DdsImage& image, DdsEncoding encoding, std::vector<uint8_t>& out);

}  // namespace gpu
