// The effect layer and the eight shaders: the demo files load with their passes and
// handles, the error report for missing and broken files, null handles for undeclared
// parameters, state saved and restored around an effect, and the matrix conventions.
#include <gtest/gtest.h>

#include "SceneHarness.h"
#include "engine/graphics/BlurShader.h"
#include "engine/graphics/HDRMixShader.h"
#include "engine/graphics/LambertShader.h"
#include "engine/graphics/ShadowShader.h"
#include "engine/graphics/ToonShader.h"
#include "platform/gpu/EffectFile.h"
#include "platform/gpu/GpuBuffer.h"
#include "platform/gpu/VertexDeclaration.h"

namespace {

TEST(EffectFileTest, MalformedLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"parameter float3 x\n", "effect(1): unknown parameter type: parameter float3 x"},
        {"fragment\nvoid PixelMain() {}\nend\ntechnique Render\npass 1\n",
         "effect(5): passes must be numbered"},
        {"fragment\nx\nend\ntechnique Render\npass 0\nstate ZWriteEnable maybe\n",
         "effect(6): unknown state"},
        {"fragment\nx\n", "effect(2): block without \"end\""},
        {"technique Render\n", "no fragment block"},
    };
    for (const Case& c : cases) {
        gpu::EffectFile file;
        std::string message;
        EXPECT_FALSE(file.Parse(c.text, strlen(c.text), message));
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    gpu::EffectFile file;
    std::string text = harness::DemoEffect("Lambert"), message;
    ASSERT_TRUE(file.Parse(text.data(), text.size(), message)) << message;
    // An assert, because the lines below index the first technique.
    ASSERT_EQ(file.Techniques().size(), 1u);
    EXPECT_EQ(file.Techniques()[0].passes.size(), 10u);
    // Compares the order of the defines as well as their names.
    EXPECT_EQ(file.Techniques()[0].passes[7].defines, (std::vector<std::string>{"SECOND", "SHADOW", "HDR"}));
}

// All eight shaders are expected although HDR is 0 here, so loading does not depend on that
// setting.
TEST(ShaderLoadTest, DemoEffectsLoadWithPassesAndHandles) {
    START_STAGE(stage, 1, 4, 0);
    Graphics* g = stage.g();
    struct Case {
        BaseShader* shader;
        const char* kind;
        int passes;
    } cases[] = {{g->lambertShader, "Scene", 10},    {g->toonShader, "Scene", 10},
                 {g->noLightShader, "Scene", 4},     {g->noLightExShader, "Scene", 10},
                 {g->shadowShader, "Shadow", 2},     {g->blurShader, "PostEffect", 1},
                 {g->hdrMixShader, "PostEffect", 1}, {g->softShadowShader, "PostEffect", 1}};
    for (const Case& c : cases) {
        // Stops before a null shader is dereferenced. If only the effect is null, the log is
        // printed, since it holds the reason.
        ASSERT_NE(c.shader, nullptr);
        ASSERT_NE(c.shader->effect, nullptr) << stage.Log();
        EXPECT_STREQ(c.shader->kind, c.kind);
        EXPECT_NE(c.shader->technique, nullptr);
        EXPECT_EQ(c.shader->effect->PassCount(), c.passes);
    }
    LambertShader* lambert = static_cast<LambertShader*>(g->lambertShader);
    for (gpu::EffectHandle h :
         {lambert->matWorld, lambert->matVP, lambert->vEyePos, lambert->matLPB, lambert->nSplit,
          lambert->fShadowPower, lambert->vFogTexel, lambert->vFogColor2})
        EXPECT_NE(h, nullptr);
    // Handles a class does not fetch stay null, even where the file declares them.
    EXPECT_EQ(lambert->fTU, nullptr);
    EXPECT_EQ(g->toonShader->vEyePos, nullptr);
    EXPECT_EQ(g->noLightShader->vLight, nullptr);
    EXPECT_EQ(g->shadowShader->vLight, nullptr);
    // Setting through a handle the class never fetched reaches no uniform.
    EXPECT_FALSE(g->noLightShader->effect->SetVector(g->noLightShader->vColor, {1, 1, 1, 1}));
    // The handle was found null above; SetVector has to answer false for it instead of failing
    // harder.
    EXPECT_FALSE(g->shadowShader->effect->SetVector(g->shadowShader->vLight, {1, 1, 1, 1}));
    EXPECT_NE(static_cast<ShadowShader*>(g->shadowShader)->fAlphaThreshold, nullptr);
    EXPECT_NE(static_cast<HDRMixShader*>(g->hdrMixShader)->fSaturation, nullptr);
    EXPECT_NE(g->blurShader->fTU, nullptr);
    // This is the heading written for a file that fails to load, so its absence covers all eight.
    EXPECT_EQ(stage.Log().find("Error Report"), std::string::npos);
}

