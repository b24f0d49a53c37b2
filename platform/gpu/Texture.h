// A texture of the GPU layer. Created and filled on any thread (CPU-side pixels); its GL
// object is made and uploaded by the thread that holds the context, at first use.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace gpu {

class Texture {
public:
    // A render target keeps no CPU pixels; other textures start transparent black. levels
    // counts the mip levels (each halves the sides, at least 1); render targets keep one.
    Texture(int width, int height, TextureFormat format, bool renderTarget, int levels = 1);
    virtual ~Texture();

    int Width() const { return width_; }
    int Height() const { return height_; }
    TextureFormat Format() const { return format_; }
    bool IsRenderTarget() const { return renderTarget_; }

    // Rows from the top, Pitch() bytes each: B, G, R, A bytes per texel (0xAARRGGBB words)
    // or one float for R32F. Null for render targets.
    uint8_t* Pixels() {
        FillIfDeferred();
        return pixels_;
    }
    int Pitch() const;
    // Mip levels: level 0 is Pixels() above; the others keep the same texel layout.
    int Levels() const { return levels_; }
    int LevelWidth(int level) const;
    int LevelHeight(int level) const;
    uint8_t* LevelPixels(int level);
    // Call after writing Pixels(): the next use uploads them.
    void Changed() { dirty_ = true; }
    // The upload completes the mip chain down to 1 x 1: the levels below those held here are
    // made from the last held one by the driver.
    void UseFullMipChain() { fullMipChain_ = true; }

    // Writes one level's texels: rowPixels words a row, the level's own size.
    typedef std::function<void(int level, uint32_t* pixels, size_t rowPixels)> LevelFill;
    // The pixels are made later, once, by fill: on the first thread that reads or uploads
    // them, or by FillDeferredTextures, whichever comes first. What fill holds is released
    // after it ran (or with the texture).
    void DeferFill(LevelFill fill);

    // Context thread only: the GL texture name, made and uploaded when needed.
    unsigned Realize();

private:
    friend void FillDeferredTextures(const std::atomic<bool>& stop);

    void FillIfDeferred() {
        if (deferred_.load(std::memory_order_acquire))
            FillNow();
    }
    void FillNow();
    // With fillLock_ held.
    void RunFill();

    // Levels the GL texture has: those held, or with the full chain down to 1 x 1.
    int ChainLevels() const;

    int width_;
    int height_;
    TextureFormat format_;
    bool renderTarget_;
    // Allocated zeroed by calloc: a large block comes from fresh pages the system already
    // zeroed, so the parts never written (a loaded image's padding) cost nothing until read.
    uint8_t* pixels_;
    int levels_;
    std::vector<uint8_t*> lowerLevels_;  // levels 1 and on
    bool fullMipChain_ = false;
    std::atomic<bool> dirty_;
    unsigned name_;
    std::mutex fillLock_;
    LevelFill fill_;
    std::atomic<bool> deferred_{false};
    // Set once by DeferFill: the destructor then waits for a worker that may hold the texture.
    bool fillDeferred_ = false;
};

// Fills the textures still waiting for their pixels, oldest first, until none is left or
// stop is set: for a worker thread, so the drawing thread finds them made. A texture
// deleted meanwhile is left out.
void FillDeferredTextures(const std::atomic<bool>& stop);

// GL objects freed on other threads wait here for the context thread.
void QueueGlTextureDelete(unsigned name);
void QueueGlRenderbufferDelete(unsigned name);
void QueueGlBufferDelete(unsigned name);
// Context thread: frees what was queued; true when a texture or renderbuffer went. The names
// of the buffers that went are given when asked.
bool FlushGlDeletes(std::vector<unsigned>* deletedBuffers = nullptr);
// Counts the uploads that bound a texture to the active unit behind the device's back.
unsigned TextureBindCount();

}  // namespace gpu
