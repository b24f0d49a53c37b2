// Surfaces: texture levels, depth buffers and the back buffer.
#include "platform/gpu/Surface.h"

#include <epoxy/gl.h>

#include "platform/gpu/Texture.h"

namespace gpu {

// Represents something to draw into: a texture's level 0, a depth-stencil buffer or the back
// buffer. The static functions allocate with new, so the caller owns the result, and they make no
// GL calls; a depth surface gets its renderbuffer at the first RealizeDepth.
Surface::Surface(Kind kind, Texture* texture, int width, int height)
    : kind_(kind), texture_(texture), width_(width), height_(height), renderbuffer_(0) {}

Surface* Surface::OfTexture(Texture* texture) {
    if (!texture)
        return nullptr;
    return new Surface(kColor, texture, texture->Width(), texture->Height());
}

Surface* Surface::CreateDepth(int width, int height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    return new Surface(kDepth, nullptr, width, height);
}

Surface* Surface::BackBuffer() {
    return new Surface(kBackBuffer, nullptr, 0, 0);
}

Surface::~Surface() {
    QueueGlRenderbufferDelete(renderbuffer_);
}

int Surface::Width() const {
    // A texture's size is asked of the texture each time, so the texture must still exist.
    return texture_ ? texture_->Width() : width_;
}

int Surface::Height() const {
    return texture_ ? texture_->Height() : height_;
}

unsigned Surface::RealizeDepth() {
    // Other kinds never get a renderbuffer and so return 0; a depth surface allocates its storage
    // just once.
    if (kind_ != kDepth || renderbuffer_ != 0) {
        return renderbuffer_;
    }
    glGenRenderbuffers(1, &renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
    return renderbuffer_;
}

}  // namespace gpu
