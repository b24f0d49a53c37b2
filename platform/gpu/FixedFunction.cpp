// The fixed-function pipeline over one GL program.
#include "platform/gpu/FixedFunction.h"

#include <epoxy/gl.h>

#include <string>

#include "platform/gpu/Device.h"
#include "platform/gpu/Effect.h"
#include "platform/gpu/GlslProgram.h"
#include "platform/gpu/Surface.h"
#include "platform/gpu/VertexDeclaration.h"

namespace gpu {

namespace {

// Draws untransformed vertices through one GL program whose uniforms stand in for the pipeline's
// settings. Callers fill in the public fields of the shared object and call Prepare, which uploads
// them together with the viewport, texture and alpha-test state read from the device. They then
// draw and call Finish. The program and its uniform locations are made by the first Prepare that
// succeeds and kept from then on. A field changed after Prepare has no effect until the next
// Prepare.
const int kFixedAlwaysFunc = 7;

// With lighting on, a vertex colour replaces the material's diffuse, and the alpha comes from
// whichever was used; without normals the diffuse term is zero. With lighting off, the vertex
// colour passes through, or white if there is none. The pixel offsets are multiplied by p.w so
// that they survive the perspective divide, and the vertical one is added before uTarget.z flips
// y, so it flips with the picture.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inTexCoord;
layout(location = 3) in vec3 inNormal;
uniform mat4 uWorld, uView, uProjection;
uniform vec4 uTarget;
uniform int uLighting, uHasColor, uHasNormal;
uniform vec3 uLightDir;
uniform vec4 uLightDiffuse, uLightAmbient, uMatDiffuse, uMatAmbient, uMatEmissive;
out vec4 vColor;
out vec2 vTexCoord;
out float vDistance;
void main() {
    vec4 world = uWorld * inPosition;
    vec4 eye = uView * world;
    vec4 p = uProjection * eye;
    vec4 diffuse = uHasColor != 0 ? inColor : uMatDiffuse;
    vec4 c = uHasColor != 0 ? inColor : vec4(1.0);
    if (uLighting != 0) {
        vec3 n = uHasNormal != 0 ? normalize(mat3(uWorld) * inNormal) : vec3(0.0);
        float d = uHasNormal != 0 ? max(dot(n, -normalize(uLightDir)), 0.0) : 0.0;
        c.rgb = uMatEmissive.rgb + uMatAmbient.rgb * uLightAmbient.rgb + diffuse.rgb * uLightDiffuse.rgb * d;
        c = vec4(clamp(c.rgb, 0.0, 1.0), diffuse.a);
    }
    vColor = c;
    vTexCoord = inTexCoord;
    vDistance = length(eye.xyz);
    // The game's pixel centres lie on integer positions: half a pixel right and down.
    p.x += uTarget.x * p.w * (1.0 - 1.0 / 256.0);
    p.y += uTarget.w * p.w;
    p.y *= uTarget.z;
    gl_Position = p;
}
)";

// This part stops before main because the AlphaCompare source is inserted between the two halves,
// and GLSL needs a function declared before its use.
const char* kFixedFragmentHead = R"(#version 330 core
in vec4 vColor;
in vec2 vTexCoord;
in float vDistance;
uniform sampler2D uTexture;
uniform int uHasTexture, uAlphaFunc;
uniform float uAlphaRef;
uniform vec4 uFog;  // enabled, start, end
uniform vec4 uFogColor;
out vec4 oColor;
)";

// The alpha test sees the alpha after the texture is multiplied in, and fog changes only rgb. With
// fog from 10 to 20, a distance of 15 gives f = 0.5, an even mix. An end not beyond start gives f
// = 1, so no fog shows.
const char* kFixedFragmentMain = R"(
void main() {
    vec4 c = vColor;
    if (uHasTexture != 0) c *= texture(uTexture, vTexCoord);
    if (!AlphaCompare(c.a, uAlphaFunc, uAlphaRef)) discard;
    if (uFog.x != 0.0) {
        float f = uFog.z > uFog.y ? clamp((uFog.z - vDistance) / (uFog.z - uFog.y), 0.0, 1.0) : 1.0;
        c.rgb = mix(uFogColor.rgb, c.rgb, f);
    }
    oColor = c;
}
)";

void Uniform(int location, const Vector4& v) {
    glUniform4f(location, v.x, v.y, v.z, v.w);
}

}  // namespace

FixedFunction& FixedFunction::Shared() {
    // The object is never deleted, so the reference stays valid until the process ends and no
    // destructor runs at exit.
    static FixedFunction* shared = new FixedFunction;
    return *shared;
}

FixedFunction::FixedFunction() : program_(0) {
    Reset();
}

