// Effect types and instances: loading, the per-frame loop, spawning, the texture cache and the
// script state's contents.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "agent/AgentFixture.h"
#include "platform/gpu/Texture.h"
#include "stage/effect/EffectData.h"
#include "stage/effect/EffectInstance.h"
#include "stage/effect/EffectTextureCache.h"
#include "stage/effect/SpawnEffect.h"
#include "stage/script/EffectScript.h"
#include "stage/script/HostFunctions.h"

namespace {

// Tallies kept by the two fake texture functions. SetUp zeroes them, so a test can tell a shared
// texture (one made) from a second load.
int gTexturesMade = 0;
int gTexturesFreed = 0;
// Ignores the file's bytes, so the pack can hold plain text as Tex.dds. Each call allocates a new
// texture, which FreeTexture must delete.
gpu::Texture* FakeTexture(const uint8_t*, size_t) {
    ++gTexturesMade;
    return new gpu::Texture(8, 8, gpu::TextureFormat::A8R8G8B8, false);
}
void FreeTexture(gpu::Texture* texture) {
    ++gTexturesFreed;
    delete texture;
}

// Counts its Proc calls and ends itself when Counter reaches End (when End is set).
const char kCounterScript[] =
    "Calls = 0\n"
    "function Proc()\n"
    "  Calls = Calls + 1\n"
    "  Counter = Counter + 1\n"
    "  if End and Counter >= End then State = 1 end\n"
    "  if Freeze then State = 2 end\n"
    "  if Odd then State = 'x' end\n"
    "end\n";

}  // namespace

// Runs the effect types against a mounted pack and fake textures. A test calls LoadTypes first,
// then reaches a type's Lua globals through Type, Set and Get.
class EffectTest : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        gTexturesMade = gTexturesFreed = 0;
        EffectTextureCache::SetTextureFunctions(FakeTexture, FreeTexture);
    }
    void TearDown() override {
        // Types go while the fakes are still installed, so textures allocated by FakeTexture are
        // given back through FreeTexture.
        stage_->ReleaseEffectTypes();
        EffectTextureCache::SetTextureFunctions(nullptr, nullptr);
        AgentFixture::TearDown();
    }
    // Mounts the scripts and loads them as the stage's effect types.
    void LoadTypes(std::initializer_list<std::pair<std::string, std::string>> scripts) {
        PackWriter w;
        for (const auto& s : scripts) w.Add("Effect\\" + s.first + ".lua", s.second);
        w.Add("Effect\\Tex.dds", "not decoded by the fake loader");
        Mount(w);
        stage_->LoadEffectTypes();
    }
    // The comparison is exact, so the name must be given in upper case, as the pack lists it.
    // Empty slots are skipped, and null means no such type.
    EffectData* Type(const char* upperName) {
        for (EffectData* t : stage_->effectTypes) {
            if (t && std::string(t->name) == upperName)
                return t;
        }
        return nullptr;
    }
    // Writes into the type's own Lua state, which outlives its instances: a value stays set for
    // later spawns until a test clears it. The type must have loaded, since a failed one has no
    // state.
    void Set(EffectData* type, const char* global, double value) {
        lua_pushnumber(type->lua, value);
        lua_setglobal(type->lua, global);
    }
    // lua_tonumber gives 0 for a nil or non-numeric global, so a result of 0 does not prove that
    // the global exists. The pop leaves the stack as it was.
    double Get(EffectData* type, const char* global) {
        lua_getglobal(type->lua, global);
        double v = lua_tonumber(type->lua, -1);
        lua_pop(type->lua, 1);
        return v;
    }
};

TEST_F(EffectTest, LoadingLogsEachFailureAndKeepsTheSlot) {
    // One script per outcome: Good loads, and Ready shows that Init ran during loading; Syntax
    // does not compile; TopCall compiles but fails when its top level runs.
    LoadTypes({{"Good", "function Init() Ready = 1 end"},
               {"Syntax", "function ("},
               {"TopCall", "SetParam('a', 1)"}});
    EffectData* good = Type("GOOD");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->loaded, 1);
    EXPECT_EQ(Get(good, "Ready"), 1);
    for (const char* failed : {"SYNTAX", "TOPCALL"}) {
        EffectData* t = Type(failed);
        ASSERT_NE(t, nullptr) << failed;
        EXPECT_EQ(t->loaded, 0);
        EXPECT_EQ(t->lua, nullptr);
    }
    EffectData missing;
    EXPECT_EQ(missing.Load("Missing"), 0);
    // The pack lists its names upper-cased; the path keeps the listed name.
    std::string log = LogText();
    EXPECT_NE(log.find("Syntax Error : Effect\\SYNTAX.lua"), std::string::npos) << log;
    EXPECT_NE(log.find("Cannot Run : Effect\\TOPCALL.lua"), std::string::npos) << log;
    EXPECT_NE(log.find("File Error : Effect\\Missing.lua"), std::string::npos) << log;
    // A name that does not fit the name field is refused.
    EffectData longName;
    EXPECT_EQ(longName.Load(std::string(80, 'a').c_str()), 0);
}

