// Map table models registered by name, so that "<FILE/name>" meshes can place instances of
// them. The map registers and empties it on the game thread while block loaders look names
// up, so it has its own lock.
#pragma once

#include <cstdint>

#include "engine/model/M3dFormat.h"

class C3DModel;

const int kModelRegistryEntries = 256;

struct ModelRegistryEntry {
    char name[kM3dNameSize];
    C3DModel* model;  // not owned
};

class ModelRegistry {
public:
    // Copies name into the next entry while fewer than 256 are registered; else nothing.
    static void Register(const char* name, C3DModel* model);
    // The first entry whose name equals name exactly, or null.
    static C3DModel* Find(const char* name);
    // Empties the registry (count 0).
    static void Clear();
    static int32_t Count();

private:
    static ModelRegistryEntry entries_[kModelRegistryEntries];
    static int32_t count_;
};

inline void RegisterModel(const char* name, C3DModel* model) {
    ModelRegistry::Register(name, model);
}
