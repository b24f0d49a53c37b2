// A stage test bench: an App with a status record and the load lock, packs mounted from
// memory, a main-thread reaper run by hand, and tiny block models.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "engine/App.h"
#include "platform/os/FileSystem.h"
#include "stage/Map.h"
#include "engine/PackFile.h"
#include "engine/PackWriter.h"
#include "stage/PlayerStatus.h"
#include "TempFolder.h"
#include "platform/os/Thread.h"
#include "model/ModelFixtures.h"

class StageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", temp_.Path().c_str(), 1);
        gApp = app_ = new App;
        app_->status = new PlayerStatus;
        app_->status->chapter = 1;
        app_->loadLock = new std::mutex;
    }
    void TearDown() override {
        delete app_;
        gApp = nullptr;
        ClearPackDirectory();
        for (int s : streams_) ClosePackStream(s);
        unsetenv("XDG_DATA_HOME");
    }
    void Mount(const PackWriter& w) {
        std::string path = temp_.File("pack" + std::to_string(streams_.size()) + ".dat");
        std::string image = w.Image();
        ASSERT_TRUE(os::WriteFileAtomic(path, image.data(), image.size()));
        int s = OpenPackStream(path.c_str());
        streams_.push_back(s);
        ASSERT_TRUE(ReadPackDirectory(s, 1));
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

    TempFolder temp_;
    App* app_ = nullptr;
    std::vector<int> streams_;
};