TEST_F(EffectTest, FreshStateHoldsTheHostFunctionsAndNoSystemAccess) {
    LoadTypes({{"Probe", "x = 1"}});
    lua_State* L = Type("PROBE")->lua;
    size_t count = 0;
    const HostFunction* table = EffectFunctionTable(count);
    // The count and both ends of the table are pinned, so adding or removing a host function means
    // updating these checks.
    ASSERT_EQ(count, 22u);
    EXPECT_STREQ(table[0].name, "LoadTexture");
    EXPECT_STREQ(table[21].name, "GetAgentDamaged");
    for (size_t i = 0; i < count; ++i) {
        lua_getglobal(L, table[i].name);
        EXPECT_TRUE(lua_isfunction(L, -1)) << table[i].name;
        lua_pop(L, 1);
    }
    ASSERT_EQ(luaL_dostring(L, "return io == nil and (os == nil or os.execute == nil)"), 0);
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_settop(L, 0);
}

TEST_F(EffectTest, InstancesEndFreezeAndReadOddStatesAsRunning) {
    LoadTypes({{"Counter", kCounterScript}});
    EffectData* type = Type("COUNTER");
    ASSERT_NE(type, nullptr);
    // With End at 3 the counter goes 1, 2, 3 over three updates. The third Proc sets State to 1,
    // and the same update empties the slot.
    Set(type, "End", 3);
    int32_t slot = SpawnEffect("counter", 1, 2, 3, 0.5f, 0, 0);
    ASSERT_EQ(slot, 0);
    stage_->UpdateEffects();
    stage_->UpdateEffects();
    ASSERT_NE(stage_->effectInstances[0], nullptr);
    EXPECT_EQ(stage_->effectInstances[0]->counter, 2);
    EXPECT_FLOAT_EQ(stage_->effectInstances[0]->ypr[0], 0.5f);
    stage_->UpdateEffects();
    EXPECT_EQ(stage_->effectInstances[0], nullptr) << "freed after the third Proc";

    Set(type, "End", 0);
    // Lua treats 0 as true, so End = 0 would still end the instance at its first Proc (1 >= 0).
    // Only nil switches the test off.
    lua_pushnil(type->lua);
    lua_setglobal(type->lua, "End");
    Set(type, "Freeze", 1);
    // Calls still holds 3 from the first instance, because both run in the same Lua state.
    Set(type, "Calls", 0);
    ASSERT_EQ(SpawnEffect("COUNTER", 0, 0, 0, 0, 0, 0), 0);
    stage_->UpdateEffects();
    stage_->UpdateEffects();
    ASSERT_NE(stage_->effectInstances[0], nullptr);
    EXPECT_EQ(stage_->effectInstances[0]->state, 2);
    EXPECT_EQ(Get(type, "Calls"), 1) << "a frozen instance runs no Proc";
    stage_->ReleaseEffects();

    lua_pushnil(type->lua);
    lua_setglobal(type->lua, "Freeze");
    Set(type, "Odd", 1);
    ASSERT_EQ(SpawnEffect("COUNTER", 0, 0, 0, 0, 0, 0), 0);
    stage_->UpdateEffects();
    ASSERT_NE(stage_->effectInstances[0], nullptr);
    EXPECT_EQ(stage_->effectInstances[0]->state, 0) << "a State that is not a number reads 0";
}

namespace {
// Lets a script spawn in the middle of UpdateEffects. The slot goes back to Lua as a number, and
// the returned 1 is the count of Lua results.
int SpawnCounter(lua_State* L) {
    lua_pushnumber(L, SpawnEffect("Counter", 0, 0, 0, 0, 0, 0));
    return 1;
}
}  // namespace

