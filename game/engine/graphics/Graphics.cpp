// Graphics device, render targets, states, blend modes, resets and presentation.
#include "engine/graphics/Graphics.h"

#include <cstring>

#include "engine/Config.h"
#include "engine/Log.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GlxConnection.h"
#include "platform/gpu/Sprite.h"
#include "platform/gpu/Surface.h"
#include "platform/gpu/Texture.h"
#include "platform/os/OsWindow.h"

namespace {

// Brings up the graphics device, keeps the render targets and shows the finished picture in the
// window. Init settles the display mode, creates the device, the targets and, if configured, the
// shaders, and then runs Reset, the path a switch between window and full screen also takes.
// Present draws mainTexture scaled onto the back buffer, shows that, and binds the main target
// again for the next frame. The targets depend on the device and the settings, so a reset releases
// them first and creates them anew afterwards. While ready is zero, Present does nothing.
const uint32_t kShaderVersion30 = 0x0300;
// Opaque black, which also fills the bars FitPicture leaves beside or above and below the picture.
const uint32_t kPresentClearColor = 0xff000000;
const int kRefreshRate = 60;

struct FallbackMode {
    int width, height;
};
// In order of preference. ScanModes uses one index for this table and its flags array, so the two
// must keep the same order.
const FallbackMode kFallbackModes[] = {{1280, 720}, {1024, 768}, {800, 600}};

// The destination factor stands before the source factor; swapping them in a table row still
// compiles but blends differently.
struct BlendSetting {
    gpu::BlendOp op;
    gpu::BlendFactor dest;
    gpu::BlendFactor src;
};

// Indexed by BlendMode, so the rows must follow the enum's order. With s the source, d the
// destination and a the source alpha, they give: s*a + d*(1-a), s*a + d, d - s*a, s*d, s*d + d,
// s*(1-d), and plain s.
const BlendSetting kBlendTable[kBlendModes] = {
    {gpu::BlendOp::Add, gpu::BlendFactor::InvSrcAlpha, gpu::BlendFactor::SrcAlpha},
    {gpu::BlendOp::Add, gpu::BlendFactor::One, gpu::BlendFactor::SrcAlpha},
    {gpu::BlendOp::RevSubtract, gpu::BlendFactor::One, gpu::BlendFactor::SrcAlpha},
    {gpu::BlendOp::Add, gpu::BlendFactor::Zero, gpu::BlendFactor::DestColor},
    {gpu::BlendOp::Add, gpu::BlendFactor::One, gpu::BlendFactor::DestColor},
    {gpu::BlendOp::Add, gpu::BlendFactor::Zero, gpu::BlendFactor::InvDestColor},
    {gpu::BlendOp::Add, gpu::BlendFactor::Zero, gpu::BlendFactor::One},
};

// Takes the pointer by reference so that the caller's own field becomes null. A repeated release
// then deletes null, which does nothing; ReleaseTargets relies on this.
template <typename T>
void DeleteAndClear(T*& p) {
    delete p;
    p = nullptr;
}

}  // namespace

