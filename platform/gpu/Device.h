// The GPU device: the OpenGL 3.3 core context of the game window (through libepoxy) with
// the conventions of the Direct3D 9 device the game was written for: top-left origin,
// depth 0..1, pixel centres on integers, viewports reset by binding target 0, clears over
// the viewport, BGRA vertex colours. States are recorded on any thread; Clear, the draws,
// reads and Present run on the thread that holds the context.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace gpu {

class GlxConnection;

class GpuBuffer;
class Texture;
class Surface;
class VertexDeclaration;

struct DisplayMode {
    int width, height;
};

class Device {
public:
    enum Kind { kHardware, kAnyRenderer, kSoftware };

    Device();
    virtual ~Device();

    // Name of a display and the video driver serving it.
    static std::string AdapterName(int display);
    // The 24- and 32-bit modes of a display.
    static std::vector<DisplayMode> DisplayModes(int display);

    // Creates the context for an SDL window (OsWindow::NativeHandle) of the given kind; the
    // context is current on the calling thread afterwards. connection, when given, is an
    // open X Display the contexts may use (GlxConnection::Open); the device closes it.
    bool Create(void* window, Kind kind, void* connection = nullptr);
    std::string RendererName() const { return renderer_; }
    int MaxDrawBuffers() const { return maxDrawBuffers_; }
    int MaxTextureSize() const { return maxTextureSize_; }

    // The context moves between threads with these.
    void MakeCurrent();
    void ReleaseCurrent();

    // Window state (main thread): full screen at the size given (60 Hz) or windowed; the
    // swap interval is applied by the context thread at its next present.
    bool ResetWindow(bool fullscreen, int width, int height, bool vsync);
    // Size of the window's drawable area.
    void BackBufferSize(int& width, int& height) const;
    static void ShowCursor(bool show);
    static bool CursorShown();

    // A GL device is never lost; these hooks make the loss paths of the game testable.
    void InjectLoss(int tests) { lostTests_ = tests; }
    void InjectResetFailures(int resets) { failingResets_ = resets; }
    void InjectPresentLoss(int presents) { lostPresents_ = presents; }
    // False while the device counts as lost.
    bool TestCooperativeLevel();
    // False when the reset fails.
    bool Reset();

    // Recorded state.
    void SetRenderTarget(int index, Surface* surface);
    Surface* GetRenderTarget(int index) const { return targets_[index]; }
    void SetDepthSurface(Surface* surface) { depth_ = surface; }
    void SetViewport(const Viewport& viewport) { viewport_ = viewport; }
    Viewport GetViewport() const { return viewport_; }
    void SetTexture(int stage, Texture* texture);
    Texture* GetTexture(int stage) const {
        return stage >= 0 && stage < kTextureStages ? textures_[stage] : nullptr;
    }
    // Vertex stream, indices and layout for DrawPrimitive and DrawIndexedPrimitive.
    void SetStreamSource(GpuBuffer* vertices) { stream_ = vertices; }
    void SetIndices(GpuBuffer* indices) { indices_ = indices; }
    void SetVertexDeclaration(const VertexDeclaration* declaration) { declaration_ = declaration; }
    // The program that draws declarations without pre-transformed positions (the effects').
    void SetProgram(unsigned program) { externalProgram_ = program; }
    // Draws made and changes of render target 0 since the device was created (benchmarks).
    struct Counts {
        uint64_t draws = 0, targetSwitches = 0;
    };
    const Counts& GetCounts() const { return counts_; }
    // Makes a program current (context thread), unless it already is.
    void UseProgram(unsigned program);
    // GL state was set outside the device (a program built, a texture bound): what the device
    // remembers having applied is sent again before the next draw.
    void ForgetApplied();
    RenderStates& States() { return states_; }
    SamplerStates& Sampler(int stage) { return samplers_[stage]; }

    // Context thread.
    void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil);
    void DrawTransformed(PrimitiveType type, const TransformedVertex* vertices, int count);
    // Draws from the stream source; ranges beyond the buffers draw nothing.
    void DrawPrimitive(PrimitiveType type, int startVertex, int primitives);
    void DrawIndexedPrimitive(PrimitiveType type, int baseVertex, int startIndex, int primitives);
    // Copies a rectangle of one surface to a rectangle of another of the same kind, scaled
    // (linear filtering for colour only; depth copies are point-sampled). Null rectangles
    // mean the whole surface. False when the copy cannot be made.
    bool StretchRect(Surface* source, const Rect* sourceRect, Surface* dest, const Rect* destRect,
                     bool linear);
    // Swaps the back buffer; false when the device reports a loss.
    bool Present();
    // Pixels of a colour surface (rows from the top, 0xAARRGGBB words; an R32F surface
    // gives its red channel as 0..255 grey); false without a surface.
    bool ReadPixels(Surface* surface, std::vector<uint32_t>& pixels, int& width, int& height);
    // Floats of an R32F surface.
    bool ReadFloats(Surface* surface, std::vector<float>& values);

