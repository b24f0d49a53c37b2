// Textures: CPU pixels, lazy GL objects and the deferred deletion of GL names.
#include "platform/gpu/Texture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace gpu {

namespace {

std::mutex gDeleteLock;
std::vector<unsigned> gTextureDeletes;
std::vector<unsigned> gRenderbufferDeletes;
std::vector<unsigned> gBufferDeletes;
std::atomic<bool> gDeletesQueued{false};

// Textures whose pixels are still to be made, oldest first. Lock order: this list, then a
// texture's own fill lock.
std::mutex gDeferredLock;
std::vector<Texture*> gDeferred;

bool DriverClearsTextures() {
    return epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_clear_texture");
}

}  // namespace

void QueueGlTextureDelete(unsigned name) {
    if (name == 0)
        return;
    std::lock_guard<std::mutex> hold(gDeleteLock);
    gTextureDeletes.push_back(name);
    gDeletesQueued.store(true, std::memory_order_release);
}

void QueueGlRenderbufferDelete(unsigned name) {
    if (name == 0)
        return;
    std::lock_guard<std::mutex> hold(gDeleteLock);
    gRenderbufferDeletes.push_back(name);
    gDeletesQueued.store(true, std::memory_order_release);
}

void QueueGlBufferDelete(unsigned name) {
    if (name == 0)
        return;
    std::lock_guard<std::mutex> hold(gDeleteLock);
    gBufferDeletes.push_back(name);
    gDeletesQueued.store(true, std::memory_order_release);
}

namespace {
std::atomic<unsigned> gTextureBinds{0};  // on whichever thread holds the context
}  // namespace

unsigned TextureBindCount() {
    return gTextureBinds;
}

bool FlushGlDeletes(std::vector<unsigned>* deletedBuffers) {
    // Asked before every draw: the lock is taken only when something waits.
    if (!gDeletesQueued.load(std::memory_order_acquire))
        return false;
    std::vector<unsigned> textures, renderbuffers, buffers;
    {
        std::lock_guard<std::mutex> hold(gDeleteLock);
        gDeletesQueued.store(false, std::memory_order_relaxed);
        textures.swap(gTextureDeletes);
        renderbuffers.swap(gRenderbufferDeletes);
        buffers.swap(gBufferDeletes);
    }
    if (!buffers.empty())
        glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    if (!textures.empty())
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    if (!renderbuffers.empty())
        glDeleteRenderbuffers(static_cast<GLsizei>(renderbuffers.size()), renderbuffers.data());
    if (deletedBuffers)
        deletedBuffers->swap(buffers);
    return !textures.empty() || !renderbuffers.empty();
}

Texture::Texture(int width, int height, TextureFormat format, bool renderTarget, int levels)
    : width_(width),
      height_(height),
      format_(format),
      renderTarget_(renderTarget),
      pixels_(nullptr),
      levels_(1),
      dirty_(true),
      name_(0) {
    if (!renderTarget_ && width_ > 0 && height_ > 0) {
        pixels_ = static_cast<uint8_t*>(calloc(static_cast<size_t>(Pitch()) * height_, 1));
        if (!pixels_)
            throw std::bad_alloc();
        // Never more levels than the chain down to 1 x 1 holds.
        while (levels_ < levels && (width_ >> levels_ > 0 || height_ >> levels_ > 0)) {
            size_t bytes = static_cast<size_t>(LevelWidth(levels_)) * LevelHeight(levels_) * 4;
            uint8_t* level = static_cast<uint8_t*>(calloc(bytes, 1));
            if (!level)
                throw std::bad_alloc();
            lowerLevels_.push_back(level);
            ++levels_;
        }
    }
}

Texture::~Texture() {
    if (fillDeferred_) {
        {
            std::lock_guard<std::mutex> hold(gDeferredLock);
            gDeferred.erase(std::remove(gDeferred.begin(), gDeferred.end(), this), gDeferred.end());
        }
        // A worker that took this texture off the list before holds its fill lock until done.
        std::lock_guard<std::mutex> wait(fillLock_);
    }
    free(pixels_);
    for (uint8_t* level : lowerLevels_) free(level);
    QueueGlTextureDelete(name_);
}

