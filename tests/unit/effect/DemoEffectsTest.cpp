// The demo packs' effect scripts load, run their whole lives and draw without a script error.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "agent/AgentFixture.h"
#include "engine/graphics/Graphics.h"
#include "stage/effect/EffectData.h"
#include "stage/effect/EffectDrawPath.h"
#include "stage/effect/EffectInstance.h"
#include "stage/effect/SpawnEffect.h"

// Drives five named effect types through one shared stage: the types are loaded, one instance of
// each is spawned, and 200 frames of update and draw follow. A capture callback counts draws per
// type name, so a type that draws nothing shows up by name. The fixture mounts the pack and sets
// the graphics object before the test body runs, and drops the capture before the types are
// released.
class DemoEffectsTest : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        MountBuiltPack();
        app_->graphics = new Graphics;
        Place<PlayerAgent>(0)->life = 100;
    }
    void TearDown() override {
        // The callback holds references to the test body's locals, which are gone by now.
        SetEffectDrawCapture(nullptr);
        stage_->ReleaseEffectTypes();
        AgentFixture::TearDown();
    }
};

TEST_F(DemoEffectsTest, EveryTypeLoadsRunsAndDraws) {
    stage_->LoadEffectTypes();
    const char* names[] = {"SHOT", "ENEMYSHOT", "SHOCKWAVE", "HITSPARK", "MONSTERDEADA"};
    std::map<std::string, int> draws;
    const EffectData* drawing = nullptr;
    SetEffectDrawCapture([&](const EffectDrawCall&) { ++draws[drawing ? drawing->name : ""]; });
    for (const char* name : names) {
        bool found = false;
        for (EffectData* t : stage_->effectTypes)
            found = found || (t && t->loaded && std::string(t->name) == name);
        EXPECT_TRUE(found) << name;
        int32_t slot = SpawnEffect(name, 0, 1, 0, 0, 0, 0);
        ASSERT_GE(slot, 0) << name;
        if (std::string(name) == "SHOT")
            SetInstanceParam(*stage_->effectInstances[slot], "vx", 0.2f);
    }
    for (int frame = 0; frame < 200; ++frame) {
        stage_->UpdateEffects();
        for (EffectInstance* instance : stage_->effectInstances) {
            if (!instance)
                continue;
            // The callback is not told which type is drawing, so it reads the type noted here.
            drawing = instance->type;
            instance->type->Draw(instance);
        }
    }
    for (const char* name : names) EXPECT_GT(draws[name], 0) << name;
    for (EffectInstance* instance : stage_->effectInstances)
        EXPECT_EQ(instance, nullptr) << "every effect ends";
    std::string log = LogText();
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    EXPECT_EQ(stage_->blur & 1, 0);
}
