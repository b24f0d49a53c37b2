// The GPU device over SDL2 and OpenGL 3.3 core.
#include "platform/gpu/Device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/gpu/GlslProgram.h"
#include "platform/gpu/GlxConnection.h"
#include "platform/gpu/GpuBuffer.h"
#include "platform/gpu/Surface.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/VertexDeclaration.h"

namespace gpu {

namespace {

// Offers a D3D-style device on top of OpenGL. Setters record targets and textures; a draw goes
// through PrepareDraw, which applies targets, program, viewport, states and textures in turn, then
// binds a vertex array and issues the GL call. Framebuffer, program, viewport, states and texture
// bindings are compared with a record of what GL last received, so repeated settings cost no
// calls. Code that changes GL outside that record must mark the affected part unknown, as
// StretchRect does. Create has to succeed before anything can be drawn.
const char* kVertexSource = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTexCoord;
uniform vec4 uViewport;
uniform float uFlipY;
out vec4 vColor;
out vec2 vTexCoord;
// Pixel centres lie on integer coordinates for the game, on half-integers for GL. The small
// pull up and left makes centres on a left or top edge fall inside and those on a right or
// bottom edge outside, the game's fill rule, whichever way GL's rows run. The rasterizer snaps
// edges to 1/256 of a pixel: a vertical pull under that (1/512 once) put the top edge of a fill
// on row 0's centres, which a texture target's rows then left out, and drew the row below.
const vec2 kPull = vec2(1.0 / 512.0, 1.0 / 128.0);
void main() {
    float w = aPosition.w > 0.0 ? 1.0 / aPosition.w : 1.0;
    vec2 p = (aPosition.xy + 0.5 - kPull - uViewport.xy) / uViewport.zw;
    vec2 ndc = vec2(p.x * 2.0 - 1.0, (1.0 - p.y * 2.0) * uFlipY);
    gl_Position = vec4(ndc * w, aPosition.z * w, w);
    vColor = aColor;
    vTexCoord = aTexCoord;
}
)";

// Joined in BuildProgram with kGlslAlphaCompare and kFragmentMain, in that order, because the main
// part calls AlphaCompare. The vertical correction is multiplied by uFlipY since window rows run
// against texture rows, which turns the sign of dFdy.
const char* kFragmentHead = R"(#version 330 core
in vec4 vColor;
in vec2 vTexCoord;
uniform sampler2D uTexture;
uniform int uHasTexture;
uniform int uAlphaTest;
uniform int uAlphaFunc;
uniform float uAlphaRef;
uniform float uFlipY;
out vec4 oColor;
// The vertex program's pull, in window units, undone for the texture coordinates: textures
// are sampled where the game's pixel centres put them.
const vec2 kPull = vec2(1.0 / 512.0, 1.0 / 128.0);
vec2 UnpulledTexCoord() {
    return vTexCoord - dFdx(vTexCoord) * kPull.x - dFdy(vTexCoord) * (kPull.y * uFlipY);
}
)";

// The alpha test runs on the product of vertex colour and texel, so a faded vertex alpha can
// discard pixels of an opaque texture.
const char* kFragmentMain = R"(
void main() {
    vec4 c = vColor;
    if (uHasTexture != 0) c *= texture(uTexture, UnpulledTexCoord());
    if (uAlphaTest != 0 && !AlphaCompare(c.a, uAlphaFunc, uAlphaRef)) discard;
    oColor = c;
}
)";

