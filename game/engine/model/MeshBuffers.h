// Null-safe helpers over MeshBuffer for code that may meet a mesh without buffers.
#pragma once

#include <cstddef>

#include "engine/model/MeshBuffer.h"

namespace meshbuf {

inline void* Lock(MeshBuffer* buffer) {
    return buffer ? buffer->Lock() : nullptr;
}
inline void Unlock(MeshBuffer* buffer) {
    if (buffer) {
        buffer->Unlock();
    }
}
inline size_t Size(const MeshBuffer* buffer) {
    return buffer ? buffer->Size() : 0;
}

}  // namespace meshbuf