// Pointers start null and ready starts at zero, so the object can be destroyed even if Init never
// ran or stopped half way. The initial blendMode, 255, matches no row of the blend table.
Graphics::Graphics()
    : config(nullptr),
      window(nullptr),
      uiAtlas(nullptr),
      whiteTexture(nullptr),
      backBuffer(nullptr),
      asciiFont(nullptr),
      fontPages{},
      asciiChars(nullptr),
      glyphList(nullptr),
      glyphWidth(0),
      glyphHeight(0),
      glyphCount(0),
      glyphsPerRow(0),
      rowsPerPage(0),
      presentParams{},
      deviceType(0),
      behaviorFlags(0),
      maxModeWidth(0),
      maxModeHeight(0),
      blendMode(kBlendModeNone),
      device(nullptr),
      sprite(nullptr),
      ready(0),
      mainTexture(nullptr),
      mainSurface(nullptr),
      mainDepth(nullptr),
      subTextures{},
      subSurfaces{},
      subDepth(nullptr),
      reductionTextures{},
      reductionSurfaces{},
      shadowTexture(nullptr),
      shadowSurface(nullptr),
      shadowDepth(nullptr),
      fogTexture(nullptr),
      deferTextureDecode(false),
      preloadedConnection(nullptr),
      lockableTexture(nullptr),
      lockableSurface(nullptr),
      depthFormat(0),
      vertexShaderVersion(0),
      pixelShaderVersion(0),
      currentShader(nullptr),
      lambertShader(nullptr),
      toonShader(nullptr),
      noLightShader(nullptr),
      shadowShader(nullptr),
      blurShader(nullptr),
      hdrMixShader(nullptr),
      noLightExShader(nullptr),
      softShadowShader(nullptr),
      effectPass(0),
      glowPass(0),
      overrideColor(0),
      overrideColorValue{1, 1, 1, 1},
      keepBlendMode(0),
      textWidth(0),
      textHeight(0),
      mirrorPass(0),
      mirrorTransform(0),
      mirrorHeight(0),
      simultaneousTargets(0),
      scenesBegun(0),
      secondTarget(0),
      afterPass(0),
      mode800x600(0),
      mode1024x768(0),
      mode1280x720(0) {
    // Gives the camera, light and cascade fields, which the list above leaves out, their start
    // values.
    ResetCamera();
}

// The device goes last: ReleaseTargets still calls it to unbind the targets, and the sprite was
// made on it. The fonts, uiAtlas and whiteTexture belong to the application and are not deleted
// here.
Graphics::~Graphics() {
    // Left only when Init never ran.
    gpu::GlxConnection::CloseConnection(preloadedConnection);
    DeleteShaders();
    ReleaseTargets();
    delete[] asciiChars;
    delete[] glyphList;
    asciiChars = nullptr;
    glyphList = nullptr;
    // The fog texture is loaded through LoadTextureFile into this object's slot.
    DeleteAndClear(fogTexture);
    DeleteAndClear(sprite);
    DeleteAndClear(device);
}

// If 1920 x 1080 is configured but the modes are only 1024 x 768 and 800 x 600, the full-screen
// size becomes 1024 x 768 and Windowed keeps its value. An empty list ends in windowed mode.
void Graphics::ScanModes(const std::vector<gpu::DisplayMode>& modes, Config* settings) {
    bool found = false;
    for (const gpu::DisplayMode& m : modes) {
        if (m.width == 800 && m.height == 600)
            mode800x600 = 1;
        if (m.width == 1024 && m.height == 768)
            mode1024x768 = 1;
        if (m.width == 1280 && m.height == 720)
            mode1280x720 = 1;
        if (m.width == settings->FullWidth && m.height == settings->FullHeight)
            found = true;
    }
    if (found)
        return;
    const int32_t flags[] = {mode1280x720, mode1024x768, mode800x600};
    for (int i = 0; i < 3; ++i) {
        if (flags[i]) {
            settings->FullWidth = kFallbackModes[i].width;
            settings->FullHeight = kFallbackModes[i].height;
            return;
        }
    }
    settings->Windowed = 1;
}

