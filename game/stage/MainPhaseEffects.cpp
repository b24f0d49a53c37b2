// The stage's effect types and instances: loading the types, the per-frame loop, the release.
#include <cstring>
#include <string>

#include "engine/PackFile.h"
#include "stage/MainPhase.h"
#include "stage/effect/EffectData.h"
#include "stage/effect/EffectInstance.h"

void MainPhase::LoadEffectTypes() {
    RewindPackFileSearch();
    int32_t next = 0;
    while (next < kEffectTypes) {
        const char* stored = FindNextPackFile("Effect\\", "lua");
        if (!stored)
            break;
        std::string typeName(stored);
        typeName = typeName.size() > 7 ? typeName.substr(7) : std::string();
        size_t dot = typeName.rfind('.');
        if (dot != std::string::npos)
            typeName.resize(dot);
        // A type whose script failed keeps its slot (and, when it fits, its name).
        EffectData* type = new EffectData;
        effectTypes[next++] = type;
        type->Load(typeName.c_str());
    }
}

void MainPhase::UpdateEffects() {
    for (BulletRecord& bullet : bullets) bullet.active = 0;
    for (int32_t slot = 0; slot < kEffectInstances; ++slot) {
        EffectInstance* instance = effectInstances[slot];
        if (!instance || !instance->type)
            continue;
        currentInstance = slot;
        instance->type->Proc(instance);
        // The Proc may have ended the instance; the slot is read again since spawns only fill
        // empty slots.
        if (effectInstances[slot] && effectInstances[slot]->state == kEffectFinished) {
            delete effectInstances[slot];
            effectInstances[slot] = nullptr;
        }
    }
}

void MainPhase::ReleaseEffects() {
    for (EffectInstance*& instance : effectInstances) {
        delete instance;
        instance = nullptr;
    }
}

void MainPhase::ReleaseEffectTypes() {
    ReleaseEffects();
    for (EffectData*& type : effectTypes) {
        delete type;
        type = nullptr;
    }
}

void MainPhase::DrawEffectInstances() {
    for (int32_t slot = 0; slot < kEffectInstances; ++slot) {
        EffectInstance* instance = effectInstances[slot];
        if (!instance || !instance->type)
            continue;
        currentInstance = slot;
        instance->type->Draw(instance);
    }
}