TEST_F(EffectTest, SpawnsFromAProcRunInOrderOfTheirSlot) {
    LoadTypes({{"Counter", kCounterScript},
               {"Spawner", "function Proc() if not Done then Done = 1; Made = Spawn() end end"}});
    EffectData* spawner = Type("SPAWNER");
    ASSERT_NE(spawner, nullptr);
    // Registering after the load is early enough, because Proc looks up Spawn only when it runs.
    lua_register(spawner->lua, "Spawn", SpawnCounter);
    ASSERT_EQ(SpawnEffect("Spawner", 0, 0, 0, 0, 0, 0), 0);
    stage_->UpdateEffects();
    ASSERT_EQ(Get(spawner, "Made"), 1);
    EXPECT_EQ(stage_->effectInstances[1]->counter, 1) << "a later slot runs this frame";

    stage_->ReleaseEffects();
    // Done survives ReleaseEffects in the type's state. Unless cleared, it would keep the new
    // spawner from spawning.
    lua_pushnil(spawner->lua);
    lua_setglobal(spawner->lua, "Done");
    ASSERT_EQ(SpawnEffect("Counter", 0, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(SpawnEffect("Spawner", 0, 0, 0, 0, 0, 0), 1);
    // Emptying slot 0 by hand puts the first free slot before the spawner in slot 1. The update
    // has already passed slot 0 when Proc fills it, so the counter stays 0 until the next update.
    delete stage_->effectInstances[0];
    stage_->effectInstances[0] = nullptr;
    stage_->UpdateEffects();
    ASSERT_EQ(Get(spawner, "Made"), 0);
    EXPECT_EQ(stage_->effectInstances[0]->counter, 0) << "an earlier slot waits for the next frame";
    stage_->UpdateEffects();
    EXPECT_EQ(stage_->effectInstances[0]->counter, 1);
}

TEST_F(EffectTest, SpawnRefusesUnknownNamesAFullTableAndOverlongNames) {
    LoadTypes({{"Counter", kCounterScript}});
    EXPECT_EQ(SpawnEffect("Nothing", 0, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(SpawnEffect(std::string(300, 'c').c_str(), 0, 0, 0, 0, 0, 0), -1);
    // Fills the table, each spawn taking the next slot; the mixed case shows that names match
    // whatever their case.
    for (int i = 0; i < kEffectInstances; ++i) ASSERT_EQ(SpawnEffect("cOuNtEr", 0, 0, 0, 0, 0, 0), i);
    EXPECT_EQ(SpawnEffect("Counter", 0, 0, 0, 0, 0, 0), -1);
}

TEST_F(EffectTest, TypesShareATextureEntryUntilTheLastIsDestroyed) {
    // The two spellings lead to one entry. Three calls leave only two references: the one for slot
    // 9 adds none.
    LoadTypes({{"A", "function Init() LoadTexture(0, 'tex') end"},
               {"B", "function Init() LoadTexture(3, 'Tex') LoadTexture(9, 'Tex') end"}});
    EffectData* a = Type("A");
    EffectData* b = Type("B");
    ASSERT_TRUE(a && b);
    ASSERT_GE(a->cacheIndex[0], 0);
    EXPECT_EQ(a->cacheIndex[0], b->cacheIndex[3]);
    // Copied out because a is deleted below while the entry is still being checked.
    int entry = a->cacheIndex[0];
    EXPECT_STREQ(EffectTextureCache::Entry(entry).path, "EFFECT\\TEX.DDS");
    EXPECT_EQ(EffectTextureCache::Entry(entry).references, 2);
    EXPECT_EQ(gTexturesMade, 1);
    gpu::Texture* shared = b->texture[3];
    ASSERT_NE(shared, nullptr);

    // Rebinding a slot takes the new reference before giving back the old one.
    b->BindTexture(3, "Tex");
    EXPECT_EQ(EffectTextureCache::Entry(entry).references, 2);
    EXPECT_EQ(gTexturesMade, 1);

    // Taken by reference so that the stage's own pointer is cleared; otherwise ReleaseEffectTypes
    // would meet a deleted type.
    for (EffectData*& t : stage_->effectTypes) {
        if (t == a) {
            delete t;
            t = nullptr;
        }
    }
    EXPECT_EQ(EffectTextureCache::Entry(entry).references, 1);
    EXPECT_EQ(b->texture[3], shared);
    EXPECT_EQ(gTexturesFreed, 0);
    // B held the last reference, so the texture is freed exactly once and the entry's path is
    // emptied.
    stage_->ReleaseEffectTypes();
    EXPECT_EQ(gTexturesFreed, 1);
    EXPECT_STREQ(EffectTextureCache::Entry(entry).path, "");
    EXPECT_EQ(gEffectDataCount, 0);
}