// Only the settings are reset. The program and its locations are kept, so a reset costs no
// rebuild.
void FixedFunction::Reset() {
    world = view = projection = Matrix::Identity();
    lighting = true;
    light = {{0.0f, 0.0f, 1.0f}, {1, 1, 1, 1}, {0, 0, 0, 0}, false};
    material = {{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f};
    fog = {false, 0, 0.0f, 1.0f};
}

bool FixedFunction::BuildProgram() {
    std::string errors;
    unsigned program = BuildGlslProgram(
        kVertex, std::string(kFixedFragmentHead) + kGlslAlphaCompare + kFixedFragmentMain, errors);
    if (!program)
        return false;
    // Set only after a successful build: a failure leaves 0, and the next Prepare tries again.
    program_ = program;
    uWorld_ = glGetUniformLocation(program, "uWorld");
    uView_ = glGetUniformLocation(program, "uView");
    uProjection_ = glGetUniformLocation(program, "uProjection");
    uTarget_ = glGetUniformLocation(program, "uTarget");
    uLighting_ = glGetUniformLocation(program, "uLighting");
    uLightDir_ = glGetUniformLocation(program, "uLightDir");
    uLightDiffuse_ = glGetUniformLocation(program, "uLightDiffuse");
    uLightAmbient_ = glGetUniformLocation(program, "uLightAmbient");
    uMatDiffuse_ = glGetUniformLocation(program, "uMatDiffuse");
    uMatAmbient_ = glGetUniformLocation(program, "uMatAmbient");
    uMatEmissive_ = glGetUniformLocation(program, "uMatEmissive");
    uHasColor_ = glGetUniformLocation(program, "uHasColor");
    uHasNormal_ = glGetUniformLocation(program, "uHasNormal");
    uFog_ = glGetUniformLocation(program, "uFog");
    uFogColor_ = glGetUniformLocation(program, "uFogColor");
    uHasTexture_ = glGetUniformLocation(program, "uHasTexture");
    uAlphaFunc_ = glGetUniformLocation(program, "uAlphaFunc");
    uAlphaRef_ = glGetUniformLocation(program, "uAlphaRef");
    // glUniform1i writes to the current program, so this must come first. The sampler's unit 0 is
    // stored in the program and needs no upload in Prepare.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
    return true;
}

bool FixedFunction::Prepare(Device* device, const VertexDeclaration* declaration) {
    if (!device || !declaration)
        return false;
    if (!program_) {
        bool built = BuildProgram();
        device->ForgetApplied();  // building made the program current
        if (!built)
            return false;
    }
    bool hasColor = false, hasNormal = false;
    for (const VertexElement& e : declaration->Elements()) {
        // Only colour set 0 counts as the vertex colour, while a normal of any index turns on the
        // diffuse term.
        hasColor |= e.usage == ElementUsage::Color && e.usageIndex == 0;
        hasNormal |= e.usage == ElementUsage::Normal;
    }
    device->UseProgram(program_);
    // The floats go up in memory order, which GL reads as columns, so each m[i] becomes a GLSL
    // column. Passing GL_TRUE would transpose all three transforms.
    glUniformMatrix4fv(uWorld_, 1, GL_FALSE, &world.m[0][0]);
    glUniformMatrix4fv(uView_, 1, GL_FALSE, &view.m[0][0]);
    glUniformMatrix4fv(uProjection_, 1, GL_FALSE, &projection.m[0][0]);
    Surface* target = device->GetRenderTarget(0);
    bool backBuffer = target && target->GetKind() == Surface::kBackBuffer;
    Viewport v = device->GetViewport();
    // An empty viewport counts as one pixel, which avoids dividing by zero below.
    float w = v.width > 0 ? static_cast<float>(v.width) : 1.0f;
    float h = v.height > 0 ? static_cast<float>(v.height) : 1.0f;
    // Clip space is 2 units wide, so 1 / w is half a pixel: at width 800 a pixel is 2/800 and the
    // shift 1/800. The third value turns the picture over on the back buffer only.
    glUniform4f(uTarget_, 1.0f / w, 1.0f / h, backBuffer ? -1.0f : 1.0f, VerticalPixelShift(backBuffer, h));
    // Lighting on with the light off still takes the lit path in the shader, but with zero light
    // colours, which leaves only the emissive colour.
    bool lit = lighting && light.enabled;
    glUniform1i(uLighting_, lighting ? 1 : 0);
    glUniform3f(uLightDir_, light.direction.x, light.direction.y, light.direction.z);
    Vector4 none = {0, 0, 0, 0};
    Uniform(uLightDiffuse_, lit ? light.diffuse : none);
    Uniform(uLightAmbient_, lit ? light.ambient : none);
    Uniform(uMatDiffuse_, material.diffuse);
    Uniform(uMatAmbient_, material.ambient);
    Uniform(uMatEmissive_, material.emissive);
    glUniform1i(uHasColor_, hasColor ? 1 : 0);
    glUniform1i(uHasNormal_, hasNormal ? 1 : 0);
    glUniform4f(uFog_, fog.enabled ? 1.0f : 0.0f, fog.start, fog.end, 0.0f);
    // Unpacks red, green and blue and ignores the alpha byte: 0x00FF8000 gives 1.0, about 0.502
    // and 0.0.
    glUniform4f(uFogColor_, ((fog.color >> 16) & 0xff) / 255.0f, ((fog.color >> 8) & 0xff) / 255.0f,
                (fog.color & 0xff) / 255.0f, 1.0f);
    glUniform1i(uHasTexture_, device->GetTexture(0) ? 1 : 0);
    const RenderStates& s = device->States();
    // With the test off, 7 reaches AlphaCompare's final "return true", so the shader needs no
    // separate switch.
    glUniform1i(uAlphaFunc_, s.alphaTest ? static_cast<int>(s.alphaFunc) : kFixedAlwaysFunc);
    // The reference stays in 0 to 255 because AlphaCompare scales the alpha to that range.
    glUniform1f(uAlphaRef_, static_cast<float>(s.alphaRef & 0xff));
    // Reached only once every uniform is uploaded; the early returns above leave the device's
    // program setting alone.
    device->SetProgram(program_);
    return true;
}

void FixedFunction::Finish(Device* device) {
    if (device)
        device->SetProgram(0);
}

}  // namespace gpu
