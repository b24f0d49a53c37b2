// The single graphics object: the device, the render targets every phase draws into, the
// presentation to the window, render states and blend modes, and the 2D drawing helpers
// (sprites, the ASCII font, the Shift-JIS font pages, filled rectangles, texture loading).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/DrawRecord.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Matrix.h"

namespace gpu {
class Device;
class Sprite;
class Surface;
class Texture;
struct DisplayMode;
}  // namespace gpu
namespace os {
class OsWindow;
}  // namespace os
class BaseShader;
class Config;

enum BlendMode {
    kBlendAlpha = 0,
    kBlendAdd = 1,
    kBlendSubtract = 2,
    kBlendMultiply = 3,
    kBlendHighlight = 4,
    kBlendInvert = 5,
    kBlendOpaque = 6,
};
const int kBlendModes = 7;
const int32_t kBlendModeNone = 255;

const int kFontPageSlots = 32;
const int kSubTargets = 8;
const int kReductionTargets = 4;
const int kReductionSize = 64;
const int kLockableSize = 64;
const int kAsciiCell = 32;
const int kAsciiCellsPerRow = 16;
const int kGlyphCell = 48;
const int kGlyphsPerRow = 21;
const int kGlyphRowsPerPage = 21;
const int kGlyphsPerPage = kGlyphsPerRow * kGlyphRowsPerPage;
const int kMaxGlyphs = kFontPageSlots * kGlyphsPerPage;
const int kGlyphAdvance = 38;
const int kGlyphLineHeight = 48;
const int kGlyphListLineBytes = 260;
const int kBackdropCellY = 768;
const int kBackdropCell = 64;
const int kBackdropOffset = 8;
const uint32_t kBackdropColorMask = 0x80FFFFFF;
const uint16_t kFullWidthSpace = 0x8140;
const float kAspect16x9 = 0.5625f;

// Device kinds and creation flags as the log and the fields report them.
const int32_t kDeviceTypeHal = 1;
const int32_t kDeviceTypeRef = 2;
const uint32_t kCreateHardwareMultithreaded = 0x44;
const uint32_t kCreateSoftwareMultithreaded = 0x24;
const int32_t kDepthFormatD24S8 = 75;

const int kBoundsCorners = 8;
const int kMaxCascades = 4;

struct PresentParameters {
    int backBufferWidth;
    int backBufferHeight;
    bool windowed;
    int refreshRate;
    bool vsync;
};

class Graphics {
public:
    Graphics();
    virtual ~Graphics();

    // Creates the device on window with the settings; both stay in use (the settings are read
    // again by resets, presents and passes). Sets ready when the device is usable. The effect
    // shaders are built in place, so their error reports take their place in the start-up log
    // and every phase, the title's included, starts with a current shader.
    void Init(Config* settings, os::OsWindow* window);
    void BuildPresentParameters();
    bool CreateTargets();
    void ReleaseTargets();
    bool SetDefaultStates();
    bool CheckDepthFormat(int32_t depth, int32_t adapterFormat, int32_t backBufferFormat);
    bool Reset(bool toggle);
    void Present();
    void SetBlendMode(int32_t mode);
    bool BeginScene();
    void EndScene();