// Each early return leaves ready at zero, so Present stays idle after a failed start.
void Graphics::Init(Config* settings, os::OsWindow* presentWindow) {
    config = settings;
    window = presentWindow;
    if (!config || !window || !window->NativeHandle()) {
        LogPrintf("Direct3Dの初期化に失敗しました．\n");
        // Closed now, while the driver that hooked its closing is still loaded: the caller
        // lets the driver go next.
        gpu::GlxConnection::CloseConnection(preloadedConnection);
        preloadedConnection = nullptr;
        return;
    }
    adapterInfo = gpu::Device::AdapterName(config->Adapter);
    LogPrintf("VGA         : %s\n", adapterInfo.c_str());
    // Must come before BuildPresentParameters, since it may change the full-screen size or switch
    // to windowed mode.
    ScanModes(gpu::Device::DisplayModes(config->Adapter), config);
    BuildPresentParameters();
    if (!CreateDevice()) {
        LogPrintf("Direct3Dデバイスの作成に失敗しました．\n");
        return;
    }
    // The renderer's own name says more about the driver than the display's.
    adapterInfo = device->RendererName();
    depthFormat = kDepthFormatD24S8;
    if (!CheckDepthFormat(depthFormat, 0, 0)) {
        LogPrintf("深度バッファのフォーマットが設定できませんでした．");
        return;
    }
    sprite = new gpu::Sprite(device);
    if (!sprite->OnResetDevice()) {
        LogPrintf("D3DXSpriteの初期化に失敗しました．");
        return;
    }
    vertexShaderVersion = kShaderVersion30;
    pixelShaderVersion = kShaderVersion30;
    int drawBuffers = device->MaxDrawBuffers();
    // Capped at kMaxRenderTargets, however many draw buffers the driver offers.
    simultaneousTargets =
        static_cast<uint32_t>(drawBuffers < gpu::kMaxRenderTargets ? drawBuffers : gpu::kMaxRenderTargets);
    // The high byte is the major version and the low byte the minor one: 0x0300 prints as 3.00.
    LogPrintf("V_Shader    : %x.%02x\n", vertexShaderVersion >> 8, vertexShaderVersion & 0xff);
    LogPrintf("P_Shader    : %x.%02x\n", pixelShaderVersion >> 8, pixelShaderVersion & 0xff);
    LogPrintf("MaxRender   : %d\n", static_cast<int>(simultaneousTargets));
    if (CreateTargets()) {
        SetDefaultStates();
    }
    // Without shaders nothing is current: the fixed-function path draws.
    currentShader = nullptr;
    if (config->Shader != 0) {
        CreateShaders();
        currentShader = lambertShader;
    }
    // Releases and rebuilds the targets made above, and applies the window mode and size through
    // ResetWindow. In windowed mode the client size can only be read now that a device exists.
    Reset(false);
    ready = 1;
    // The game thread takes the context for its frames.
    device->ReleaseCurrent();
}

// Tries the kinds in order and keeps the first device that can be created, along with its reported
// type and flags. Failed candidates are deleted, and if none works device stays null.
bool Graphics::CreateDevice() {
    struct Attempt {
        gpu::Device::Kind kind;
        int32_t type;
        uint32_t flags;
        const char* log;
    };
    // Only kind affects the creation; type and flags are merely stored in deviceType and
    // behaviorFlags.
    const Attempt attempts[] = {
        {gpu::Device::kHardware, kDeviceTypeHal, kCreateHardwareMultithreaded, "Device Type : T&L HAL\n"},
        {gpu::Device::kAnyRenderer, kDeviceTypeHal, kCreateSoftwareMultithreaded, "Device Type : HAL\n"},
        {gpu::Device::kSoftware, kDeviceTypeRef, kCreateSoftwareMultithreaded, "Device Type : REF\n"},
    };
    void* native = window->NativeHandle();
    // The first attempt takes the preloaded connection; a failed one has closed it.
    void* connection = preloadedConnection;
    // Cleared because the connection is handed over here; otherwise the destructor would close it
    // as well.
    preloadedConnection = nullptr;
    for (const Attempt& a : attempts) {
        gpu::Device* candidate = new gpu::Device;
        bool created = candidate->Create(native, a.kind, connection);
        connection = nullptr;
        if (created) {
            device = candidate;
            deviceType = a.type;
            behaviorFlags = a.flags;
            LogPrintf("%s", a.log);
            return true;
        }
        delete candidate;
    }
    return false;
}

bool Graphics::CheckDepthFormat(int32_t depth, int32_t, int32_t) {
    // Depth surfaces are 24-bit depth with 8-bit stencil, which every GL 3.3 target takes.
    return device && depth == kDepthFormatD24S8;
}

// Gives 0 x 0 for a minimised window or without a device. FitPicture takes that as nothing to
// draw.
void Graphics::ClientSize(int& width, int& height) const {
    width = height = 0;
    if (window && window->IsMinimized())
        return;
    if (device)
        device->BackBufferSize(width, height);
}

