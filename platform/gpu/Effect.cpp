// Effects over GL programs.
#include "platform/gpu/Effect.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstring>

#include "platform/gpu/Device.h"
#include "platform/gpu/GlslProgram.h"
#include "platform/gpu/Surface.h"

namespace gpu {

namespace {

// Sent as fxAlphaFunc while the alpha test is off, so the shaders need no separate on/off uniform.
const int kAlwaysFunc = 7;

// Shared by both kinds of vertex shader. The mul overloads swap the operands because Upload sends
// matrix rows as GLSL columns, so m * v here gives the game's row-vector product.
const char* kVertexInputs = R"(layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inTexCoord;
layout(location = 3) in vec3 inNormal;
uniform vec4 fxTarget;
uniform vec4 fxViewport;
vec4 mul(vec4 v, mat4 m) { return m * v; }
vec3 mul(vec3 v, mat3 m) { return m * v; }
)";

// Clip positions come in the game's convention: its pixel centres lie on integer positions,
// so the picture moves half a pixel right and down, less a little for the game's fill rule
// on edges through centres (fxTarget.w: the vertical move in clip units); the window's rows
// run upwards.
const char* kVertexMain = R"(
// Every effect computes the same positions from the same inputs, so a later pass (the glow
// redraw) meets the depths an earlier one wrote.
invariant gl_Position;
void main() {
    vec4 p = VertexMain();
    p.x += fxTarget.x * p.w * (1.0 - 1.0 / 256.0);
    p.y += fxTarget.w * p.w;
    p.y *= fxTarget.z;
    gl_Position = p;
}
)";

// Passes of a file without a vertex block draw pre-transformed pixel positions.
const char* kScreenVertex = R"(out vec4 vColor;
out vec2 vTexCoord;
void main() {
    float w = inPosition.w > 0.0 ? 1.0 / inPosition.w : 1.0;
    vec2 p = (inPosition.xy - fxViewport.xy) / fxViewport.zw;
    vec2 ndc = vec2(p.x * 2.0 - 1.0 + fxTarget.x * (1.0 - 1.0 / 256.0), (1.0 - p.y * 2.0 + fxTarget.w) * fxTarget.z);
    gl_Position = vec4(ndc * w, inPosition.z * w, w);
    vColor = inColor;
    vTexCoord = inTexCoord;
}
)";

// Build ties tex0 to tex2 to texture units 0 to 2, and UploadTarget fills the two alpha uniforms.
const char* kFragmentPrelude = R"(uniform sampler2D tex0;
uniform sampler2D tex1;
uniform sampler2D tex2;
uniform int fxAlphaFunc;
uniform float fxAlphaRef;
layout(location = 0) out vec4 oColor0;
layout(location = 1) out vec4 oColor1;
vec4 mul(vec4 v, mat4 m) { return m * v; }
vec3 mul(vec3 v, mat3 m) { return m * v; }
)";

// The second output is set before PixelMain runs, so a pass that writes only oColor0 gives white
// there and one that writes oColor1 overrides it. The alpha test comes last because it needs the
// final oColor0.a.
const char* kEffectFragmentMain = R"(
void main() {
    oColor1 = vec4(1.0);
    PixelMain();
    if (!AlphaCompare(oColor0.a, fxAlphaFunc, fxAlphaRef)) discard;
}
)";

}  // namespace

// Half a row less 1/128 of one. The rasterizer snaps edges to 1/256 of a pixel, so a smaller
// pull (1/512 once) can land an edge on the row centres, where the window's fill rule drops the
// top row of a screen pass and adds the row below it.
float VerticalPixelShift(bool, float height) {
    // Clip space is 2 units high, so half a row is 1 / height. For 480 rows the result is
    // -0.984375 / 480, about -0.00205, where the full half row would be -0.00208. Negative moves
    // down, as the shaders add it before the fxTarget.z flip, which is also why the unnamed flag
    // makes no difference.
    return -(1.0f - 1.0f / 64.0f) / height;
}

namespace {

// Floats held for one element of a parameter. Int takes one as well, since values of all types are
// stored as floats.
int ValuesPer(EffectParamType type) {
    switch (type) {
        case EffectParamType::Matrix:
            return 16;
        case EffectParamType::Vector:
            return 4;
        default:
            return 1;
    }
}

// Turns the parameter list into GLSL uniforms: a Matrix named m with count 4 gives "uniform mat4
// m[4];", and with count 1 "uniform mat4 m;" without brackets.
std::string Declarations(const std::vector<EffectParamDecl>& params) {
    std::string text;
    for (const EffectParamDecl& p : params) {
        const char* type = p.type == EffectParamType::Matrix   ? "mat4"
                           : p.type == EffectParamType::Vector ? "vec4"
                           : p.type == EffectParamType::Float  ? "float"
                                                               : "int";
        text += std::string("uniform ") + type + " " + p.name;
        if (p.count > 1)
            text += "[" + std::to_string(p.count) + "]";
        text += ";\n";
    }
    return text;
}

}  // namespace