// A value outside the enumerators ends up as GL_ONE, so GL still gets a valid factor.
GLenum GlBlendFactor(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero:
            return GL_ZERO;
        case BlendFactor::One:
            return GL_ONE;
        case BlendFactor::SrcColor:
            return GL_SRC_COLOR;
        case BlendFactor::InvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha:
            return GL_SRC_ALPHA;
        case BlendFactor::InvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DestAlpha:
            return GL_DST_ALPHA;
        case BlendFactor::InvDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::DestColor:
            return GL_DST_COLOR;
        case BlendFactor::InvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

// GL ignores the blend factors for Min and Max, as D3D does.
GLenum GlBlendOp(BlendOp op) {
    switch (op) {
        case BlendOp::Add:
            return GL_FUNC_ADD;
        case BlendOp::Subtract:
            return GL_FUNC_SUBTRACT;
        case BlendOp::RevSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOp::Min:
            return GL_MIN;
        case BlendOp::Max:
            return GL_MAX;
    }
    return GL_FUNC_ADD;
}

// Indexed by the enumerator itself, so CompareFunc has to run from 0 to 7 in the order of this
// table.
GLenum GlCompare(CompareFunc f) {
    static const GLenum table[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return table[static_cast<int>(f)];
}

GLenum GlAddress(TextureAddress a) {
    switch (a) {
        case TextureAddress::Wrap:
            return GL_REPEAT;
        case TextureAddress::Mirror:
            return GL_MIRRORED_REPEAT;
        case TextureAddress::Clamp:
            return GL_CLAMP_TO_EDGE;
    }
    return GL_REPEAT;
}

// D3D picks the level filter apart from the minification filter; GL folds both into one.
// A texture of one level stays complete under a mipmapped filter (its top level is 0).
GLenum GlMinFilter(TextureFilter min, TextureFilter mip) {
    bool linear = min == TextureFilter::Linear;
    switch (mip) {
        case TextureFilter::None:
            // Without a level filter GL samples the base level only.
            break;
        case TextureFilter::Point:
            return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        case TextureFilter::Linear:
            return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    return linear ? GL_LINEAR : GL_NEAREST;
}

GLenum GlPrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::TriangleList:
            return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan:
            return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

// Covers the states that ApplyStates sends, except zEnable, which it compares together with the
// presence of a depth surface. The alpha test goes out as uniforms and does not belong here. A
// state newly sent by ApplyStates must be added, or a change to it alone would be skipped.
bool SameStates(const RenderStates& a, const RenderStates& b) {
    return a.alphaBlend == b.alphaBlend && a.blendOp == b.blendOp && a.srcBlend == b.srcBlend &&
           a.destBlend == b.destBlend && a.zFunc == b.zFunc && a.zWrite == b.zWrite && a.fill == b.fill &&
           a.cull == b.cull;
}

// Has to list each field that ApplySampler sends, for the same reason.
bool SameSampler(const SamplerStates& a, const SamplerStates& b) {
    return a.addressU == b.addressU && a.addressV == b.addressV && a.magFilter == b.magFilter &&
           a.minFilter == b.minFilter && a.mipFilter == b.mipFilter;
}

bool SameViewport(const Viewport& a, const Viewport& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.minZ == b.minZ &&
           a.maxZ == b.maxZ;
}

// Builds 0xAARRGGBB from the byte order glReadPixels gives for GL_BGRA: bytes 10 20 30 ff become
// 0xff302010.
uint32_t PackArgb(const uint8_t* bgra) {
    return uint32_t(bgra[0]) | uint32_t(bgra[1]) << 8 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[3]) << 24;
}

}  // namespace

// Makes no GL calls, so it needs no context. appliedSwapInterval_ starts at -1, which equals
// neither 0 nor 1, so the first Present sets the interval.
Device::Device()
    : window_(nullptr),
      context_(nullptr),
      glx_(nullptr),
      maxDrawBuffers_(1),
      maxTextureSize_(0),
      framebuffer_(0),
      readFramebuffer_(0),
      program_(0),
      externalProgram_(0),
      vertexArray_(0),
      vertexBuffer_(0),
      samplerObjects_{},
      uniformViewport_(-1),
      uniformFlipY_(-1),
      uniformHasTexture_(-1),
      uniformAlphaTest_(-1),
      uniformAlphaRef_(-1),
      uniformAlphaFunc_(-1),
      attachedColors_{},
      attachedDepth_(0),
      attachmentsKnown_(false),
      drawBuffers_(kBuffersUnknown),
      appliedProgram_(kUnknownName),
      statesKnown_(false),
      viewportKnown_(false),
      appliedDepthTest_(false),
      appliedBackBuffer_(false),
      appliedViewport_{0, 0, 0, 0, 0, 1},
      activeUnit_(-1),
      boundTextures_{},
      samplersKnown_{},
      textureBinds_(0),
      boundFramebuffer_(kUnknownName),
      boundArray_(kUnknownName),
      boundKey_(0),
      boundStream_(nullptr),
      targets_{},
      depth_(nullptr),
      viewport_{0, 0, 0, 0, 0, 1},
      textures_{},
      stream_(nullptr),
      indices_(nullptr),
      declaration_(nullptr),
      swapInterval_(0),
      appliedSwapInterval_(-1),
      lostTests_(0),
      failingResets_(0),
      lostPresents_(0) {}

// The context goes before glx_, because DeleteContext works through that connection when there is
// one.
Device::~Device() {
    if (context_) {
        DeleteContext(context_);
    }
    delete glx_;
}

// SDL's driver name follows in brackets, as in "display (x11)" for a display without a name of its
// own.
std::string Device::AdapterName(int display) {
    const char* name = SDL_GetDisplayName(display);
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string text = name ? name : "display";
    if (driver)
        text += std::string(" (") + driver + ")";
    return text;
}

// SDL returns a negative count on failure, which leaves the list empty. The refresh rate is not
// kept, so a size offered at several rates can appear more than once.
std::vector<DisplayMode> Device::DisplayModes(int display) {
    std::vector<DisplayMode> modes;
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && SDL_BITSPERPIXEL(mode.format) >= 24) {
            modes.push_back({mode.w, mode.h});
        }
    }
    return modes;
}

bool Device::Create(void* window, Kind kind, void* connection) {
    window_ = window;
    if (!window_) {
        // Without a window no GlxConnection is made to take the connection, so it is closed here.
        GlxConnection::CloseConnection(connection);
        return false;
    }
    if (!CreateContext(kind, connection)) {
        return false;
    }
    renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &maxDrawBuffers_);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    // Clip y of +1 lands on row 0, so a texture target's first row is its top one, and clip depth
    // runs from 0 to 1 as in D3D. The window needs its rows the other way, which uFlipY = -1
    // brings about.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glGenFramebuffers(1, &framebuffer_);
    attachmentsKnown_ = false;
    glGenFramebuffers(1, &readFramebuffer_);
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    // A sampler object overrides the filter and wrap settings of the texture on its unit, so these
    // can follow the stage, as in D3D, rather than the texture.
    glGenSamplers(kTextureStages, samplerObjects_);
    BindArray(vertexArray_);
    // glVertexAttribPointer records the buffer bound at the time of the call, so this comes before
    // the attributes. The layout is then kept in vertexArray_, and DrawTransformed only has to
    // bind that array.
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    const GLsizei stride = sizeof(TransformedVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(TransformedVertex, x)));
    glEnableVertexAttribArray(1);
    // 0xAARRGGBB words are B, G, R, A in memory.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(TransformedVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(TransformedVertex, u)));
    bool built = BuildProgram();
    // BuildProgram calls glUseProgram directly, past UseProgram's record.
    ForgetApplied();
    return built;
}

