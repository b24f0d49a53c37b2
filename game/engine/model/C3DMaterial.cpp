// Model material.
#include "engine/model/C3DMaterial.h"

#include "engine/model/ModelTextureCache.h"

// Starts a material with no texture and gives its cache entry back on destruction, clearing the
// shared texture pointer without deleting it.
C3DMaterial::C3DMaterial()
    : textureName{},
      name{},
      cacheIndex(-1),
      texture(nullptr),
      color{0, 0, 0, 0},
      diffuse(0),
      ambient(0),
      emissive(0),
      specular(0),
      power(0) {}

C3DMaterial::~C3DMaterial() {
    ModelTextureCache::Release(cacheIndex);
    cacheIndex = -1;
    texture = nullptr;
}
