// Vertex and index buffers.
#include "platform/gpu/GpuBuffer.h"

#include <epoxy/gl.h>

#include "platform/gpu/Texture.h"

namespace gpu {

// Keeps a CPU copy of the data and uploads it in full on the first Realize and on the next one
// after an Unlock.
GpuBuffer::GpuBuffer(Kind kind, size_t bytes) : kind_(kind), data_(bytes, 0), dirty_(true), name_(0) {}

GpuBuffer::~GpuBuffer() {
    QueueGlBufferDelete(name_);
}

unsigned GpuBuffer::Realize() {
    if (name_ != 0 && !dirty_)
        return name_;
    if (name_ == 0)
        glGenBuffers(1, &name_);
    // Cleared before the upload, so an Unlock during it marks the buffer dirty again.
    dirty_ = false;
    GLenum target = kind_ == kVertices ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
    glBindBuffer(target, name_);
    glBufferData(target, static_cast<GLsizeiptr>(data_.size()), data_.data(), GL_STATIC_DRAW);
    return name_;
}

}  // namespace gpu
