// Mesh buffers.
#include "engine/model/MeshBuffer.h"

// Holds a mesh's bytes, zero-filled at creation, with a version that starts at 1 while
// deviceVersion starts at 0, so a fresh buffer already differs from its device copy.
MeshBuffer::MeshBuffer(Kind kind, size_t bytes, uint32_t fvf)
    : deviceCopy(nullptr),
      deviceVersion(0),
      releaseDeviceCopy(nullptr),
      kind_(kind),
      fvf_(fvf),
      bytes_(bytes),
      version_(1) {}

MeshBuffer::~MeshBuffer() {
    if (deviceCopy && releaseDeviceCopy) {
        releaseDeviceCopy(deviceCopy);
    }
}

MeshBuffer* MeshBuffer::CreateVertices(size_t bytes, uint32_t fvf) {
    return new MeshBuffer(kVertices, bytes, fvf);
}

MeshBuffer* MeshBuffer::CreateIndices(size_t count, bool wide) {
    // Ten indices take 20 bytes, or 40 when wide.
    return new MeshBuffer(wide ? kIndices32 : kIndices16, count * (wide ? 4 : 2), 0);
}

void MeshBuffer::Release(MeshBuffer*& buffer) {
    delete buffer;
    buffer = nullptr;
}
