// An effect script's billboard under Xvfb (skipped without a display): additive blending adds
// its colour to the picture where it stands and leaves the rest.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <memory>

#include "SceneHarness.h"
#include "engine/ScriptState.h"
#include "platform/gpu/FixedFunction.h"
#include "stage/effect/EffectData.h"
#include "stage/effect/EffectInstance.h"
#include "stage/script/EffectScript.h"
#include "stage/script/HostFunctions.h"

TEST(EffectPixelTest, AdditiveBillboardAddsItsColour) {
    START_STAGE(stage, 0, 0, 0);
    Graphics* g = stage.g();
    std::unique_ptr<gpu::Texture> white(new gpu::Texture(8, 8, gpu::TextureFormat::A8R8G8B8, false));
    uint32_t* p = reinterpret_cast<uint32_t*>(white->Pixels());
    // Opaque white texels leave the billboard's tint unchanged, so the colour arguments of the
    // script call alone decide what is added.
    for (int i = 0; i < 64; ++i) p[i] = 0xffffffffu;
    white->Changed();
    {
        EffectData type;  // with the device there, the first type makes the vertex layout
        ASSERT_NE(EffectVertexDecl, nullptr);
        type.lua = NewScriptState();
        type.loaded = 1;
        size_t count = 0;
        const HostFunction* table = EffectFunctionTable(count);
        RegisterHostFunctions(type.lua, table, count);
        type.texture[0] = white.get();
        EffectInstance instance{};
        // The script call names neither a type nor an instance, so both globals are set before it
        // runs.
        gCurrentEffectType = &type;
        gCurrentEffectInstance = &instance;

        stage.SetUpFrame({0, 0, -5}, {0, 0, 0}, {});
        stage.BeginScene(g->subSurfaces[0]);
        // A grey background tells adding from replacing: red must end near 32 + 100 = 132, where
        // plain replacement would give 100.
        g->device->Clear(gpu::kClearTarget, 0xff202020u, 1, 0);
        gpu::FixedFunction::Shared().lighting = false;
        g->blendMode = kBlendAlpha;
        g->SetBlendMode(kBlendAlpha);
        // luaL_dostring returns 0 on success; on failure the error message is on top of the Lua
        // stack, which the assertion prints.
        ASSERT_EQ(luaL_dostring(type.lua, "DrawBillboard(0,0,0, 0, 2,2, 0, 0,0,7,7, 255,100,0,0, 1, 1)"), 0)
            << lua_tostring(type.lua, -1);
        gpu::FixedFunction::Shared().Reset();
        EXPECT_EQ(g->blendMode, kBlendAlpha) << "the blend mode before the call is restored";
        EXPECT_EQ(g->device->States().cull, gpu::CullMode::CCW);
        std::vector<uint32_t> px = stage.Read(g->subSurfaces[0]);
        uint32_t inside = stage.At(px, {0, 0, 0});
        EXPECT_NEAR(harness::Red(inside), 0x20 + 100, 2);
        EXPECT_NEAR(harness::Green(inside), 0x20, 2);
        // This point lies outside the quad, so the clear colour must survive exactly, with no
        // tolerance.
        EXPECT_EQ(stage.At(px, {1.8f, 1.8f, 0}), 0xff202020u);
        // The texture belongs to the unique_ptr outside this block, so the slot is emptied before
        // the type is destroyed at the closing brace.
        type.texture[0] = nullptr;
        // Both globals point at locals of this block and would dangle after it.
        gCurrentEffectType = nullptr;
        gCurrentEffectInstance = nullptr;
    }
}