// Skipping the call is right only while direct glUseProgram calls elsewhere are followed by
// ForgetApplied.
void Device::UseProgram(unsigned program) {
    if (program == appliedProgram_)
        return;
    glUseProgram(program);
    appliedProgram_ = program;
}

// Makes the next draw send its state again, whatever else has used the context. The attachments
// stay known, since they are kept in framebuffer_ itself and not in the binding. The index buffer
// is part of each vertex array, so every cached array loses its record of it.
void Device::ForgetApplied() {
    appliedProgram_ = kUnknownName;
    statesKnown_ = viewportKnown_ = false;
    boundFramebuffer_ = kUnknownName;
    ForgetTextures();
    boundArray_ = kUnknownName;
    boundStream_ = nullptr;
    for (auto& entry : streamArrays_) entry.second.indices = kUnknownName;
}

// ApplyTargets runs this before it compares any names, so that a recycled name is not taken for
// the object that had it before.
void Device::FlushDeletes() {
    std::vector<unsigned> buffers;
    // A deleted name may come back for another texture the framebuffer and the units do not
    // hold, or another buffer the vertex arrays do not hold.
    if (FlushGlDeletes(&buffers)) {
        attachmentsKnown_ = false;
        ForgetTextures();
    }
    if (!buffers.empty())
        DropStreamArrays(buffers);
}

void Device::BindArray(unsigned vertexArray) {
    if (boundArray_ == vertexArray)
        return;
    glBindVertexArray(vertexArray);
    boundArray_ = vertexArray;
}

// Keeps one vertex array per pair of vertex buffer and declaration, so the attributes are set up
// once per pair. The buffer's name fills the upper half of the key: buffer 5 with serial 7 gives
// 0x0000000500000007. Needs a declaration to be set.
void Device::BindStreamArray(unsigned vertices) {
    uint64_t key = uint64_t(vertices) << 32 | declaration_->Serial();
    // The pair of the last stream draw needs no lookup. Its array is still bound through
    // BindArray, since DrawTransformed may have bound its own in between.
    if (boundStream_ && boundKey_ == key) {
        BindArray(boundStream_->name);
        return;
    }
    auto found = streamArrays_.find(key);
    if (found == streamArrays_.end()) {
        // The arrays of declarations long deleted would pile up otherwise.
        const size_t kMostStreamArrays = 4096;
        // Emptying the whole cache is enough, as an array still needed is made again at its next
        // draw.
        if (streamArrays_.size() >= kMostStreamArrays)
            DeleteStreamArrays();
        StreamArray made = {0, kUnknownName};
        glGenVertexArrays(1, &made.name);
        BindArray(made.name);
        // The attributes take the buffer that is bound when they are set, so it must be bound
        // before Apply.
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        declaration_->Apply();
        found = streamArrays_.emplace(key, made).first;
    }
    BindArray(found->second.name);
    boundKey_ = key;
    // Points into streamArrays_, so whatever erases entries there must also null it, as
    // DropStreamArrays and DeleteStreamArrays do.
    boundStream_ = &found->second;
}

// Sorts the caller's list in place so that each cached array can be looked up by binary search. An
// array whose vertex buffer is gone is deleted, its name being the upper half of the key.
void Device::DropStreamArrays(std::vector<unsigned>& deletedBuffers) {
    std::sort(deletedBuffers.begin(), deletedBuffers.end());
    auto deleted = [&deletedBuffers](unsigned name) {
        return std::binary_search(deletedBuffers.begin(), deletedBuffers.end(), name);
    };
    for (auto it = streamArrays_.begin(); it != streamArrays_.end();) {
        if (deleted(static_cast<unsigned>(it->first >> 32))) {
            glDeleteVertexArrays(1, &it->second.name);
            it = streamArrays_.erase(it);
            continue;
        }
        // Losing the index buffer does not spoil the attributes, so the array stays and the next
        // indexed draw binds a buffer to it again.
        if (deleted(it->second.indices))
            it->second.indices = kUnknownName;
        ++it;
    }
    // Deleting the bound array binds none.
    boundArray_ = kUnknownName;
    boundStream_ = nullptr;
}

void Device::DeleteStreamArrays() {
    for (auto& entry : streamArrays_) glDeleteVertexArrays(1, &entry.second.name);
    streamArrays_.clear();
    boundArray_ = kUnknownName;
    boundStream_ = nullptr;
}

// A unit of -1 equals no stage, so the next texture bind selects its unit first. With
// samplersKnown_ cleared the sampler objects are filled and bound again too.
void Device::ForgetTextures() {
    activeUnit_ = -1;
    for (int stage = 0; stage < kTextureStages; ++stage) {
        boundTextures_[stage] = kUnknownName;
        samplersKnown_[stage] = false;
    }
    // Uploads up to now are covered by the reset; ApplyTextures looks only for later ones.
    textureBinds_ = TextureBindCount();
}

