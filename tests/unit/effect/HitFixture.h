// A hit bench: the heroine in slot 0 and an enemy in slot 5, two units apart along x, each
// recording the damage it takes, with the first shot record current and the random source
// replayed from values the test gives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "agent/AgentFixture.h"
#include "engine/Random.h"
#include "stage/ResolveHit.h"
#include "stage/effect/BulletRecord.h"

// Records the damage it takes; dies when its life runs out.
template <typename Kind>
class Struck : public Kind {
public:
    void Damage(int32_t amount, gpu::Vector3 knockBack) override {
        ++hits;
        taken = amount;
        push = knockBack;
        this->life -= amount;
        if (this->life <= 0)
            this->dying = 1;
    }
    int hits = 0;
    int32_t taken = 0;
    gpu::Vector3 push{};
};

class HitFixture : public AgentFixture {
protected:
    // Both agents at life 1000 with the attack given, counted and silent; the heroine at the
    // level given; the shot carries the same attack.
    void SetUpHit(int32_t level, int32_t attack) {
        AgentFixture::SetUp();
        app_->status->level = level;
        heroine_ = Place<Struck<PlayerAgent>>(0);
        enemy_ = Place<Struck<EnemyAgent>>(5);
        for (BaseAgent* a : Both()) {
            a->life = 1000;
            a->attack = attack;
            a->counted = 1;
            a->hitSE = -1;
        }
        enemy_->pos[0] = 2;
        stage_->bullets[0] = BulletRecord{1, {0, 1, 0}, {1, 0, 0}, 0.5f, attack, -1};
        stage_->currentBullet = &stage_->bullets[0];
        Draws({});
    }
    void TearDown() override {
        ReplayRandomInts(nullptr, 0);
        AgentFixture::TearDown();
    }
    std::vector<BaseAgent*> Both() { return {heroine_, enemy_}; }
    // The generator's next outputs: the given ones, then zeros.
    void Draws(std::vector<uint32_t> values) {
        draws_ = values;
        draws_.resize(16, 0u);
        ReplayRandomInts(draws_.data(), draws_.size());
    }
    int32_t Hit(const char* a, const char* b, int32_t g0 = 0, int32_t e0 = 0) {
        return ResolveHit(a, stage_, b, g0, e0);
    }
    int BusyPopNumbers() {
        int busy = 0;
        for (const PopNumber& p : stage_->popNumbers) busy += p.timer != 0;
        return busy;
    }

    Struck<PlayerAgent>* heroine_ = nullptr;
    Struck<EnemyAgent>* enemy_ = nullptr;
    std::vector<uint32_t> draws_;
};