// An activePass_ of -1 means no pass is open. The device is kept as a plain pointer and not
// deleted here, so it must outlive the calls that use it.
Effect::Effect(Device* device) : device_(device), technique_(nullptr), begun_(false), activePass_(-1) {}

Effect::~Effect() {
    // Without a current context (the game releases it before shutting down) the programs go
    // with the context itself.
    if (!SDL_GL_GetCurrentContext())
        return;
    for (Technique& t : techniques_) {
        for (Pass& p : t.passes) {
            if (p.program)
                glDeleteProgram(p.program);
        }
    }
}

// Needs a current GL context, as Build compiles programs. The caller owns the returned effect; on
// failure the result is null.
Effect* Effect::Create(Device* device, const char* data, size_t size, std::string& errors) {
    errors.clear();
    EffectFile file;
    if (!device || !data || !file.Parse(data, size, errors))
        return nullptr;
    Effect* effect = new Effect(device);
    bool built = effect->Build(file, errors);
    device->ForgetApplied();  // building made its programs current
    if (!built) {
        delete effect;
        return nullptr;
    }
    return effect;
}

// Parameters are set up before the passes because each pass keeps its uniform locations and
// uploaded versions by parameter index.
bool Effect::Build(const EffectFile& file, std::string& errors) {
    for (const EffectParamDecl& d : file.Parameters()) {
        Parameter p;
        p.decl = d;
        p.values.assign(static_cast<size_t>(ValuesPer(d.type) * d.count), 0.0f);
        p.set = false;
        // Versions start at 1 and a pass's uploaded entries at 0, so the first BeginPass sends
        // even the initial zeros.
        p.version = 1;
        parameters_.push_back(p);
    }
    std::string declarations = Declarations(file.Parameters());
    bool screen = file.VertexSource().empty();
    for (const EffectTechniqueDecl& td : file.Techniques()) {
        Technique t;
        t.name = td.name;
        for (const EffectPassDecl& pd : td.passes) {
            // GLSL wants the #version line first. The defines follow it so that they apply to the
            // declarations and to both shader sources.
            std::string head = "#version 330 core\n";
            for (const std::string& d : pd.defines) {
                // "COUNT=4" becomes "#define COUNT 4" and a bare "GLOW" becomes "#define GLOW 1".
                // Only the first equals sign splits, so the value may contain others.
                size_t eq = d.find('=');
                head += eq == std::string::npos
                            ? "#define " + d + " 1\n"
                            : "#define " + d.substr(0, eq) + " " + d.substr(eq + 1) + "\n";
            }
            head += declarations;
            std::string vsText = head + kVertexInputs;
            if (screen) {
                vsText += kScreenVertex;
            } else {
                // The #line directive makes compiler messages count from the block's place in the
                // effect file instead of from the generated text.
                vsText +=
                    "#line " + std::to_string(file.VertexLine()) + "\n" + file.VertexSource() + kVertexMain;
            }
            std::string fsText = head + kFragmentPrelude + "#line " + std::to_string(file.FragmentLine()) +
                                 "\n" + file.FragmentSource() + kGlslAlphaCompare + kEffectFragmentMain;
            unsigned program = BuildGlslProgram(vsText, fsText, errors);
            if (!program) {
                errors = "technique " + td.name + " pass " + std::to_string(pd.index) + ": " + errors;
                // The unfinished technique is kept so that the destructor, run by Create on
                // failure, finds the programs of its earlier passes.
                techniques_.push_back(t);
                return false;
            }
            Pass pass;
            pass.program = program;
            // Uniforms the program does not use get location -1, which Upload skips.
            for (const Parameter& p : parameters_)
                pass.locations.push_back(glGetUniformLocation(program, p.decl.name.c_str()));
            pass.uploaded.assign(parameters_.size(), 0);
            pass.target = glGetUniformLocation(program, "fxTarget");
            pass.viewport = glGetUniformLocation(program, "fxViewport");
            pass.alphaFunc = glGetUniformLocation(program, "fxAlphaFunc");
            pass.alphaRef = glGetUniformLocation(program, "fxAlphaRef");
            pass.states = pd.states;
            // glUniform1i writes to the current program, hence the call first. Sampler units stay
            // with the program, so setting them once is enough, and GL ignores location -1 for a
            // sampler the pass does not use.
            glUseProgram(program);
            const char* samplers[] = {"tex0", "tex1", "tex2"};
            for (int i = 0; i < 3; ++i) glUniform1i(glGetUniformLocation(program, samplers[i]), i);
            t.passes.push_back(pass);
        }
        techniques_.push_back(t);
    }
    glUseProgram(0);
    return true;
}