// Tries a GLX connection of its own first and falls back to SDL's context. context_ is set only on
// full success, so a failure leaves the device without one.
bool Device::CreateContext(Kind kind, void* connection) {
    if (kind == kSoftware) {
        // Mesa reads this variable when it loads its driver, so it has to be set before the first
        // context is made.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    }
    // SDL reads these attributes when it creates a context, so they must precede
    // SDL_GL_CreateContext below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A value of -1 lets SDL take either an accelerated or a software visual.
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, kind == kHardware ? 1 : -1);
    SDL_Window* window = static_cast<SDL_Window*>(window_);
    // The contexts go on a connection of their own where the window is an X11 one.
    void* context = nullptr;
    glx_ = new GlxConnection;
    if (glx_->Open(window, kind == kHardware, connection)) {
        context = glx_->CreateContext(nullptr);
        if (context && !glx_->MakeCurrent(context)) {
            glx_->DeleteContext(context);
            context = nullptr;
        }
    }
    if (!context) {
        delete glx_;
        // DeleteContext, MakeContextCurrent and Present choose between GLX and SDL by this
        // pointer, so it must be null once SDL owns the context.
        glx_ = nullptr;
        context = SDL_GL_CreateContext(window);
    }
    if (!context) {
        return false;
    }
    // Create calls glClipControl, which is core from GL 4.5 on and an extension before that.
    if (!epoxy_has_gl_extension("GL_ARB_clip_control") && epoxy_gl_version() < 45) {
        // The context is still current here and is released before it is deleted.
        MakeContextCurrent(nullptr);
        DeleteContext(context);
        return false;
    }
    context_ = context;
    return true;
}

void Device::DeleteContext(void* context) {
    if (glx_)
        glx_->DeleteContext(context);
    else
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

// A null context releases the one current in the calling thread.
bool Device::MakeContextCurrent(void* context) {
    if (glx_)
        return glx_->MakeCurrent(context);
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context)) == 0;
}

bool Device::BuildProgram() {
    std::string errors;
    program_ = BuildGlslProgram(kVertexSource, std::string(kFragmentHead) + kGlslAlphaCompare + kFragmentMain,
                                errors);
    if (!program_) {
        return false;
    }
    uniformViewport_ = glGetUniformLocation(program_, "uViewport");
    uniformFlipY_ = glGetUniformLocation(program_, "uFlipY");
    uniformHasTexture_ = glGetUniformLocation(program_, "uHasTexture");
    uniformAlphaTest_ = glGetUniformLocation(program_, "uAlphaTest");
    uniformAlphaFunc_ = glGetUniformLocation(program_, "uAlphaFunc");
    uniformAlphaRef_ = glGetUniformLocation(program_, "uAlphaRef");
    // glUniform1i acts on the program in use. The value stays with the program, so pointing
    // uTexture at unit 0, where ApplyTextures puts stage 0, is needed only once.
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
    return true;
}

void Device::MakeCurrent() {
    if (context_)
        MakeContextCurrent(context_);
}

// A context can be current in one thread at a time, so its thread has to let go here before
// another one calls MakeCurrent.
void Device::ReleaseCurrent() {
    if (context_)
        MakeContextCurrent(nullptr);
}

// The vsync choice is only recorded; Present passes it on. The size matters for full screen alone.
bool Device::ResetWindow(bool fullscreen, int width, int height, bool vsync) {
    SDL_Window* window = static_cast<SDL_Window*>(window_);
    if (!window)
        return false;
    swapInterval_ = vsync ? 1 : 0;
    if (fullscreen) {
        SDL_DisplayMode mode = {SDL_PIXELFORMAT_RGB888, width, height, 60, nullptr};
        // SDL uses this mode when the window goes full screen, so it is set first.
        SDL_SetWindowDisplayMode(window, &mode);
        return SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
    }
    return SDL_SetWindowFullscreen(window, 0) == 0;
}

// Measured in pixels, which can exceed the window's size in screen units on a high-density
// display; 0 by 0 without a window.
void Device::BackBufferSize(int& width, int& height) const {
    width = height = 0;
    if (window_)
        SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &width, &height);
}

