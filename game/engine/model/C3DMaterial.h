// One material of a model: its texture from the shared ModelTextureCache, the colour and the
// lighting factors; the name carries the drawing tags.
#pragma once

#include <cstdint>

#include "engine/model/M3dFormat.h"

namespace gpu {
class Texture;
}

class C3DMaterial {
public:
    C3DMaterial();
    // Gives the cache entry back: the last reference releases the texture.
    virtual ~C3DMaterial();

    char textureName[kM3dNameSize];
    char name[kM3dNameSize];
    int32_t cacheIndex;     // -1 = none
    gpu::Texture* texture;  // shared through the cache
    float color[4];         // R, G, B, A
    float diffuse;
    float ambient;
    float emissive;
    float specular;
    float power;
};
