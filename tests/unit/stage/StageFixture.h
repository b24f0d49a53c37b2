// A stage test bench: an App with a status record and the load lock, packs mounted from
// memory, a main-thread reaper run by hand, and tiny block models.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "MountedPacks.h"
#include "engine/App.h"
#include "engine/PackFile.h"
#include "engine/PackWriter.h"
#include "model/ModelFixtures.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Thread.h"
#include "stage/Map.h"
#include "stage/PlayerStatus.h"

class StageFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        app_->status = new PlayerStatus;
        app_->status->chapter = 1;
        app_->loadLock = new std::mutex;
    }
    void TearDown() override {
        AppFixture::TearDown();
        packs_.Unmount();
    }
    void Mount(const PackWriter& w) { ASSERT_TRUE(packs_.Mount(w)); }
    // The pack the build made (the demo content).
    void MountBuiltPack() {
        ASSERT_TRUE(packs_.MountFile(std::string(QM_GAME_DIR) + "/QM_Pack.dat"))
            << "build the packs target first";
    }
    // What the main thread's reaper does, until the map's loaders have ended.
    void ReapUntilLoaded(Map& map) {
        for (int i = 0; i < 100000 && map.loaders.load() > 0; ++i) {
            app_->ReapThreads();
            os::YieldThread();
        }
        ASSERT_EQ(map.loaders.load(), 0);
    }
    static std::string BlockImage() {
        M3dFile f;
        f.meshes.push_back(fixtures::Mesh("floor"));
        f.materials.push_back(fixtures::Material(""));
        return fixtures::Image(f);
    }

    MountedPacks packs_;
};