void Device::ShowCursor(bool show) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool Device::CursorShown() {
    return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

// Reports a lost device for as many calls as lostTests_ holds: at 2, two calls return false and
// the third answers by the context.
bool Device::TestCooperativeLevel() {
    if (lostTests_ > 0) {
        --lostTests_;
        return false;
    }
    return context_ != nullptr;
}

// failingResets_ counts down in the same way; no GL state is touched.
bool Device::Reset() {
    if (failingResets_ > 0) {
        --failingResets_;
        return false;
    }
    return context_ != nullptr;
}

// The surface is bound at the next ApplyTargets, through the pointer kept here, so it has to live
// as long as it is set. An index out of range is ignored.
void Device::SetRenderTarget(int index, Surface* surface) {
    if (index < 0 || index >= kMaxRenderTargets)
        return;
    // Setting the same surface again is not counted as a switch, though it still resets the
    // viewport below.
    if (index == 0 && targets_[0] != surface)
        ++counts_.targetSwitches;
    targets_[index] = surface;
    if (index == 0) {
        // Binding target 0 makes the viewport the whole target.
        int w = 0, h = 0;
        if (surface && surface->GetKind() == Surface::kBackBuffer) {
            BackBufferSize(w, h);
        } else if (surface) {
            w = surface->Width();
            h = surface->Height();
        }
        // Without a surface the viewport becomes 0 by 0. A viewport of the caller's own must
        // therefore be set after target 0, not before.
        viewport_ = {0, 0, w, h, 0.0f, 1.0f};
    }
}

void Device::SetTexture(int stage, Texture* texture) {
    if (stage >= 0 && stage < kTextureStages)
        textures_[stage] = texture;
}

// Binds the framebuffer for target 0 and reports its size and whether it is the window. False
// means that nothing may be drawn or cleared.
bool Device::ApplyTargets(int& width, int& height, bool& backBuffer, bool firstOnly) {
    FlushDeletes();
    Surface* target = targets_[0];
    backBuffer = target && target->GetKind() == Surface::kBackBuffer;
    width = height = 0;
    if (!target || target->GetKind() == Surface::kDepth) {
        // Without a colour target (released while lost) nothing is drawn.
        return false;
    }
    // Framebuffer 0 is the window; the texture targets share framebuffer_ and swap its
    // attachments.
    unsigned framebuffer = backBuffer ? 0 : framebuffer_;
    if (boundFramebuffer_ != framebuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        boundFramebuffer_ = framebuffer;
    }
    // The window's framebuffer takes no attachments, so the other targets and depth_ are left out.
    if (backBuffer) {
        BackBufferSize(width, height);
        return true;
    }
    GLenum buffers[kMaxRenderTargets];
    unsigned names[kMaxRenderTargets];
    int count = 0;
    bool same = attachmentsKnown_;
    for (int i = 0; i < kMaxRenderTargets; ++i) {
        Surface* s = targets_[i];
        names[i] = s && s->GetTexture() ? s->GetTexture()->Realize() : 0;
        // A gap keeps its place as GL_NONE, so that output i still reaches attachment i: with
        // targets 0 and 2 set, count is 3 and the middle entry is GL_NONE.
        buffers[i] = names[i] ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if (names[i])
            count = i + 1;
        same = same && names[i] == attachedColors_[i];
    }
    unsigned depth = 0;
    // A depth surface smaller than the target cannot be attached in D3D either.
    if (depth_ && depth_->Width() >= target->Width() && depth_->Height() >= target->Height()) {
        depth = depth_->RealizeDepth();
    }
    if (!same || depth != attachedDepth_) {
        for (int i = 0; i < kMaxRenderTargets; ++i) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, names[i], 0);
            attachedColors_[i] = names[i];
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        attachedDepth_ = depth;
        attachmentsKnown_ = true;
        // The draw buffer list follows from which attachments are present, so new attachments need
        // it sent again.
        drawBuffers_ = kBuffersUnknown;
    }
    // The 2D program writes colour 0 only; a second bound target keeps what it holds rather
    // than taking undefined values.
    DrawBuffers wanted = firstOnly ? kBuffersFirst : kBuffersAll;
    if (drawBuffers_ != wanted) {
        if (firstOnly)
            count = 1;
        // At least one entry is sent even if no target has a texture; it is GL_NONE then.
        glDrawBuffers(count > 0 ? count : 1, buffers);
        drawBuffers_ = wanted;
    }
    width = target->Width();
    height = target->Height();
    return true;
}

void Device::ApplyViewport(int targetHeight, bool backBuffer) {
    // The record holds the flipped values, so a change from window to texture is noticed as well.
    // In a window 480 rows high, y 100 with height 50 becomes 480 - 100 - 50 = 330.
    Viewport v = viewport_;
    // Framebuffer rows of a texture start at its top; the window's start at its bottom.
    v.y = backBuffer ? targetHeight - v.y - v.height : v.y;
    if (viewportKnown_ && SameViewport(v, appliedViewport_))
        return;
    glViewport(v.x, v.y, v.width, v.height);
    glDepthRange(v.minZ, v.maxZ);
    // glClear pays no heed to the viewport; the scissor keeps Clear inside it, as D3D does.
    glEnable(GL_SCISSOR_TEST);
    glScissor(v.x, v.y, v.width, v.height);
    appliedViewport_ = v;
    viewportKnown_ = true;
}

void Device::ApplyStates(bool backBuffer) {
    const RenderStates& s = states_;
    // Testing needs both the state and a depth surface, so setting or removing depth_ counts as a
    // change even when the states are equal.
    bool depthTest = s.zEnable && depth_;
    if (statesKnown_ && SameStates(s, appliedStates_) && depthTest == appliedDepthTest_ &&
        backBuffer == appliedBackBuffer_)
        return;
    appliedStates_ = s;
    appliedDepthTest_ = depthTest;
    appliedBackBuffer_ = backBuffer;
    statesKnown_ = true;
    if (s.alphaBlend) {
        glEnable(GL_BLEND);
        glBlendEquation(GlBlendOp(s.blendOp));
        glBlendFunc(GlBlendFactor(s.srcBlend), GlBlendFactor(s.destBlend));
    } else {
        glDisable(GL_BLEND);
    }
    if (depthTest) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GlCompare(s.zFunc));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // GL writes no depth while the depth test is off, so zWrite has an effect on draws only with
    // depthTest.
    glDepthMask(s.zWrite ? GL_TRUE : GL_FALSE);
    glPolygonMode(GL_FRONT_AND_BACK, s.fill == FillMode::Wireframe ? GL_LINE
                                     : s.fill == FillMode::Point   ? GL_POINT
                                                                   : GL_FILL);
    // The game's front faces are clockwise on screen; the window's rows run the other way.
    glFrontFace(backBuffer ? GL_CCW : GL_CW);
    if (s.cull == CullMode::None) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        // CullMode::CCW drops counter-clockwise faces. The front faces are the clockwise ones, so
        // these are GL's back faces.
        glCullFace(s.cull == CullMode::CCW ? GL_BACK : GL_FRONT);
    }
}

