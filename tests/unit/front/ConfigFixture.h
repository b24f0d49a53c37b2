// The settings screen driven tick by tick with scripted logical buttons, its sounds, music and
// test loads recorded, opened on a page as the title opens it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AppFixture.h"
#include "MountedPacks.h"
#include "engine/App.h"
#include "engine/Config.h"
#include "engine/PackWriter.h"
#include "front/ConfigPhase.h"
#include "front/TitlePhase.h"
#include "platform/os/FileSystem.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"

// Drives a ConfigPhase without real input or sound. ConfigFixture installs ScriptedConfigServices
// in it; each Tick shifts the held buttons into prevHeld, stores the new ones, runs one Update and
// then advances the fake's tick, so recorded sounds and volumes carry the number of the update
// that caused them. Open must come before Tick or Press, as it sets the page and runs its fade-in.
// GaugeStage can serve as the main phase when a test needs the heroine's values.
class ScriptedConfigServices : public ConfigServices {
public:
    // True just in the tick in which the button goes down; while it stays held, only IsDown
    // remains true.
    bool IsPushed(int32_t b) override { return held.count(b) && !prevHeld.count(b); }
    bool IsDown(int32_t b) override { return held.count(b) != 0; }
    void PlaySound(TitleSound which, audio::SoundBuffer*) override { sounds.push_back({tick, which}); }
    void PlayBGM(const char* path) override { bgm.push_back(path); }
    void PlayMusicStream() override { ++musicPlays; }
    // Hands out a made-up address, 0x1001 for the first load, that must not be dereferenced. It is
    // never null and differs for each load, so tests can tell buffers apart.
    bool LoadSE(const char* path, audio::SoundBuffer** slot) override {
        loads.push_back(path);
        *slot = reinterpret_cast<audio::SoundBuffer*>(static_cast<uintptr_t>(0x1000 + loads.size()));
        return true;
    }
    // Counts only a filled slot and then empties it, so releasing the same slot twice counts once.
    void ReleaseSE(audio::SoundBuffer** slot) override {
        if (*slot)
            ++releases;
        *slot = nullptr;
    }
    void PlayTest(audio::SoundBuffer* buffer, bool voice) override { tests.push_back({buffer, voice}); }
    void SetBGMVolume(int32_t volume) override {
        ConfigServices::SetBGMVolume(volume);
        volumes.push_back({tick, volume});
    }

    std::set<int32_t> held, prevHeld;
    int tick = 0;
    std::vector<std::pair<int, TitleSound>> sounds;
    std::vector<std::string> bgm;
    int musicPlays = 0;
    std::vector<std::string> loads;
    int releases = 0;
    std::vector<std::pair<audio::SoundBuffer*, bool>> tests;
    std::vector<std::pair<int, int32_t>> volumes;
};

// A stage whose heroine is a plain gauge.
class GaugeStage : public MainPhase {
public:
    bool ReadHeroine(HeroineGauge& out) override {
        out = gauge;
        return true;
    }
    bool WriteHeroine(const HeroineGauge& in) override {
        gauge = in;
        ++writes;
        return true;
    }
    HeroineGauge gauge{50, 120, 40, 80};
    int writes = 0;
};

class ConfigFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        app_->status = new PlayerStatus;
        InitCharacter(0, app_->status);
        ini_ = temp_.File("QM.ini");
        MakeConfig()->Load();
        opener_ = new MainPhase;
        config_ = new ConfigPhase;
        app_->configPhase = config_;
        fake_ = new ScriptedConfigServices;
        // The fake goes in before Init, so that Init already works with it.
        config_->SetServices(fake_);
        config_->Init();
        // This counter is no member of the fixture and would otherwise keep its value from the
        // test before.
        configFrameCounter = 0;
    }
    void TearDown() override {
        delete opener_;
        AppFixture::TearDown();
        packs_.Unmount();
    }
    void Mount(const PackWriter& w) { ASSERT_TRUE(packs_.Mount(w)); }
    // Opens a page as the title does and runs its 16-tick fade-in.
    void Open(int32_t page) {
        config_->state = page;
        config_->counter = 0;
        config_->returnPhase = opener_;
        config_->LoadSoundLists();
        app_->currentPhase = config_;
        Ticks(16);
        // A failure here returns from Open only, so the calling test still runs on.
        ASSERT_EQ(config_->state, page + 2);
    }
    void Tick(std::set<int32_t> held = {}) {
        fake_->prevHeld = fake_->held;
        fake_->held = std::move(held);
        config_->Update();
        ++fake_->tick;
    }
    void Ticks(int n, const std::set<int32_t>& held = {}) {
        for (int i = 0; i < n; ++i) Tick(held);
    }
    // One fresh press and the 12 ticks of its lock.
    void Press(int32_t button) {
        // The idle ticks that follow also release the button, so the next Press of it counts as
        // fresh.
        Tick({button});
        Ticks(12);
    }
    std::string Ini() {
        std::string s;
        os::ReadWholeFile(ini_, s);
        return s;
    }

    std::string ini_;
    MainPhase* opener_ = nullptr;
    ConfigPhase* config_ = nullptr;
    ScriptedConfigServices* fake_ = nullptr;
    MountedPacks packs_;
};