// Needs config. The largest width and height are tracked separately and carry over between calls,
// so they never shrink.
void Graphics::BuildPresentParameters() {
    std::vector<gpu::DisplayMode> modes = gpu::Device::DisplayModes(config->Adapter);
    for (const gpu::DisplayMode& m : modes) {
        if (static_cast<uint32_t>(m.width) > maxModeWidth)
            maxModeWidth = static_cast<uint32_t>(m.width);
        if (static_cast<uint32_t>(m.height) > maxModeHeight)
            maxModeHeight = static_cast<uint32_t>(m.height);
    }
    // Clears what an earlier call left, so the refresh rate is 0 in windowed mode even after a
    // spell in full screen.
    presentParams = PresentParameters{};
    if (config->Windowed == 0) {
        presentParams.backBufferWidth = config->FullWidth;
        presentParams.backBufferHeight = config->FullHeight;
        presentParams.windowed = false;
        presentParams.refreshRate = kRefreshRate;
    } else {
        // On Init's first call there is no device yet, so this yields 0 x 0; the call inside Reset
        // replaces it.
        ClientSize(presentParams.backBufferWidth, presentParams.backBufferHeight);
        presentParams.windowed = true;
    }
    presentParams.vsync = config->VSync != 0;
}

// On failure both references are left untouched. On success the caller's fields own the two
// objects until ReleaseTargets deletes them. Without a device the limit is 0, so every size fails.
bool Graphics::CreateRenderTexture(int width, int height, gpu::TextureFormat format, gpu::Texture*& texture,
                                   gpu::Surface*& surface, const char* failure) {
    // Sizes the device cannot hold fail as the creation would.
    int limit = device ? device->MaxTextureSize() : 0;
    if (width <= 0 || height <= 0 || width > limit || height > limit) {
        LogPrintf("%s\n", failure);
        return false;
    }
    texture = new gpu::Texture(width, height, format, true);
    surface = gpu::Surface::OfTexture(texture);
    return true;
}

// Overwrites the target fields without deleting what they held, so ReleaseTargets must have run
// since the last creation. It stops at the first failure; whatever was made by then stays in the
// fields for ReleaseTargets to free.
bool Graphics::CreateTargets() {
    // A size the device cannot hold would leave no main target and a black window for good.
    config->FitGraphics(device ? device->MaxTextureSize() : 0);
    // Read only after FitGraphics, so that the main, depth and sub targets all share the fitted
    // size.
    int rw = config->RenderWidth, rh = config->RenderHeight;
    if (!CreateRenderTexture(rw, rh, gpu::TextureFormat::A8R8G8B8, mainTexture, mainSurface,
                             "レンダリング用バッファの作成に失敗しました．")) {
        return false;
    }
    backBuffer = gpu::Surface::BackBuffer();
    mainDepth = gpu::Surface::CreateDepth(rw, rh);
    if (!mainDepth) {
        LogPrintf("深度バッファの作成に失敗しました．\n");
        return false;
    }
    subDepth = gpu::Surface::CreateDepth(rw, rh);
    if (!subDepth) {
        LogPrintf("サブ深度バッファの作成に失敗しました．\n");
        return false;
    }
    device->SetRenderTarget(0, mainSurface);
    device->SetDepthSurface(mainDepth);
    for (int k = 0; k < kSubTargets; ++k) {
        if (!CreateRenderTexture(rw, rh, gpu::TextureFormat::A8R8G8B8, subTextures[k], subSurfaces[k],
                                 "サブレンダリング用バッファの作成に失敗しました．")) {
            return false;
        }
    }
    // The reduction, shadow and lockable targets are made only when shaders are on; otherwise
    // their fields stay null.
    if (config->Shader == 0) {
        return true;
    }
    for (int k = 0; k < kReductionTargets; ++k) {
        if (!CreateRenderTexture(kReductionSize, kReductionSize, gpu::TextureFormat::A8R8G8B8,
                                 reductionTextures[k], reductionSurfaces[k],
                                 "縮小バッファの作成に失敗しました．")) {
            return false;
        }
    }
    int s = config->ShadowMapSize;
    if (!CreateRenderTexture(s, s, gpu::TextureFormat::R32F, shadowTexture, shadowSurface,
                             "シャドウマップ用バッファの作成に失敗しました．")) {
        return false;
    }
    shadowDepth = gpu::Surface::CreateDepth(s, s);
    if (!shadowDepth) {
        LogPrintf("深度バッファの作成に失敗しました．");
        return false;
    }
    // The atlas quadrants and texel offsets depend on the map size, so they are worked out again
    // with each new map.
    ComputeAtlasLayout(s);
    lockableTexture = new gpu::Texture(kLockableSize, kLockableSize, gpu::TextureFormat::A8R8G8B8, false);
    lockableSurface = gpu::Surface::OfTexture(lockableTexture);
    return true;
}