// Sent at each draw with the built-in program, which must be in use already. The viewport goes out
// unflipped, since the vertex program turns the rows itself through uFlipY.
void Device::ApplyProgramUniforms(bool backBuffer) {
    const RenderStates& s = states_;
    glUniform1f(uniformFlipY_, backBuffer ? -1.0f : 1.0f);
    glUniform1i(uniformAlphaTest_, s.alphaTest ? 1 : 0);
    glUniform1i(uniformAlphaFunc_, static_cast<int>(s.alphaFunc));
    // Only the low byte counts: 0x180 is sent as 128.
    glUniform1f(uniformAlphaRef_, static_cast<float>(s.alphaRef & 0xff));
    glUniform4f(uniformViewport_, static_cast<float>(viewport_.x), static_cast<float>(viewport_.y),
                static_cast<float>(viewport_.width), static_cast<float>(viewport_.height));
    glUniform1i(uniformHasTexture_, textures_[0] ? 1 : 0);
}

// A sampler object stays on its unit when the texture there changes, so it is bound only when its
// settings are sent.
void Device::ApplySampler(int stage) {
    const SamplerStates& s = samplers_[stage];
    if (samplersKnown_[stage] && SameSampler(s, appliedSamplers_[stage]))
        return;
    appliedSamplers_[stage] = s;
    samplersKnown_[stage] = true;
    unsigned so = samplerObjects_[stage];
    glSamplerParameteri(so, GL_TEXTURE_WRAP_S, GlAddress(s.addressU));
    glSamplerParameteri(so, GL_TEXTURE_WRAP_T, GlAddress(s.addressV));
    glSamplerParameteri(so, GL_TEXTURE_MAG_FILTER,
                        s.magFilter == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(so, GL_TEXTURE_MIN_FILTER, GlMinFilter(s.minFilter, s.mipFilter));
    glBindSampler(stage, so);
}

void Device::ApplyTextures() {
    // All textures are realized before the first is bound. Realize may upload, and the bind this
    // makes on the active unit could otherwise replace a texture set for an earlier stage of this
    // draw.
    unsigned names[kTextureStages];
    for (int stage = 0; stage < kTextureStages; ++stage)
        names[stage] = textures_[stage] ? textures_[stage]->Realize() : 0;
    // An upload binds its texture to whichever unit is active.
    if (TextureBindCount() != textureBinds_) {
        // With the active unit known, only that unit's binding is in doubt; otherwise any of them
        // may have changed.
        if (activeUnit_ >= 0)
            boundTextures_[activeUnit_] = kUnknownName;
        else
            ForgetTextures();
        textureBinds_ = TextureBindCount();
    }
    for (int stage = 0; stage < kTextureStages; ++stage) {
        if (boundTextures_[stage] != names[stage]) {
            if (activeUnit_ != stage)
                glActiveTexture(GL_TEXTURE0 + stage);
            activeUnit_ = stage;
            glBindTexture(GL_TEXTURE_2D, names[stage]);
            boundTextures_[stage] = names[stage];
        }
        ApplySampler(stage);
    }
    // Leaving unit 0 active means a later upload disturbs that unit alone, which the check above
    // relies on.
    if (activeUnit_ != 0)
        glActiveTexture(GL_TEXTURE0);
    activeUnit_ = 0;
}

// Clears the part inside the viewport, in all bound colour targets, as the false passed to
// ApplyTargets keeps every draw buffer on. The depth and stencil flags are ignored without a depth
// surface.
void Device::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    if (!context_)
        return;
    int w, h;
    bool backBuffer;
    if (!ApplyTargets(w, h, backBuffer, false))
        return;
    ApplyViewport(h, backBuffer);
    GLbitfield mask = 0;
    if (flags & kClearTarget) {
        glClearColor(((color >> 16) & 0xff) / 255.0f, ((color >> 8) & 0xff) / 255.0f, (color & 0xff) / 255.0f,
                     ((color >> 24) & 0xff) / 255.0f);
        // glClear obeys the write masks, so each mask is opened before its buffer is cleared.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & kClearZBuffer) && depth_) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        statesKnown_ = false;  // the draws' depth mask
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & kClearStencil) && depth_) {
        glClearStencil(static_cast<GLint>(stencil));
        glStencilMask(0xff);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask)
        glClear(mask);
}

// ApplyTargets comes first because the viewport and the states depend on its height and window
// flag, and the program is set before its uniforms. On false the caller must skip its draw.
bool Device::PrepareDraw(unsigned program) {
    int w, h;
    bool backBuffer;
    if (!ApplyTargets(w, h, backBuffer, program == program_))
        return false;
    // The program is 0 when BindStream meets a declaration that needs an effect while no pass is
    // in progress.
    if (viewport_.width <= 0 || viewport_.height <= 0 || program == 0)
        return false;
    UseProgram(program);
    ApplyViewport(h, backBuffer);
    ApplyStates(backBuffer);
    // The effects' programs carry their own conventions and uniforms.
    if (program == program_)
        ApplyProgramUniforms(backBuffer);
    ApplyTextures();
    ++counts_.draws;
    return true;
}

void Device::DrawTransformed(PrimitiveType type, const TransformedVertex* vertices, int count) {
    // An effect pass in progress draws its own pre-transformed program.
    if (!context_ || !vertices || count < 3 || !PrepareDraw(externalProgram_ ? externalProgram_ : program_))
        return;
    BindArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // New storage at each call spares the driver from waiting for earlier draws that still read
    // the old vertices. The attributes refer to the buffer by name, so they stay valid.
    glBufferData(GL_ARRAY_BUFFER, count * sizeof(TransformedVertex), vertices, GL_STREAM_DRAW);
    glDrawArrays(GlPrimitive(type), 0, count);
}