TEST(ShaderLoadTest, MissingAndBrokenFilesAreReportedAndTheRestLoads) {
    // The last line doubles as a check of the log: %d and %s have to come out unchanged, so text
    // from an effect file must not be used as a format string. It is the sixth line, hence
    // effect(6) below.
    std::string broken =
        "fragment\nvoid PixelMain() { oColor0 = vec4(1.0); }\nend\ntechnique Render\npass 0\n"
        "%d %s\n";
    std::string noFogTexel = harness::DemoEffect("Lambert");
    size_t at = noFogTexel.find("parameter float4 vFogTexel\n");
    // Guards the erase, which throws if the demo file no longer has this exact line.
    ASSERT_NE(at, std::string::npos);
    noFogTexel.erase(at, strlen("parameter float4 vFogTexel\n"));
    // The fragment code samples with vFogTexel: it becomes a plain constant.
    size_t frag = noFogTexel.find("fragment\n");
    noFogTexel.insert(frag + strlen("fragment\n"), "const vec4 vFogTexel = vec4(0.0);\n");
    // Three cases in one start: a file left out, a file that does not parse, and a valid file that
    // lacks one parameter. The names not given here load their demo files.
    START_STAGE(stage, 1, 1, 0, {{"Toon", ""}, {"Blur", broken}, {"Lambert", noFogTexel}});
    Graphics* g = stage.g();
    std::string log = stage.Log();
    // A missing file has no message, so the heading is followed directly by the blank line.
    EXPECT_NE(log.find("=== Error Report : System\\Toon.fx ===\r\n\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("=== Error Report : System\\Blur.fx ===\r\neffect(6): unknown line: %d %s\r\n"),
              std::string::npos)
        << log;
    // The object and its kind exist without an effect, and the calls below have to refuse politely
    // rather than touch the null effect.
    EXPECT_EQ(g->toonShader->effect, nullptr);
    EXPECT_STREQ(g->toonShader->kind, "Scene");
    EXPECT_EQ(g->toonShader->Begin(nullptr), kShaderFail);
    EXPECT_EQ(g->toonShader->BeginPass(0), kShaderFail);
    // No result is checked: getting past the call with a null effect is the test.
    g->toonShader->SetWorld(gpu::Matrix::Identity());
    EXPECT_STREQ(g->blurShader->kind, "PostEffect");
    LambertShader* lambert = static_cast<LambertShader*>(g->lambertShader);
    ASSERT_NE(lambert->effect, nullptr) << log;
    // Only the declaration makes a handle. The constant of the same name in the fragment code does
    // not count, and the other parameters are still found.
    EXPECT_EQ(lambert->vFogTexel, nullptr);
    EXPECT_NE(lambert->vFogColor2, nullptr);
    EXPECT_NE(g->noLightShader->effect, nullptr);
}

// The text is well formed for the effect parser and fails in the GLSL compiler, so this covers the
// second source of errors. The report has to name the pass as well as the unknown identifier.
TEST(ShaderLoadTest, GlslErrorsGiveTheCompilerText) {
    REQUIRE_GPU(device);
    const char* text =
        "fragment\nvoid PixelMain() { oColor0 = undefinedThing; }\nend\ntechnique Render\npass 0\n";
    std::string errors;
    gpu::Effect* e = gpu::Effect::Create(device, text, strlen(text), errors);
    EXPECT_EQ(e, nullptr);
    EXPECT_NE(errors.find("undefinedThing"), std::string::npos) << errors;
    EXPECT_NE(errors.find("pass 0"), std::string::npos) << errors;
}

TEST(ShaderLoadTest, PassStatesAreRestoredAtEndAndValuesReachThePass) {
    REQUIRE_GPU(device);
    // The pass draws mul(position, matWorld) through matVP and colours it with element 1 of
    // a matrix array: a transposed or column-vector upload moves or recolours the quad.
    const char* text = R"(parameter float4x4 matWorld
parameter float4x4 matVP
parameter float4x4[2] matLPB
parameter float4 vColor
vertex
vec4 VertexMain() { return mul(mul(inPosition, matWorld), matVP); }
end
fragment
void PixelMain() { oColor0 = vec4(matLPB[1][3].xyz, 1.0) * vColor; }
end
technique Render
pass 0
state ZWriteEnable false
state CullMode None
)";
    std::string errors;
    std::unique_ptr<gpu::Effect> e(gpu::Effect::Create(device, text, strlen(text), errors));
    ASSERT_NE(e, nullptr) << errors;
    // With 8 pixels across, each one spans 0.25 of clip space, so the quad's edges fall exactly
    // between pixels.
    std::unique_ptr<gpu::Texture> t(new gpu::Texture(8, 8, gpu::TextureFormat::A8R8G8B8, true));
    std::unique_ptr<gpu::Surface> s(gpu::Surface::OfTexture(t.get()));
    device->SetRenderTarget(0, s.get());
    device->SetDepthSurface(nullptr);
    // Starts from the default states, so the checks after End know which values have to come back.
    device->States() = gpu::RenderStates();
    device->Clear(gpu::kClearTarget, 0xff000000u, 1, 0);
    // Row 3 of a translation holds its offset, so matLPB[1][3] gives the colour 0.25, 0.5, 1,
    // stored as 0x40, 0x80, 0xff. Transposed, that row would be 0, 0, 0, 1 and the quad black.
    gpu::Matrix lpb[2] = {gpu::Matrix::Identity(), gpu::Matrix::Translation(0.25f, 0.5f, 1.0f)};
    // World comes first: x -1..1 moves to -0.5..1.5 and is then halved to -0.25..0.75. In the
    // opposite order it would end at 0..1.
    ASSERT_TRUE(e->SetMatrix(e->GetParameterByName("matWorld"), gpu::Matrix::Translation(0.5f, 0, 0)));
    ASSERT_TRUE(e->SetMatrix(e->GetParameterByName("matVP"), gpu::Matrix::Scaling(0.5f, 0.5f, 1)));
    ASSERT_TRUE(e->SetMatrixArray(e->GetParameterByName("matLPB"), lpb, 2));
    EXPECT_FALSE(e->SetFloat(e->GetParameterByName("vColor"), 1.0f));  // wrong type
    EXPECT_EQ(e->GetParameterByName("vFogTexel"), nullptr);
    EXPECT_FALSE(e->Begin(nullptr, 0));  // no technique yet
    ASSERT_TRUE(e->SetTechnique(e->GetTechniqueByName("Render")));
    unsigned passes = 0;
    ASSERT_TRUE(e->Begin(&passes, 0));
    EXPECT_EQ(passes, 1u);
    // One past the last pass. The refusal must leave the effect able to begin pass 0 on the next
    // line.
    EXPECT_FALSE(e->BeginPass(1));
    ASSERT_TRUE(e->BeginPass(0));
    EXPECT_FALSE(device->States().zWrite);
    // A value set inside the pass reaches the next draw.
    e->SetVector(e->GetParameterByName("vColor"), {1, 1, 1, 1});
    struct V {
        float x, y, z;
    } quad[4] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, 1, 0.5f}, {1, -1, 0.5f}};
    std::unique_ptr<gpu::GpuBuffer> vb(new gpu::GpuBuffer(gpu::GpuBuffer::kVertices, sizeof(quad)));
    memcpy(vb->Lock(), quad, sizeof(quad));
    vb->Unlock();
    gpu::VertexDeclaration decl({{0, gpu::ElementType::Float3, gpu::ElementUsage::Position, 0}}, sizeof(V));
    device->SetStreamSource(vb.get());
    device->SetVertexDeclaration(&decl);
    // The last argument counts triangles: a fan over four corners makes two.
    device->DrawPrimitive(gpu::PrimitiveType::TriangleFan, 0, 2);
    e->EndPass();
    e->End();
    // The pass had set false and None; both defaults have to be back once End has run.
    EXPECT_TRUE(device->States().zWrite);
    EXPECT_EQ(device->States().cull, gpu::CullMode::CCW);
    std::vector<uint32_t> px;
    int w, h;
    ASSERT_TRUE(device->ReadPixels(s.get(), px, w, h));
    // The quad covers x -0.25..0.75 of clip space (pixels 3..6) and y -0.5..0.5 (rows 2..5).
    EXPECT_EQ(px[3 * 8 + 5], 0xff4080ffu);
    // Indices are row * 8 + column. The left edge -0.25 falls at (-0.25 + 1) / 2 * 8 = 3, so
    // column 2 is still background and column 3 is the first one drawn; the right edge falls at 7,
    // which makes column 6 the last.
    EXPECT_EQ(px[3 * 8 + 2], 0xff000000u);
    EXPECT_EQ(px[3 * 8 + 3], 0xff4080ffu);
    EXPECT_EQ(px[3 * 8 + 6], 0xff4080ffu);
    EXPECT_EQ(px[3 * 8 + 7], 0xff000000u);
    EXPECT_EQ(px[0 * 8 + 5], 0xff000000u);
    EXPECT_EQ(px[4 * 8 + 5], 0xff4080ffu);
}