// Can be called repeatedly and with only some targets present. Each surface goes before the
// texture it was taken from. Shaders, fonts and the fog texture are kept.
void Graphics::ReleaseTargets() {
    if (device) {
        // Nothing may stay bound to a released surface.
        for (int i = 0; i < gpu::kMaxRenderTargets; ++i) device->SetRenderTarget(i, nullptr);
        device->SetDepthSurface(nullptr);
        for (int i = 0; i < gpu::kTextureStages; ++i) device->SetTexture(i, nullptr);
    }
    DeleteAndClear(backBuffer);
    DeleteAndClear(mainSurface);
    DeleteAndClear(mainTexture);
    DeleteAndClear(mainDepth);
    for (int k = 0; k < kSubTargets; ++k) {
        DeleteAndClear(subSurfaces[k]);
        DeleteAndClear(subTextures[k]);
    }
    DeleteAndClear(subDepth);
    for (int k = 0; k < kReductionTargets; ++k) {
        DeleteAndClear(reductionSurfaces[k]);
        DeleteAndClear(reductionTextures[k]);
    }
    DeleteAndClear(shadowSurface);
    DeleteAndClear(shadowTexture);
    DeleteAndClear(shadowDepth);
    DeleteAndClear(lockableSurface);
    DeleteAndClear(lockableTexture);
}

// Run again after each device reset in Reset and Present. Without a device there is nothing to
// set, and it still returns true.
bool Graphics::SetDefaultStates() {
    if (!device)
        return true;
    gpu::RenderStates& s = device->States();
    s.cull = gpu::CullMode::CCW;
    s.alphaBlend = true;
    // Together with the two lines below, this drops pixels of alpha 0 and keeps those with any
    // higher alpha.
    s.alphaTest = true;
    s.alphaRef = 0;
    s.alphaFunc = gpu::CompareFunc::Greater;
    // Depth testing is off by default, so drawing that needs it has to turn it on.
    s.zEnable = false;
    for (int stage = 0; stage < 2; ++stage) {
        gpu::SamplerStates& sampler = device->Sampler(stage);
        sampler.addressU = sampler.addressV = gpu::TextureAddress::Clamp;
        // Stage 0 is smoothed, while stage 1 returns exact texels.
        sampler.magFilter = sampler.minFilter =
            stage == 0 ? gpu::TextureFilter::Linear : gpu::TextureFilter::Point;
        sampler.mipFilter = gpu::TextureFilter::None;
    }
    return true;
}

void Graphics::ApplyWindowCursor() {
    // A setter, not a counter: failed resets repeated by the timer cannot make it drift.
    gpu::Device::ShowCursor(config->Windowed != 0);
}

// ready is zero while this runs. If the device cannot be reset, it stays zero with the targets
// released, and Present does nothing until a later call succeeds.
bool Graphics::Reset(bool toggle) {
    ready = 0;
    if (toggle) {
        // The setting stays flipped when the reset fails, so a retry should pass false; true would
        // flip it back.
        config->Windowed = !config->Windowed;
        ApplyWindowCursor();
    }
    // The sprite and the targets are let go before device->Reset and brought back only after it.
    if (sprite)
        sprite->OnLostDevice();
    ReleaseTargets();
    // Comes after the toggle because the parameters depend on Windowed.
    BuildPresentParameters();
    if (!device || !device->TestCooperativeLevel()) {
        return false;
    }
    if (!device->Reset()) {
        return false;
    }
    device->ResetWindow(!presentParams.windowed, presentParams.backBufferWidth,
                        presentParams.backBufferHeight, presentParams.vsync);
    if (sprite)
        sprite->OnResetDevice();
    CreateTargets();
    SetDefaultStates();
    ready = 1;
    return true;
}