// The handle is the address of the element inside techniques_, so that vector must not grow or
// move while handles are in use. The same holds for parameters_ and its handles.
EffectHandle Effect::GetTechniqueByName(const char* name) const {
    for (const Technique& t : techniques_) {
        if (name && t.name == name)
            return &t;
    }
    return nullptr;
}

EffectHandle Effect::GetParameterByName(const char* name) const {
    for (const Parameter& p : parameters_) {
        if (name && p.decl.name == name)
            return &p;
    }
    return nullptr;
}

// The handle is only compared, never dereferenced. Null or a handle from another effect leaves no
// technique selected and returns false. Call it outside a pass, because CommitChanges applies the
// open pass's index to whichever technique is selected.
bool Effect::SetTechnique(EffectHandle technique) {
    technique_ = nullptr;
    for (Technique& t : techniques_) {
        if (&t == technique)
            technique_ = &t;
    }
    return technique_ != nullptr;
}

int Effect::PassCount() const {
    return technique_ ? static_cast<int>(technique_->passes.size()) : 0;
}

bool Effect::PassSetsStates(unsigned pass) const {
    return technique_ && pass < technique_->passes.size() && !technique_->passes[pass].states.empty();
}

// Null for a handle that is not one of this effect's parameters and also for one of another type,
// so a setter cannot write values of the wrong shape.
Effect::Parameter* Effect::Find(EffectHandle handle, EffectParamType type) {
    for (Parameter& p : parameters_) {
        if (&p == handle)
            return p.decl.type == type ? &p : nullptr;
    }
    return nullptr;
}

// Sends a value only if this pass's program has not had its current version. Programs keep their
// own uniforms: after a change from version 1 to 2 in pass 0, pass 1 still holds 1 and is brought
// up to date when it begins. The pass's program must be current.
void Effect::Upload(const Pass& pass, size_t index) {
    const Parameter& p = parameters_[index];
    int location = pass.locations[index];
    if (location < 0 || pass.uploaded[index] == p.version)
        return;
    pass.uploaded[index] = p.version;
    switch (p.decl.type) {
        case EffectParamType::Matrix:
            // Rows of the game's matrices become GLSL columns: mul(v, M) is M * v there.
            glUniformMatrix4fv(location, p.decl.count, GL_FALSE, p.values.data());
            break;
        case EffectParamType::Vector:
            glUniform4fv(location, p.decl.count, p.values.data());
            break;
        case EffectParamType::Float:
            glUniform1fv(location, p.decl.count, p.values.data());
            break;
        case EffectParamType::Int:
            // Only the first value is sent, converted back from its stored float.
            glUniform1i(location, static_cast<int>(p.values[0]));
            break;
    }
}

// Derives the fx uniforms from the device's render target 0, viewport and alpha states. They are
// read only here, so a change made within a pass reaches the shader at the next commit. An empty
// viewport counts as 1 by 1 to avoid dividing by zero.
void Effect::UploadTarget(const Pass& pass) {
    Surface* target = device_->GetRenderTarget(0);
    bool backBuffer = target && target->GetKind() == Surface::kBackBuffer;
    Viewport v = device_->GetViewport();
    float w = v.width > 0 ? static_cast<float>(v.width) : 1.0f;
    float h = v.height > 0 ? static_cast<float>(v.height) : 1.0f;
    const RenderStates& s = device_->States();
    int alphaFunc = s.alphaTest ? static_cast<int>(s.alphaFunc) : kAlwaysFunc;
    // For a 640 by 480 viewport on the back buffer the first four are 1/640 (half a pixel in clip
    // units), 1/480, -1 to flip the rows, and the vertical shift.
    const float values[10] = {1.0f / w,
                              1.0f / h,
                              backBuffer ? -1.0f : 1.0f,
                              VerticalPixelShift(backBuffer, h),
                              static_cast<float>(v.x),
                              static_cast<float>(v.y),
                              w,
                              h,
                              static_cast<float>(alphaFunc),
                              static_cast<float>(s.alphaRef & 0xff)};
    // Every draw of a pass commits; the target seldom changes between them.
    if (pass.targetKnown && memcmp(values, pass.targetValues, sizeof(values)) == 0)
        return;
    memcpy(pass.targetValues, values, sizeof(values));
    pass.targetKnown = true;
    glUniform4f(pass.target, values[0], values[1], values[2], values[3]);
    glUniform4f(pass.viewport, values[4], values[5], values[6], values[7]);
    glUniform1i(pass.alphaFunc, alphaFunc);
    glUniform1f(pass.alphaRef, values[9]);
}

