// The game's physics object: SDK and stage scene set-up, the log lines, and running on without
// physics after a failed start.
#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "engine/Log.h"
#include "engine/physics/Physics.h"
#include "platform/os/FileSystem.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Sdk.h"

namespace {

// Checks the game's Physics object mainly through the text it leaves in a log file. Each test
// opens a log in its own temporary folder, drives the object or its output stream, then reads the
// file back to compare or count lines. The switches that force creation failures live outside the
// fixture, so TearDown resets them before closing the log; otherwise they would carry over into
// the next test.
class PhysicsScene : public ::testing::Test {
protected:
    void SetUp() override { OpenLog(temp_.File("log.txt")); }
    void TearDown() override {
        phys::SetCreationFailures(false, false);
        CloseLog();
    }
    // Reads the file while the log is still open, so each line must have reached it by the time
    // the logging call returns.
    std::string Log() {
        std::string s;
        os::ReadWholeFile(temp_.File("log.txt"), s);
        return s;
    }
    // The search resumes one character after each match. Searching for "Simulation" also counts
    // lines that say "Hardware Simulation".
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }
    TempFolder temp_;
};

TEST_F(PhysicsScene, EachStageStartReplacesTheSceneAndLogsTheSimulationTypeOnce) {
    Physics physics;
    ASSERT_TRUE(physics.Init());
    EXPECT_FLOAT_EQ(physics.sdk->GetParameter(phys::SdkParameter::kSkinWidth), 0.01f);
    ASSERT_TRUE(physics.CreateScene());
    std::string afterFirst = Log();
    // Zero is allowed as well, because an earlier test in the same process may have created the
    // first scene.
    EXPECT_LE(Count(afterFirst, "Simulation"), 1);  // only the program's first scene logs it
    EXPECT_EQ(Count(afterFirst, "Hardware Simulation"), 0);
    ASSERT_TRUE(physics.CreateScene());
    EXPECT_EQ(Log(), afterFirst);
    EXPECT_EQ(physics.sdk->SceneCount(), 1u);

    phys::Scene& scene = *physics.scene;
    phys::Material m = scene.DefaultMaterial();
    EXPECT_EQ(m.restitution, 0.0f);
    EXPECT_EQ(m.staticFriction, 1.0f);
    EXPECT_EQ(m.dynamicFriction, 1.0f);
    EXPECT_FLOAT_EQ(scene.Gravity().y, -9.8f);
    for (int frame = 0; frame < 60; ++frame) {
        scene.Simulate(1.0f / 60.0f);
        scene.FlushStream();
        scene.FetchResults(true);
    }
    // 60 frames of two sub-steps each, counted from zero in the replacement scene.
    EXPECT_EQ(scene.SubStepsRun(), 120u);
}

TEST_F(PhysicsScene, OnlyErrorsBelowTheInformationCodesReachTheLog) {
    Physics::MyOutputStream stream;
    struct Case {
        int32_t code;
        const char* logged;
    } cases[] = {{1, "SDK Error: bad value\r\n"}, {204, "SDK Error: bad value\r\n"}, {205, ""}, {206, ""}};
    for (const Case& c : cases) {
        std::string before = Log();
        stream.reportError(c.code, "bad value", "file", 1);
        // Cutting off the earlier text leaves just what this call wrote; for 205 and above that
        // must be nothing.
        EXPECT_EQ(Log().substr(before.size()), c.logged) << c.code;
    }
    std::string before = Log();
    stream.print("hello");
    EXPECT_EQ(Log().substr(before.size()), "SDK says: hello\r\n");
    EXPECT_EQ(stream.reportAssertViolation("x", "file", 1), phys::AssertResponse::kContinue);
}

TEST_F(PhysicsScene, AFailedStartLeavesNoHandlesAndLogsEachFailure) {
    {
        phys::SetCreationFailures(true, false);
        Physics physics;
        EXPECT_FALSE(physics.Init());
        EXPECT_EQ(physics.sdk, nullptr);
        // Without an SDK, scene creation must fail cleanly and still log its own line.
        EXPECT_FALSE(physics.CreateScene());
        EXPECT_EQ(physics.scene, nullptr);
    }
    std::string log = Log();
    EXPECT_NE(log.find("PhysXの初期化に失敗しました．\r\n"), std::string::npos);
    EXPECT_EQ(Count(log, "PhysX - Sceneの初期化に失敗しました．\r\n"), 1);
    {
        phys::SetCreationFailures(false, true);
        Physics physics;
        EXPECT_TRUE(physics.Init());
        EXPECT_FALSE(physics.CreateScene());
        EXPECT_EQ(physics.scene, nullptr);
        phys::SetCreationFailures(false, false);
        // Uses the same object without another Init, so a failed scene must leave the SDK usable.
        EXPECT_TRUE(physics.CreateScene());  // the next stage start tries again
    }
    // One line from each block; the successful retry adds none.
    EXPECT_EQ(Count(Log(), "PhysX - Sceneの初期化に失敗しました．\r\n"), 2);
}

}  // namespace