private:
    bool CreateContext(Kind kind, void* connection);
    void DeleteContext(void* context);
    bool MakeContextCurrent(void* context);
    bool BuildProgram();
    bool PrepareDraw(unsigned program);
    bool BindForBlit(unsigned framebuffer, unsigned target, Surface* surface, int& height, bool& backBuffer);
    bool BindStream();
    static int VertexCount(PrimitiveType type, int primitives);
    bool ApplyTargets(int& width, int& height, bool& backBuffer, bool firstOnly);
    void ApplyStates(bool backBuffer);
    void ApplyProgramUniforms(bool backBuffer);
    void ApplySampler(int stage);
    void ApplyTextures();
    void ApplyViewport(int targetHeight, bool backBuffer);
    void ForgetTextures();
    void FlushDeletes();
    void BindArray(unsigned vertexArray);
    void BindStreamArray(unsigned vertices);
    void DropStreamArrays(std::vector<unsigned>& deletedBuffers);
    void DeleteStreamArrays();

    void* window_;
    void* context_;
    GlxConnection* glx_;  // the contexts' own display connection, or null for SDL's
    std::string renderer_;
    int maxDrawBuffers_;
    int maxTextureSize_;
    unsigned framebuffer_;
    unsigned readFramebuffer_;
    unsigned program_;
    unsigned externalProgram_;
    unsigned vertexArray_;
    unsigned vertexBuffer_;
    unsigned samplerObjects_[kTextureStages];
    int uniformViewport_, uniformFlipY_, uniformHasTexture_, uniformAlphaTest_, uniformAlphaRef_;
    int uniformAlphaFunc_;

    // What the draw framebuffer holds: re-attaching unchanged targets before every draw makes
    // the driver validate the framebuffer again each time.
    unsigned attachedColors_[kMaxRenderTargets];
    unsigned attachedDepth_;
    bool attachmentsKnown_;
    enum DrawBuffers { kBuffersUnknown, kBuffersAll, kBuffersFirst };
    DrawBuffers drawBuffers_;  // every attached target, or colour 0 only for the 2D program

    // What GL holds of the recorded state. Draws come in the thousands per frame and most
    // change little, and the driver revalidates whatever it is sent, changed or not.
    static const unsigned kUnknownName = ~0u;
    unsigned appliedProgram_;
    bool statesKnown_, viewportKnown_;
    RenderStates appliedStates_;
    bool appliedDepthTest_, appliedBackBuffer_;
    Viewport appliedViewport_;  // with y in framebuffer rows
    int activeUnit_;            // -1 unknown
    unsigned boundTextures_[kTextureStages];
    bool samplersKnown_[kTextureStages];
    SamplerStates appliedSamplers_[kTextureStages];
    unsigned textureBinds_;      // uploads counted when the bindings were last known
    unsigned boundFramebuffer_;  // the draw framebuffer
    unsigned boundArray_;        // the vertex array
    // A vertex array for each vertex buffer and declaration drawn from, holding the attribute
    // pointers and the index buffer last used with them: nearly every draw of a frame comes
    // from another buffer than the one before, and setting the pointers for each cost more
    // than the draw. Keyed by buffer name and declaration serial.
    struct StreamArray {
        unsigned name;
        unsigned indices;  // kUnknownName when unknown
    };
    std::unordered_map<uint64_t, StreamArray> streamArrays_;
    uint64_t boundKey_;
    StreamArray* boundStream_;  // the one bound for the stream, null when unknown

    Counts counts_;
    Surface* targets_[kMaxRenderTargets];
    Surface* depth_;
    Viewport viewport_;
    Texture* textures_[kTextureStages];
    GpuBuffer* stream_;
    GpuBuffer* indices_;
    const VertexDeclaration* declaration_;
    RenderStates states_;
    SamplerStates samplers_[kTextureStages];

    int swapInterval_;
    int appliedSwapInterval_;
    int lostTests_;
    int failingResets_;
    int lostPresents_;
};

}  // namespace gpu