// Two triangles take 6 vertices as a list but 4 as a strip or fan, where each one after the first
// adds a single vertex.
int Device::VertexCount(PrimitiveType type, int primitives) {
    if (primitives <= 0)
        return 0;
    return type == PrimitiveType::TriangleList ? primitives * 3 : primitives + 2;
}

// An effect pass in progress takes precedence. Without one, pre-transformed vertices use the
// built-in program and others get 0, which PrepareDraw refuses.
bool Device::BindStream() {
    if (!stream_ || !declaration_ || stream_->GetKind() != GpuBuffer::kVertices)
        return false;
    unsigned program = declaration_->IsPretransformed() && !externalProgram_ ? program_ : externalProgram_;
    if (!PrepareDraw(program))
        return false;
    // Looked up after PrepareDraw, because the deletes flushed there can drop cached arrays.
    BindStreamArray(stream_->Realize());
    return true;
}

void Device::DrawPrimitive(PrimitiveType type, int startVertex, int primitives) {
    int count = VertexCount(type, primitives);
    if (!context_ || count == 0 || startVertex < 0 || !declaration_)
        return;
    // Vertices beyond the buffer are not drawn.
    size_t stride = static_cast<size_t>(declaration_->Stride());
    // A draw that runs past the end is left out whole, not shortened: a list of 2 triangles from
    // vertex 10 at stride 24 needs (10 + 6) * 24 = 384 bytes. The sum is made in size_t, where it
    // does not overflow an int.
    if (!stream_ || stride == 0 || (static_cast<size_t>(startVertex) + count) * stride > stream_->Size())
        return;
    if (!BindStream())
        return;
    glDrawArrays(GlPrimitive(type), startVertex, count);
}

// Index and vertex limits differ here: a range past the end of the index buffer is refused, while
// the indices' values are not read at all.
void Device::DrawIndexedPrimitive(PrimitiveType type, int baseVertex, int startIndex, int primitives) {
    int count = VertexCount(type, primitives);
    if (!context_ || count == 0 || startIndex < 0 || !indices_ || indices_->GetKind() == GpuBuffer::kVertices)
        return;
    size_t indexBytes = indices_->GetKind() == GpuBuffer::kIndices32 ? 4 : 2;
    if ((static_cast<size_t>(startIndex) + count) * indexBytes > indices_->Size())
        return;
    // The stream's array has to be bound before the indices are realized. Otherwise an upload
    // would put the index buffer into an earlier draw's array, behind that array's record.
    if (!BindStream())
        return;
    // An upload binds the buffer to the bound array as well.
    unsigned indices = indices_->Realize();
    // GL keeps the index binding in the vertex array, so it is remembered per array and not per
    // device.
    if (boundStream_->indices != indices) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        boundStream_->indices = indices;
    }
    // The index range saves the driver a scan of the indices for their bounds.
    int64_t vertices = static_cast<int64_t>(stream_->Size() / static_cast<size_t>(declaration_->Stride()));
    // Index i fetches vertex i + baseVertex, so 100 vertices with base 40 leave 59 as the highest
    // index. In 64 bits a negative base cannot overflow the sum.
    int64_t highest = vertices - 1 - baseVertex;
    if (highest < 0)
        return;  // every vertex this draw could reach lies outside the stream
    GLuint last = static_cast<GLuint>(std::min<int64_t>(highest, 0xffffffffLL));
    // With an index buffer bound, the pointer argument is a byte offset into it: start index 6 is
    // byte 12 for 16-bit indices.
    glDrawRangeElementsBaseVertex(GlPrimitive(type), 0, last, count,
                                  indexBytes == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                  reinterpret_cast<const void*>(startIndex * indexBytes), baseVertex);
}

// Attaches the surface to the given framebuffer for one side of a blit and reports what
// StretchRect needs to flip rows. The window is used as it stands. False means GL finds the
// framebuffer incomplete.
bool Device::BindForBlit(unsigned framebuffer, unsigned target, Surface* surface, int& height,
                         bool& backBuffer) {
    backBuffer = surface->GetKind() == Surface::kBackBuffer;
    if (backBuffer) {
        int width;
        BackBufferSize(width, height);
        glBindFramebuffer(target, 0);
        return true;
    }
    height = surface->Height();
    glBindFramebuffer(target, framebuffer);
    bool depth = surface->GetKind() == Surface::kDepth;
    // The kind not in use is attached as 0, so that nothing from an earlier blit or draw remains
    // at that point.
    unsigned color = depth ? 0 : surface->GetTexture()->Realize();
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depth ? surface->RealizeDepth() : 0);
    // In GL 3.3 a read or draw buffer that names an empty attachment makes the framebuffer
    // incomplete, so a depth surface gets GL_NONE on both sides.
    if (target == GL_READ_FRAMEBUFFER)
        glReadBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    if (target == GL_DRAW_FRAMEBUFFER) {
        GLenum buffer = depth ? GL_NONE : GL_COLOR_ATTACHMENT0;
        glDrawBuffers(1, &buffer);
    }
    return glCheckFramebufferStatus(target) == GL_FRAMEBUFFER_COMPLETE;
}