// The byte count must fit the parameter's storage; the setters see to that. Setting an equal value
// again keeps the version and so costs no upload, except the first time, when the version rises
// regardless.
void Effect::Store(Parameter& p, const void* values, size_t bytes) {
    if (!p.set || memcmp(p.values.data(), values, bytes) != 0) {
        memcpy(p.values.data(), values, bytes);
        ++p.version;
    }
    p.set = true;
}

bool Effect::SetMatrix(EffectHandle parameter, const Matrix& value) {
    return SetMatrixArray(parameter, &value, 1);
}

// Extra matrices are dropped: 6 given to an array of 4 store 4. Fewer replace only the leading
// ones and leave the rest as they were.
bool Effect::SetMatrixArray(EffectHandle parameter, const Matrix* values, int count) {
    Parameter* p = Find(parameter, EffectParamType::Matrix);
    if (!p || !values || count < 1)
        return false;
    if (count > p->decl.count)
        count = p->decl.count;
    Store(*p, values, sizeof(Matrix) * static_cast<size_t>(count));
    return CommitChanges();
}

bool Effect::SetVector(EffectHandle parameter, const Vector4& value) {
    Parameter* p = Find(parameter, EffectParamType::Vector);
    if (!p)
        return false;
    Store(*p, &value, sizeof(value));
    return CommitChanges();
}

bool Effect::SetFloat(EffectHandle parameter, float value) {
    Parameter* p = Find(parameter, EffectParamType::Float);
    if (!p)
        return false;
    Store(*p, &value, sizeof(value));
    return CommitChanges();
}

bool Effect::SetInt(EffectHandle parameter, int value) {
    Parameter* p = Find(parameter, EffectParamType::Int);
    if (!p)
        return false;
    // A float holds whole numbers exactly up to 16777216 in magnitude; larger ones may be rounded.
    const float stored = static_cast<float>(value);
    Store(*p, &stored, sizeof(stored));
    return CommitChanges();
}

// Saves the device's render and sampler states for End to restore. Fails without a technique or
// when already begun, which keeps the saved copy from being overwritten with a pass's states. The
// second argument is ignored.
bool Effect::Begin(unsigned* passes, unsigned) {
    if (!technique_ || begun_)
        return false;
    savedStates_ = device_->States();
    for (int i = 0; i < kTextureStages; ++i) savedSamplers_[i] = device_->Sampler(i);
    begun_ = true;
    if (passes)
        *passes = static_cast<unsigned>(technique_->passes.size());
    return true;
}

bool Effect::BeginPass(unsigned pass) {
    if (!begun_ || activePass_ >= 0 || pass >= technique_->passes.size())
        return false;
    const Pass& p = technique_->passes[pass];
    // States go in before UploadTarget, which reads the alpha test from them. They are not undone
    // between passes, so what one pass sets stays for the next unless that one sets it too.
    for (const EffectStateDecl& s : p.states) EffectFile::ApplyState(s, device_->States());
    activePass_ = static_cast<int>(pass);
    device_->SetProgram(p.program);
    // The program must be current before the uploads, as glUniform calls act on the current one.
    // SetProgram above only records it for the draws.
    device_->UseProgram(p.program);
    for (size_t i = 0; i < parameters_.size(); ++i) Upload(p, i);
    UploadTarget(p);
    return true;
}

// The setters end here, so a value set within a pass reaches GL at once. Outside a pass nothing is
// sent and the result is still true; the value waits for BeginPass.
bool Effect::CommitChanges() {
    if (activePass_ < 0)
        return true;
    const Pass& p = technique_->passes[static_cast<size_t>(activePass_)];
    device_->UseProgram(p.program);
    for (size_t i = 0; i < parameters_.size(); ++i) Upload(p, i);
    UploadTarget(p);
    return true;
}

bool Effect::EndPass() {
    if (activePass_ < 0)
        return false;
    activePass_ = -1;
    // Draws outside a pass get no program of this effect.
    device_->SetProgram(0);
    return true;
}

bool Effect::End() {
    if (!begun_)
        return false;
    // A pass left open is closed first, so the device does not keep this effect's program.
    if (activePass_ >= 0)
        EndPass();
    // Only render and sampler states come back; textures, targets and the viewport stay as the
    // caller last set them.
    device_->States() = savedStates_;
    for (int i = 0; i < kTextureStages; ++i) device_->Sampler(i) = savedSamplers_[i];
    begun_ = false;
    return true;
}

}  // namespace gpu
