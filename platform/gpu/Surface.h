// A surface of the GPU layer: level 0 of a texture, a depth-stencil buffer or the window's
// back buffer. Like textures, made on any thread and realised on the context thread.
#pragma once

namespace gpu {

class Texture;

class Surface {
public:
    enum Kind { kColor, kDepth, kBackBuffer };

    // Level 0 of texture; the texture must outlive the surface.
    static Surface* OfTexture(Texture* texture);
    static Surface* CreateDepth(int width, int height);
    static Surface* BackBuffer();
    virtual ~Surface();

    Kind GetKind() const { return kind_; }
    Texture* GetTexture() const { return texture_; }
    // The back buffer's size is the window's drawable size, known to the device.
    int Width() const;
    int Height() const;

    // Context thread only: the GL renderbuffer of a depth surface.
    unsigned RealizeDepth();

private:
    Surface(Kind kind, Texture* texture, int width, int height);

    Kind kind_;
    Texture* texture_;
    int width_;
    int height_;
    unsigned renderbuffer_;
};

}  // namespace gpu
