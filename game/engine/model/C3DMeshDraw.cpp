// Mesh drawing in the scene, shadow, glow, effect and mirror passes; filled in by the
// mesh-drawing code, which needs the shaders.
#include "C3DMesh.h"

void C3DMesh::Draw(int slot, const gpu::Matrix& world, float alpha) {}