// Copies between two colour or two depth surfaces, scaling when the rectangles differ in size. A
// null rectangle stands for the whole surface. Returns false if the pair is refused or GL reports
// an error.
bool Device::StretchRect(Surface* source, const Rect* sourceRect, Surface* dest, const Rect* destRect,
                         bool linear) {
    if (!context_ || !source || !dest)
        return false;
    bool depth = source->GetKind() == Surface::kDepth;
    if (depth != (dest->GetKind() == Surface::kDepth))
        return false;
    // Depth is copied point-sampled only, as the device the game was written for does.
    if (depth && linear)
        return false;
    FlushDeletes();
    int sh, dh;
    bool sBack, dBack;
    int bw, bh;
    BackBufferSize(bw, bh);
    Rect s = sourceRect ? *sourceRect
                        : Rect{0, 0, source->GetKind() == Surface::kBackBuffer ? bw : source->Width(),
                               source->GetKind() == Surface::kBackBuffer ? bh : source->Height()};
    Rect d = destRect ? *destRect
                      : Rect{0, 0, dest->GetKind() == Surface::kBackBuffer ? bw : dest->Width(),
                             dest->GetKind() == Surface::kBackBuffer ? bh : dest->Height()};
    // framebuffer_ is borrowed from the draws for the destination. Bindings may have changed even
    // when one of these fails, so the records below are reset in either case.
    bool ok = BindForBlit(readFramebuffer_, GL_READ_FRAMEBUFFER, source, sh, sBack) &&
              BindForBlit(framebuffer_, GL_DRAW_FRAMEBUFFER, dest, dh, dBack);
    attachmentsKnown_ = false;  // the blit re-attached the draw framebuffer
    boundFramebuffer_ = 0;      // and leaves the window's bound
    viewportKnown_ = false;     // and turns the scissor off
    ForgetTextures();           // deleted names may have left the units
    // Errors left by earlier calls are drained, so that the check after the blit speaks of the
    // blit alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (ok) {
        // Texture rows start at the top, the window's at the bottom.
        int s0 = sBack ? sh - s.top : s.top, s1 = sBack ? sh - s.bottom : s.bottom;
        // Rows 10 to 50 in a window 480 high become 470 and 430. The reversed pair makes GL turn
        // the image over; with the window on both sides the two turns cancel out.
        int d0 = dBack ? dh - d.top : d.top, d1 = dBack ? dh - d.bottom : d.bottom;
        // glBlitFramebuffer is cut by the scissor, which is still set to the last viewport.
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(s.left, s0, s.right, s1, d.left, d0, d.right, d1,
                          depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT,
                          linear ? GL_LINEAR : GL_NEAREST);
        ok = glGetError() == GL_NO_ERROR;
    }
    // Makes boundFramebuffer_ = 0 above true, after a failure too.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

bool Device::Present() {
    if (!context_)
        return false;
    // The interval belongs to the current context, so a change from ResetWindow waits until here,
    // and an unchanged one is not sent again.
    if (appliedSwapInterval_ != swapInterval_) {
        if (glx_)
            glx_->SetSwapInterval(swapInterval_);
        else
            SDL_GL_SetSwapInterval(swapInterval_);
        appliedSwapInterval_ = swapInterval_;
    }
    if (glx_)
        glx_->Swap();
    else
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
    // Deletes are carried out once a frame even if nothing is drawn in between.
    FlushDeletes();
    // The frame has been swapped by now; lostPresents_ only makes the call report a loss.
    if (lostPresents_ > 0) {
        --lostPresents_;
        return false;
    }
    return true;
}

// Gives 0xAARRGGBB words with the top row first, whichever way GL keeps the surface. Depth
// surfaces are refused.
bool Device::ReadPixels(Surface* surface, std::vector<uint32_t>& pixels, int& width, int& height) {
    if (!context_ || !surface || surface->GetKind() == Surface::kDepth)
        return false;
    bool backBuffer = surface->GetKind() == Surface::kBackBuffer;
    if (backBuffer) {
        BackBufferSize(width, height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
    } else {
        width = surface->Width();
        height = surface->Height();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               surface->GetTexture()->Realize(), 0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4);
    // GL pads rows to 4 bytes by default. The single-channel rows are width bytes long, so a width
    // of 5 would be read at 8 bytes a row and no longer fit the indexing below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // R32F has red alone; read as bytes its values are clamped to 0..1, and the loop spreads them
    // as opaque grey.
    bool single = surface->GetTexture() && surface->GetTexture()->Format() == TextureFormat::R32F;
    glReadPixels(0, 0, width, height, single ? GL_RED : GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
    pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        int row = backBuffer ? height - 1 - y : y;
        for (int x = 0; x < width; ++x) {
            size_t i = static_cast<size_t>(y) * width + x;
            if (single) {
                uint8_t r = bytes[static_cast<size_t>(row) * width + x];
                pixels[i] = 0xff000000u | r << 16 | r << 8 | r;
            } else {
                pixels[i] = PackArgb(&bytes[(static_cast<size_t>(row) * width + x) * 4]);
            }
        }
    }
    // Only the read side was bound here, so boundFramebuffer_ still tells where draws go.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

// Reads the red channel as floats, in the texture's own row order. A surface without a texture is
// refused. Rows of 4-byte floats fit GL's default alignment, so it need not be set.
bool Device::ReadFloats(Surface* surface, std::vector<float>& values) {
    if (!context_ || !surface || !surface->GetTexture())
        return false;
    int width = surface->Width(), height = surface->Height();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           surface->GetTexture()->Realize(), 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    values.resize(static_cast<size_t>(width) * height);
    glReadPixels(0, 0, width, height, GL_RED, GL_FLOAT, values.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

}  // namespace gpu