    void DrawSprite(gpu::Texture* texture, float dstWidth, float dstHeight, float x, float y, uint32_t color,
                    int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t blend);
    void DrawAscii(int32_t x, int32_t y, int32_t size, uint32_t color, const char* text);
    void DrawText(const char* text, int32_t x, int32_t y, uint32_t color, int32_t blend, int32_t backdrop);
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color);
    void DrawWorldQuad(const float* centre, const float* size, const gpu::Matrix& world,
                       gpu::Texture* texture, uint32_t color);
    void DrawScreenPass(int32_t width, int32_t height, gpu::Texture* texture);
    // Screen-space vertices (pixels, rhw 1) as one triangle fan; without a texture the vertex
    // colours alone, as FillRect.
    void DrawVertices(const gpu::TransformedVertex* vertices, int32_t count, gpu::Texture* texture,
                      int32_t blend);

    // Camera and shadow cascades.
    void SetCamera(gpu::Vector3 eye, gpu::Vector3 target, gpu::Vector3 upVector);
    void ComputeCascadeSplits();
    void ComputeFrustumSlice(float z0, float z1, float widening);
    void ComputeShadowMatrices();
    // The atlas quadrants of an S x S shadow map.
    void ComputeAtlasLayout(int32_t size);
    // The eight effect shaders, loaded from the packs; deleted in their creation order.
    void CreateShaders();
    void DeleteShaders();
    // The camera block as constructed: identity matrices and translation, zero vectors.
    void ResetCamera();
    void LoadTextureFile(const char* name, gpu::Texture** slot, uint32_t colorKey);
    void LoadFontList();

    // The full-screen size after the mode scan: the configured size when a mode has it,
    // else the first of 1280 x 720, 1024 x 768, 800 x 600, else windowed. Sets the mode flags.
    void ScanModes(const std::vector<gpu::DisplayMode>& modes, Config* settings);
    // Where the main texture goes on a W x H back buffer; false when nothing is drawn.
    static bool FitPicture(int32_t aspect, bool windowed, uint32_t maxModeWidth, uint32_t maxModeHeight,
                           int W, int H, gpu::Rect& out);
    // Index of code in the glyph list, or -1.
    int32_t FindGlyph(uint16_t code) const;

    // Handed in by Init (tests set them): the settings and the window presented to.
    Config* config;
    os::OsWindow* window;
    // The application's textures the drawing reads (owned by the application, as the fonts):
    // the UI atlas of the text backdrops and the white texture of untextured materials.
    gpu::Texture* uiAtlas;
    gpu::Texture* whiteTexture;
    gpu::Surface* backBuffer;
    gpu::Texture* asciiFont;
    gpu::Texture* fontPages[kFontPageSlots];
    char* asciiChars;
    char* glyphList;
    int32_t glyphWidth;
    int32_t glyphHeight;
    int32_t glyphCount;
    int32_t glyphsPerRow;
    int32_t rowsPerPage;
    PresentParameters presentParams;
    int32_t deviceType;
    uint32_t behaviorFlags;
    std::string adapterInfo;
    uint32_t maxModeWidth;
    uint32_t maxModeHeight;
    int32_t blendMode;
    gpu::Device* device;
    gpu::Sprite* sprite;
    int32_t ready;
    gpu::Texture* mainTexture;
    gpu::Surface* mainSurface;
    gpu::Surface* mainDepth;
    gpu::Texture* subTextures[kSubTargets];
    gpu::Surface* subSurfaces[kSubTargets];
    gpu::Surface* subDepth;
    gpu::Texture* reductionTextures[kReductionTargets];
    gpu::Surface* reductionSurfaces[kReductionTargets];
    gpu::Texture* shadowTexture;
    gpu::Surface* shadowSurface;
    gpu::Surface* shadowDepth;
    gpu::Texture* fogTexture;
    // Set during start-up: LoadTextureFile checks each file at once but decodes it later
    // (gpu::FillDeferredTextures, or the first use), after the first picture.
    bool deferTextureDecode;
    // An X connection with the driver already set up, for the device's contexts (null: none);
    // taken by Init.
    void* preloadedConnection;
    gpu::Texture* lockableTexture;
    gpu::Surface* lockableSurface;
    int32_t depthFormat;
    uint32_t vertexShaderVersion;
    uint32_t pixelShaderVersion;
    BaseShader* currentShader;
    BaseShader* lambertShader;
    BaseShader* toonShader;
    BaseShader* noLightShader;
    BaseShader* shadowShader;
    BaseShader* blurShader;
    BaseShader* hdrMixShader;
    BaseShader* noLightExShader;
    BaseShader* softShadowShader;
    gpu::Vector3 sceneBounds[kBoundsCorners];
    gpu::Matrix view;
    gpu::Matrix projection;
    gpu::Vector3 eyeOffset;
    gpu::Vector3 lookAt;
    gpu::Vector3 up;
    gpu::Vector3 frustumHalfSize;
    gpu::Vector3 frustumCentre;
    float nearZ;
    float shadowDistance;
    float farZ;
    float fov;
    float aspect;
    gpu::Matrix lightView;
    gpu::Matrix lightProjection;
    gpu::Matrix halfTexel;
    gpu::Vector3 lightPosition;
    gpu::Vector3 lightOffset;
    gpu::Vector3 lightTarget;
    gpu::Vector3 lightFocus;
    gpu::Vector3 lightUp;
    float lightDirection[4];
    float lightColor[4];
    float fogColor[4];
    float fogParam[4];
    float fogColor2[4];
    float lightNear;
    float lightFar;
    float lightFarLimit;
    float lightFov;
    gpu::Vector3 sliceCorners[kBoundsCorners];
    gpu::Vector3 sliceCentre;
    float shadowTexel;
    gpu::Matrix lightTexMatrices[kMaxCascades];
    gpu::Matrix atlasTexMatrices[kMaxCascades];
    gpu::Viewport atlasViewports[kMaxCascades];
    int32_t cascadeCount;
    float splits[kMaxCascades + 1];
    gpu::Matrix targetTranslation;
    int32_t effectPass;
    int32_t glowPass;
    int32_t overrideColor;
    float overrideColorValue[4];
    int32_t keepBlendMode;
    int32_t textWidth;
    int32_t textHeight;
    int32_t mirrorPass;
    int32_t mirrorTransform;
    float mirrorHeight;
    uint32_t simultaneousTargets;
    uint64_t scenesBegun;  // scenes begun since construction (benchmarks)
    int32_t secondTarget;
    int32_t afterPass;
    int32_t mode800x600;
    int32_t mode1024x768;
    int32_t mode1280x720;
    // When set, every 2D call (sprites, ASCII, Shift-JIS text, fills, vertices) is appended here,
    // the outer call only, and a scene begins even without a device.
    std::vector<DrawRecord>* recorder = nullptr;
    int32_t recordNesting = 0;
    // While set, a mesh whose bounds lie wholly outside the clip box of the matrix its program
    // projects with (sceneClip for the scene kinds, shadowClip for the shadow one) is skipped:
    // the clipper would leave nothing of it. Only the stage's frame sets it, with the matrices
    // it gave those programs.
    bool clipCulling = false;
    gpu::Matrix sceneClip = gpu::Matrix::Identity();
    gpu::Matrix shadowClip = gpu::Matrix::Identity();

private:
    bool Recording() const { return recorder && recordNesting == 0; }
    bool CreateDevice();
    bool CreateRenderTexture(int width, int height, gpu::TextureFormat format, gpu::Texture*& texture,
                             gpu::Surface*& surface, const char* failure);
    void ClientSize(int& width, int& height) const;
    void ApplyWindowCursor();
};