// The effect shaders built again in place (as a device reset or a second start does) draw the
// pixels of the first set, with no error report.
TEST(ShaderLoadTest, ShadersBuiltAgainDrawAsTheFirstSet) {
    START_STAGE(stage, 1, 0, 0);
    Graphics* g = stage.g();
    const float white[4] = {1, 1, 1, 1};
    std::unique_ptr<C3DModel> box(harness::Box({0, 0, 0}, {1, 1, 1}, "body", white));
    box->materials[0].diffuse = 0.6f;
    stage.SetLight({-0.27f, -0.85f, 0.45f});
    // Goes through the whole frame each time, because newly built effects hold none of the
    // matrices or light values set earlier. The shader is chosen after BeginScene, which sets
    // Lambert.
    auto draw = [&](BaseShader* shader) {
        stage.SetUpFrame({2.5f, 3, -3.5f}, {0, 0, 0}, {box.get()});
        stage.BeginScene(g->subSurfaces[0]);
        g->currentShader = shader;
        box->Draw(gpu::Matrix::Identity(), -1, 1.0f);
        return stage.Read(g->subSurfaces[0]);
    };
    std::vector<uint32_t> lambert = draw(g->lambertShader), toon = draw(g->toonShader);
    // Without this, two black pictures would compare equal and the test would prove nothing.
    ASSERT_NE(harness::Red(stage.At(lambert, {0, 1, 0})), 0) << "the box is not drawn";
    // Deletes the first set and builds the second, so pointers taken from g before this call are
    // dead; the code below reads them from g again.
    g->CreateShaders();
    EXPECT_EQ(g->currentShader, nullptr) << "the deleted shader is still current";
    for (BaseShader* s : {g->lambertShader, g->toonShader, g->noLightShader, g->noLightExShader,
                          g->shadowShader, g->blurShader, g->hdrMixShader, g->softShadowShader}) {
        ASSERT_NE(s, nullptr);
        EXPECT_NE(s->effect, nullptr);
    }
    EXPECT_EQ(stage.Log().find("Error Report"), std::string::npos) << stage.Log();
    // Compares pixel by pixel with no tolerance, since device, model and camera are the same as in
    // the first round.
    EXPECT_TRUE(draw(g->lambertShader) == lambert);
    EXPECT_TRUE(draw(g->toonShader) == toon);
}

}  // namespace