// Aspect 0 fills the whole back buffer and 1 keeps the picture at 16:9; other values return false
// and leave out unchanged.
bool Graphics::FitPicture(int32_t aspect, bool windowed, uint32_t maxW, uint32_t maxH, int W, int H,
                          gpu::Rect& out) {
    // A minimised window has no client area: nothing to fit (and no ratio to divide by).
    if (W <= 0 || H <= 0)
        return false;
    if (aspect == 0) {
        out = {0, 0, W, H};
        return true;
    }
    if (aspect != 1)
        return false;
    // In full screen the shape comes from the largest mode, not the back buffer, because the
    // monitor stretches the buffer. A 1024 x 768 buffer with a largest mode of 1920 x 1080 gives
    // 0.5625 and is filled completely, which shows as 16:9.
    float r =
        windowed || maxW == 0 || maxH == 0 ? static_cast<float>(H) / W : static_cast<float>(maxH) / maxW;
    int width = W, height = H;
    // A wide area gets bars at the sides: 2000 x 1000 has r = 0.5, so the width is 1777 and x is
    // 111. A tall one gets them above and below: a 1024 x 768 window has r = 0.75, so the height
    // is 576 and y is 96.
    if (r <= kAspect16x9) {
        width = static_cast<int>(W * (r / kAspect16x9));
    } else {
        height = static_cast<int>(H * (kAspect16x9 / r));
    }
    int x = static_cast<int>(static_cast<unsigned>(W - width) / 2);
    int y = static_cast<int>(static_cast<unsigned>(H - height) / 2);
    out = {x, y, x + width, y + height};
    return true;
}

// Expects the frame to be finished in mainTexture.
void Graphics::Present() {
    if (!ready || !device)
        return;
    // mainDepth has the render size, which can differ from the window's, so it is unbound before
    // the back buffer becomes the target.
    device->SetDepthSurface(nullptr);
    device->SetRenderTarget(0, backBuffer);
    device->Clear(gpu::kClearTarget | gpu::kClearZBuffer | gpu::kClearStencil, kPresentClearColor, 1.0f, 0);
    BeginScene();
    // The window's real size: a full-screen mode the system could not set leaves it at
    // another size than the one asked for.
    int W, H;
    ClientSize(W, H);
    gpu::Rect dst;
    if (mainTexture &&
        FitPicture(config->Aspect, config->Windowed != 0, maxModeWidth, maxModeHeight, W, H, dst)) {
        // Opaque blending replaces the cleared pixels instead of mixing with them.
        DrawSprite(mainTexture, static_cast<float>(dst.right - dst.left),
                   static_cast<float>(dst.bottom - dst.top), static_cast<float>(dst.left),
                   static_cast<float>(dst.top), 0xffffffff, 0, 0, config->RenderWidth, config->RenderHeight,
                   kBlendOpaque);
    }
    EndScene();
    // A failed present is treated as a lost device and goes through Reset's order: release,
    // rebuild the parameters, reset, create again.
    if (!device->Present()) {
        if (sprite)
            sprite->OnLostDevice();
        ReleaseTargets();
        BuildPresentParameters();
        if (!device->TestCooperativeLevel())
            return;
        if (device->Reset()) {
            if (sprite)
                sprite->OnResetDevice();
            CreateTargets();
            SetDefaultStates();
        }
    }
    // Later drawing must land in mainTexture again, not on the back buffer.
    device->SetRenderTarget(0, mainSurface);
    device->SetDepthSurface(mainDepth);
}

// Modes outside the table, kBlendModeNone among them, leave the states as they are. The blendMode
// field is not updated here.
void Graphics::SetBlendMode(int32_t mode) {
    if (!device || mode < 0 || mode >= kBlendModes)
        return;
    gpu::RenderStates& s = device->States();
    s.blendOp = kBlendTable[mode].op;
    s.destBlend = kBlendTable[mode].dest;
    s.srcBlend = kBlendTable[mode].src;
}

// The count goes up even when the result is false.
bool Graphics::BeginScene() {
    ++scenesBegun;
    return device != nullptr || recorder != nullptr;
}

// Nothing to finish: BeginScene only counts and holds nothing open.
void Graphics::EndScene() {}
