// Saves a rectangle of a colour surface to a PNG or JPEG file (context thread).
#pragma once

#include <string>

namespace gpu {

class Device;
class Surface;

// The rectangle (0, 0, width, height) of surface; false when it cannot be read or written.
bool SaveSurfaceToFile(Device* device, Surface* surface, int width, int height, const std::string& path,
                       bool jpeg);

}  // namespace gpu