void Texture::DeferFill(LevelFill fill) {
    if (!pixels_ || !fill)
        return;
    {
        std::lock_guard<std::mutex> hold(fillLock_);
        fill_ = std::move(fill);
        fillDeferred_ = true;
        deferred_.store(true, std::memory_order_release);
    }
    std::lock_guard<std::mutex> hold(gDeferredLock);
    gDeferred.push_back(this);
}

void Texture::FillNow() {
    std::lock_guard<std::mutex> hold(fillLock_);
    RunFill();
}

void Texture::RunFill() {
    if (!deferred_.load(std::memory_order_relaxed))
        return;
    for (int level = 0; level < levels_; ++level) {
        uint8_t* pixels = level == 0 ? pixels_ : lowerLevels_[static_cast<size_t>(level - 1)];
        fill_(level, reinterpret_cast<uint32_t*>(pixels), static_cast<size_t>(LevelWidth(level)));
    }
    fill_ = nullptr;
    dirty_ = true;
    deferred_.store(false, std::memory_order_release);
}

void FillDeferredTextures(const std::atomic<bool>& stop) {
    while (!stop.load(std::memory_order_relaxed)) {
        std::unique_lock<std::mutex> list(gDeferredLock);
        if (gDeferred.empty())
            return;
        Texture* texture = gDeferred.front();
        gDeferred.erase(gDeferred.begin());
        // Taken before the list is let go, so the texture cannot be deleted in between.
        std::lock_guard<std::mutex> hold(texture->fillLock_);
        list.unlock();
        texture->RunFill();
    }
}

int Texture::LevelWidth(int level) const {
    int w = width_ >> level;
    return w > 0 ? w : 1;
}

int Texture::LevelHeight(int level) const {
    int h = height_ >> level;
    return h > 0 ? h : 1;
}

uint8_t* Texture::LevelPixels(int level) {
    FillIfDeferred();
    if (level == 0)
        return pixels_;
    if (level < 0 || level >= levels_)
        return nullptr;
    return lowerLevels_[static_cast<size_t>(level - 1)];
}

int Texture::Pitch() const {
    return width_ * 4;
}

unsigned Texture::Realize() {
    FillIfDeferred();
    if (name_ != 0 && !dirty_) {
        return name_;
    }
    bool create = name_ == 0;
    if (create) {
        glGenTextures(1, &name_);
    }
    glBindTexture(GL_TEXTURE_2D, name_);
    ++gTextureBinds;
    dirty_ = false;
    // A texture without pixels (a render target) starts zeroed, not with whatever the driver
    // left in the memory: the driver clears it where it can, which spares filling and
    // copying a screen-sized block of zeros.
    bool driverClears = !pixels_ && DriverClearsTextures();
    uint8_t* zeros = nullptr;
    if (!pixels_ && !driverClears)
        zeros = static_cast<uint8_t*>(calloc(static_cast<size_t>(width_) * height_ * 4, 1));
    const void* data = pixels_ ? pixels_ : zeros;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (format_ == TextureFormat::R32F) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, width_, height_, 0, GL_RED, GL_FLOAT, data);
        // A one-channel target reads as (r, 1, 1, 1), as the game's shaders and views expect.
        GLint swizzle[4] = {GL_RED, GL_ONE, GL_ONE, GL_ONE};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_BGRA, GL_UNSIGNED_BYTE, data);
        for (int level = 1; level < levels_; ++level)
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, LevelWidth(level), LevelHeight(level), 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, lowerLevels_[static_cast<size_t>(level - 1)]);
        if (format_ == TextureFormat::X8R8G8B8) {
            GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        }
    }
    free(zeros);
    if (driverClears) {
        if (format_ == TextureFormat::R32F)
            glClearTexImage(name_, 0, GL_RED, GL_FLOAT, nullptr);
        else
            glClearTexImage(name_, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    }
    int chain = ChainLevels();
    if (create) {
        // Only the levels it has: a mipmapped minification filter then never finds the
        // texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, chain - 1);
    }
    if (chain > levels_) {
        // The driver builds the missing levels from the last uploaded one, leaving those above.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, levels_ - 1);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    }
    return name_;
}

int Texture::ChainLevels() const {
    if (!fullMipChain_ || !pixels_ || format_ == TextureFormat::R32F)
        return levels_;
    int chain = 1;
    while (width_ >> chain > 0 || height_ >> chain > 0) ++chain;
    return chain;
}

}  // namespace gpu
